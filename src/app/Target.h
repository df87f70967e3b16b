#pragma once

#include "framework/ScreenManager.h"
#include "platform/ScreenEvents.h"
#include "platform/Shell.h"

#include <cstdint>

// The game's side of the shell: it sizes the window, builds the frame at start-up, turns shell callbacks
// into screen events on the screen manager and presents the 640 by 480 canvas scaled into the window.
// GLXTarget_configure and Target_init are declared with the shell.

// The window size in pixels: 1280 by 720 until configured, then kept current by Target_resized.
extern uint32_t g_windowWidth;
extern uint32_t g_windowHeight;

// The shell callbacks, registered by GLXTarget_configure.
bool Target_draw();
// Target_draw for a frame at the given time (seconds on the shell's clock), which the "draw" event
// carries to the screens.
bool Target_drawAt(double frameTime);
void Target_resized(unsigned int newWidth, unsigned int newHeight);
bool Target_keyDown(int charCode, unsigned int keyCode, unsigned int modifiers, bool isRepeat);
bool Target_keyUp(unsigned int keyCode, unsigned int modifiers);
bool Target_keyModifiersChanged(unsigned int modifiers);
bool Target_mouseDown(unsigned int buttonNumber, float x, float y);
bool Target_mouseUp(unsigned int buttonNumber, float x, float y);
bool Target_mouseMoved(float x, float y);
bool Target_mouseDragged(unsigned int buttonMask, float x, float y);
bool Target_backgrounded();
bool Target_foregrounded();
bool Target_confirmQuit();

// The screen manager, or nullptr before Target_init built it.
ScreenManager* Target_getScreenManager();

// The roster order of the seven screens.
enum TargetScreenIndex {
    TARGET_SCREEN_MAIN_MENU,
    TARGET_SCREEN_GAMEPLAY,
    TARGET_SCREEN_LEVEL_EDITOR,
    TARGET_SCREEN_SETTINGS,
    TARGET_SCREEN_CONTROLS,
    TARGET_SCREEN_LEVEL_SET_MANAGEMENT,
    TARGET_SCREEN_ABOUT,
    TARGET_SCREEN_LEVEL_SELECT,
    TARGET_SCREEN_COUNT
};

// Adds the screens in roster order and the sixteen named transitions between them.
void Target_addRoster(ScreenManager& manager, Screen* const (&screens)[TARGET_SCREEN_COUNT]);

// Start-up steps after the working directory and the session: the canvas, the screens, the preferences.
// Separate from Target_init so that tests can build the frame on their own window without the loop;
// false for useFramebufferWhenAvailable runs the compatibility mode that draws straight into the window;
// testPatternScreens puts the test patterns in every roster slot, for tests of the frame alone.
void Target_initFrame(bool useFramebufferWhenAvailable, bool testPatternScreens = false);

// The boolean preferences the frame reads ("integer_scale", "linear_filter", "fullscreen",
// "vsync_window", "vsync_fullscreen"); unknown keys read false.
struct GameSession;
// The session every screen shares; created by Target_init (or on first use by frame-only callers).
GameSession& Target_getGameSession();
// The boolean preferences the frame reads ("integer_scale", "linear_filter", "fullscreen", "vsync_window",
// "vsync_fullscreen"), from the session's store, with their defaults when absent.
bool Target_getBoolPreference(const char* key);
void Target_setBoolPreference(const char* key, bool value);

// True when the canvas is drawn straight into the window because framebuffer objects are missing.
bool Target_isCompatibilityMode();
