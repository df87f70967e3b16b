#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <memory>

#include "framework/FixedIntervalRunLoop.h"
#include "framework/Screen.h"
#include "input/InputController.h"
#include "model/LevelModel.h"
#include "model/LevelSetModel.h"
#include "model/PlayerModel.h"
#include "model/Replay.h"

struct GameSession;
struct GameplayView;
struct GLBitmapFont;

// The screen on which a level set is played, one level at a time at 60 steps per second, with lives,
// points, a pause menu and the detour to the settings screen. It leaves through "game_over",
// "level_test_ended" (when the level editor started a test play) and "settings".

enum GameplayState : int32_t {
    GAMEPLAY_STATE_READY = 0,           // level shown, waiting for the first movement; the player pulses
    GAMEPLAY_STATE_PLAYING = 1,         // steps run
    GAMEPLAY_STATE_DYING = 2,           // waiting before the retry or the end of the game
    GAMEPLAY_STATE_LEVEL_COMPLETE = 3,  // the water rises to the top, counted as bonus points
    GAMEPLAY_STATE_LEVEL_TRANSITION = 4 // the next level scrolls in
};

constexpr double GAMEPLAY_STEP_INTERVAL = 0.016666666666666666;
constexpr double GAMEPLAY_STEP_TOLERANCE = 0.004166666666666667;
constexpr int32_t GAMEPLAY_DEATH_STEPS = 108;
constexpr int32_t GAMEPLAY_TRANSITION_STEPS = 43;
// The view scrolls the next level in over the same time.
constexpr double GAMEPLAY_TRANSITION_SECONDS = GAMEPLAY_TRANSITION_STEPS * GAMEPLAY_STEP_INTERVAL;
constexpr int32_t GAMEPLAY_FADE_STEP = 8;
constexpr float GAMEPLAY_BONUS_WATER_STEP = 2.0f;

// The pause menu: four items at these canvas rows; while dying or between levels only the first two.
constexpr int32_t GAMEPLAY_PAUSE_ITEM_COUNT = 4;
constexpr float GAMEPLAY_PAUSE_MENU_TOP = 192.0f;
constexpr float GAMEPLAY_PAUSE_ITEM_HEIGHT = 32.0f;
// The most bonus points one pixel of rising water is worth: the rounded water speed is held to a 16-bit
// count, so that a level file with an absurd speed still scores a number.
constexpr int32_t GAMEPLAY_BONUS_FACTOR_MAX = 32767;

struct GameplayScreen : Screen {
    std::unique_ptr<GameplayView> view; // from a fresh activation until a deactivation that is no detour
    GameSession* session = nullptr;     // not owned
    LevelSetModel* levelSet = nullptr;  // not owned: the set being played, looked up at each new game
    std::unique_ptr<FixedIntervalRunLoop> runLoop;
    std::unique_ptr<InputController> inputController;
    std::unique_ptr<LevelModel> level; // the copy being played
    std::unique_ptr<PlayerModel> player;
    uint32_t levelIndex = 0;
    // A frame runs its steps and draws at the frame time its "draw" event carries; this clock tells the
    // time of what happens between frames (a new game, a pause, a resume). Given at creation: a test
    // gives a clock it moves itself.
    double (*clock)() = nullptr;
    double lastDrawTime = 0.0;
    bool backgrounded = false;
    bool paused = false;
    int32_t selectedPauseItem = 0;
    int32_t tickCount = 0;
    int32_t deathCountdown = 0;
    int32_t transitionCountdown = 0;
    int32_t state = GAMEPLAY_STATE_READY;
    // A test play showing a solution: its events are pressed and released at their steps, as the replay
    // runner does, until any key or button takes over.
    std::unique_ptr<Replay> solution;
    size_t solutionNext = 0;
    GLuint vertexBufferID = 0;
    GLuint indexBufferID = 0;
    GLBitmapFont* font = nullptr; // referenced for the screen's life

    GameplayScreen(GameSession& session, double (*clock)());
    ~GameplayScreen() override;
    void activate() override;
    void deactivate() override;
};

// Needs the GL context current (it generates the pause menu's buffers). The clock is the shell's unless a
// test gives its own (nullptr also means the shell's).
std::unique_ptr<GameplayScreen> GameplayScreen_create(GameSession& session, double (*clock)() = nullptr);

// Whether the pause menu currently offers all four items (only in the ready and playing states).
bool GameplayScreen_hasFullPauseMenu(const GameplayScreen& screen);
