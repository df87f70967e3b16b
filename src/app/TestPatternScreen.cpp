#include "app/TestPatternScreen.h"

#include "session/GameSession.h"

#include "framework/Atom.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Background colours, one per screen in roster order; far enough apart to tell apart in a screenshot.
constexpr uint8_t backgroundColours[TARGET_SCREEN_COUNT][3] = {
    {32, 64, 160},  // main menu: blue
    {24, 120, 40},  // gameplay: green
    {96, 96, 96},   // level editor: grey
    {112, 40, 144}, // settings: purple
    {16, 128, 128}, // controls: teal
    {128, 80, 24},  // level set management: brown
    {144, 24, 32},  // about: dark red
    {200, 168, 0},  // level select: amber
};
// Colour of the one-pixel mouse-down mark; TestPatternScreen_markColour returns it for tests.
constexpr uint8_t markColour[3] = {255, 0, 255};

void setColour(const uint8_t colour[3]) {
    // Scales 0..255 components to the 0..1 range glColor4f takes, always fully opaque.
    glColor4f(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
}

void fillRect(float x, float y, float width, float height) {
    // Immediate-mode quad in canvas units; the y-down glOrtho set in draw maps them onto the 640
    // by 480 canvas.
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + width, y);
    glVertex2f(x + width, y + height);
    glVertex2f(x, y + height);
    glEnd();
}

// Level select and any other unlisted kind draw no shape, so that slot shows only its background.
void drawShape(const TestPatternScreen& screen) {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    switch (screen.kind) {
    case TARGET_SCREEN_MAIN_MENU: {
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(320.0f, 240.0f);
        // 65 vertices for i from 0 to 64, so the last repeats the first and closes the fan; radius
        // 100 around the canvas centre.
        for (int i = 0; i <= 64; i++) {
            double angle = i * 2.0 * M_PI / 64.0;
            glVertex2f(static_cast<float>(320.0 + 100.0 * std::cos(angle)),
                       static_cast<float>(240.0 + 100.0 * std::sin(angle)));
        }
        glEnd();
        break;
    }
    case TARGET_SCREEN_GAMEPLAY: {
        // Moves continuously, so this screen redraws every frame like the real game does.
        double elapsed = Shell_getCurrentTime() - screen.startTime;
        // Moves 160 canvas pixels per second and wraps every 576, so the 32-pixel square stays
        // within x 32 to 640: at 4 seconds, 640 mod 576 is 64 and the square sits at x 96.
        float x = static_cast<float>(std::fmod(elapsed * 160.0, 576.0));
        fillRect(32.0f + x, 208.0f, 32.0f, 32.0f);
        break;
    }
    case TARGET_SCREEN_LEVEL_EDITOR:
        glBegin(GL_LINES);
        for (int x = 16; x < 640; x += 16) {
            // Lines every 16 pixels, 39 vertical and 29 horizontal; the half-pixel offset puts
            // each one-pixel line on pixel centres.
            glVertex2f(x + 0.5f, 0.0f);
            glVertex2f(x + 0.5f, 480.0f);
        }
        for (int y = 16; y < 480; y += 16) {
            glVertex2f(0.0f, y + 0.5f);
            glVertex2f(640.0f, y + 0.5f);
        }
        glEnd();
        // Red square showing the session's unsaved-changes flag, which U sets and Escape clears.
        if (screen.session->unsavedEditorChanges) {
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
            fillRect(600.0f, 16.0f, 24.0f, 24.0f);
        }
        // Yellow box showing the quit question raised by confirmQuit, answered by Y or N in
        // keyDown.
        if (screen.askingToQuit) {
            glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
            fillRect(220.0f, 200.0f, 200.0f, 80.0f);
        }
        break;
    case TARGET_SCREEN_SETTINGS:
        // Five bars, at y 40, 120, 200, 280 and 360.
        for (int y = 40; y < 440; y += 80) {
            fillRect(40.0f, static_cast<float>(y), 560.0f, 40.0f);
        }
        break;
    case TARGET_SCREEN_CONTROLS:
        fillRect(300.0f, 120.0f, 40.0f, 240.0f);
        fillRect(200.0f, 220.0f, 240.0f, 40.0f);
        break;
    case TARGET_SCREEN_LEVEL_SET_MANAGEMENT:
        // Seven columns, at x 40 to 520, 80 apart.
        for (int x = 40; x < 600; x += 80) {
            fillRect(static_cast<float>(x), 40.0f, 40.0f, 400.0f);
        }
        break;
    case TARGET_SCREEN_ABOUT:
        glBegin(GL_TRIANGLES);
        glVertex2f(320.0f, 80.0f);
        glVertex2f(520.0f, 400.0f);
        glVertex2f(120.0f, 400.0f);
        glEnd();
        break;
    default:
        break;
    }
}

// Resets the projection on every call to a y-down 640 by 480 ortho and disables texturing so the
// quads take the plain colour, then paints background, shape and mark in that order.
bool draw(Atom, void*, void* context) {
    auto& screen = *static_cast<TestPatternScreen*>(context);
    glLoadIdentity();
    glOrtho(0.0, 640.0, 480.0, 0.0, -1.0, 1.0);
    glDisable(GL_TEXTURE_2D);
    // A quad rather than glClear: without framebuffer objects the screens draw straight into the
    // window, where a clear would also paint the black bars.
    setColour(backgroundColours[screen.kind]);
    fillRect(0.0f, 0.0f, 640.0f, 480.0f);
    drawShape(screen);
    if (screen.hasMark) {
        setColour(markColour);
        // Floored so the mark fills the whole pixel the canvas position falls in, whatever its
        // fraction.
        fillRect(std::floor(screen.markX), std::floor(screen.markY), 1.0f, 1.0f);
    }
    // Only gameplay asks for the next frame, which keeps its square moving; the other screens
    // redraw only after input calls Shell_redisplay.
    if (screen.kind == TARGET_SCREEN_GAMEPLAY) {
        Shell_redisplay();
    }
    return true;
}

// Each transition asks for a redraw so the new screen shows without waiting for further input.
void transition(TestPatternScreen& screen, const char* name) {
    ScreenManager_transition(*screen.screenManager, name);
    Shell_redisplay();
}

// Keys not listed for the screen's kind are ignored; the handler returns true whatever the key.
bool keyDown(Atom, void* eventData, void* context) {
    auto& screen = *static_cast<TestPatternScreen*>(context);
    const auto& key = *static_cast<const KeyEventData*>(eventData);
    GameSession& session = *screen.session;
    switch (screen.kind) {
    case TARGET_SCREEN_MAIN_MENU:
        if (key.keyCode == KEYCODE_ENTER) {
            // Cleared so that gameplay started from the menu ends on Escape with "game_over"
            // rather than "level_test_ended".
            session.testingLevel = false;
            transition(screen, "start_game");
        } else if (key.keyCode == KEYCODE_S) {
            // False makes Escape on the settings screen take "back" rather than "back_to_game".
            session.settingsFromGame = false;
            transition(screen, "settings");
        } else if (key.keyCode == KEYCODE_M) {
            transition(screen, "manage_levels");
        } else if (key.keyCode == KEYCODE_A) {
            transition(screen, "about");
        } else if (key.keyCode == KEYCODE_ESCAPE) {
            Shell_endProgram(0);
        }
        break;
    case TARGET_SCREEN_GAMEPLAY:
        if (key.keyCode == KEYCODE_ESCAPE) {
            // testingLevel, set by the editor's T, picks "level_test_ended"; it is cleared first
            // so the next gameplay visit counts as a normal game.
            if (session.testingLevel) {
                session.testingLevel = false;
                transition(screen, "level_test_ended");
            } else {
                transition(screen, "game_over");
            }
        } else if (key.keyCode == KEYCODE_S) {
            session.settingsFromGame = true;
            transition(screen, "settings");
        }
        break;
    case TARGET_SCREEN_LEVEL_EDITOR:
        // While the quit question is up only Y and N act; every other key, Escape included, does
        // nothing.
        if (screen.askingToQuit) {
            if (key.keyCode == KEYCODE_Y) {
                Shell_endProgram(0);
            } else if (key.keyCode == KEYCODE_N) {
                screen.askingToQuit = false;
                Shell_redisplay();
            }
        } else if (key.keyCode == KEYCODE_ESCAPE) {
            // Leaving by Escape drops the changes, so the red square is gone on the next visit.
            session.unsavedEditorChanges = false;
            transition(screen, "back");
        } else if (key.keyCode == KEYCODE_T) {
            session.testingLevel = true;
            transition(screen, "test_level");
        } else if (key.keyCode == KEYCODE_U) {
            session.unsavedEditorChanges = true;
            Shell_redisplay();
        }
        break;
    case TARGET_SCREEN_SETTINGS:
        if (key.keyCode == KEYCODE_ESCAPE) {
            // The game clears the flag itself when it becomes active again.
            if (session.settingsFromGame) {
                transition(screen, "back_to_game");
            } else {
                transition(screen, "back");
            }
        } else if (key.keyCode == KEYCODE_C) {
            transition(screen, "controls");
        }
        break;
    case TARGET_SCREEN_LEVEL_SET_MANAGEMENT:
        if (key.keyCode == KEYCODE_E) {
            transition(screen, "edit_level");
        } else if (key.keyCode == KEYCODE_ESCAPE) {
            transition(screen, "back");
        }
        break;
    case TARGET_SCREEN_CONTROLS:
    case TARGET_SCREEN_ABOUT:
    case TARGET_SCREEN_LEVEL_SELECT:
        if (key.keyCode == KEYCODE_ESCAPE) {
            transition(screen, "back");
        }
        break;
    default:
        break;
    }
    return true;
}

// Keeps the position as the event gives it; draw floors it to a pixel and the next activate clears
// it.
bool mouseDown(Atom, void* eventData, void* context) {
    auto& screen = *static_cast<TestPatternScreen*>(context);
    const auto& mouse = *static_cast<const MouseEventData*>(eventData);
    screen.hasMark = true;
    screen.markX = mouse.x;
    screen.markY = mouse.y;
    Shell_redisplay();
    return true;
}

// Steps back towards the level editor while its changes are unsaved; the editor itself asks.
bool confirmQuit(Atom, void*, void* context) {
    auto& screen = *static_cast<TestPatternScreen*>(context);
    GameSession& session = *screen.session;
    // Each case either changes screen and returns true or returns false; the editor returns false
    // while raising its own question, and settings and gameplay return false unless they are a
    // detour from the game or a level test.
    switch (screen.kind) {
    case TARGET_SCREEN_LEVEL_EDITOR:
        screen.askingToQuit = true;
        Shell_redisplay();
        return false;
    case TARGET_SCREEN_CONTROLS:
        transition(screen, "back");
        return true;
    case TARGET_SCREEN_SETTINGS:
        if (session.settingsFromGame) {
            transition(screen, "back_to_game");
            return true;
        }
        return false;
    case TARGET_SCREEN_GAMEPLAY:
        if (session.testingLevel) {
            session.testingLevel = false;
            transition(screen, "level_test_ended");
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The four events every screen handles; each handler casts the context back to the
// TestPatternScreen that activate registered.
constexpr EventRegistration registrations[] = {
    {"draw", draw},
    {"key_down", keyDown},
    {"mouse_down", mouseDown},
    {"confirm_quit", confirmQuit},
};

} // namespace

// The session is borrowed, not owned; activate and deactivate dereference screenManager, which
// this constructor leaves unset.
TestPatternScreen::TestPatternScreen(TargetScreenIndex kind, GameSession* session)
    : kind(kind), session(session) {}

void TestPatternScreen::activate() {
    // Reset so that a return visit starts without the old mark or quit question.
    hasMark = false;
    askingToQuit = false;
    // As the real gameplay screen does: coming back from the settings detour ends it.
    if (kind == TARGET_SCREEN_GAMEPLAY) {
        session->settingsFromGame = false;
    }
    // The gameplay square's motion counts from here, so it restarts at x 32 on each visit.
    startTime = Shell_getCurrentTime();
    EventDispatcher_registerAll(screenManager->eventDispatcher, registrations, this);
}

void TestPatternScreen::deactivate() {
    // Uses the same table and context as activate, so the registrations activate made are the ones
    // removed.
    EventDispatcher_unregisterAll(screenManager->eventDispatcher, registrations, this);
}

std::unique_ptr<TestPatternScreen> TestPatternScreen_create(TargetScreenIndex kind, GameSession* session) {
    return std::make_unique<TestPatternScreen>(kind, session);
}

void TestPatternScreen_backgroundColour(TargetScreenIndex kind, uint8_t outColour[3]) {
    // Copies from the table draw uses; kind is not checked and must be below TARGET_SCREEN_COUNT.
    for (int i = 0; i < 3; i++) {
        outColour[i] = backgroundColours[kind][i];
    }
}

void TestPatternScreen_markColour(uint8_t outColour[3]) {
    for (int i = 0; i < 3; i++) {
        outColour[i] = markColour[i];
    }
}
