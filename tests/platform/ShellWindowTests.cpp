/*
 * Drives the X11 window layer by handing made-up XEvents to Shell_handleEvent and comparing the
 * lines the registered callbacks write into a shared list. The display and a 320 by 240 window are
 * opened once for the whole suite; each test registers the callbacks again, throws away queued
 * server events and clears the shared globals. Shell_mainLoopPass runs drawing, timers and frame
 * pacing one pass at a time, and XTEST is used where the shell consults the server's own key
 * state. Full-screen tests wait for the window to settle back to its size before the next test
 * runs.
 */
#include "platform/ShellInternal.h"

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros would break its headers.
#include <GL/glx.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Plain callback functions cannot reach the fixture, so their results go into these globals, which
// SetUp resets for each test.
std::vector<std::string> reports;
int drawCount = 0;
bool drawAsksForMore = false;
bool allowQuit = false;

void report(const std::string& line) {
    reports.push_back(line);
}

// With drawAsksForMore set, a draw asks for another draw from inside itself.
bool onDraw() {
    drawCount++;
    if (drawAsksForMore) {
        Shell_redisplay();
    }
    return true;
}
void onResize(unsigned int width, unsigned int height) {
    report("resize " + std::to_string(width) + "x" + std::to_string(height));
}
// Writes "down <HID code> <modifiers>" with " repeat" added for auto-repeat; the first argument is
// not used.
bool onKeyDown(int, unsigned int keyCode, unsigned int modifiers, bool isRepeat) {
    report("down " + std::to_string(keyCode) + " " + std::to_string(modifiers) + (isRepeat ? " repeat" : ""));
    return true;
}
bool onKeyUp(unsigned int keyCode, unsigned int modifiers) {
    report("up " + std::to_string(keyCode) + " " + std::to_string(modifiers));
    return true;
}
bool onModifiers(unsigned int modifiers) {
    report("modifiers " + std::to_string(modifiers));
    return true;
}
// Coordinates are truncated to whole numbers in the report.
bool onMouseDown(unsigned int button, float x, float y) {
    report("press " + std::to_string(button) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    return true;
}
bool onMouseUp(unsigned int button, float, float) {
    report("release " + std::to_string(button));
    return true;
}
bool onMoved(float x, float y) {
    report("move " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    return true;
}
bool onDragged(unsigned int mask, float x, float y) {
    report("drag " + std::to_string(mask) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    return true;
}
void onScroll(int dx, int dy) {
    report("scroll " + std::to_string(dx) + "," + std::to_string(dy));
}
bool onBackgrounded() {
    report("backgrounded");
    return true;
}
bool onForegrounded() {
    report("foregrounded");
    return true;
}
// Its answer decides the close request: false keeps the program running, true lets it end.
bool onConfirmQuit() {
    report("confirm quit");
    return allowQuit;
}

class ShellWindowTest : public ::testing::Test {
  protected:
    // If the display cannot be opened, SetUp sees no display and skips every test.
    static void SetUpTestSuite() {
        ASSERT_TRUE(Shell_openDisplay()) << "these tests need an X display";
        WindowConfiguration configuration;
        configuration.width = 320;
        configuration.height = 240;
        ASSERT_TRUE(Shell_createWindow(configuration));
    }

    void SetUp() override {
        if (!Shell_getDisplay()) {
            GTEST_SKIP();
        }
        // Clearing first means no callback left over from another test can report into this one.
        Shell_resetCallbacksForTesting();
        Shell_drawFunc(onDraw);
        Shell_resizeFunc(onResize);
        Shell_keyDownFunc(onKeyDown);
        Shell_keyUpFunc(onKeyUp);
        Shell_keyModifiersChangedFunc(onModifiers);
        Shell_mouseDownFunc(onMouseDown);
        Shell_mouseUpFunc(onMouseUp);
        Shell_mouseMovedFunc(onMoved);
        Shell_mouseDraggedFunc(onDragged);
        Shell_scrollWheelFunc(onScroll);
        Shell_backgroundedFunc(onBackgrounded);
        Shell_foregroundedFunc(onForegrounded);
        Shell_confirmQuitFunc(onConfirmQuit);
        // Whatever the server sent so far (mapping, focus, exposure) is not part of the test.
        XSync(Shell_getDisplay(), True);
        reports.clear();
        drawCount = 0;
        drawAsksForMore = false;
        allowQuit = false;
    }

    // The event is zeroed, so fields the helpers leave out (state, time, sizes) are 0, and it is
    // addressed to the shell's own window.
    XEvent event(int type) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.type = type;
        e.xany.display = Shell_getDisplay();
        e.xany.window = Shell_getWindow();
        return e;
    }

    void key(int type, unsigned int xKeycode, unsigned int state) {
        XEvent e = event(type);
        e.xkey.keycode = xKeycode;
        e.xkey.state = state;
        e.xkey.root = DefaultRootWindow(Shell_getDisplay());
        Shell_handleEvent(e);
    }

    void button(int type, unsigned int xButton, int x = 5, int y = 6) {
        XEvent e = event(type);
        e.xbutton.button = xButton;
        e.xbutton.x = x;
        e.xbutton.y = y;
        Shell_handleEvent(e);
    }

    void motion(int x, int y) {
        XEvent e = event(MotionNotify);
        e.xmotion.x = x;
        e.xmotion.y = y;
        Shell_handleEvent(e);
    }

    // Detail defaults to NotifyAncestor; only the pointer focus test sets another.
    void focus(int type, int mode, int detail = NotifyAncestor) {
        XEvent e = event(type);
        e.xfocus.mode = mode;
        e.xfocus.detail = detail;
        Shell_handleEvent(e);
    }

    // Built as a window manager sends a close: WM_PROTOCOLS with the WM_DELETE_WINDOW atom in the
    // first of the 32-bit data words.
    void closeRequest() {
        XEvent e = event(ClientMessage);
        e.xclient.message_type = XInternAtom(Shell_getDisplay(), "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(Shell_getDisplay(), "WM_DELETE_WINDOW", False));
        Shell_handleEvent(e);
    }

    using Lines = std::vector<std::string>;
};

// X keycodes of the evdev layout; the key table test gives their HID codes, for example 50 to 225
// and 66 to 57.
constexpr unsigned int X_LEFT_SHIFT = 50;
constexpr unsigned int X_A = 38;
constexpr unsigned int X_CAPS_LOCK = 66;
constexpr unsigned int X_LEFT_SUPER = 133;

// X gives the state from before the event, so the Shift press carries 0 and its release ShiftMask;
// the reports show the state after it (1, then 0). A modifier key sets and clears its own bit
// whatever the X state says, while other keys take modifiers from the state, so Caps Lock's
// LockMask shows as 16 with A; a "modifiers" line appears only when the value changes.
TEST_F(ShellWindowTest, ModifierKeysReportTheirOwnBit) {
    key(KeyPress, X_LEFT_SHIFT, 0);
    key(KeyRelease, X_LEFT_SHIFT, ShiftMask);
    EXPECT_EQ(reports, (Lines{"down 225 1", "modifiers 1", "up 225 0", "modifiers 0"}));

    reports.clear();
    key(KeyPress, X_CAPS_LOCK, 0);
    key(KeyRelease, X_CAPS_LOCK, LockMask);
    key(KeyPress, X_A, LockMask);
    key(KeyRelease, X_A, LockMask);
    key(KeyPress, X_CAPS_LOCK, LockMask);
    key(KeyRelease, X_CAPS_LOCK, LockMask);
    EXPECT_EQ(reports, (Lines{"down 57 16", "modifiers 16", "up 57 0", "modifiers 0", "down 4 16",
                              "modifiers 16", "up 4 16", "down 57 16", "up 57 0", "modifiers 0"}));

    // Super is a key without a modifier bit; Alt and Control come from the X state.
    reports.clear();
    // Super adds no bit, so 6 comes from Alt and Control in the X state.
    key(KeyPress, X_LEFT_SUPER, Mod1Mask | ControlMask);
    EXPECT_EQ(reports, (Lines{"down 227 6", "modifiers 6"}));
    key(KeyRelease, X_LEFT_SUPER, 0);
}

// Keycode 94 has no HID code, so no down or up lines appear, only the modifier changes taken from
// the X state.
TEST_F(ShellWindowTest, KeysWithoutACodeOnlyChangeModifiers) {
    key(KeyPress, 94, ShiftMask); // the ISO key beside left Shift
    key(KeyRelease, 94, 0);
    EXPECT_EQ(reports, (Lines{"modifiers 1", "modifiers 0"}));
}

// Auto-repeat arrives as release and press pairs while the key is still down; the XTEST press
// makes the server report the key as held, which turns each pair into a "repeat" down with no up
// between.
TEST_F(ShellWindowTest, HeldKeyRepeatsWithoutKeyUpsInBetween) {
    Display* display = Shell_getDisplay();
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        GTEST_SKIP() << "no XTEST extension to hold a key down";
    }
    XTestFakeKeyEvent(display, X_A, True, CurrentTime);
    XSync(display, True); // the server's own press is stood in for by the events handed in below
    key(KeyPress, X_A, 0);
    for (int i = 0; i < 2; i++) {
        key(KeyRelease, X_A, 0); // the server's auto-repeat pair while the key is still down
        key(KeyPress, X_A, 0);
    }
    XTestFakeKeyEvent(display, X_A, False, CurrentTime);
    // False keeps the queue: the fake release must reach the server before the last release is
    // handled, so that release counts as a real one.
    XSync(display, False);
    key(KeyRelease, X_A, 0);
    // True throws away the events the XTEST presses made, so they cannot reach a later test.
    XSync(display, True);
    EXPECT_EQ(reports, (Lines{"down 4 0", "down 4 0 repeat", "down 4 0 repeat", "up 4 0"}));
}

// Unlike the auto-repeat test, the press waiting in the queue has a later time than the release,
// which makes the pair an up followed by a fresh down.
TEST_F(ShellWindowTest, KeyStruckAgainBeforeItsReleaseIsHandledIsNoRepeat) {
    Display* display = Shell_getDisplay();
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        GTEST_SKIP() << "no XTEST extension to hold a key down";
    }
    key(KeyPress, X_A, 0);
    // By the time the release is handled the key is down again, and its second press waits in the queue
    // with a later time: two taps, not auto-repeat.
    XTestFakeKeyEvent(display, X_A, True, CurrentTime);
    XSync(display, False);
    XEvent second = event(KeyPress);
    second.xkey.keycode = X_A;
    second.xkey.time = 2000;
    second.xkey.root = DefaultRootWindow(display);
    // XPutBackEvent puts the press at the head of the queue, where handling the release can look
    // at it; XNextEvent then takes it out to be handled as a press.
    XPutBackEvent(display, &second);
    XEvent release = event(KeyRelease);
    release.xkey.keycode = X_A;
    release.xkey.time = 1900;
    Shell_handleEvent(release);
    XEvent queued;
    XNextEvent(display, &queued);
    Shell_handleEvent(queued);
    XTestFakeKeyEvent(display, X_A, False, CurrentTime);
    XSync(display, False);
    key(KeyRelease, X_A, 0);
    XSync(display, True);
    EXPECT_EQ(reports, (Lines{"down 4 0", "up 4 0", "down 4 0", "up 4 0"}));
}

// X buttons 4 and 5 are the wheel: 4 gives dy -1 and 5 gives dy +1, or dx with Shift held, and
// their releases report nothing. Other X buttons count from 1 and are reported from 0, so button 8
// becomes 7.
TEST_F(ShellWindowTest, WheelScrollsAndButtonsCountFromZero) {
    button(ButtonPress, 4);
    button(ButtonRelease, 4);
    button(ButtonPress, 5);
    key(KeyPress, X_LEFT_SHIFT, 0);
    button(ButtonPress, 4);
    button(ButtonPress, 5);
    key(KeyRelease, X_LEFT_SHIFT, ShiftMask);
    button(ButtonPress, 8, 7, 9);
    button(ButtonRelease, 8);
    EXPECT_EQ(reports, (Lines{"scroll 0,-1", "scroll 0,1", "down 225 1", "modifiers 1", "scroll -1,0",
                              "scroll 1,0", "up 225 0", "modifiers 0", "press 7 7,9", "release 7"}));
}

// The drag mask has a bit per zero-based button: 0 and 2 held give 1 + 4 = 5, 4 once button 0 is
// up; with none held, motion is a move again.
TEST_F(ShellWindowTest, DraggingReportsTheButtonMask) {
    motion(20, 20);
    motion(20, 20); // same position: ignored
    button(ButtonPress, 1);
    button(ButtonPress, 3);
    motion(30, 40);
    button(ButtonRelease, 1);
    motion(31, 40);
    button(ButtonRelease, 3);
    motion(32, 41);
    EXPECT_EQ(reports, (Lines{"move 20,20", "press 0 5,6", "press 2 5,6", "drag 5 30,40", "release 0",
                              "drag 4 31,40", "release 2", "move 32,41"}));
}

// Only NotifyNormal focus changes count; grabs are ignored. A FocusIn while not backgrounded
// reports nothing, but each FocusOut reports, so two in a row give two "backgrounded" lines.
TEST_F(ShellWindowTest, FocusChangesBackgroundAndForeground) {
    focus(FocusIn, NotifyNormal); // not backgrounded: nothing
    focus(FocusOut, NotifyGrab);  // grabs are ignored
    focus(FocusOut, NotifyNormal);
    focus(FocusOut, NotifyNormal);
    focus(FocusIn, NotifyGrab, NotifyPointer);
    focus(FocusIn, NotifyNormal);
    EXPECT_EQ(reports, (Lines{"backgrounded", "backgrounded", "foregrounded"}));
}

TEST_F(ShellWindowTest, ExposeRedrawsAndUnchangedConfigureDoesNot) {
    XEvent expose = event(Expose);
    XEvent configure = event(ConfigureNotify);
    Shell_handleEvent(expose);
    // false runs a pass that does not wait; the Expose's draw happens in this pass.
    Shell_mainLoopPass(false);
    EXPECT_EQ(drawCount, 1);
    reports.clear();
    Shell_handleEvent(configure);
    Shell_mainLoopPass(false);
    EXPECT_EQ(drawCount, 1);
    EXPECT_TRUE(reports.empty());
    Shell_handleEvent(expose);
    Shell_mainLoopPass(false);
    EXPECT_EQ(drawCount, 2);
    EXPECT_TRUE(reports.empty()) << "the size did not change";
}

// A draw that asks again is drawn on each of the five passes; after the flag is cleared, the
// request made by the fifth draw gives one more draw (6) and then none.
TEST_F(ShellWindowTest, DrawCallbackThatAsksAgainIsDrawnOnEveryPass) {
    drawAsksForMore = true;
    Shell_redisplay();
    for (int pass = 0; pass < 5; pass++) {
        Shell_mainLoopPass(false);
    }
    EXPECT_EQ(drawCount, 5);
    drawAsksForMore = false;
    Shell_mainLoopPass(false);
    Shell_mainLoopPass(false);
    EXPECT_EQ(drawCount, 6);
}

// Without vertical sync the waiting loop paces frames to the display's refresh rate: it still draws every
// frame asked for; with vertical sync in force the swap paces them and the loop does not.
TEST_F(ShellWindowTest, WaitingLoopPacesFramesOnlyWithoutVerticalSync) {
    // Pacing to the display needs a refresh rate above 0.
    EXPECT_GT(Shell_getRefreshRate(), 0.0);
    EXPECT_TRUE(Shell_isPacingFrames());
    drawAsksForMore = true;
    Shell_redisplay();
    for (int pass = 0; pass < 1000 && drawCount < 5; pass++) {
        Shell_mainLoopPass(true);
    }
    EXPECT_EQ(drawCount, 5);
    drawAsksForMore = false;

    // The second argument is the full-screen choice; with vertical sync in force the loop paces
    // only if the swap interval could not be set to 1.
    Shell_setVSync(true, false);
    EXPECT_EQ(Shell_isPacingFrames(), Shell_appliedSwapInterval() != 1)
        << "paced only when the swap interval could not be set";
    Shell_setVSync(false, false);
    EXPECT_TRUE(Shell_isPacingFrames());
    Shell_setVSync(true, true); // the full-screen choice (its default) does not apply in a window
    EXPECT_TRUE(Shell_isPacingFrames());
}

// The one-shot at 0.05 seconds sets fired; afterwards only the repeating guard remains, so the
// count is 1 until it is cancelled.
TEST_F(ShellWindowTest, IdleLoopWakesUpForTheNextTimer) {
    bool fired = false;
    // The lambda captures nothing, so it converts to a plain callback pointer.
    Shell_setTimer(
        0.05, false, [](unsigned int, void* context) { *static_cast<bool*>(context) = true; }, &fired);
    // With no timer left the loop would rightly sleep until the next X event; this one ends that sleep.
    unsigned int guard = Shell_setTimer(
        0.2, true, [](unsigned int, void*) {}, nullptr);
    // Each waiting pass sleeps until an event or the timer; a wait that ignored the timer would hang here.
    for (int pass = 0; pass < 1000 && !fired; pass++) {
        Shell_mainLoopPass(true);
    }
    EXPECT_TRUE(fired);
    EXPECT_EQ(Shell_timerCount(), 1u);
    Shell_cancelTimer(guard);
}

// A refused close asks once for confirmation and keeps the window.
TEST_F(ShellWindowTest, RefusedCloseKeepsTheProgramRunning) {
    closeRequest();
    EXPECT_EQ(reports, Lines{"confirm quit"});
    EXPECT_NE(Shell_getWindow(), 0u);
}

TEST_F(ShellWindowTest, AgreedCloseEndsTheProcessWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child gets its own X connection and window
    // The block runs in a child process; exit status 0 shows that an agreed close ends the
    // process.
    EXPECT_EXIT(
        {
            allowQuit = true;
            closeRequest();
        },
        ::testing::ExitedWithCode(0), "");
}

// Waits first for the window to reach the screen size and, only if windowReaches reports that,
// then for the size it had before.
void settleAfterToggling(unsigned int width, unsigned int height) {
    unsigned int screenWidth;
    unsigned int screenHeight;
    Shell_getDisplayBounds(0, nullptr, nullptr, &screenWidth, &screenHeight);
    if (windowReaches(screenWidth, screenHeight)) {
        windowReaches(width, height);
    }
}

// The request count only rises when the state changes: exiting while windowed and a second enter
// send nothing, so one enter and one exit add 2.
TEST_F(ShellWindowTest, FullScreenRequestsAreSentOncePerChange) {
    unsigned int width;
    unsigned int height;
    Shell_getWindowSize(&width, &height);
    unsigned int before = Shell_fullScreenRequestCount();
    Shell_exitFullScreen(); // windowed already: nothing is sent
    EXPECT_EQ(Shell_fullScreenRequestCount(), before);
    EXPECT_TRUE(Shell_enterFullScreen(0));
    EXPECT_TRUE(Shell_enterFullScreen(0));
    EXPECT_TRUE(Shell_isFullScreen());
    EXPECT_EQ(Shell_fullScreenRequestCount(), before + 1);
    Shell_exitFullScreen();
    EXPECT_FALSE(Shell_isFullScreen());
    EXPECT_EQ(Shell_fullScreenRequestCount(), before + 2);
    settleAfterToggling(width, height);
}

// Swap interval stays 0 with sync off, and also with sync chosen for full screen only while
// windowed; it becomes 1 in full screen and returns to 0 after leaving it.
TEST_F(ShellWindowTest, FullScreenVSyncWaitsForFullScreen) {
    const char* extensions = glXQueryExtensionsString(Shell_getDisplay(), DefaultScreen(Shell_getDisplay()));
    if (!extensions ||
        (!strstr(extensions, "GLX_EXT_swap_control") && !strstr(extensions, "GLX_SGI_swap_control"))) {
        GTEST_SKIP() << "no swap control extension";
    }
    unsigned int width;
    unsigned int height;
    Shell_getWindowSize(&width, &height);
    Shell_setVSync(false, false);
    EXPECT_EQ(Shell_appliedSwapInterval(), 0);
    Shell_setVSync(true, true);
    EXPECT_EQ(Shell_appliedSwapInterval(), 0) << "windowed: the full-screen choice waits";
    Shell_enterFullScreen(0);
    EXPECT_EQ(Shell_appliedSwapInterval(), 1);
    Shell_exitFullScreen();
    EXPECT_EQ(Shell_appliedSwapInterval(), 0);
    settleAfterToggling(width, height);
}

TEST_F(ShellWindowTest, DisplayQueriesDescribeTheScreen) {
    unsigned int width = 0;
    unsigned int height = 0;
    int x = -1;
    // Null pointers stand for results that are not wanted; screen 0 starts at x 0 and has the X
    // default screen's size.
    Shell_getDisplayBounds(0, &x, nullptr, &width, &height);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(width, static_cast<unsigned int>(DisplayWidth(Shell_getDisplay(), 0)));
    EXPECT_EQ(height, static_cast<unsigned int>(DisplayHeight(Shell_getDisplay(), 0)));
    EXPECT_GE(Shell_getDisplayCount(), 1u);
    EXPECT_EQ(Shell_getDisplayIndexFromWindow(), 0u);
    // GTK is not initialised here: the work area falls back to the whole screen.
    unsigned int areaWidth = 0;
    Shell_getSafeWindowRect(0, nullptr, nullptr, &areaWidth, nullptr);
    EXPECT_EQ(areaWidth, width);
}

TEST_F(ShellWindowTest, CursorRequestsKeepTheirState) {
    // No visible effect can be read back from the server; these must simply not fail or crash.
    Shell_setCursor(CURSOR_HAND);
    Shell_setCursorVisible(false);
    Shell_setCursor(CURSOR_IBEAM);
    Shell_setCursorVisible(true);
    Shell_hideCursorUntilMouseMoves();
    motion(50, 60);
    // In relative mode motion is reported from the window centre, so in a 320 by 240 window (200,
    // 100) gives "move 40,-20".
    Shell_setMouseDeltaMode(true);
    motion(200, 100);
    Shell_setMouseDeltaMode(false);
    Shell_setCursor(7);
    XSync(Shell_getDisplay(), False);
    // In relative mode the motion reports the distance from the centre of the window.
    unsigned int width;
    unsigned int height;
    Shell_getWindowSize(&width, &height);
    // Cursor requests report nothing, so only the two motions appear.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "move 50,60");
    EXPECT_EQ(reports[1], "move " + std::to_string(200 - static_cast<int>(width / 2)) + "," +
                              std::to_string(100 - static_cast<int>(height / 2)));
}

} // namespace
