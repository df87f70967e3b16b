/*
 * Implements the shell on X11 with GLX: it opens the display, creates a window with an OpenGL
 * context, and turns X events into calls to the registered callbacks. All state lives in one
 * file-scope ShellState. Shell_openDisplay must run before Shell_createWindow, and the handlers
 * call a callback only when its Shell_*Func setter has supplied one. Shell_mainLoopPass drains
 * pending events, fires due timers, and draws when a redisplay is wanted, pacing frames to the
 * refresh rate when vertical sync is not in effect. It then sleeps in select until the next event,
 * timer or frame. Cursor, relative-mouse, full-screen and swap-interval settings all go through
 * the same state.
 */
#include "platform/GLGraphics.h"
#include "platform/ShellInternal.h"

#include <GL/glew.h>

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>

#include <sys/select.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <cstring>

namespace {

// Marks ignoreX and ignoreY as holding no warp position to skip, a value no motion event is
// expected to carry.
constexpr int NO_POSITION = INT_MAX;

struct ShellCallbacks {
    bool (*draw)() = nullptr;
    void (*resize)(unsigned int, unsigned int) = nullptr;
    bool (*keyDown)(int, unsigned int, unsigned int, bool) = nullptr;
    bool (*keyUp)(unsigned int, unsigned int) = nullptr;
    bool (*keyModifiersChanged)(unsigned int) = nullptr;
    bool (*mouseDown)(unsigned int, float, float) = nullptr;
    bool (*mouseUp)(unsigned int, float, float) = nullptr;
    bool (*mouseMoved)(float, float) = nullptr;
    bool (*mouseDragged)(unsigned int, float, float) = nullptr;
    void (*scrollWheel)(int, int) = nullptr;
    bool (*backgrounded)() = nullptr;
    bool (*foregrounded)() = nullptr;
    bool (*confirmQuit)() = nullptr;
};

// lastWidth and lastHeight start at 0, so the first checkSize reports any non-zero window size as
// a resize.
struct ShellState {
    Display* display = nullptr;
    int screen = 0;
    Window rootWindow = 0;
    Window window = 0;
    GLXContext context = nullptr;
    Atom wmDeleteWindow = 0;
    ShellCallbacks callbacks;
    bool redisplayNeeded = false;
    unsigned int lastWidth = 0;
    unsigned int lastHeight = 0;
    unsigned int modifierMask = 0;
    unsigned int buttonMask = 0;
    int lastMouseX = 0;
    int lastMouseY = 0;
    // The position of the last pointer warp. A motion event landing exactly there is the warp's
    // echo, not a move by the user.
    int ignoreX = NO_POSITION;
    int ignoreY = NO_POSITION;
    // Set when a release is judged auto-repeat and consumed by the next press, which is then
    // reported as a repeat.
    bool nextKeyIsRepeat = false;
    bool backgrounded = false;
    bool fullScreen = false;
    bool vsyncWindow = false;
    bool vsyncFullScreen = true;
    int cursorKind = CURSOR_ARROW;
    bool cursorHidden = false;
    bool showCursorOnNextMove = false;
    bool mouseDeltaMode = false;
    int restoreMouseX = 0;
    int restoreMouseY = 0;
    std::array<Cursor, 5> fontCursors{};
    Cursor emptyCursor = 0;
    // Counts only requests that XSendEvent accepted; Shell_fullScreenRequestCount reports it.
    unsigned int fullScreenRequests = 0;
    // Stays -1 until a swap-control extension has accepted an interval; Shell_isPacingFrames
    // treats any value other than 1 as unsynced.
    int appliedSwapInterval = -1;
    double refreshRate = 60.0;
    ShellFramePacer pacer;
};

ShellState shell;

// Gives the modifier bit for the shell's modifier key codes and 0 for every other key. The bit is
// needed because the X state predates the event, so a press adds its own modifier and a release
// removes it.
unsigned int modifierBitForKey(unsigned int keyCode) {
    switch (keyCode) {
    case 57:
        return KEY_MODIFIER_CAPS_LOCK;
    case 224:
    case 228:
        return KEY_MODIFIER_CONTROL;
    case 225:
    case 229:
        return KEY_MODIFIER_SHIFT;
    case 226:
    case 230:
        return KEY_MODIFIER_ALT;
    default:
        return 0;
    }
}

// The X state describes the modifiers before this key event.
unsigned int modifiersFromXState(unsigned int state) {
    // Mod1 is read as Alt; every other X modifier mask is dropped.
    unsigned int modifiers = 0;
    if (state & ShiftMask) {
        modifiers |= KEY_MODIFIER_SHIFT;
    }
    if (state & ControlMask) {
        modifiers |= KEY_MODIFIER_CONTROL;
    }
    if (state & Mod1Mask) {
        modifiers |= KEY_MODIFIER_ALT;
    }
    if (state & LockMask) {
        modifiers |= KEY_MODIFIER_CAPS_LOCK;
    }
    return modifiers;
}

// The callback fires only on a real change, so repeated events carrying the same modifiers stay
// silent.
void reportModifiers(unsigned int modifiers) {
    if (modifiers != shell.modifierMask) {
        shell.modifierMask = modifiers;
        if (shell.callbacks.keyModifiersChanged) {
            shell.callbacks.keyModifiersChanged(modifiers);
        }
    }
}

// Prefers the EXT extension and falls back to SGI. When neither is present, or its entry point
// cannot be found, appliedSwapInterval keeps its old value.
void applySwapInterval(bool sync) {
    if (!shell.display || !shell.window) {
        return;
    }
    int interval = sync ? 1 : 0;
    const char* extensions = glXQueryExtensionsString(shell.display, shell.screen);
    if (!extensions) {
        return;
    }
    if (strstr(extensions, "GLX_EXT_swap_control")) {
        auto swapIntervalEXT = reinterpret_cast<void (*)(Display*, GLXDrawable, int)>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (swapIntervalEXT) {
            // Acts on the current display and drawable, so the context must already be current on
            // the window, as Shell_createWindow arranges before its first call.
            swapIntervalEXT(glXGetCurrentDisplay(), glXGetCurrentDrawable(), interval);
            shell.appliedSwapInterval = interval;
        }
    } else if (strstr(extensions, "GLX_SGI_swap_control")) {
        auto swapIntervalSGI = reinterpret_cast<int (*)(int)>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        if (swapIntervalSGI) {
            swapIntervalSGI(interval);
            shell.appliedSwapInterval = interval;
        }
    }
}

constexpr double DEFAULT_REFRESH_RATE = 60.0;

// The rate of the screen's current configuration; Xvfb and some drivers report none.
double readRefreshRate() {
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(shell.display, &eventBase, &errorBase)) {
        return DEFAULT_REFRESH_RATE;
    }
    XRRScreenConfiguration* configuration = XRRGetScreenInfo(shell.display, shell.rootWindow);
    if (!configuration) {
        return DEFAULT_REFRESH_RATE;
    }
    short rate = XRRConfigCurrentRate(configuration);
    XRRFreeScreenConfigInfo(configuration);
    // A rate of zero or less falls back to 60 Hz, which gives a pacer interval of 1/60 s.
    return rate > 0 ? static_cast<double>(rate) : DEFAULT_REFRESH_RATE;
}

// Created on first use and cached. A 16x16 bitmap with no bits set serves as both source and mask,
// so the cursor draws no pixels; the bitmap is freed once the cursor has been made.
Cursor getEmptyCursor() {
    if (!shell.emptyCursor) {
        static const char emptyBits[32] = {};
        Pixmap bitmap = XCreateBitmapFromData(shell.display, shell.window, emptyBits, 16, 16);
        XColor black{};
        shell.emptyCursor = XCreatePixmapCursor(shell.display, bitmap, bitmap, &black, &black, 0, 0);
        XFreePixmap(shell.display, bitmap);
    }
    return shell.emptyCursor;
}

// Kinds at or below CURSOR_ARROW, and kinds above CURSOR_WAIT, restore the window's default
// cursor. Other kinds index glyphs and fontCursors, and each font cursor is created only once.
void defineCursorKind(int kind) {
    if (!shell.display || !shell.window) {
        return;
    }
    static const unsigned int glyphs[5] = {0, XC_xterm, XC_crosshair, XC_hand1, XC_watch};
    if (kind <= CURSOR_ARROW || kind > CURSOR_WAIT) {
        XUndefineCursor(shell.display, shell.window);
        return;
    }
    if (!shell.fontCursors[kind]) {
        shell.fontCursors[kind] = XCreateFontCursor(shell.display, glyphs[kind]);
    }
    XDefineCursor(shell.display, shell.window, shell.fontCursors[kind]);
}

void showEmptyCursor() {
    if (shell.display && shell.window) {
        XDefineCursor(shell.display, shell.window, getEmptyCursor());
    }
}

// Records the target as both the last position and the position to ignore, so handleMotion drops
// the motion event the warp causes instead of treating it as movement.
void warpPointer(int x, int y) {
    shell.lastMouseX = x;
    shell.lastMouseY = y;
    shell.ignoreX = x;
    shell.ignoreY = y;
    if (shell.display && shell.window) {
        XWarpPointer(shell.display, None, shell.window, 0, 0, 0, 0, x, y);
    }
}

// The centre uses integer division: an 801x600 window gives (400, 300).
void warpPointerToCentre() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(shell.display, shell.window, &attributes)) {
        return;
    }
    warpPointer(attributes.width / 2, attributes.height / 2);
}

// Called for both Expose and ConfigureNotify. The resize callback and a redraw happen only when
// the size really changed.
void checkSize() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(shell.display, shell.window, &attributes)) {
        return;
    }
    unsigned int width = static_cast<unsigned int>(attributes.width);
    unsigned int height = static_cast<unsigned int>(attributes.height);
    if (width != shell.lastWidth || height != shell.lastHeight) {
        shell.lastWidth = width;
        shell.lastHeight = height;
        if (shell.callbacks.resize) {
            shell.callbacks.resize(width, height);
        }
        shell.redisplayNeeded = true;
    }
}

// Only the first character of the lookup is kept, as a signed value, and keys without text give 0.
// Keys the shell has no code for (keyCode 0) send no keyDown but still update the modifiers.
void handleKeyPress(XKeyEvent& event) {
    char text[1] = {0};
    KeySym keySym;
    int count = XLookupString(&event, text, 1, &keySym, nullptr);
    int charCode = count > 0 ? static_cast<int>(static_cast<signed char>(text[0])) : 0;
    unsigned int keyCode = Shell_keyCodeFromXKeycode(event.keycode);
    // The key's own bit is added because the X state predates this event, so pressing Shift
    // already reports Shift as set.
    unsigned int modifiers = modifiersFromXState(event.state) | modifierBitForKey(keyCode);
    if (keyCode != 0) {
        // A press that follows a release judged auto-repeat is passed on as a repeat, and the flag
        // is consumed.
        bool isRepeat = shell.nextKeyIsRepeat;
        shell.nextKeyIsRepeat = false;
        if (shell.callbacks.keyDown) {
            shell.callbacks.keyDown(charCode, keyCode, modifiers, isRepeat);
        }
    }
    reportModifiers(modifiers);
}

// A release of a key that is down again was sent by the server's auto-repeat, unless the press queued
// right behind it carries a later time: then the key was really let go and struck again before this
// release was handled (auto-repeat gives the release and its press the same time).
bool releaseIsRepeat(const XKeyEvent& event) {
    // keys is the server's 256-bit map of keys held now, with the bit for a keycode at keycode % 8
    // of byte keycode / 8. handleKeyRelease drops keycodes above 255 before this is reached.
    char keys[32];
    XQueryKeymap(shell.display, keys);
    if (!(keys[event.keycode / 8] & (1 << (event.keycode % 8)))) {
        return false;
    }
    // The keymap's reply comes after the events before it, so a press that holds the key is queued now.
    if (XEventsQueued(shell.display, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(shell.display, &next);
        if (next.type == KeyPress && next.xkey.keycode == event.keycode && next.xkey.time != event.time) {
            return false;
        }
    }
    return true;
}

// A release judged auto-repeat is swallowed and only marks the coming press as a repeat, so the
// callbacks see one long hold with repeated keyDowns.
void handleKeyRelease(XKeyEvent& event) {
    if (event.keycode > 255) {
        return;
    }
    if (releaseIsRepeat(event)) {
        shell.nextKeyIsRepeat = true;
        return;
    }
    unsigned int keyCode = Shell_keyCodeFromXKeycode(event.keycode);
    // The released key's own modifier bit is removed, because the X state still shows it as held.
    unsigned int modifiers = modifiersFromXState(event.state) & ~modifierBitForKey(keyCode);
    if (keyCode != 0 && shell.callbacks.keyUp) {
        shell.callbacks.keyUp(keyCode, modifiers);
    }
    reportModifiers(modifiers);
}

void handleButtonPress(XButtonEvent& event) {
    bool shifted = (shell.modifierMask & KEY_MODIFIER_SHIFT) != 0;
    // Buttons 4 and 5 are the X wheel: 4 gives -1 and 5 gives +1. The scroll is horizontal while
    // Shift is held and vertical otherwise, and these buttons never enter buttonMask.
    if (event.button == 4 || event.button == 5) {
        int direction = event.button == 4 ? -1 : 1;
        if (shell.callbacks.scrollWheel) {
            if (shifted) {
                shell.callbacks.scrollWheel(direction, 0);
            } else {
                shell.callbacks.scrollWheel(0, direction);
            }
        }
        return;
    }
    // X numbers buttons from 1 and the shell from 0, so X button 1 becomes 0 and sets bit 1u << 0.
    // The < 32 check keeps the shift inside the mask.
    unsigned int button = event.button - 1;
    if (button < 32) {
        shell.buttonMask |= 1u << button;
    }
    if (shell.callbacks.mouseDown) {
        shell.callbacks.mouseDown(button, static_cast<float>(event.x), static_cast<float>(event.y));
    }
}

void handleButtonRelease(XButtonEvent& event) {
    // Wheel releases are dropped, because the matching presses already reported the scroll.
    if (event.button == 4 || event.button == 5) {
        return;
    }
    unsigned int button = event.button - 1;
    if (button < 32) {
        shell.buttonMask &= ~(1u << button);
    }
    if (shell.callbacks.mouseUp) {
        shell.callbacks.mouseUp(button, static_cast<float>(event.x), static_cast<float>(event.y));
    }
}

void handleMotion(XMotionEvent& event) {
    // Motion to the same spot, or to the last warp target, is dropped. After a warp to (400, 300)
    // a motion reported there is ignored, and the first real move clears the ignore position.
    if ((event.x == shell.lastMouseX && event.y == shell.lastMouseY) ||
        (event.x == shell.ignoreX && event.y == shell.ignoreY)) {
        return;
    }
    if (shell.showCursorOnNextMove) {
        // Cleared once it has brought the cursor back, so later motion does not redefine it.
        shell.showCursorOnNextMove = false;
        defineCursorKind(shell.cursorKind);
    }
    float x = static_cast<float>(event.x);
    float y = static_cast<float>(event.y);
    // In delta mode the values are offsets from the last position. warpPointerToCentre then resets
    // that position to the centre, so each event carries a single move's delta.
    if (shell.mouseDeltaMode) {
        x = static_cast<float>(event.x - shell.lastMouseX);
        y = static_cast<float>(event.y - shell.lastMouseY);
    }
    shell.lastMouseX = event.x;
    shell.lastMouseY = event.y;
    shell.ignoreX = NO_POSITION;
    shell.ignoreY = NO_POSITION;
    // While any button is held the move is reported as a drag carrying the whole button mask.
    if (shell.buttonMask != 0) {
        if (shell.callbacks.mouseDragged) {
            shell.callbacks.mouseDragged(shell.buttonMask, x, y);
        }
    } else if (shell.callbacks.mouseMoved) {
        shell.callbacks.mouseMoved(x, y);
    }
    if (shell.mouseDeltaMode) {
        warpPointerToCentre();
    }
}

// Ends the process at once: gamepad reader threads may still be running, so no static destructors run.
[[noreturn]] void closeAndExit() {
    // Releases the context before destroying it, then destroys the window and closes the
    // connection, in reverse order of creation.
    glXMakeCurrent(shell.display, None, nullptr);
    glXDestroyContext(shell.display, shell.context);
    XDestroyWindow(shell.display, shell.window);
    XCloseDisplay(shell.display);
    Shell_endProgram(0);
}

// Asks the window manager, through the root window, to toggle the full-screen state. Because the
// message toggles, the same one serves to enter and to leave, and shell.fullScreen has to track
// which was last asked. The flush sends it at once.
bool sendFullScreenRequest() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.display = shell.display;
    event.xclient.window = shell.window;
    event.xclient.message_type = XInternAtom(shell.display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // _NET_WM_STATE_TOGGLE
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(shell.display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // source: a normal application
    event.xclient.data.l[4] = 0;
    Status status = XSendEvent(shell.display, shell.rootWindow, False,
                               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    if (status == 0) {
        return false;
    }
    shell.fullScreenRequests++;
    XFlush(shell.display);
    return true;
}

// At most 9 of the 16 entries are filled: RGBA, double buffer, two for depth, four for
// multisampling and the None terminator that glXChooseVisual stops at.
int buildAttributes(const WindowConfiguration& configuration, std::array<int, 16>& attributes) {
    int count = 0;
    attributes[count++] = GLX_RGBA;
    if (configuration.doubleBuffer) {
        attributes[count++] = GLX_DOUBLEBUFFER;
    }
    if (configuration.depthBuffer) {
        attributes[count++] = GLX_DEPTH_SIZE;
        attributes[count++] = static_cast<int>(configuration.depthBits);
    }
    if (configuration.multisample) {
        attributes[count++] = GLX_SAMPLE_BUFFERS;
        attributes[count++] = static_cast<int>(configuration.sampleBuffers);
        attributes[count++] = GLX_SAMPLES;
        attributes[count++] = static_cast<int>(configuration.samples);
    }
    attributes[count++] = None;
    return count;
}

} // namespace

// Each setter replaces one callback. A null callback turns that event off, since every handler
// checks before calling.
void Shell_drawFunc(bool (*callback)()) {
    shell.callbacks.draw = callback;
}
void Shell_resizeFunc(void (*callback)(unsigned int, unsigned int)) {
    shell.callbacks.resize = callback;
}
void Shell_keyDownFunc(bool (*callback)(int, unsigned int, unsigned int, bool)) {
    shell.callbacks.keyDown = callback;
}
void Shell_keyUpFunc(bool (*callback)(unsigned int, unsigned int)) {
    shell.callbacks.keyUp = callback;
}
void Shell_keyModifiersChangedFunc(bool (*callback)(unsigned int)) {
    shell.callbacks.keyModifiersChanged = callback;
}
void Shell_mouseDownFunc(bool (*callback)(unsigned int, float, float)) {
    shell.callbacks.mouseDown = callback;
}
void Shell_mouseUpFunc(bool (*callback)(unsigned int, float, float)) {
    shell.callbacks.mouseUp = callback;
}
void Shell_mouseMovedFunc(bool (*callback)(float, float)) {
    shell.callbacks.mouseMoved = callback;
}
void Shell_mouseDraggedFunc(bool (*callback)(unsigned int, float, float)) {
    shell.callbacks.mouseDragged = callback;
}
void Shell_scrollWheelFunc(void (*callback)(int, int)) {
    shell.callbacks.scrollWheel = callback;
}
void Shell_backgroundedFunc(bool (*callback)()) {
    shell.callbacks.backgrounded = callback;
}
void Shell_foregroundedFunc(bool (*callback)()) {
    shell.callbacks.foregrounded = callback;
}
void Shell_confirmQuitFunc(bool (*callback)()) {
    shell.callbacks.confirmQuit = callback;
}

// Clears the callbacks and the input tracking but leaves the display, window, cursor and sync
// settings as they are.
void Shell_resetCallbacksForTesting() {
    shell.callbacks = ShellCallbacks();
    shell.modifierMask = 0;
    shell.buttonMask = 0;
    shell.nextKeyIsRepeat = false;
    shell.backgrounded = false;
    shell.redisplayNeeded = false;
    shell.lastMouseX = 0;
    shell.lastMouseY = 0;
    shell.ignoreX = NO_POSITION;
    shell.ignoreY = NO_POSITION;
}

bool Shell_openDisplay() {
    // A null name opens the display named by the DISPLAY environment variable, and its default
    // screen is used from here on.
    shell.display = XOpenDisplay(nullptr);
    if (!shell.display) {
        return false;
    }
    shell.screen = DefaultScreen(shell.display);
    shell.rootWindow = RootWindow(shell.display, shell.screen);
    return true;
}

Display* Shell_getDisplay() {
    return shell.display;
}
Window Shell_getWindow() {
    return shell.window;
}

// Reports 0 x 0 when there is no display or the window attributes cannot be read.
void Shell_getWindowSize(unsigned int* outWidth, unsigned int* outHeight) {
    XWindowAttributes attributes;
    if (!shell.display || !XGetWindowAttributes(shell.display, shell.window, &attributes)) {
        *outWidth = 0;
        *outHeight = 0;
        return;
    }
    *outWidth = static_cast<unsigned int>(attributes.width);
    *outHeight = static_cast<unsigned int>(attributes.height);
}

void Shell_discardPendingEvents() {
    // With discard set, every event still queued is dropped after the server has processed all
    // requests.
    XSync(shell.display, True);
}

bool Shell_createWindow(WindowConfiguration& configuration) {
    std::array<int, 16> attributes{};
    buildAttributes(configuration, attributes);
    XVisualInfo* visual = glXChooseVisual(shell.display, 0, attributes.data());
    // Without a multisampled visual, tries again without multisampling and writes that choice back
    // into configuration, so the caller sees what was actually made.
    if (!visual && configuration.multisample) {
        fprintf(stderr, "Requested pixel format unavailable; trying fallback non-multisampled format\n");
        configuration.multisample = false;
        buildAttributes(configuration, attributes);
        visual = glXChooseVisual(shell.display, 0, attributes.data());
    }
    if (!visual) {
        fprintf(stderr, "Requested pixel format unavailable\n");
        return false;
    }

    XSetWindowAttributes windowAttributes{};
    windowAttributes.background_pixmap = None;
    windowAttributes.border_pixel = 0;
    windowAttributes.colormap = XCreateColormap(shell.display, shell.rootWindow, visual->visual, AllocNone);
    windowAttributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                  PointerMotionMask | ButtonMotionMask | ExposureMask | StructureNotifyMask |
                                  FocusChangeMask;
    shell.window =
        XCreateWindow(shell.display, shell.rootWindow, configuration.x, configuration.y, configuration.width,
                      configuration.height, 0, visual->depth, InputOutput, visual->visual,
                      CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &windowAttributes);

    // Registering this protocol makes the close button arrive as a ClientMessage, which
    // Shell_handleEvent handles.
    shell.wmDeleteWindow = XInternAtom(shell.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(shell.display, shell.window, &shell.wmDeleteWindow, 1);
    XStoreName(shell.display, shell.window, configuration.title);
    XMapWindow(shell.display, shell.window);
    // Window managers often ignore the position given at creation.
    XMoveWindow(shell.display, shell.window, configuration.x, configuration.y);

    shell.context = glXCreateContext(shell.display, visual, nullptr, True);
    XFree(visual);
    if (!shell.context) {
        fprintf(stderr, "Error: glXCreateContext failed\n");
        return false;
    }
    // The context must be current before the swap interval is set and GLEW is started, as both act
    // on the current context.
    glXMakeCurrent(shell.display, shell.window, shell.context);
    applySwapInterval(shell.vsyncWindow);
    GLGraphics_init(0);
    shell.refreshRate = readRefreshRate();
    // The pacer waits one refresh period between frames, about 16.7 ms at 60 Hz.
    shell.pacer.interval = 1.0 / shell.refreshRate;
    return true;
}

void Shell_handleEvent(XEvent& event) {
    switch (event.type) {
    case Expose:
        shell.redisplayNeeded = true;
        checkSize();
        break;
    case ConfigureNotify:
        checkSize();
        break;
    case KeyPress:
        handleKeyPress(event.xkey);
        break;
    case KeyRelease:
        handleKeyRelease(event.xkey);
        break;
    case ButtonPress:
        handleButtonPress(event.xbutton);
        break;
    case ButtonRelease:
        handleButtonRelease(event.xbutton);
        break;
    case MotionNotify:
        handleMotion(event.xmotion);
        break;
    case FocusOut:
        // Focus changes caused by grabs are ignored, so a keyboard grab does not count as leaving
        // the program.
        if (event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab) {
            shell.backgrounded = true;
            if (shell.callbacks.backgrounded) {
                shell.callbacks.backgrounded();
            }
        }
        break;
    case FocusIn:
        // foregrounded fires only after a real backgrounding, and a FocusIn caused by a pointer
        // grab is skipped.
        if (shell.backgrounded &&
            !(event.xfocus.mode == NotifyGrab && event.xfocus.detail == NotifyPointer)) {
            shell.backgrounded = false;
            if (shell.callbacks.foregrounded) {
                shell.callbacks.foregrounded();
            }
        }
        break;
    case ClientMessage:
        // Only a WM_DELETE_WINDOW message is acted on. Quitting goes ahead when no confirmQuit
        // callback is set or it answers true.
        if (static_cast<Atom>(event.xclient.data.l[0]) == shell.wmDeleteWindow) {
            if (!shell.callbacks.confirmQuit || shell.callbacks.confirmQuit()) {
                closeAndExit();
            }
        }
        break;
    default:
        break;
    }
}

// Seconds left until the next frame may be shown, or 0 when it is already due.
double ShellFramePacer_wait(const ShellFramePacer& pacer, double now) {
    return pacer.nextFrameTime > now ? pacer.nextFrameTime - now : 0.0;
}

// Normally steps one interval past the last slot to keep a steady cadence. If that slot has passed
// or lies more than one interval ahead, it restarts from now. With interval 0.016 and next 1.000,
// now 1.005 gives 1.016, and now 1.100 gives 1.116.
void ShellFramePacer_presented(ShellFramePacer& pacer, double now) {
    double next = pacer.nextFrameTime + pacer.interval;
    if (next <= now || next > now + pacer.interval) {
        next = now + pacer.interval;
    }
    pacer.nextFrameTime = next;
}

double Shell_getRefreshRate() {
    return shell.refreshRate;
}

bool Shell_isPacingFrames() {
    bool syncChosen = shell.fullScreen ? shell.vsyncFullScreen : shell.vsyncWindow;
    // The shell paces frames unless vertical sync is chosen for the current mode and an interval
    // of 1 was actually applied.
    return !(syncChosen && shell.appliedSwapInterval == 1);
}

// With mayWait false the pass never sleeps or holds back a frame; a pending redisplay is drawn at
// once.
void Shell_mainLoopPass(bool mayWait) {
    while (XPending(shell.display) > 0) {
        XEvent event;
        XNextEvent(shell.display, &event);
        Shell_handleEvent(event);
    }
    Shell_fireDueTimers(Shell_getCurrentTime());
    // Without vertical sync a frame asked for too soon waits, like the timers, in the wait below; events
    // that arrive meanwhile are handled as they come and shape the frame when it is drawn.
    double frameWait = 0.0;
    if (shell.redisplayNeeded) {
        double now = Shell_getCurrentTime();
        if (mayWait && Shell_isPacingFrames()) {
            frameWait = ShellFramePacer_wait(shell.pacer, now);
        }
        if (frameWait <= 0.0) {
            // The flag is cleared before draw so that a draw can ask for another frame. Buffers
            // are swapped only when draw reports that it drew.
            shell.redisplayNeeded = false;
            ShellFramePacer_presented(shell.pacer, now);
            if (shell.callbacks.draw && shell.callbacks.draw()) {
                glXSwapBuffers(shell.display, shell.window);
            }
        }
    }
    // Returns without sleeping when waiting is off, when a frame is still wanted now, or when
    // events arrived during this pass.
    if (!mayWait || (shell.redisplayNeeded && frameWait <= 0.0) || XPending(shell.display) > 0) {
        return;
    }
    // Idle: sleep on the X connection until an event arrives, the next timer is due or the next frame may
    // be presented, instead of polling, so that a still screen costs next to nothing while timers still
    // fire on time.
    int fd = ConnectionNumber(shell.display);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    struct timeval timeout;
    struct timeval* timeoutPointer = nullptr;
    // A negative time means no timer is pending, and a frame that is waiting then sets the
    // deadline on its own.
    double nextFireTime = Shell_nextTimerFireTime();
    if (shell.redisplayNeeded && frameWait > 0.0) {
        double frameTime = Shell_getCurrentTime() + frameWait;
        nextFireTime = nextFireTime >= 0.0 ? std::min(nextFireTime, frameTime) : frameTime;
    }
    if (nextFireTime >= 0.0) {
        double wait = nextFireTime - Shell_getCurrentTime();
        // A deadline that has already passed returns at once, so the next pass fires it.
        if (wait <= 0.0) {
            return;
        }
        // A wait of 1.25 s splits into 1 s and 250000 microseconds.
        double seconds = std::floor(wait);
        timeout.tv_sec = static_cast<time_t>(seconds);
        // Rounded up so that the loop does not wake a hair early and spin until the timer is due.
        timeout.tv_usec = static_cast<suseconds_t>(std::ceil((wait - seconds) * 1e6));
        // Rounding up can reach a whole second, which is carried into tv_sec.
        if (timeout.tv_usec >= 1000000) {
            timeout.tv_sec++;
            timeout.tv_usec -= 1000000;
        }
        timeoutPointer = &timeout;
    } else {
        // With no deadline the wait is as long as a 32-bit seconds count allows, ending when the X
        // connection becomes readable.
        timeout.tv_sec = 2147483647;
        timeout.tv_usec = 0;
        timeoutPointer = &timeout;
    }
    select(fd + 1, &readable, nullptr, nullptr, timeoutPointer);
}

void Shell_mainLoop() {
    // Loops forever; the only exit in this file is closeAndExit after a confirmed close.
    for (;;) {
        Shell_mainLoopPass(true);
    }
}

void Shell_redisplay() {
    shell.redisplayNeeded = true;
}

bool Shell_isFullScreen() {
    return shell.fullScreen;
}

bool Shell_enterFullScreen(unsigned int) {
    if (shell.fullScreen) {
        return true;
    }
    // The swap interval for full-screen mode is applied as soon as the request is sent, without
    // waiting for the window manager to act on it.
    if (!shell.display || !shell.window || !sendFullScreenRequest()) {
        return false;
    }
    applySwapInterval(shell.vsyncFullScreen);
    shell.fullScreen = true;
    return true;
}

void Shell_exitFullScreen() {
    // Sends the same toggle message as entering, and clears fullScreen only if the message was
    // sent.
    if (!shell.fullScreen || !shell.display || !shell.window || !sendFullScreenRequest()) {
        return;
    }
    shell.fullScreen = false;
    applySwapInterval(shell.vsyncWindow);
}

unsigned int Shell_fullScreenRequestCount() {
    return shell.fullScreenRequests;
}
int Shell_appliedSwapInterval() {
    return shell.appliedSwapInterval;
}

unsigned int Shell_getDisplayCount() {
    return shell.display ? static_cast<unsigned int>(ScreenCount(shell.display)) : 0;
}

unsigned int Shell_getDisplayIndexFromWindow() {
    // The display index is always 0 here.
    return 0;
}

void Shell_getDisplayBounds(unsigned int, int* outX, int* outY, unsigned int* outWidth,
                            unsigned int* outHeight) {
    // Any null out-pointer is skipped. The bounds start at (0, 0) and span the default screen
    // whatever index is passed.
    if (outX) {
        *outX = 0;
    }
    if (outY) {
        *outY = 0;
    }
    if (outWidth) {
        *outWidth = shell.display ? static_cast<unsigned int>(DisplayWidth(shell.display, shell.screen)) : 0;
    }
    if (outHeight) {
        *outHeight =
            shell.display ? static_cast<unsigned int>(DisplayHeight(shell.display, shell.screen)) : 0;
    }
}

void Shell_setVSync(bool sync, bool fullscreen) {
    if (fullscreen) {
        shell.vsyncFullScreen = sync;
    } else {
        shell.vsyncWindow = sync;
    }
    // The choice is applied now only if that mode is current. Otherwise it takes effect when full
    // screen is next entered or left.
    if (fullscreen == shell.fullScreen) {
        applySwapInterval(sync);
    }
}

void Shell_setCursor(int cursor) {
    shell.cursorKind = cursor;
    // The kind is always remembered but shown now only while the cursor is visible and not in
    // delta mode; the paths that end those states show cursorKind again.
    if (!shell.cursorHidden && !shell.mouseDeltaMode && cursor >= 0 && cursor <= CURSOR_WAIT) {
        defineCursorKind(cursor);
    }
}

void Shell_setCursorVisible(bool visible) {
    // Hiding twice does nothing more. Showing again restores the remembered kind unless delta mode
    // keeps the pointer hidden.
    if (!visible) {
        if (!shell.cursorHidden) {
            shell.cursorHidden = true;
            showEmptyCursor();
        }
        return;
    }
    if (shell.cursorHidden) {
        shell.cursorHidden = false;
        if (!shell.mouseDeltaMode) {
            defineCursorKind(shell.cursorKind);
        }
    }
}

void Shell_hideCursorUntilMouseMoves() {
    // Does nothing when the cursor is already hidden on purpose. Otherwise handleMotion brings
    // cursorKind back on the next real move.
    if (shell.cursorHidden) {
        return;
    }
    shell.showCursorOnNextMove = true;
    showEmptyCursor();
}

void Shell_setMouseDeltaMode(bool deltaMode) {
    if (deltaMode == shell.mouseDeltaMode || !shell.display || !shell.window) {
        return;
    }
    // Entering saves the last pointer position, then centres and hides the pointer. Leaving warps
    // back to the saved position, whose motion echo warpPointer marks to be ignored.
    if (deltaMode) {
        shell.restoreMouseX = shell.lastMouseX;
        shell.restoreMouseY = shell.lastMouseY;
        warpPointerToCentre();
        showEmptyCursor();
        shell.mouseDeltaMode = true;
    } else {
        warpPointer(shell.restoreMouseX, shell.restoreMouseY);
        shell.mouseDeltaMode = false;
        // A cursor hidden on purpose stays hidden when relative mode ends.
        if (!shell.cursorHidden) {
            defineCursorKind(shell.cursorKind);
        }
    }
}
