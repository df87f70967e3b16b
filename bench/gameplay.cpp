// The gameplay screen's cost. Frames per second of the gameplay screen playing a crowded level in the
// 1280 by 960 window, beside a bare GLX loop that only clears and swaps the same window (the ceiling
// the X server and GL driver allow); and the time to build one frame's vertices for a full level (960
// blocks, 40 powerups) into memory. Needs DISPLAY; reads the resources from build/Resources.
#include "FrameBench.h"
#include "gameplay/GameplayScreen.h"
#include "gameplay/GameplayView.h"
#include "platform/KeyCodes.h"
#include "session/GameSession.h"
#include "ui/StreamDraw.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {

bool setUpFrame() {
    return FrameBench_setUpInResources();
}

// Every slot filled with slot-bound kinds that need no simulation of their own, a few sponges and
// switchable blocks among them, and all 40 powerups.
std::unique_ptr<LevelModel> fullLevel() {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    const int32_t kinds[] = {BLOCK_TYPE_STONE,         BLOCK_TYPE_BLUE_SPONGE, BLOCK_TYPE_LADDER,
                             BLOCK_TYPE_SWITCHABLE,    BLOCK_TYPE_SAND,        BLOCK_TYPE_STICKY,
                             BLOCK_TYPE_YELLOW_SPONGE, BLOCK_TYPE_CRUMBLING};
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        Block& block = level->blocks[slot];
        block = Block();
        block.type = kinds[slot % 8];
        block.tileX = slot % LEVEL_WIDTH;
        block.tileY = slot / LEVEL_WIDTH;
        block.on = true;
    }
    for (int32_t i = 0; i < MAX_POWERUPS; i++) {
        level->powerups[i] = {1 + i % 3, i % LEVEL_WIDTH, 2 + i / LEVEL_WIDTH};
    }
    level->powerupCount = MAX_POWERUPS;
    level->waterLevel = 100.0f;
    level->waterSpeed = 0.0f;
    return level;
}

// A busy but playable level: walls, ladders and floors every fourth row, powerups, rising water.
std::unique_ptr<LevelModel> playedLevel() {
    std::unique_ptr<LevelModel> level = fullLevel();
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const int32_t column = slot % LEVEL_WIDTH;
        const int32_t row = slot / LEVEL_WIDTH;
        const bool keep = column == 0 || column == LEVEL_WIDTH - 1 || row % 4 == 1;
        level->blocks[slot].type = keep ? BLOCK_TYPE_STONE : BLOCK_TYPE_NONE;
        if (column == 20) {
            level->blocks[slot].type = BLOCK_TYPE_LADDER;
        }
    }
    level->playerStartX = 16;
    level->playerStartY = 28;
    level->waterLevel = 0.0f;
    level->waterSpeed = 0.05f;
    return level;
}

GameplayScreen& startGameplay(std::unique_ptr<LevelModel> level) {
    ScreenManager& manager = *Target_getScreenManager();
    GameSession& session = Target_getGameSession();
    // Play plays the selected set: the bench level stands in for the first built-in set.
    auto benchSet = LevelSetModel_create("bench");
    LevelSetModel_addLevelAtIndex(*benchSet, std::move(level), 0);
    session.levelSets[0] = std::move(benchSet);
    session.selectedLevelSetIndex = 0;
    session.activeLevelIndex = 0;
    session.testingLevel = false;
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_MAIN_MENU]);
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_GAMEPLAY]);
    return *static_cast<GameplayScreen*>(manager.screens[TARGET_SCREEN_GAMEPLAY]);
}

bool bareDraw() {
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void BM_BareClearSwap(benchmark::State& state) {
    if (!setUpFrame()) {
        state.SkipWithError("no X display");
        return;
    }
    Shell_drawFunc(bareDraw);
    for (auto _ : state) {
        Shell_redisplay();
        Shell_mainLoopPass(false);
    }
    Shell_drawFunc(Target_draw);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void runGameplayFrames(benchmark::State& state, bool ringBubble) {
    if (!setUpFrame()) {
        state.SkipWithError("no X display");
        return;
    }
    GameplayScreen& screen = startGameplay(playedLevel());
    screen.view->noShaderMode = screen.view->noShaderMode || ringBubble;
    Target_keyDown(0, KEYCODE_RIGHT, 0, false); // play, so that steps run
    for (auto _ : state) {
        Shell_redisplay();
        Shell_mainLoopPass(false);
    }
    Target_keyUp(KEYCODE_RIGHT, 0);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The frame's own share: the still main menu's flat canvas, scaled into the window and swapped.
void BM_MainMenuFrame(benchmark::State& state) {
    if (!setUpFrame()) {
        state.SkipWithError("no X display");
        return;
    }
    ScreenManager& manager = *Target_getScreenManager();
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_MAIN_MENU]);
    for (auto _ : state) {
        Shell_redisplay();
        Shell_mainLoopPass(false);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GameplayFrame(benchmark::State& state) {
    runGameplayFrames(state, false);
}

// The same with the air bubble drawn as the ring that stands in when shaders are missing.
void BM_GameplayFrameRingBubble(benchmark::State& state) {
    runGameplayFrames(state, true);
}

void BM_BuildFullLevelVertices(benchmark::State& state) {
    if (!setUpFrame()) {
        state.SkipWithError("no X display");
        return;
    }
    GameplayScreen& screen = startGameplay(fullLevel());
    StreamDrawPass counting;
    GameplayView_buildFrame(counting, screen.view.get());
    std::vector<float> vertices(static_cast<size_t>(counting.vertexCount) * 8);
    std::vector<uint16_t> indexes(counting.indexCount);
    for (auto _ : state) {
        StreamDrawPass count;
        GameplayView_buildFrame(count, screen.view.get());
        StreamDrawPass fill;
        fill.counting = false;
        fill.vertices = vertices.data();
        fill.indexes = indexes.data();
        GameplayView_buildFrame(fill, screen.view.get());
        benchmark::DoNotOptimize(fill.vertexCount);
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = counting.vertexCount;
}

BENCHMARK(BM_BareClearSwap)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MainMenuFrame)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_GameplayFrame)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_GameplayFrameRingBubble)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BareClearSwap)->UseRealTime()->MinTime(3.0)->Name("BM_BareClearSwap/again");
BENCHMARK(BM_BuildFullLevelVertices)->MinTime(1.0);

} // namespace
