/*
 * Drives the real frame in one X window and checks what it draws and how it passes on input. The
 * suite setup opens the display, creates a 1000×600 window and initialises the frame once. Each
 * test's SetUp then gives the frame the window's real size, resets both scaling preferences, the
 * session flags and the main menu, and subscribes recordEvent to five events so tests can compare
 * the names that arrived. drawAndRead renders one frame and reads it back, and at turns top-down
 * coordinates into OpenGL's bottom-up rows. The compatibility test is defined last because it
 * changes the frame's mode for the rest of the process.
 */
#include "app/Target.h"
#include "app/TargetLayout.h"
#include "app/TestPatternScreen.h"
#include "framework/Atom.h"
#include "platform/KeyCodes.h"
#include "platform/ShellInternal.h"

#include "session/GameSession.h"

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <unistd.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 3>;

// Names of the recorded events in arrival order; tests compare it with whole lists, so an
// unexpected extra event fails them too.
std::vector<std::string> events;
MouseEventData lastMouse;
KeyEventData lastKey;

// Copies the payload only for mouse_down and key_down; the other three events are checked by name
// alone.
bool recordEvent(Atom eventID, void* eventData, void*) {
    events.push_back(eventID);
    if (eventID == Atom_fromString("mouse_down")) {
        lastMouse = *static_cast<MouseEventData*>(eventData);
    } else if (eventID == Atom_fromString("key_down")) {
        lastKey = *static_cast<KeyEventData*>(eventData);
    }
    return false;
}

// Shared by SetUp and TearDown so that each registration is paired with an unregistration and
// callbacks do not pile up from test to test.
const char* const recordedEvents[] = {"mouse_down", "key_down", "fullscreened", "windowed", "resized"};

// One window for the whole program: a wide one, so that the canvas has bars left and right.
class TargetFrameTest : public ::testing::Test {
  protected:
    // A failed ASSERT here returns before Target_initFrame is reached; SetUp then skips every test
    // while Target_getScreenManager gives null.
    static void SetUpTestSuite() {
        ASSERT_TRUE(Shell_openDisplay()) << "these tests need an X display";
        WindowConfiguration configuration;
        GLXTarget_configure(0, nullptr, &configuration);
        EXPECT_STREQ(configuration.title, "Floodspire Classic");
        // 1000×600 is wider than 4:3 (1000·3 = 3000 > 600·4 = 2400), which the first test asserts
        // before relying on side bars.
        configuration.width = 1000;
        configuration.height = 600;
        ASSERT_TRUE(Shell_createWindow(configuration));
        Shell_discardPendingEvents();
        // The last test calls this again with false as its first argument to switch into
        // compatibility mode.
        Target_initFrame(true, true);
    }

    void SetUp() override {
        if (!Target_getScreenManager()) {
            GTEST_SKIP();
        }
        // The window manager may have changed the requested size; the frame follows the real one.
        unsigned int width;
        unsigned int height;
        Shell_getWindowSize(&width, &height);
        Target_resized(width, height);
        // Tests change these preferences and may stop on a failed expectation before restoring
        // them.
        Target_setBoolPreference("integer_scale", false);
        Target_setBoolPreference("linear_filter", false);
        ScreenManager& manager = *Target_getScreenManager();
        for (const char* name : recordedEvents) {
            EventDispatcher_registerForEvent(manager.eventDispatcher, Atom_fromString(name), recordEvent,
                                             nullptr);
        }
        // expectCanvasAt compares against the main menu's background, so each test starts on that
        // screen.
        ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_MAIN_MENU]);
        GameSession& session = Target_getGameSession();
        // The closing test sets all three flags; resetting them keeps Target_confirmQuit's answer
        // independent of test order.
        session.testingLevel = false;
        session.settingsFromGame = false;
        session.unsavedEditorChanges = false;
        // Cleared last so that events raised by the setup itself are not counted.
        events.clear();
    }

    void TearDown() override {
        if (ScreenManager* manager = Target_getScreenManager()) {
            for (const char* name : recordedEvents) {
                EventDispatcher_unregisterForEvent(manager->eventDispatcher, Atom_fromString(name),
                                                   recordEvent, nullptr);
            }
        }
    }

    // Draws one frame and reads the whole window back, top row first.
    std::vector<uint8_t> drawAndRead() {
        EXPECT_TRUE(Target_draw());
        glFinish();
        std::vector<uint8_t> pixels(static_cast<size_t>(g_windowWidth) * g_windowHeight * 3);
        // Each RGB row is 3 × width bytes, which need not be a multiple of the default 4-byte
        // alignment if the window manager changed the width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, static_cast<GLsizei>(g_windowWidth), static_cast<GLsizei>(g_windowHeight), GL_RGB,
                     GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    Pixel at(const std::vector<uint8_t>& pixels, int x, int y) {
        // glReadPixels stores the bottom row first; with a height of 600, y = 0 reads row 599.
        size_t row = g_windowHeight - 1 - static_cast<size_t>(y);
        size_t index = (row * g_windowWidth + static_cast<size_t>(x)) * 3;
        return {pixels[index], pixels[index + 1], pixels[index + 2]};
    }

    static Pixel background(TargetScreenIndex kind) {
        Pixel colour;
        TestPatternScreen_backgroundColour(kind, colour.data());
        return colour;
    }

    // The canvas's corners show the screen's colour and the pixels just outside it are black.
    void expectCanvasAt(const std::vector<uint8_t>& pixels, const TargetRect& rect, const char* what) {
        const Pixel black{0, 0, 0};
        Pixel colour = background(TARGET_SCREEN_MAIN_MENU);
        int left = rect.x;
        int top = rect.y;
        // Right and bottom are inclusive: x = 100 with width 800 gives right = 899.
        int right = rect.x + static_cast<int>(rect.width) - 1;
        int bottom = rect.y + static_cast<int>(rect.height) - 1;
        EXPECT_EQ(at(pixels, left, top), colour) << what;
        EXPECT_EQ(at(pixels, right, bottom), colour) << what;
        EXPECT_EQ(at(pixels, left, bottom), colour) << what;
        EXPECT_EQ(at(pixels, right, top), colour) << what;
        // Outside pixels are checked only on sides that have bars; the right and bottom checks
        // expect bars of equal width on both sides, as a centred canvas has.
        if (left > 0) {
            EXPECT_EQ(at(pixels, left - 1, top), black) << what;
            EXPECT_EQ(at(pixels, right + 1, bottom), black) << what;
        }
        if (top > 0) {
            EXPECT_EQ(at(pixels, left, top - 1), black) << what;
            EXPECT_EQ(at(pixels, right, bottom + 1), black) << what;
        }
    }
};

TEST_F(TargetFrameTest, CanvasFillsTheWindowBetweenBlackBars) {
    ASSERT_GT(g_windowWidth * 3, g_windowHeight * 4) << "the window should be wider than 4:3";
    for (bool integerScale : {false, true}) {
        Target_setBoolPreference("integer_scale", integerScale);
        // The expected rect comes from the layout functions, so this checks that the drawn canvas
        // lands where they say in both scaling modes.
        TargetRect rect = Target_canvasRectInWindow(
            g_windowWidth, g_windowHeight, Target_scaleFactor(g_windowWidth, g_windowHeight, integerScale));
        expectCanvasAt(drawAndRead(), rect, integerScale ? "integer scale" : "free scale");
    }
}

TEST_F(TargetFrameTest, LinearFilterTakesEffectOnTheNextFrame) {
    // Across the circle's edge the scaled canvas shows only its two colours with nearest filtering and
    // blends between them with linear filtering.
    auto coloursOnMiddleRow = [this](const std::vector<uint8_t>& pixels) {
        std::set<Pixel> colours;
        for (uint32_t x = 0; x < g_windowWidth; x++) {
            colours.insert(at(pixels, static_cast<int>(x), static_cast<int>(g_windowHeight / 2)));
        }
        return colours.size();
    };
    EXPECT_EQ(coloursOnMiddleRow(drawAndRead()), 3u); // bars, background, circle
    Target_setBoolPreference("linear_filter", true);
    // The change shows on the very next frame, with no call beyond setting the preference.
    EXPECT_GT(coloursOnMiddleRow(drawAndRead()), 3u);
    Target_setBoolPreference("linear_filter", false);
    EXPECT_EQ(coloursOnMiddleRow(drawAndRead()), 3u);
}

TEST_F(TargetFrameTest, MouseEventsArriveInCanvasPixels) {
    float scale = Target_scaleFactor(g_windowWidth, g_windowHeight, false);
    TargetRect rect = Target_canvasRectInWindow(g_windowWidth, g_windowHeight, scale);
    // Window pixels per canvas pixel for a canvas 640 wide. If the window kept 1000×600, free
    // scale gives an 800-wide rect at x = 100, so perPixel is 1.25 and canvas point (100.5, 50.5)
    // is sent at window (225.625, 63.125).
    float perPixel = static_cast<float>(rect.width) / 640.0f;
    Target_mouseDown(2, rect.x + 100.5f * perPixel, rect.y + 50.5f * perPixel);
    ASSERT_EQ(events, std::vector<std::string>{"mouse_down"});
    EXPECT_EQ(lastMouse.button, 2u);
    EXPECT_NEAR(lastMouse.x, 100.5f, 0.01f);
    EXPECT_NEAR(lastMouse.y, 50.5f, 0.01f);
    // The window position reaches the listener unchanged beside the converted one.
    EXPECT_EQ(lastMouse.windowX, rect.x + 100.5f * perPixel);

    // A press over a bar is still delivered, with a canvas x below zero.
    Target_mouseDown(0, 1.0f, 1.0f); // over the left bar
    EXPECT_LT(lastMouse.x, 0.0f);

    // The screen marks the canvas pixel it was told about, which lies under the click.
    std::vector<uint8_t> pixels = drawAndRead();
    Pixel mark;
    TestPatternScreen_markColour(mark.data());
    Target_mouseDown(0, rect.x + 300.5f * perPixel, rect.y + 200.5f * perPixel);
    pixels = drawAndRead();
    // Truncating to int picks the window pixel that contains the clicked point.
    EXPECT_EQ(at(pixels, static_cast<int>(rect.x + 300.5f * perPixel),
                 static_cast<int>(rect.y + 200.5f * perPixel)),
              mark);
}

TEST_F(TargetFrameTest, AltEnterTogglesFullScreenInsteadOfAKey) {
    unsigned int windowWidth;
    unsigned int windowHeight;
    Shell_getWindowSize(&windowWidth, &windowHeight);
    unsigned int screenWidth;
    unsigned int screenHeight;
    Shell_getDisplayBounds(0, nullptr, nullptr, &screenWidth, &screenHeight);

    // Alt+Enter toggles full screen; the event list below shows neither press is delivered as
    // key_down.
    Target_keyDown(13, KEYCODE_ENTER, KEY_MODIFIER_ALT, false);
    EXPECT_TRUE(Shell_isFullScreen());
    // The later tests need the window back at its size, so the window manager's answers are awaited.
    bool managed = windowReaches(screenWidth, screenHeight);
    // Shift held together with Alt still counts as the toggle.
    Target_keyDown(13, KEYCODE_ENTER, KEY_MODIFIER_ALT | KEY_MODIFIER_SHIFT, false);
    EXPECT_FALSE(Shell_isFullScreen());
    if (managed) {
        EXPECT_TRUE(windowReaches(windowWidth, windowHeight));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"fullscreened", "windowed"}));
    events.clear();
    // Without Alt, Enter passes through as key_down with its code, character and repeat flag
    // intact.
    Target_keyDown(13, KEYCODE_ENTER, 0, true);
    EXPECT_EQ(events, std::vector<std::string>{"key_down"});
    EXPECT_EQ(lastKey.keyCode, static_cast<uint32_t>(KEYCODE_ENTER));
    EXPECT_EQ(lastKey.charCode, 13);
    EXPECT_TRUE(lastKey.isRepeat);
    // Drops events left from the full-screen changes so they do not reach later tests.
    Shell_discardPendingEvents();
}

TEST_F(TargetFrameTest, ClosingStepsBackToTheEditorWhileItHasUnsavedChanges) {
    ScreenManager& manager = *Target_getScreenManager();
    // With every session flag false, quitting is allowed at once.
    EXPECT_TRUE(Target_confirmQuit()) << "nothing unsaved: quit at once";

    // The editor tested a level, and from the game the player went to settings and on to controls.
    GameSession& session = Target_getGameSession();
    session.unsavedEditorChanges = true;
    session.testingLevel = true;
    session.settingsFromGame = true;
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_CONTROLS]);
    // Quit is refused: the frame jumps from controls straight to the level editor, ends the level
    // test, keeps the unsaved changes and sets the editor asking to quit.
    EXPECT_FALSE(Target_confirmQuit());
    EXPECT_EQ(manager.currentScreen, manager.screens[TARGET_SCREEN_LEVEL_EDITOR]);
    EXPECT_TRUE(static_cast<TestPatternScreen*>(manager.currentScreen)->askingToQuit);
    EXPECT_FALSE(session.testingLevel);
    EXPECT_TRUE(session.unsavedEditorChanges);
}

TEST_F(TargetFrameTest, ScreensDrawTheirOwnPatterns) {
    ScreenManager& manager = *Target_getScreenManager();
    std::set<Pixel> corners;
    for (int index = 0; index < TARGET_SCREEN_COUNT; index++) {
        ScreenManager_setScreen(manager, manager.screens[index]);
        // 1.0 is the factor the layout tests expect Target_scaleFactor to give in free scale, the
        // mode SetUp selects, so this is the canvas as drawn and the pixel one in from its corner
        // lies inside it.
        TargetRect rect = Target_canvasRectInWindow(g_windowWidth, g_windowHeight, 1.0f);
        Pixel corner = at(drawAndRead(), rect.x + 1, rect.y + 1);
        EXPECT_EQ(corner, background(static_cast<TargetScreenIndex>(index))) << "screen " << index;
        corners.insert(corner);
    }
    // Distinct corners show that each screen draws a colour of its own.
    EXPECT_EQ(corners.size(), static_cast<size_t>(TARGET_SCREEN_COUNT));
}

// Last: it switches the frame to drawing straight into the window for the rest of the program.
TEST_F(TargetFrameTest, ZCompatibilityModeShowsTheSameLayout) {
    Target_initFrame(false, true);
    ASSERT_TRUE(Target_isCompatibilityMode());
    // The frame has been set up again, so SetUp runs once more to give it the window size,
    // preferences and main menu before drawing.
    SetUp();
    // The same checks as the first test: compatibility mode must place the canvas identically.
    for (bool integerScale : {false, true}) {
        Target_setBoolPreference("integer_scale", integerScale);
        TargetRect rect = Target_canvasRectInWindow(
            g_windowWidth, g_windowHeight, Target_scaleFactor(g_windowWidth, g_windowHeight, integerScale));
        expectCanvasAt(drawAndRead(), rect, integerScale ? "integer scale" : "free scale");
    }
}

} // namespace
