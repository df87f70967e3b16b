#include "GameplayTestSupport.h"

#include "input/Gamepad.h"
#include "input/InputBindings.h"

#include <limits>
#include "model/Replay.h"
#include "session/GameSessionProgress.h"

using namespace gameplay_test;

namespace {

using GameplayScreenTest = GameplayFixture;

bool musicAudible() {
    return AudioManager_isMusicPlaying() && !AudioManager_isMusicPaused();
}

TEST_F(GameplayScreenTest, NothingIsSimulatedBeforeTheFirstMovement) {
    addLevel(makeLevel(0.0f, 1.0f));
    start();
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_READY);
    EXPECT_EQ(screen->player->fade, 0);
    steps(40);
    EXPECT_EQ(screen->tickCount, 0);
    EXPECT_EQ(screen->level->waterLevel, 0.0f);
    // 32 steps of 8 reach the top (255), then the pulse comes back down.
    EXPECT_EQ(screen->player->fade, 255 - 8 * 8);
    EXPECT_FALSE(screen->player->fadeRising);
    EXPECT_FALSE(AudioManager_isMusicPlaying());

    const float startX = screen->player->x;
    key(KEYCODE_RIGHT);
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_PLAYING);
    EXPECT_EQ(screen->player->fade, 255);
    EXPECT_TRUE(AudioManager_isMusicPlaying());
    steps(10);
    EXPECT_EQ(screen->tickCount, 10);
    EXPECT_GT(screen->level->waterLevel, 0.0f);
    EXPECT_GT(screen->player->x, startX);
}

// A frame runs its steps up to the time its "draw" event carries (read once by the game frame), not to
// whatever the clock says meanwhile; a "draw" without data runs on the screen's own clock.
TEST_F(GameplayScreenTest, AFrameStepsUpToTheTimeItsDrawEventCarries) {
    addLevel(makeLevel(0.0f, 1.0f));
    start();
    key(KEYCODE_LEFT);
    ASSERT_EQ(screen->state, GAMEPLAY_STATE_PLAYING);
    DrawEventData data;
    data.frameTime = clockNow + 4 * GAMEPLAY_STEP_INTERVAL; // the clock itself stands still
    dispatch("draw", &data);
    EXPECT_EQ(screen->tickCount, 4);
    clockNow = data.frameTime + GAMEPLAY_STEP_INTERVAL;
    dispatch("draw");
    EXPECT_EQ(screen->tickCount, 5);
    dispatch("draw"); // the clock has not moved since
    EXPECT_EQ(screen->tickCount, 5);
}

TEST_F(GameplayScreenTest, RetryAndEndGameFromThePauseMenuCostALife) {
    addLevel(makeLevel());
    start();
    key(KEYCODE_RIGHT);
    steps(5);
    screen->player->levelPoints = 50;
    choosePauseItem(2); // RETRY LEVEL
    EXPECT_FALSE(screen->paused);
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_DYING);
    EXPECT_EQ(screen->player->lives, 2);
    EXPECT_TRUE(played("die"));
    EXPECT_FALSE(AudioManager_isMusicPlaying());
    steps(GAMEPLAY_DEATH_STEPS);
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_DYING);
    EXPECT_EQ(screen->player->fade, 0);
    steps(1);
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_READY);
    EXPECT_EQ(screen->player->lives, 2);
    EXPECT_EQ(screen->player->levelPoints, 0); // the level's points are lost with the life
    EXPECT_EQ(screen->tickCount, 0);

    AudioManager_clearPlayedSounds();
    choosePauseItem(3); // END GAME, from the ready state: it starts, then ends the game
    EXPECT_EQ(screen->player->lives, -1);
    EXPECT_TRUE(played("game_over"));
    EXPECT_FALSE(played("die"));
    steps(GAMEPLAY_DEATH_STEPS);
    EXPECT_TRUE(screen->runLoop != nullptr);
    steps(1);
    EXPECT_TRUE(menu.active);
    EXPECT_EQ(screen->runLoop, nullptr);
    EXPECT_EQ(screen->view, nullptr);
}

TEST_F(GameplayScreenTest, RetryWithNoLivesLeftEndsTheGame) {
    addLevel(makeLevel());
    start();
    screen->player->lives = 0;
    choosePauseItem(2);
    EXPECT_TRUE(played("game_over"));
    steps(GAMEPLAY_DEATH_STEPS + 1);
    EXPECT_TRUE(menu.active);
}

TEST_F(GameplayScreenTest, WaterBonusIsCountedStepByStepOrAtOnceWithJump) {
    struct Case {
        float waterLevel;
        float waterSpeed;
        int32_t perStep; // bonus points per step of 2 pixels
    };
    const Case cases[] = {{400.0f, 0.5f, 2}, {400.0f, 1.5f, 4}, {300.0f, 2.4f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waterSpeed);
        // Straight back to the menu with jump still held: the next game's first jump must count all the same.
        completeFirstLevel(c.waterLevel, c.waterSpeed);
        EXPECT_TRUE(played("finish_level"));
        screen->player->levelPoints = 10;
        const float water = screen->level->waterLevel;
        steps(3);
        EXPECT_EQ(screen->player->score, 3 * c.perStep);
        EXPECT_EQ(screen->level->waterLevel, water + 6.0f);
        // Jump adds the rest at once: one point per pixel left, times the rounded speed when it is 1 or more.
        const double factor = c.waterSpeed < 1.0f ? 1.0 : static_cast<int>(c.waterSpeed + 0.5f);
        const int64_t expected = 3 * c.perStep + static_cast<int64_t>((480.0 - (water + 6.0f)) * factor);
        key(KEYCODE_SPACE, false);
        key(KEYCODE_SPACE);
        EXPECT_EQ(screen->player->score, expected);
        EXPECT_EQ(screen->level->waterLevel, 480.0f);
        steps(1); // the bonus is done: the level's points are added and the next level scrolls in
        EXPECT_EQ(screen->state, GAMEPLAY_STATE_LEVEL_TRANSITION);
        EXPECT_EQ(screen->levelIndex, 1u);
        EXPECT_EQ(screen->player->score, expected + 10);
        EXPECT_EQ(screen->player->levelPoints, 0);
        EXPECT_TRUE(screen->view->previousLevel != nullptr);
        steps(GAMEPLAY_TRANSITION_STEPS + 1);
        EXPECT_EQ(screen->state, GAMEPLAY_STATE_READY);
        EXPECT_EQ(screen->view->previousLevel, nullptr);
    }
}

TEST_F(GameplayScreenTest, StillWaterEndsTheBonusAtOnceAndTheLastLevelEndsTheGame) {
    addLevel(makeTopLevel(-100.0f, 0.0f));
    start();
    key(KEYCODE_RIGHT);
    key(KEYCODE_SPACE);
    for (int i = 0; i < 60 && screen->state == GAMEPLAY_STATE_PLAYING; i++) {
        steps(1);
    }
    ASSERT_EQ(screen->state, GAMEPLAY_STATE_LEVEL_COMPLETE);
    EXPECT_TRUE(played("finish_level_set"));
    EXPECT_FALSE(played("finish_level"));
    EXPECT_FALSE(AudioManager_isMusicPlaying());
    screen->player->levelPoints = 200;
    steps(1);
    EXPECT_TRUE(menu.active);
    EXPECT_EQ(screen->player->score, 200);
    // The held jump was let go on the way out, so the next game's controller starts clean.
    EXPECT_FALSE(screen->inputController->actions[4].triggered);
}

TEST_F(GameplayScreenTest, PauseMenuHasTwoItemsWhileDyingOrBetweenLevels) {
    addLevel(makeLevel());
    start();
    std::vector<StreamDrawTextItem> texts;
    choosePauseItem(2);
    ASSERT_EQ(screen->state, GAMEPLAY_STATE_DYING);
    tap(KEYCODE_ESCAPE);
    tap(KEYCODE_DOWN);
    EXPECT_EQ(screen->selectedPauseItem, 1);
    tap(KEYCODE_DOWN);
    EXPECT_EQ(screen->selectedPauseItem, 0);
    tap(KEYCODE_UP);
    EXPECT_EQ(screen->selectedPauseItem, 1);
    {
        StreamDrawRecording recording(&texts, nullptr);
        frame();
    }
    ASSERT_EQ(texts.size() >= 5, true);
    const StreamDrawTextItem* retry = nullptr;
    const StreamDrawTextItem* settingsItem = nullptr;
    for (const StreamDrawTextItem& item : texts) {
        retry = item.text == "RETRY LEVEL" ? &item : retry;
        settingsItem = item.text == "SETTINGS" ? &item : settingsItem;
    }
    ASSERT_NE(retry, nullptr);
    ASSERT_NE(settingsItem, nullptr);
    EXPECT_EQ(retry->alpha, 0.5f);
    EXPECT_EQ(retry->red, 0.5f);
    EXPECT_EQ(settingsItem->blue, 1.0f); // selected
    EXPECT_EQ(settingsItem->y, 240.0f);
    EXPECT_EQ(settingsItem->emHeight, -32.0f);
    // The two grey items cannot be chosen, by mouse either.
    const int32_t lives = screen->player->lives;
    click(270.0f);
    click(300.0f);
    EXPECT_TRUE(screen->paused);
    EXPECT_EQ(screen->player->lives, lives);
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_DYING);
}

TEST_F(GameplayScreenTest, MousePressesOutsideTheItemsDoNothing) {
    addLevel(makeLevel());
    start();
    click(220.0f); // not paused: the row of "SETTINGS" means nothing
    EXPECT_FALSE(screen->paused);
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_READY);
    EXPECT_TRUE(manager->currentScreen == screen.get());
    tap(KEYCODE_ESCAPE);
    for (float y : {191.9f, 320.0f, 479.0f, -5.0f}) {
        click(y);
        EXPECT_TRUE(screen->paused) << y;
        EXPECT_EQ(screen->state, GAMEPLAY_STATE_READY) << y;
        EXPECT_TRUE(manager->currentScreen == screen.get()) << y;
    }
    click(192.0f); // the top row of "RESUME"
    EXPECT_FALSE(screen->paused);
}

TEST_F(GameplayScreenTest, MovementReleasedWhilePausedStops) {
    addLevel(makeLevel());
    start();
    key(KEYCODE_RIGHT);
    steps(3);
    tap(KEYCODE_ESCAPE);
    key(KEYCODE_RIGHT, false);
    tap(KEYCODE_ESCAPE);
    EXPECT_FALSE(screen->paused);
    steps(2);
    const float x = screen->player->x;
    steps(10);
    EXPECT_EQ(screen->player->x, x);
}

TEST_F(GameplayScreenTest, PausedGameDoesNotStepAndResumesWithoutCatchingUp) {
    addLevel(makeLevel(0.0f, 1.0f));
    start();
    key(KEYCODE_LEFT);
    steps(5);
    tap(KEYCODE_ESCAPE);
    EXPECT_TRUE(screen->paused);
    EXPECT_FALSE(key(KEYCODE_ESCAPE, true, true)); // auto-repeat is ignored
    EXPECT_TRUE(screen->paused);
    frame(5.0);
    EXPECT_EQ(screen->tickCount, 5);
    tap(KEYCODE_ESCAPE);
    frame();
    EXPECT_EQ(screen->tickCount, 6);
    // P is the pause action of the default bindings.
    tap(KEYCODE_P);
    EXPECT_TRUE(screen->paused);
    dispatch("backgrounded");
    dispatch("foregrounded");
    EXPECT_TRUE(screen->paused);
}

// A paused or backgrounded game never runs its steps, whatever input arrives meanwhile; when it comes
// back, the time it stood still is not caught up: the first frame after runs one step.
TEST_F(GameplayScreenTest, NoInputBringsBackTheTimeSpentPausedOrInTheBackground) {
    const char* const cases[] = {"Left while paused", "Right while paused", "S bound to down, while paused",
                                 "pad Start twice in the background", "P twice in the background"};
    GamepadDevice pad; // an Xbox 360 controller: Start pauses
    pad.vendorID = 0x045E;
    pad.productID = 0x028E;
    for (int c = 0; c < 5; c++) {
        SCOPED_TRACE(cases[c]);
        ScreenManager_setScreen(*manager, &menu);
        levelSet = LevelSetModel_create("water");
        addLevel(makeLevel(0.0f, 1.0f));
        start();
        key(KEYCODE_RIGHT);
        key(KEYCODE_RIGHT, false);
        steps(3);
        const bool background = c >= 3;
        if (background) {
            dispatch("backgrounded");
            for (int press = 0; press < 2; press++) {
                if (c == 3) {
                    GamepadButtonEventData button;
                    button.device = &pad;
                    button.buttonID = 7;
                    dispatch("gamepad_button_down", &button);
                    dispatch("gamepad_button_up", &button);
                } else {
                    tap(KEYCODE_P);
                }
            }
            EXPECT_FALSE(screen->paused) << "paused and resumed";
            EXPECT_FALSE(musicAudible()) << "still in the background";
        } else {
            tap(KEYCODE_ESCAPE);
            ASSERT_TRUE(screen->paused);
            if (c == 2) {
                InputMap_bindKey(*session->inputMap, Atom_fromString("down"), KEYCODE_S);
                tap(KEYCODE_S);
                EXPECT_EQ(screen->selectedPauseItem, 1);
            } else {
                tap(c == 0 ? KEYCODE_LEFT : KEYCODE_RIGHT);
            }
        }
        const int32_t ticks = screen->tickCount;
        const float water = screen->level->waterLevel;
        clockNow += 5.0; // no frame is drawn meanwhile
        if (background) {
            dispatch("foregrounded");
        } else {
            tap(KEYCODE_ESCAPE);
        }
        ASSERT_FALSE(screen->paused);
        frame();
        EXPECT_EQ(screen->tickCount, ticks + 1);
        EXPECT_EQ(screen->level->waterLevel, water + 1.0f);
    }
}

// Keys held when the window loses the keyboard are let go in another window: the player stops, and the
// next press works at once.
TEST_F(GameplayScreenTest, LosingTheKeyboardLetsGoOfHeldKeys) {
    addLevel(makeLevel());
    start();
    key(KEYCODE_RIGHT);
    steps(3);
    dispatch("backgrounded");
    frame(1.0);
    dispatch("foregrounded");
    steps(2);
    const float x = screen->player->x;
    steps(10);
    EXPECT_EQ(screen->player->x, x);
    key(KEYCODE_RIGHT);
    steps(3);
    EXPECT_GT(screen->player->x, x);
}

// Return, Space and the vertical arrows work the pause menu, but their releases still reach the player's
// bindings: a key bound to a movement and let go behind the menu stops it.
TEST_F(GameplayScreenTest, MenuKeysLetGoWhilePausedStopTheMovementTheyAreBoundTo) {
    const struct {
        uint32_t keyCode;
        const char* movement;
    } cases[] = {
        {KEYCODE_DOWN, "right"}, {KEYCODE_UP, "left"}, {KEYCODE_SPACE, "right"}, {KEYCODE_ENTER, "left"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyCode);
        ScreenManager_setScreen(*manager, &menu);
        levelSet = LevelSetModel_create("moves");
        addLevel(makeLevel(-100.0f, 0.0f, 16, 28));
        InputBindings_rebindKey(*session->inputMap, Atom_fromString(c.movement),
                                static_cast<int32_t>(c.keyCode));
        start();
        key(c.keyCode);
        steps(3);
        const float moved = screen->player->x;
        EXPECT_NE(moved, static_cast<float>(16 * 16 + 8)) << "the key walks the player";
        tap(KEYCODE_ESCAPE);
        key(c.keyCode, false);
        tap(KEYCODE_ESCAPE);
        ASSERT_FALSE(screen->paused);
        steps(2);
        const float x = screen->player->x;
        steps(10);
        EXPECT_EQ(screen->player->x, x);
        GameSession_restoreDefaultBindings(*session);
    }
}

// The bonus for each pixel of rising water is the rounded water speed held to a 16-bit count, so that a
// crafted file with an absurd speed still scores a defined number.
TEST_F(GameplayScreenTest, AHugeWaterSpeedGivesTheLargestBonus) {
    for (float speed : {40000.0f, 1.0e9f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(speed);
        completeFirstLevel(400.0f, 0.5f);
        screen->level->waterSpeed = speed;
        const float water = screen->level->waterLevel;
        steps(3);
        EXPECT_EQ(screen->player->score, 3 * 2 * int64_t{GAMEPLAY_BONUS_FACTOR_MAX});
        key(KEYCODE_SPACE, false);
        key(KEYCODE_SPACE);
        const int64_t rest = static_cast<int64_t>(480.0f - (water + 6.0f)) * GAMEPLAY_BONUS_FACTOR_MAX;
        EXPECT_EQ(screen->player->score, 3 * 2 * int64_t{GAMEPLAY_BONUS_FACTOR_MAX} + rest);
        key(KEYCODE_SPACE, false);
    }
}

// A fresh start plays what the session names, falling back to the set chosen in the main menu when it
// names none or an empty one, and to the first level when the index is past the set's end.
// A new game looks its set up in the session: the selected set, or the editor's copy in a test play.
TEST_F(GameplayScreenTest, ANewGamePlaysTheSelectedSetOrTheTestCopyFromTheNamedLevel) {
    addLevel(makeLevel());
    addLevel(makeLevel());
    session->levelSets[0] = LevelSetModel_copy(*levelSet);
    session->levelSets[1] = LevelSetModel_create("empty");
    session->testLevelSet = LevelSetModel_copy(*levelSet);
    const struct {
        const char* what;
        uint32_t selected;
        bool testing;
        uint32_t index;
        int expectedSet; // -1 the test copy, otherwise the session's set at that index
        uint32_t expectedIndex;
    } cases[] = {
        {"the selected set and level", 0, false, 1, 0, 1},
        {"an index past the end: the first level", 0, false, 2, 0, 0},
        {"an empty set: an empty level", 1, false, 0, 1, 0},
        {"a selection past the sets: the first set", 99, false, 0, 0, 0},
        {"a test: the editor's copy, whatever is selected", 2, true, 1, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session->activeLevelIndex = c.index;
        session->selectedLevelSetIndex = c.selected;
        session->testingLevel = c.testing;
        ScreenManager_setScreen(*manager, c.testing ? &editor : &menu);
        ScreenManager_transition(*manager, c.testing ? "test_level" : "start_game");
        ASSERT_EQ(manager->currentScreen, screen.get());
        const LevelSetModel* expected =
            c.expectedSet < 0 ? session->testLevelSet.get() : session->levelSets[c.expectedSet].get();
        EXPECT_EQ(screen->levelSet, expected);
        EXPECT_EQ(screen->levelIndex, c.expectedIndex);
        EXPECT_EQ(screen->state, GAMEPLAY_STATE_READY);
        ASSERT_NE(screen->level, nullptr);
    }
    ScreenManager_setScreen(*manager, &menu);
    EXPECT_EQ(screen->levelSet, nullptr) << "a game that has ended keeps no set";
    session->selectedLevelSetIndex = 0;
    session->testingLevel = false;
}

TEST_F(GameplayScreenTest, GamepadWorksThePauseMenuAndThePlayer) {
    addLevel(makeLevel());
    start();
    GamepadDevice pad; // an Xbox 360 controller: stick axis 0, A jumps, Start pauses
    pad.vendorID = 0x045E;
    pad.productID = 0x028E;
    GamepadAxisEventData axis;
    axis.device = &pad;
    axis.value = 0.9f;
    EXPECT_TRUE(dispatch("gamepad_axis_move", &axis));
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_PLAYING);
    steps(5);
    EXPECT_GT(screen->player->x, 264.0f);
    GamepadButtonEventData button;
    button.device = &pad;
    button.buttonID = 7;
    EXPECT_TRUE(dispatch("gamepad_button_down", &button));
    dispatch("gamepad_button_up", &button);
    EXPECT_TRUE(screen->paused);
    axis.lastValue = 0.9f;
    axis.value = 0.0f; // the stick let go behind the menu stops the walk
    dispatch("gamepad_axis_move", &axis);
    button.buttonID = 0; // A on "RESUME"
    dispatch("gamepad_button_down", &button);
    EXPECT_FALSE(screen->paused);
    steps(2);
    const float x = screen->player->x;
    steps(5);
    EXPECT_EQ(screen->player->x, x);
}

TEST_F(GameplayScreenTest, SettingsDetourKeepsTheGame) {
    addLevel(makeLevel(0.0f, 1.0f));
    start();
    key(KEYCODE_LEFT);
    steps(4);
    key(KEYCODE_LEFT, false);
    const LevelModel* level = screen->level.get();
    const PlayerModel* player = screen->player.get();
    const FixedIntervalRunLoop* runLoop = screen->runLoop.get();
    const GameplayView* view = screen->view.get();
    tap(KEYCODE_ESCAPE);
    click(230.0f); // "SETTINGS"
    EXPECT_TRUE(settings.active);
    EXPECT_TRUE(session->settingsFromGame);
    Preferences_set(*session->preferences, "play_music", valueCreateBoolean(false));
    ScreenManager_transition(*manager, "back_to_game");
    ASSERT_EQ(manager->currentScreen, screen.get());
    EXPECT_FALSE(session->settingsFromGame);
    EXPECT_EQ(screen->level.get(), level);
    EXPECT_EQ(screen->player.get(), player);
    EXPECT_EQ(screen->runLoop.get(), runLoop);
    EXPECT_EQ(screen->view.get(), view);
    EXPECT_TRUE(screen->paused);
    EXPECT_EQ(screen->tickCount, 4);
    EXPECT_FALSE(AudioManager_isMusicPlaying()); // switched off on the settings screen
    tap(KEYCODE_ESCAPE);
    steps(2);
    EXPECT_EQ(screen->tickCount, 6);
}

// Music switched off and on again behind the pause menu stays silent while the game is paused (a paused
// game does not feed the music ring) and starts when play resumes.
TEST_F(GameplayScreenTest, MusicSwitchedBackOnInTheSettingsWaitsForPlayToResume) {
    const char* const ways[] = {"RESUME", "Escape", "the action key"};
    for (int way = 0; way < 3; way++) {
        SCOPED_TRACE(ways[way]);
        ScreenManager_setScreen(*manager, &menu);
        addLevel(makeLevel());
        start();
        key(KEYCODE_RIGHT);
        ASSERT_TRUE(musicAudible());
        tap(KEYCODE_ESCAPE);
        EXPECT_FALSE(musicAudible());
        click(230.0f); // "SETTINGS"
        ASSERT_TRUE(settings.active);
        // What the settings screen does: MUSIC OFF stops the music at once, MUSIC ON leaves it to play.
        Preferences_set(*session->preferences, "play_music", valueCreateBoolean(false));
        AudioManager_stopMusic();
        Preferences_set(*session->preferences, "play_music", valueCreateBoolean(true));
        ScreenManager_transition(*manager, "back_to_game");
        ASSERT_TRUE(screen->paused);
        EXPECT_FALSE(musicAudible()) << "behind the veil";
        frame(5.0);
        EXPECT_FALSE(musicAudible());
        if (way == 0) {
            tap(KEYCODE_ENTER);
        } else if (way == 1) {
            tap(KEYCODE_ESCAPE);
        } else {
            InputMap_bindKey(*session->inputMap, Atom_fromString("action"), KEYCODE_A);
            tap(KEYCODE_A);
        }
        EXPECT_FALSE(screen->paused);
        EXPECT_TRUE(musicAudible());
        EXPECT_EQ(AudioManager_musicFrameIndex(), 0u) << "from its beginning";
        key(KEYCODE_RIGHT, false);
    }
}

TEST_F(GameplayScreenTest, TestPlayReturnsToTheEditor) {
    // Dying returns at once with "die"; no life is taken.
    addLevel(makeLevel());
    start(true);
    choosePauseItem(2);
    EXPECT_TRUE(editor.active);
    EXPECT_TRUE(played("die"));
    EXPECT_EQ(screen->runLoop, nullptr);

    // Reaching the top returns with "finish_level" when the set goes on, else "finish_level_set".
    for (uint32_t index : {0u, 1u}) {
        SCOPED_TRACE(index);
        levelSet = LevelSetModel_create("two");
        addLevel(makeTopLevel(-100.0f, 0.0f));
        addLevel(makeTopLevel(-100.0f, 0.0f));
        AudioManager_clearPlayedSounds();
        start(true, index);
        key(KEYCODE_SPACE);
        for (int i = 0; i < 60 && screen->runLoop; i++) {
            steps(1);
        }
        EXPECT_TRUE(editor.active);
        EXPECT_TRUE(played(index == 0 ? "finish_level" : "finish_level_set"));
        EXPECT_FALSE(played(index == 0 ? "finish_level_set" : "finish_level"));
        EXPECT_FALSE(AudioManager_isMusicPlaying());
    }

    // Closing the window during a test with unsaved editor changes steps back to the editor.
    start(true);
    EXPECT_FALSE(dispatch("confirm_quit"));
    session->unsavedEditorChanges = true;
    EXPECT_TRUE(dispatch("confirm_quit"));
    EXPECT_TRUE(editor.active);
}

// A few steps aside on the block below the start, a gem on the way, and a jump off the top: the level,
// its replay and the replay's run in the tool.
struct AsideAndUp {
    std::unique_ptr<LevelModel> level;
    Replay replay;
    ReplayResult tool;
};

AsideAndUp asideAndUp() {
    AsideAndUp run;
    run.level = makeTopLevel(-100.0f, 0.3f);
    place(*run.level, 15, 1, BLOCK_TYPE_STONE);
    run.level->powerups[0] = {POWERUP_TYPE_GEM, 15, 0};
    run.level->powerupCount = 1;
    std::string error;
    EXPECT_TRUE(Replay_parse("0 +left\n6 -left\n6 +action\n9 +jump\n10 -jump\n", run.replay, error)) << error;
    std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*run.level, run.replay);
    run.tool = ReplayRunner_run(*runner, 2000, nullptr, nullptr);
    return run;
}

TEST_F(GameplayScreenTest, ReplayReachesTheTopInTheSameStepAsInTheTool) {
    AsideAndUp run = asideAndUp();
    const Replay& replay = run.replay;
    const ReplayResult& tool = run.tool;
    std::unique_ptr<LevelModel>& level = run.level;
    ASSERT_EQ(tool.outcome, REPLAY_OUTCOME_TOP);
    EXPECT_EQ(tool.levelPoints, 200); // the gem

    addLevel(std::move(level));
    addLevel(makeLevel());
    start();
    const Atom atoms[] = {Atom_fromString("left"), Atom_fromString("right"), Atom_fromString("up"),
                          Atom_fromString("down"), Atom_fromString("jump"),  Atom_fromString("action")};
    size_t next = 0;
    while (screen->state != GAMEPLAY_STATE_LEVEL_COMPLETE && screen->tickCount < 2000) {
        while (next < replay.events.size() && replay.events[next].step <= screen->tickCount) {
            const ReplayEvent& event = replay.events[next++];
            if (event.press) {
                InputController_triggerAction(*screen->inputController, atoms[event.action]);
            } else {
                InputController_releaseAction(*screen->inputController, atoms[event.action]);
            }
        }
        steps(1);
    }
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_LEVEL_COMPLETE);
    EXPECT_EQ(screen->tickCount, tool.steps);
    EXPECT_EQ(screen->player->levelPoints, tool.levelPoints);
}

// The editor's check hands its solution to the test play: the level plays itself, in the same steps as
// the tool's run, until a key takes over.
TEST_F(GameplayScreenTest, ATestShowingASolutionPlaysItUntilAKeyTakesOver) {
    AsideAndUp run = asideAndUp();
    const Replay& replay = run.replay;
    const ReplayResult& tool = run.tool;
    ASSERT_EQ(tool.outcome, REPLAY_OUTCOME_TOP);
    addLevel(std::move(run.level));

    session->testSolution = std::make_unique<Replay>(replay);
    start(true);
    EXPECT_EQ(session->testSolution, nullptr) << "the screen takes the solution";
    for (int i = 0; i < 120 && screen->runLoop; i++) {
        steps(1);
    }
    EXPECT_TRUE(editor.active);
    EXPECT_EQ(screen->tickCount, tool.steps);
    EXPECT_TRUE(played("finish_level_set"));

    // Right pressed after three steps: the solution stops, its held left is let go, and without its jump
    // the player never reaches the top.
    session->testSolution = std::make_unique<Replay>(replay);
    start(true);
    steps(3);
    const float leftX = screen->player->x;
    EXPECT_LT(leftX, 16.0f * 16 + 8);
    key(KEYCODE_RIGHT);
    EXPECT_EQ(screen->solution, nullptr);
    steps(60);
    EXPECT_FALSE(editor.active);
    EXPECT_GT(screen->player->x, leftX);
    key(KEYCODE_RIGHT, false);

    // A plain test play after it plays nothing by itself.
    start(true);
    EXPECT_EQ(screen->solution, nullptr);
    steps(30);
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_READY);
}

TEST_F(GameplayScreenTest, DrowningKillsAndTheRetryStartsTheLevelAfresh) {
    // Water over the player's head from the start: the air runs out after 900 steps.
    addLevel(makeLevel(200.0f, 0.0f));
    start();
    key(KEYCODE_LEFT);
    key(KEYCODE_LEFT, false);
    int stepsRun = 0;
    while (screen->state == GAMEPLAY_STATE_PLAYING && stepsRun < 1000) {
        steps(1);
        stepsRun++;
    }
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_DYING);
    EXPECT_GE(stepsRun, 900);
    EXPECT_TRUE(played("die"));
    steps(GAMEPLAY_DEATH_STEPS + 1);
    EXPECT_EQ(screen->state, GAMEPLAY_STATE_READY);
    EXPECT_EQ(screen->player->breath, PLAYER_BREATH_MAX);
    EXPECT_EQ(screen->player->lives, 2);
}

} // namespace

namespace {

// A game started at a chosen level of one of the session's sets: usual lives and no points; each level
// completed is on file at once, and a game that ends above the set's best records it.
TEST_F(GameplayScreenTest, ChosenLevelStartProgressAndBestScore) {
    for (int i = 0; i < 3; i++) {
        auto level = makeTopLevel(-100.0f, 0.0f);
        level->playerStartX = 10 + i;
        place(*level, 10 + i, 1, BLOCK_TYPE_STONE);
        addLevel(std::move(level));
    }
    ASSERT_TRUE(GameSession_addLevelSet(*session, levelSet));
    const uint32_t setIndex = session->levelSetCount - 1;
    LevelSetModel* set = session->levelSets[setIndex].get();
    const auto startAt = [&](uint32_t index) {
        session->selectedLevelSetIndex = setIndex;
        session->activeLevelIndex = index;
        session->testingLevel = false;
        ScreenManager_transition(*manager, "start_game");
        ASSERT_EQ(manager->currentScreen, screen.get());
    };
    const auto climb = [&]() {
        key(KEYCODE_RIGHT);
        key(KEYCODE_SPACE);
        for (int i = 0; i < 60 && screen->state == GAMEPLAY_STATE_PLAYING; i++) {
            steps(1);
        }
        key(KEYCODE_RIGHT, false);
        key(KEYCODE_SPACE, false);
        ASSERT_EQ(screen->state, GAMEPLAY_STATE_LEVEL_COMPLETE);
    };

    startAt(1);
    EXPECT_EQ(screen->levelIndex, 1u);
    EXPECT_EQ(screen->level->playerStartX, 11);
    EXPECT_EQ(screen->player->lives, 3);
    EXPECT_EQ(screen->player->score, 0);
    climb();
    {
        auto reread = GameSession_create();
        const LevelSetProgress progress = GameSession_levelSetProgress(*reread, setIndex);
        EXPECT_EQ(progress.completed, (std::vector<bool>{false, true, false})) << "on file before the bonus";
    }
    screen->player->levelPoints = 300;
    steps(GAMEPLAY_TRANSITION_STEPS + 3);
    ASSERT_EQ(screen->levelIndex, 2u);
    climb();
    steps(1);
    ASSERT_TRUE(menu.active);
    EXPECT_TRUE(session->newBestScore);
    EXPECT_EQ(session->lastGameScore, 300);
    EXPECT_EQ(GameSession_levelSetProgress(*session, setIndex).bestScore, 300);
    EXPECT_EQ(GameSession_levelSetProgress(*GameSession_create(), setIndex).completedCount, 2u);

    // A game that ends lower keeps the best and says nothing.
    startAt(0);
    EXPECT_EQ(screen->player->score, 0) << "a new game starts with no points";
    choosePauseItem(3); // END GAME
    steps(GAMEPLAY_DEATH_STEPS + 2);
    ASSERT_TRUE(menu.active);
    EXPECT_FALSE(session->newBestScore);
    EXPECT_EQ(GameSession_levelSetProgress(*session, setIndex).bestScore, 300);

    // A level test never counts.
    session->testLevelSet = LevelSetModel_copy(*set);
    session->activeLevelIndex = 0;
    session->testingLevel = true;
    ScreenManager_setScreen(*manager, &editor);
    ScreenManager_transition(*manager, "test_level");
    key(KEYCODE_RIGHT);
    key(KEYCODE_SPACE);
    for (int i = 0; i < 60 && !editor.active; i++) {
        steps(1);
    }
    ASSERT_TRUE(editor.active) << "the test reached the top";
    EXPECT_FALSE(GameSession_levelSetProgress(*session, setIndex).completed[0]);
}

} // namespace
