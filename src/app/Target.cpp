/*
 * Connects the shell's window, input and timer callbacks to the game's screens.
 * GLXTarget_configure runs first: it picks the window rectangle and registers the Target_
 * callbacks. Target_init then creates the session, starts audio and gamepads and calls
 * Target_initFrame before the main loop. Each event is packed into its event data and handed by
 * name to the screen manager through dispatch, which also reads the rest of the level sets on the
 * first event that may need them. Frames are drawn into a fixed-size canvas texture through a
 * framebuffer object and then stretched onto the window; without framebuffer support the screens
 * draw straight into a centred viewport.
 */
#include "app/Target.h"

#include "app/TargetAddress.h"
#include "app/TargetLayout.h"
#include "app/TestPatternScreen.h"
#include "audio/AudioManager.h"
#include "editor/LevelEditorScreen.h"
#include "framework/Atom.h"
#include "gameplay/GameplayScreen.h"
#include "input/Gamepad.h"
#include "menus/AboutScreen.h"
#include "menus/ControlsScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/LevelSelectScreen.h"
#include "menus/ManageLevelsScreen.h"
#include "menus/SettingsScreen.h"
#include "platform/KeyCodes.h"
#include "session/GameSession.h"

#include <GL/glew.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

// Window size in pixels. It is set by GLXTarget_configure and Target_resized, and read by scaling,
// mouse mapping and drawing; until configuration runs it stays at 1280x720.
uint32_t g_windowWidth = 1280;
uint32_t g_windowHeight = 720;

namespace {

// One sixtieth of a second; Target_init passes it to a repeating shell timer that runs frameTimer.
constexpr double GAMEPAD_POLL_INTERVAL = 0.016666666666666666;

// Stays null until Target_initFrame, so until then dispatch drops every event and returns false.
std::unique_ptr<ScreenManager> screenManager;
std::unique_ptr<GameSession> gameSession;
// Owns every screen; the screen manager and its transitions only hold raw pointers into these, so
// the entries must outlive it.
std::unique_ptr<Screen> screens[TARGET_SCREEN_COUNT];
// Both stay zero in compatibility mode; otherwise the texture is the framebuffer's only colour
// attachment.
GLuint textureID = 0;
GLuint fboID = 0;
bool noFBOCompatibilityMode = false;
// The filter currently set on the canvas texture, so that Target_drawAt changes texture state only
// when the linear_filter preference changes; createCanvas resets it to match its GL_NEAREST.
bool lastLinearFilter = false;

// The three resources every screen draws with; referenced once and never released.
const struct {
    const char* type;
    const char* name;
} preloadedResources[] = {
    {"bitmap_font", "pixelfont.json"},
    {"texture_atlas", "sprite_atlas.json"},
    {"texture", "sprites.json"},
};

// Returns the dispatcher's answer, which the shell callbacks pass on as "handled".
bool dispatch(const char* eventName, void* eventData) {
    if (!screenManager) {
        return false;
    }
    // The first frame is drawn with the first level set alone; anything else that may reach a level set
    // (every event but the window's own and the mouse's moves) has them all.
    if (gameSession && gameSession->levelSetsPending) {
        static const char* const withoutLevelSets[] = {"draw", "resized", "backgrounded", "foregrounded",
                                                       "mouse_moved"};
        // Stays true only if the name matches none of the list: "key_down" reads the sets, while
        // "draw" does not.
        bool needsThem = true;
        for (const char* name : withoutLevelSets) {
            needsThem = needsThem && std::strcmp(eventName, name) != 0;
        }
        if (needsThem) {
            GameSession_readRemainingLevelSets(*gameSession);
        }
    }
    return EventDispatcher_dispatchEvent(screenManager->eventDispatcher, Atom_fromString(eventName),
                                         eventData);
}

// The preference is read on every call, so a change applies from the next frame or mouse event.
float currentScale() {
    return Target_scaleFactor(g_windowWidth, g_windowHeight, Target_getBoolPreference("integer_scale"));
}

bool dispatchMouse(const char* eventName, unsigned int button, float x, float y) {
    MouseEventData data;
    data.button = button;
    data.windowX = x;
    data.windowY = y;
    // Screens get canvas coordinates in x and y and the raw window position in windowX and
    // windowY.
    Target_windowToCanvas(x, y, g_windowWidth, g_windowHeight, currentScale(), &data.x, &data.y);
    return dispatch(eventName, &data);
}

// The device pointer itself is the event data for attach and detach.
void gamepadAttached(GamepadDevice* device, void*) {
    dispatch("gamepad_attach", device);
}
void gamepadRemoved(GamepadDevice* device, void*) {
    dispatch("gamepad_detach", device);
}

void gamepadButton(const char* eventName, GamepadDevice* device, unsigned int buttonID, double timestamp) {
    GamepadButtonEventData data;
    data.device = device;
    data.buttonID = buttonID;
    data.timestamp = timestamp;
    dispatch(eventName, &data);
}

void gamepadButtonDown(GamepadDevice* device, unsigned int buttonID, double timestamp, void*) {
    gamepadButton("gamepad_button_down", device, buttonID, timestamp);
}

void gamepadButtonUp(GamepadDevice* device, unsigned int buttonID, double timestamp, void*) {
    gamepadButton("gamepad_button_up", device, buttonID, timestamp);
}

void gamepadAxisMoved(GamepadDevice* device, unsigned int axisID, float value, float lastValue,
                      double timestamp, void*) {
    GamepadAxisEventData data;
    data.device = device;
    data.axisID = axisID;
    data.value = value;
    data.lastValue = lastValue;
    data.timestamp = timestamp;
    dispatch("gamepad_axis_move", &data);
}

// Frames drawn and handed to the shell to present.
unsigned int framesDrawn = 0;

// The frame's 1/60 s timer: gamepads, the level sets the first frame went without, and the audio
// manager: the sets are read and its start-up thread starts once the first frame has been presented
// (timers fire at the start of a pass, after the last pass's swap), and its work is taken over when it
// is done.
void frameTimer(unsigned int, void*) {
    Gamepad_detectDevices();
    Gamepad_processEvents();
    if (framesDrawn > 0) {
        GameSession_readRemainingLevelSets(Target_getGameSession());
        AudioManager_releaseStartUp();
    }
    AudioManager_finishStartUp(false);
}

void createCanvas(bool useFramebufferWhenAvailable) {
    // Null without a current context, which counts as no support.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The entry points are checked too: they are missing when the extension loader could not start.
    bool available = useFramebufferWhenAvailable && extensions &&
                     strstr(extensions, "GL_EXT_framebuffer_object") != nullptr && glGenFramebuffersEXT &&
                     glBindFramebufferEXT && glFramebufferTexture2DEXT && glCheckFramebufferStatusEXT;
    // The screens then draw straight into the window, and Target_drawAt takes its first branch.
    if (!available) {
        noFBOCompatibilityMode = true;
        return;
    }
    noFBOCompatibilityMode = false;
    glGenTextures(1, &textureID);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, textureID);
    // Storage only, no pixels. Rectangle textures are addressed in texels rather than 0 to 1,
    // which is why the quad in Target_drawAt uses coordinates up to 640 and 480.
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, TARGET_CANVAS_WIDTH, TARGET_CANVAS_HEIGHT, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    lastLinearFilter = false;

    glGenFramebuffersEXT(1, &fboID);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fboID);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB,
                              textureID, 0);
    GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    // The status is only reported; the framebuffer stays in use.
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        fprintf(stderr, "Framebuffer incomplete: 0x%X\n", status);
    }
    // Unbound so that other drawing reaches the window until Target_drawAt binds the framebuffer
    // again.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// The real screens; the test patterns stand in for those not written yet.
std::unique_ptr<Screen> createScreen(TargetScreenIndex index, GameSession* session) {
    switch (index) {
    case TARGET_SCREEN_MAIN_MENU:
        return MainMenuScreen_create(session);
    case TARGET_SCREEN_SETTINGS:
        return SettingsScreen_create(session);
    case TARGET_SCREEN_CONTROLS:
        return ControlsScreen_create(session);
    case TARGET_SCREEN_ABOUT: {
        // The address is set after creation, before the screen is returned.
        std::unique_ptr<AboutScreen> about = AboutScreen_create(session);
        about->websiteAddress = Target_websiteAddress();
        return about;
    }
    case TARGET_SCREEN_GAMEPLAY:
        return GameplayScreen_create(*session);
    case TARGET_SCREEN_LEVEL_EDITOR:
        return LevelEditorScreen_create(*session);
    case TARGET_SCREEN_LEVEL_SET_MANAGEMENT:
        return ManageLevelsScreen_create(*session);
    case TARGET_SCREEN_LEVEL_SELECT:
        return LevelSelectScreen_create(session);
    default:
        return TestPatternScreen_create(index, session);
    }
}

void toggleFullScreen() {
    // The shell's state is read again after the change, so the event names the mode the window is
    // now in.
    GameSession_setFullScreen(Target_getGameSession(), !Shell_isFullScreen());
    dispatch(Shell_isFullScreen() ? "fullscreened" : "windowed", nullptr);
}

} // namespace

// Goes through Target_getGameSession, so it works even before Target_init and creates a session if
// none exists.
bool Target_getBoolPreference(const char* key) {
    return Preferences_getBoolean(*Target_getGameSession().preferences, key);
}

void Target_setBoolPreference(const char* key, bool value) {
    Preferences_set(*Target_getGameSession().preferences, key, valueCreateBoolean(value));
}

GameSession& Target_getGameSession() {
    // Created by Target_init before anything else; frame-only callers (tests, benchmarks) get one on
    // first use.
    if (!gameSession) {
        // Without GAME_SESSION_READ_FIRST_SET, unlike the session made in Target_init.
        gameSession = GameSession_create();
    }
    return *gameSession;
}

ScreenManager* Target_getScreenManager() {
    return screenManager.get();
}

// True when createCanvas found no usable framebuffer support.
bool Target_isCompatibilityMode() {
    return noFBOCompatibilityMode;
}

// Must run before Target_init. The arguments are unused. The globals are set here so the first
// draw scales correctly before any resize arrives.
void GLXTarget_configure(int, const char**, WindowConfiguration* configuration) {
    int x0 = 0;
    int y0 = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    // Takes the safe area of display 0.
    Shell_getSafeWindowRect(0, &x0, &y0, &width, &height);
    TargetRect window = Target_windowRectForWorkArea(x0, y0, width, height);
    if (window.width == 0 || window.height == 0) {
        // No usable work area: the canvas at its own size.
        window = {x0, y0, TARGET_CANVAS_WIDTH, TARGET_CANVAS_HEIGHT};
    }
    configuration->x = window.x;
    configuration->y = window.y;
    configuration->width = window.width;
    configuration->height = window.height;
    configuration->title = "Floodspire Classic";
    g_windowWidth = window.width;
    g_windowHeight = window.height;

    // Registers the shell callbacks; each one forwards to dispatch or to Target_drawAt.
    Shell_drawFunc(Target_draw);
    Shell_resizeFunc(Target_resized);
    Shell_keyDownFunc(Target_keyDown);
    Shell_keyUpFunc(Target_keyUp);
    Shell_keyModifiersChangedFunc(Target_keyModifiersChanged);
    Shell_mouseDownFunc(Target_mouseDown);
    Shell_mouseUpFunc(Target_mouseUp);
    Shell_mouseMovedFunc(Target_mouseMoved);
    Shell_mouseDraggedFunc(Target_mouseDragged);
    Shell_backgroundedFunc(Target_backgrounded);
    Shell_foregroundedFunc(Target_foregrounded);
    Shell_confirmQuitFunc(Target_confirmQuit);
}

// Every roster slot must hold a screen, because transitions look them up by index. One name can
// lead to different screens depending on where it starts: "back" from settings reaches the main
// menu, while "back" from controls reaches settings.
void Target_addRoster(ScreenManager& manager, Screen* const (&roster)[TARGET_SCREEN_COUNT]) {
    for (Screen* screen : roster) {
        ScreenManager_addScreen(manager, screen);
    }
    struct Transition {
        const char* name;
        TargetScreenIndex from;
        TargetScreenIndex to;
    };
    static const Transition transitions[] = {
        {"start_game", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_GAMEPLAY},
        {"settings", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_SETTINGS},
        {"manage_levels", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_LEVEL_SET_MANAGEMENT},
        {"about", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_ABOUT},
        {"game_over", TARGET_SCREEN_GAMEPLAY, TARGET_SCREEN_MAIN_MENU},
        {"level_test_ended", TARGET_SCREEN_GAMEPLAY, TARGET_SCREEN_LEVEL_EDITOR},
        {"settings", TARGET_SCREEN_GAMEPLAY, TARGET_SCREEN_SETTINGS},
        {"back", TARGET_SCREEN_SETTINGS, TARGET_SCREEN_MAIN_MENU},
        {"back_to_game", TARGET_SCREEN_SETTINGS, TARGET_SCREEN_GAMEPLAY},
        {"controls", TARGET_SCREEN_SETTINGS, TARGET_SCREEN_CONTROLS},
        {"back", TARGET_SCREEN_CONTROLS, TARGET_SCREEN_SETTINGS},
        {"back", TARGET_SCREEN_ABOUT, TARGET_SCREEN_MAIN_MENU},
        {"edit_level", TARGET_SCREEN_LEVEL_SET_MANAGEMENT, TARGET_SCREEN_LEVEL_EDITOR},
        {"back", TARGET_SCREEN_LEVEL_SET_MANAGEMENT, TARGET_SCREEN_MAIN_MENU},
        {"back", TARGET_SCREEN_LEVEL_EDITOR, TARGET_SCREEN_LEVEL_SET_MANAGEMENT},
        {"test_level", TARGET_SCREEN_LEVEL_EDITOR, TARGET_SCREEN_GAMEPLAY},
        // A set with progress opens the level select, which starts play at the chosen level.
        {"choose_level", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_LEVEL_SELECT},
        {"start_game", TARGET_SCREEN_LEVEL_SELECT, TARGET_SCREEN_GAMEPLAY},
        {"back", TARGET_SCREEN_LEVEL_SELECT, TARGET_SCREEN_MAIN_MENU},
    };
    // Each entry binds a name to a move from one roster screen to another.
    for (const Transition& transition : transitions) {
        ScreenManager_addTransition(manager, roster[transition.from], roster[transition.to], transition.name);
    }
}

// Needs a current GL context for createCanvas. The screens share the session, and the first screen
// shown is the main menu. The window and full-screen vertical sync are set from their two
// preferences before any frame, and full screen is entered at once if the preference asks for it.
void Target_initFrame(bool useFramebufferWhenAvailable, bool testPatternScreens) {
    createCanvas(useFramebufferWhenAvailable);

    screenManager = ScreenManager_create();
    Screen* roster[TARGET_SCREEN_COUNT];
    for (int index = 0; index < TARGET_SCREEN_COUNT; index++) {
        const auto kind = static_cast<TargetScreenIndex>(index);
        screens[index] = testPatternScreens ? TestPatternScreen_create(kind, &Target_getGameSession())
                                            : createScreen(kind, &Target_getGameSession());
        roster[index] = screens[index].get();
    }
    Target_addRoster(*screenManager, roster);
    ScreenManager_setScreen(*screenManager, roster[TARGET_SCREEN_MAIN_MENU]);

    Shell_setVSync(Target_getBoolPreference("vsync_window"), false);
    Shell_setVSync(Target_getBoolPreference("vsync_fullscreen"), true);
    if (Target_getBoolPreference("fullscreen")) {
        Shell_enterFullScreen(Shell_getDisplayIndexFromWindow());
    }
}

void Target_init(int, const char**) {
    // A failed chdir is only reported and start-up carries on, so resource loads later resolve
    // against the starting folder.
    if (chdir(Shell_getResourcePath()) != 0) {
        fprintf(stderr, "Error: cannot change into the resource folder \"%s\": %s\n", Shell_getResourcePath(),
                strerror(errno));
    }

    // Kept if a caller already made one through Target_getGameSession.
    if (!gameSession) {
        gameSession = GameSession_create(GAME_SESSION_READ_FIRST_SET);
    }
    GameSession& session = *gameSession;
    // Each resource is referenced before audio start-up begins, using the same resource manager.
    for (const auto& resource : preloadedResources) {
        session.resourceManager->referenceResource(resource.type, resource.name);
    }
    // Decoding the effects and probing the sound devices take longer than drawing the first frame, and
    // on few processors would slow it down: they wait for it.
    AudioManager_beginStartUp(*session.resourceManager, *session.preferences, true, true);

    Gamepad_init();
    Gamepad_deviceAttachFunc(gamepadAttached, nullptr);
    Gamepad_deviceRemoveFunc(gamepadRemoved, nullptr);
    Gamepad_buttonDownFunc(gamepadButtonDown, nullptr);
    Gamepad_buttonUpFunc(gamepadButtonUp, nullptr);
    Gamepad_axisMoveFunc(gamepadAxisMoved, nullptr);
    // Repeating, so frameTimer runs every 1/60 s for the whole session.
    Shell_setTimer(GAMEPAD_POLL_INTERVAL, true, frameTimer, nullptr);

    Target_initFrame(true);
    Shell_mainLoop();
}

// The counter is raised before drawing, so the timer's framesDrawn > 0 check holds from the first
// pass after the first draw.
bool Target_draw() {
    framesDrawn++;
    return Target_drawAt(Shell_getCurrentTime());
}

// Takes the frame time as an argument; Target_draw supplies the shell's current time. The result
// is always true.
bool Target_drawAt(double frameTime) {
    DrawEventData frame;
    frame.frameTime = frameTime;
    // For example, 1280x720 gives 1.78.
    float aspect = static_cast<float>(g_windowWidth) / static_cast<float>(g_windowHeight);
    float scale = currentScale();
    GLsizei windowWidth = static_cast<GLsizei>(g_windowWidth);
    GLsizei windowHeight = static_cast<GLsizei>(g_windowHeight);

    if (noFBOCompatibilityMode) {
        glViewport(0, 0, windowWidth, windowHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // In this mode the screens draw directly into the canvas rectangle, scaled and centred in
        // the window.
        TargetRect canvas = Target_canvasRectInWindow(g_windowWidth, g_windowHeight, scale);
        // GL counts viewport rows from the bottom; the rectangle is centred, so the same offset serves.
        glViewport(canvas.x, canvas.y, static_cast<GLsizei>(canvas.width),
                   static_cast<GLsizei>(canvas.height));
        dispatch("draw", &frame);
        return true;
    }

    // The screens draw into the canvas at its own size, whatever the window size is.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fboID);
    glViewport(0, 0, TARGET_CANVAS_WIDTH, TARGET_CANVAS_HEIGHT);
    dispatch("draw", &frame);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    glViewport(0, 0, windowWidth, windowHeight);
    // The bars are black. A window of the canvas's own shape shown unscaled has none: the canvas quad
    // then spans the whole projection below and covers every pixel, so a clear would only be written over.
    if (scale < 1.0f || aspect != TARGET_CANVAS_ASPECT) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glLoadIdentity();
    // A wider window spans ±aspect across and ±1 up and down, so the quad fills the height and
    // leaves side bars; 1280x720 gives x from -1.78 to 1.78. A narrower window keeps the canvas
    // width and widens the vertical range by the canvas aspect over the window aspect, leaving
    // bars above and below.
    if (aspect > TARGET_CANVAS_ASPECT) {
        glOrtho(-aspect, aspect, -1.0, 1.0, -1.0, 1.0);
    } else {
        glOrtho(-TARGET_CANVAS_ASPECT, TARGET_CANVAS_ASPECT, -TARGET_CANVAS_ASPECT / aspect,
                TARGET_CANVAS_ASPECT / aspect, -1.0, 1.0);
    }
    // Scales the quad about the centre; a scale below 1 leaves bars on every side.
    glScalef(scale, scale, 1.0f);

    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, textureID);
    // Read every frame; texture state changes only when the value differs from the last one set.
    bool linearFilter = Target_getBoolPreference("linear_filter");
    if (linearFilter != lastLinearFilter) {
        lastLinearFilter = linearFilter;
        GLint filter = linearFilter ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, filter);
    }
    // The canvas is copied as it stands: replacing rather than modulating by white gives the same pixels
    // for less work per pixel under a software driver, where this quad is most of the frame's cost.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-TARGET_CANVAS_ASPECT, -1.0f);
    glTexCoord2f(640.0f, 0.0f);
    glVertex2f(TARGET_CANVAS_ASPECT, -1.0f);
    glTexCoord2f(640.0f, 480.0f);
    glVertex2f(TARGET_CANVAS_ASPECT, 1.0f);
    glTexCoord2f(0.0f, 480.0f);
    glVertex2f(-TARGET_CANVAS_ASPECT, 1.0f);
    glEnd();
    // Texture mode is global state, so MODULATE is restored before the screens draw the next frame
    // into the canvas.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    return true;
}

// Only records the size and resets the viewport; the next draw and mouse event use the new size.
void Target_resized(unsigned int newWidth, unsigned int newHeight) {
    g_windowWidth = newWidth;
    g_windowHeight = newHeight;
    glViewport(0, 0, static_cast<GLsizei>(newWidth), static_cast<GLsizei>(newHeight));
    dispatch("resized", nullptr);
}

bool Target_keyDown(int charCode, unsigned int keyCode, unsigned int modifiers, bool isRepeat) {
    // Alt+Enter is handled here and never reaches the screens.
    if (keyCode == KEYCODE_ENTER && (modifiers & KEY_MODIFIER_ALT)) {
        toggleFullScreen();
        return true;
    }
    KeyEventData data;
    data.charCode = charCode;
    data.keyCode = keyCode;
    data.modifiers = modifiers;
    data.isRepeat = isRepeat;
    // The shell learns from the result whether a screen handled the key.
    return dispatch("key_down", &data);
}

bool Target_keyUp(unsigned int keyCode, unsigned int modifiers) {
    KeyEventData data;
    data.keyCode = keyCode;
    data.modifiers = modifiers;
    return dispatch("key_up", &data);
}

bool Target_keyModifiersChanged(unsigned int modifiers) {
    KeyEventData data;
    data.modifiers = modifiers;
    return dispatch("key_modifiers_changed", &data);
}

bool Target_mouseDown(unsigned int buttonNumber, float x, float y) {
    return dispatchMouse("mouse_down", buttonNumber, x, y);
}

bool Target_mouseUp(unsigned int buttonNumber, float x, float y) {
    return dispatchMouse("mouse_up", buttonNumber, x, y);
}

bool Target_mouseMoved(float x, float y) {
    return dispatchMouse("mouse_moved", 0, x, y);
}

bool Target_mouseDragged(unsigned int buttonMask, float x, float y) {
    return dispatchMouse("mouse_dragged", buttonMask, x, y);
}

bool Target_backgrounded() {
    return dispatch("backgrounded", nullptr);
}

bool Target_foregrounded() {
    return dispatch("foregrounded", nullptr);
}

// True lets the quit go ahead, which happens only when the editor has no unsaved changes.
bool Target_confirmQuit() {
    if (!Target_getGameSession().unsavedEditorChanges) {
        return true;
    }
    // Each screen on the way back to the level editor steps back once and answers true; the editor asks
    // and answers false. The bound keeps a screen that always answers true from hanging the game.
    for (int step = 0; step < TARGET_SCREEN_COUNT && dispatch("confirm_quit", nullptr); step++) {
    }
    // Whatever the screens answered, the quit is refused here and left to the editor.
    return false;
}
