#pragma once

#include "app/Target.h"
#include "framework/Screen.h"

#include <memory>

// Stand-ins for the seven real screens until each one is written: every screen fills the canvas with a
// colour and a shape of its own, marks the last mouse-down position, and fires its transitions on a few
// keys, so that the frame, the roster and the transition table can be driven end to end.
//
// Keys: main menu Enter "start_game", S "settings", M "manage_levels", A "about", Escape quits;
// gameplay Escape "game_over" (or "level_test_ended" while testing), S "settings";
// level editor Escape "back" (dropping changes), T "test_level", U marks unsaved changes, and after a
// refused window close Y quits and N keeps editing; settings Escape "back" (or "back_to_game"),
// C "controls"; controls, level set management and about Escape "back"; level set management E
// "edit_level".

struct GameSession;

struct TestPatternScreen : Screen {
    TargetScreenIndex kind;
    GameSession* session; // not owned
    bool hasMark = false;
    float markX = 0.0f;
    float markY = 0.0f;
    bool askingToQuit = false;
    double startTime = 0.0;

    TestPatternScreen(TargetScreenIndex kind, GameSession* session);
    void activate() override;
    void deactivate() override;
};

std::unique_ptr<TestPatternScreen> TestPatternScreen_create(TargetScreenIndex kind, GameSession* session);

// The colour that fills the canvas of each screen (red, green, blue in 0..255), for tests that read
// pixels back.
void TestPatternScreen_backgroundColour(TargetScreenIndex kind, uint8_t outColour[3]);
// The colour of the mouse-down mark.
void TestPatternScreen_markColour(uint8_t outColour[3]);
