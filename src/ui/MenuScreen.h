#pragma once

#include "framework/Atom.h"
#include "framework/Screen.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenEvents.h"
#include "ui/StreamDraw.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

struct GameSession;
struct GLBitmapFont;
struct InputController;

// What every menu-like screen shares: the main menu, about, settings, controls and level set management
// screens derive from MenuScreen; the level editor's menu, which lives inside another screen, uses the
// free functions below on its own controller and buffers.
//
// How a screen uses it:
//   struct MyScreen : MenuScreen {
//       MyScreen(GameSession* session) : MenuScreen(session, myFixedKeys, {"backgrounded"}) {}
//       bool actionDown(Atom action) override;          // the controller's
//       "INPUT_CONTROLLER_EVENT_ACTION_DOWN" void buildText(StreamDrawPass& pass) override;  // every text
//       item, in drawing order, both passes bool mouseDown(const MouseEventData& mouse) override; bool
//       fixedKeyDown(uint32_t keyCode) override;   // fixed keys without an action (Escape) bool
//       otherEvent(Atom eventID, void* eventData) override; // the extra events named above
//   };
// Activation registers the common handlers ("mouse_down", "key_down", "key_up", the three gamepad input
// events and "draw") plus the screen's extra event names on the screen manager, and actionDown on the
// controller, and forgets what the controller held (keys let go on another screen never reached it);
// deactivation removes exactly those. Before a transition a screen calls
// MenuScreen_transition with the actions that may still be held.

// Text colours alike on every menu screen (red, green, blue, alpha).
struct MenuColour {
    float red, green, blue, alpha;
};
constexpr MenuColour MENU_COLOUR_TEXT = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr MenuColour MENU_COLOUR_HIGHLIGHT = {0.25f, 0.25f, 1.0f, 1.0f};
constexpr MenuColour MENU_COLOUR_DISABLED = {0.5f, 0.5f, 0.5f, 0.5f};
constexpr MenuColour MENU_COLOUR_ACTIVE = {1.0f, 0.0f, 0.0f, 1.0f}; // an edit in progress, or an error
constexpr MenuColour MENU_COLOUR_GOOD = {0.0f, 0.55f, 0.0f, 1.0f};  // a check that passed

// Em heights of menu items and of small text, negated for the y-down canvas.
constexpr float MENU_EM_ITEM = -32.0f;
constexpr float MENU_EM_SMALL = -16.0f;

// A key that a screen handles whatever the bindings. With an action, key-down triggers it and key-up
// releases it on the screen's controller; without one (nullptr), key-down goes to the screen's
// fixedKeyDown and key-up to the controller.
struct MenuFixedKey {
    uint32_t keyCode;
    const char* action;
};

// The keys the menus handle whatever the bindings: Return and Space choose, the arrows move, Escape goes
// back.
inline constexpr MenuFixedKey MENU_FIXED_KEYS[] = {
    {KEYCODE_ENTER, "jump"}, {KEYCODE_SPACE, "jump"}, {KEYCODE_LEFT, "left"},    {KEYCODE_RIGHT, "right"},
    {KEYCODE_DOWN, "down"},  {KEYCODE_UP, "up"},      {KEYCODE_ESCAPE, nullptr},
};
// The same without Left and Right, for screens whose rows hold no value to change.
inline constexpr MenuFixedKey MENU_VERTICAL_FIXED_KEYS[] = {
    {KEYCODE_ENTER, "jump"}, {KEYCODE_SPACE, "jump"},   {KEYCODE_DOWN, "down"},
    {KEYCODE_UP, "up"},      {KEYCODE_ESCAPE, nullptr},
};

struct MenuScreen : Screen {
    GameSession* gameSession; // not owned
    std::unique_ptr<InputController> inputController;
    GLuint vertexBufferID = 0;
    GLuint indexBufferID = 0;
    GLBitmapFont* font = nullptr; // "pixelfont.json", referenced from the session's resource manager

    std::vector<MenuFixedKey> fixedKeys;
    std::vector<Atom> extraEvents;
    // One key press performs at most one menu action, even when the key is bound to several actions
    // ("action" may share a key with "down" or "up"): the first action the screen handles wins.
    bool inKeyPress = false;
    bool keyPressActed = false;

    // Needs a current GL context (the two buffers) and the session's resource manager (the font).
    MenuScreen(GameSession* session, std::span<const MenuFixedKey> fixedKeys,
               std::initializer_list<const char*> extraEventNames = {});
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;
    // Deletes the buffers and releases the font.
    ~MenuScreen() override;

    void activate() override;
    void deactivate() override;

    // Answers true for the actions the screen acts on.
    virtual bool actionDown(Atom action) = 0;
    // Adds every text item; called twice per frame (count, then fill) and must add the same both times.
    virtual void buildText(StreamDrawPass& pass) = 0;
    // Draws the screen for the frame at frameTime (seconds): by default MenuScreen_drawText with
    // buildText.
    virtual bool draw(double frameTime);
    virtual bool mouseDown(const MouseEventData&) { return false; }
    virtual bool fixedKeyDown(uint32_t) { return true; }
    // By default the fixed-key rule of MenuScreen_keyDown, with fixed keys without an action going to
    // fixedKeyDown.
    virtual bool keyDown(const KeyEventData& key);
    virtual bool gamepadButtonDown(const GamepadButtonEventData& event);
    virtual bool gamepadAxisMoved(const GamepadAxisEventData& event);
    virtual bool otherEvent(Atom, void*) { return false; }
};

// The key-down rule of the fixed-key table: a repeat answers false; a fixed key with an action triggers
// it and answers true, without reaching the controller, so that one press performs at most one menu
// action whatever the bindings; a fixed key without an action is not handled here (*outFixedKey is set
// to it and the answer is false); any other key goes to InputController_keyDown.
bool MenuScreen_keyDown(InputController& controller, std::span<const MenuFixedKey> keys,
                        const KeyEventData& key, const MenuFixedKey** outFixedKey);
// Key-up: a fixed key with an action releases it and answers true. Every key-up also reaches
// InputController_keyUp, so that a key let go is never missed by an action bound to it (held from
// before the menu, or since it was rebound).
bool MenuScreen_keyUp(InputController& controller, std::span<const MenuFixedKey> keys,
                      const KeyEventData& key);
// Gamepad events straight to the controller with the device's vendor and product IDs; a missing device
// answers false.
bool MenuScreen_gamepadButtonDown(InputController& controller, const GamepadButtonEventData& event);
bool MenuScreen_gamepadButtonUp(InputController& controller, const GamepadButtonEventData& event);
bool MenuScreen_gamepadAxisMoved(InputController& controller, const GamepadAxisEventData& event);

// Releases the actions on the screen's controller, then follows the named transition.
void MenuScreen_transition(MenuScreen& screen, const char* name, std::initializer_list<const char*> release);

// Clears the canvas to (1, 1, 1, 0) (only the current viewport: without framebuffer objects the canvas is
// a part of the window), loads a 640 by 480 y-down projection and turns on alpha blending. Every menu
// screen's draw starts with it.
void MenuScreen_beginDraw();
// The same for a screen that covers the whole canvas with an opaque picture first: the projection and
// the blending, without the clear that the picture would cover.
void MenuScreen_beginDrawCovered();
// The two-pass text drawing through the buffers; blending is turned off again afterwards so that the
// canvas is presented opaque.
void MenuScreen_drawText(GLuint vertexBufferID, GLuint indexBufferID,
                         void (*build)(StreamDrawPass& pass, void* context), void* context);
// One text item in a menu colour.
void MenuScreen_addText(StreamDrawPass& pass, const GLBitmapFont& font, const char* text, float emHeight,
                        float x, float y, float relativeOriginX, float relativeOriginY, MenuColour colour);
// Text width in canvas pixels at the em height.
float MenuScreen_textWidth(const GLBitmapFont& font, const char* text, float emHeight);
