/*
 * Base for menu screens. File-local callbacks recover the screen from the context pointer and pass
 * dispatcher events to its methods. Keys are looked up in a fixed-key table before the input
 * controller sees them, and the controller's bindings come back as action events through
 * onActionDown. activate and deactivate register and unregister the same handlers, so they must be
 * paired. The constructor makes GL buffers and references the font; the destructor deletes the
 * buffers and releases the font. Shared helpers clear the frame, set a 640×480 projection, and
 * draw and measure text.
 */
#include "ui/MenuScreen.h"

#include "framework/ScreenManager.h"
#include "graphics/GLBitmapFont.h"
#include "input/Gamepad.h"
#include "input/InputBindings.h"
#include "input/InputController.h"
#include "platform/Shell.h"
#include "session/GameSession.h"

#include <cmath>

namespace {

// The constructor references and the destructor releases this same type and name pair.
constexpr const char* FONT_TYPE = "bitmap_font";
constexpr const char* FONT_NAME = "pixelfont.json";

// Every handler receives the screen as its context because activate registers them with this.
MenuScreen& screenOf(void* context) {
    return *static_cast<MenuScreen*>(context);
}

bool onDraw(Atom, void* eventData, void* context) {
    return screenOf(context).draw(ScreenEvents_frameTime(eventData));
}

bool onMouseDown(Atom, void* eventData, void* context) {
    return screenOf(context).mouseDown(*static_cast<const MouseEventData*>(eventData));
}

bool onKeyDown(Atom, void* eventData, void* context) {
    MenuScreen& screen = screenOf(context);
    // These flags bracket keyDown, so any action event raised during it sees inKeyPress set and
    // can be limited by onActionDown.
    screen.inKeyPress = true;
    screen.keyPressActed = false;
    const bool handled = screen.keyDown(*static_cast<const KeyEventData*>(eventData));
    screen.inKeyPress = false;
    return handled;
}

bool onKeyUp(Atom, void* eventData, void* context) {
    MenuScreen& screen = screenOf(context);
    return MenuScreen_keyUp(*screen.inputController, screen.fixedKeys,
                            *static_cast<const KeyEventData*>(eventData));
}

bool onGamepadButtonDown(Atom, void* eventData, void* context) {
    return screenOf(context).gamepadButtonDown(*static_cast<const GamepadButtonEventData*>(eventData));
}

bool onGamepadButtonUp(Atom, void* eventData, void* context) {
    MenuScreen& screen = screenOf(context);
    return MenuScreen_gamepadButtonUp(*screen.inputController,
                                      *static_cast<const GamepadButtonEventData*>(eventData));
}

bool onGamepadAxisMove(Atom, void* eventData, void* context) {
    return screenOf(context).gamepadAxisMoved(*static_cast<const GamepadAxisEventData*>(eventData));
}

bool onOtherEvent(Atom eventID, void* eventData, void* context) {
    return screenOf(context).otherEvent(eventID, eventData);
}

// Within one key press, only the first action a screen handles takes effect; later actions from
// that press return unhandled. For example, if action A is handled, keyPressActed is set and
// action B returns false. Actions raised outside a key press, such as from a gamepad, are never
// held back.
bool onActionDown(Atom, void* eventData, void* context) {
    MenuScreen& screen = screenOf(context);
    if (screen.inKeyPress && screen.keyPressActed) {
        return false;
    }
    const bool handled = screen.actionDown(static_cast<Atom>(eventData));
    screen.keyPressActed = screen.inKeyPress && handled;
    return handled;
}

// One table serves both registration and unregistration, so activate and deactivate cover the same
// events.
constexpr EventRegistration COMMON_HANDLERS[] = {
    {"mouse_down", onMouseDown},
    {"key_down", onKeyDown},
    {"key_up", onKeyUp},
    {"gamepad_button_down", onGamepadButtonDown},
    {"gamepad_button_up", onGamepadButtonUp},
    {"gamepad_axis_move", onGamepadAxisMove},
    {"draw", onDraw},
};

void buildScreenText(StreamDrawPass& pass, void* context) {
    screenOf(context).buildText(pass);
}

// Linear search: if a key code appears twice, only its first entry is used.
const MenuFixedKey* findFixedKey(std::span<const MenuFixedKey> keys, uint32_t keyCode) {
    for (const MenuFixedKey& key : keys) {
        if (key.keyCode == keyCode) {
            return &key;
        }
    }
    return nullptr;
}

} // namespace

// dynamic_cast leaves font null when the resource is not a GLBitmapFont; draw then only clears the
// screen.
MenuScreen::MenuScreen(GameSession* session, std::span<const MenuFixedKey> keys,
                       std::initializer_list<const char*> extraEventNames)
    : gameSession(session), inputController(InputBindings_createController(session->inputMap.get())),
      fixedKeys(keys.begin(), keys.end()) {
    // Names become atoms once, so activate and deactivate use identical ids.
    for (const char* name : extraEventNames) {
        extraEvents.push_back(Atom_fromString(name));
    }
    glGenBuffers(1, &vertexBufferID);
    glGenBuffers(1, &indexBufferID);
    font = dynamic_cast<GLBitmapFont*>(session->resourceManager->referenceResource(FONT_TYPE, FONT_NAME));
}

MenuScreen::~MenuScreen() {
    glDeleteBuffers(1, &vertexBufferID);
    glDeleteBuffers(1, &indexBufferID);
    if (font != nullptr) {
        gameSession->resourceManager->releaseResource(FONT_TYPE, FONT_NAME);
    }
}

void MenuScreen::activate() {
    // All extra events share onOtherEvent, which passes the event id on so otherEvent can tell
    // them apart.
    EventDispatcher& dispatcher = screenManager->eventDispatcher;
    EventDispatcher_registerAll(dispatcher, COMMON_HANDLERS, this);
    for (Atom eventID : extraEvents) {
        EventDispatcher_registerForEvent(dispatcher, eventID, onOtherEvent, this);
    }
    // Action events come from the controller's own dispatcher, not the screen manager's.
    EventDispatcher_registerForEvent(inputController->eventDispatcher,
                                     Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN), onActionDown, this);
    // A key pressed here and let go on another screen would otherwise stay held, and its next press here
    // would do nothing.
    InputController_reset(*inputController);
    Shell_redisplay();
    // The cursor is shown because menu screens take mouse presses.
    Shell_setCursorVisible(true);
}

// Undoes the registrations in activate; the controller and cursor are left as they are.
void MenuScreen::deactivate() {
    EventDispatcher& dispatcher = screenManager->eventDispatcher;
    EventDispatcher_unregisterAll(dispatcher, COMMON_HANDLERS, this);
    for (Atom eventID : extraEvents) {
        EventDispatcher_unregisterForEvent(dispatcher, eventID, onOtherEvent, this);
    }
    EventDispatcher_unregisterForEvent(inputController->eventDispatcher,
                                       Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN), onActionDown,
                                       this);
}

// The frame time is ignored, and the event counts as handled either way.
bool MenuScreen::draw(double) {
    MenuScreen_beginDraw();
    if (font == nullptr) {
        return true; // the font could not be loaded: its error line has been printed
    }
    MenuScreen_drawText(vertexBufferID, indexBufferID, buildScreenText, this);
    return true;
}

bool MenuScreen::keyDown(const KeyEventData& key) {
    const MenuFixedKey* special = nullptr;
    bool handled = MenuScreen_keyDown(*inputController, fixedKeys, key, &special);
    // A fixed key with no action is sent to fixedKeyDown instead; the helper returns false for it,
    // so that result is discarded.
    return special != nullptr ? fixedKeyDown(key.keyCode) : handled;
}

bool MenuScreen::gamepadButtonDown(const GamepadButtonEventData& event) {
    return MenuScreen_gamepadButtonDown(*inputController, event);
}

bool MenuScreen::gamepadAxisMoved(const GamepadAxisEventData& event) {
    return MenuScreen_gamepadAxisMoved(*inputController, event);
}

// Repeats are dropped before lookup, so holding a key acts once. A fixed key with an action
// triggers it directly and bypasses the controller's bindings. A fixed key without an action is
// reported through outFixedKey and returns false, so the caller can handle it.
bool MenuScreen_keyDown(InputController& controller, std::span<const MenuFixedKey> keys,
                        const KeyEventData& key, const MenuFixedKey** outFixedKey) {
    if (outFixedKey != nullptr) {
        *outFixedKey = nullptr;
    }
    if (key.isRepeat) {
        return false;
    }
    const MenuFixedKey* fixed = findFixedKey(keys, key.keyCode);
    if (fixed == nullptr) {
        return InputController_keyDown(controller, key.keyCode);
    }
    if (fixed->action == nullptr) {
        if (outFixedKey != nullptr) {
            *outFixedKey = fixed;
        }
        return false;
    }
    InputController_triggerAction(controller, Atom_fromString(fixed->action));
    return true;
}

// The controller call sits on the left of ||, so it always runs, even when a fixed action was
// already released.
bool MenuScreen_keyUp(InputController& controller, std::span<const MenuFixedKey> keys,
                      const KeyEventData& key) {
    const MenuFixedKey* fixed = findFixedKey(keys, key.keyCode);
    bool handled = false;
    if (fixed != nullptr && fixed->action != nullptr) {
        InputController_releaseAction(controller, Atom_fromString(fixed->action));
        handled = true;
    }
    return InputController_keyUp(controller, key.keyCode) || handled;
}

// Events with no device are ignored; the controller matches bindings by vendor id, product id and
// button.
bool MenuScreen_gamepadButtonDown(InputController& controller, const GamepadButtonEventData& event) {
    if (event.device == nullptr) {
        return false;
    }
    return InputController_gamepadButtonDown(controller, event.device->vendorID, event.device->productID,
                                             event.buttonID);
}

bool MenuScreen_gamepadButtonUp(InputController& controller, const GamepadButtonEventData& event) {
    if (event.device == nullptr) {
        return false;
    }
    return InputController_gamepadButtonUp(controller, event.device->vendorID, event.device->productID,
                                           event.buttonID);
}

bool MenuScreen_gamepadAxisMoved(InputController& controller, const GamepadAxisEventData& event) {
    if (event.device == nullptr) {
        return false;
    }
    return InputController_gamepadAxisMoved(controller, event.device->vendorID, event.device->productID,
                                            event.axisID, event.value, event.lastValue);
}

// The listed actions are released before switching, so they do not stay held on this controller. A
// null screenManager skips the switch but still requests a frame.
void MenuScreen_transition(MenuScreen& screen, const char* name, std::initializer_list<const char*> release) {
    for (const char* action : release) {
        InputController_releaseAction(*screen.inputController, Atom_fromString(action));
    }
    if (screen.screenManager != nullptr) {
        ScreenManager_transition(*screen.screenManager, name);
    }
    // Not every screen asks for a frame when it becomes active.
    Shell_redisplay();
}

// The scissor is set to the viewport, so the clear to transparent white only touches the
// viewport's area.
void MenuScreen_beginDraw() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    MenuScreen_beginDrawCovered();
}

// Skips the clear, for drawing over what is already there. It resets the current matrix to a
// 640×480 projection with its origin at the top left and y going down.
void MenuScreen_beginDrawCovered() {
    glLoadIdentity();
    glOrtho(0.0, 640.0, 480.0, 0.0, -1.0, 1.0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void MenuScreen_drawText(GLuint vertexBufferID, GLuint indexBufferID,
                         void (*build)(StreamDrawPass& pass, void* context), void* context) {
    StreamDraw_draw(vertexBufferID, indexBufferID, build, context);
    // Blending and texturing are turned off after the pass, so later GL drawing starts unblended
    // and untextured.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

void MenuScreen_addText(StreamDrawPass& pass, const GLBitmapFont& font, const char* text, float emHeight,
                        float x, float y, float relativeOriginX, float relativeOriginY, MenuColour colour) {
    StreamDraw_addText(pass, font, text, emHeight, x, y, relativeOriginX, relativeOriginY, colour.red,
                       colour.green, colour.blue, colour.alpha);
}

// The font's measure is scaled by the em height's magnitude, so a flipped negative height still
// gives a positive width: a measure of 5 at em height -16 gives 80.
float MenuScreen_textWidth(const GLBitmapFont& font, const char* text, float emHeight) {
    return GLBitmapFont_measureString(font, text, GL_BITMAP_FONT_NUL_TERMINATED) * std::fabs(emHeight);
}
