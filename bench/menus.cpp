// Frames per second of the main menu (drifting background, title, five items, redrawn every frame) in
// the game's 1280 by 960 window, beside a bare loop in the same window that only clears and presents a
// scaled 640 by 480 texture: the floor any screen's frame rate stands on. Each iteration is one pass of
// the shell's main loop with a redraw and a buffer swap. The level select screen is measured on a set of
// 100 levels: its frames, and the time from choosing PLAY on the main menu to its first frame. Each frame
// benchmark also reports the process's CPU time per frame (the GL driver's threads included). Needs
// DISPLAY and the built resource folder (run from build/, or set FS_BUILD_DIR); HOME is pointed at a
// fresh folder so that the player's own files are never touched.
#include "FrameBench.h"
#include "app/Target.h"
#include "menus/MainMenuScreen.h"
#include "platform/ShellInternal.h"
#include "session/GameSession.h"
#include "session/GameSessionProgress.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <GL/glew.h>

#include "FloorFrame.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

GLuint bareTexture = 0;

// The frame reads its resources from the working folder, as the game does from Resources/.
bool setUpWindow() {
    static const bool inResources = [] {
        static char home[] = "/tmp/fs-bench-menus-XXXXXX";
        if (mkdtemp(home) == nullptr) {
            return false;
        }
        setenv("HOME", home, 1);
        const char* build = getenv("FS_BUILD_DIR");
        const std::string resources = std::string(build != nullptr ? build : ".") + "/Resources";
        return chdir(resources.c_str()) == 0;
    }();
    return inResources && FrameBench_setUp();
}

// The bare loop's whole frame: clear, then one textured quad covering the window.
bool drawBare() {
    FloorFrame_draw(bareTexture);
    return true;
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void runFrames(benchmark::State& state) {
    const double before = processSeconds();
    for (auto _ : state) {
        Shell_redisplay();
        Shell_mainLoopPass(false);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["process_cpu_ms_per_frame"] =
        (processSeconds() - before) * 1000.0 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

// A set of 100 levels, the built-in levels over and over, with its first twenty levels completed; the
// main menu's selection points at it. Answers its slot.
uint32_t selectHundredLevelSet() {
    GameSession& session = Target_getGameSession();
    static uint32_t slot = UINT32_MAX;
    if (slot == UINT32_MAX) {
        auto set = LevelSetModel_create("Hundred");
        for (uint32_t i = 0; i < MAX_LEVELS_PER_SET; i++) {
            const LevelSetModel& source = *session.levelSets[i % GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT];
            LevelSetModel_addLevelAtIndex(*set, LevelModel_copy(*source.levels[(i / 4) % source.levelCount]),
                                          i);
        }
        GameSession_addLevelSet(session, set);
        slot = session.levelSetCount - 1;
        for (uint32_t level = 0; level < 20; level++) {
            GameSession_recordLevelCompleted(session, session.levelSets[slot].get(), level);
        }
    }
    session.selectedLevelSetIndex = slot;
    return slot;
}

void BM_BareGLXLoop(benchmark::State& state) {
    if (!setUpWindow()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    if (bareTexture == 0) {
        bareTexture = FloorFrame_makeTexture();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    Shell_drawFunc(drawBare);
    runFrames(state);
    Shell_drawFunc(Target_draw);
}

void BM_MainMenuFrame(benchmark::State& state) {
    if (!setUpWindow()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    ScreenManager& manager = *Target_getScreenManager();
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_MAIN_MENU]);
    runFrames(state);
}

void BM_LevelSelectFrame(benchmark::State& state) {
    if (!setUpWindow()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    ScreenManager& manager = *Target_getScreenManager();
    selectHundredLevelSet();
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_LEVEL_SELECT]);
    runFrames(state);
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_MAIN_MENU]);
}

// From choosing PLAY on the main menu (a set with progress) to the end of the level select's first
// frame: the transition, the pictures of the first page and the frame itself.
void BM_PlayToLevelSelectFirstFrame(benchmark::State& state) {
    if (!setUpWindow()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    ScreenManager& manager = *Target_getScreenManager();
    Screen* mainMenu = manager.screens[TARGET_SCREEN_MAIN_MENU];
    selectHundredLevelSet();
    for (auto _ : state) {
        state.PauseTiming();
        ScreenManager_setScreen(manager, mainMenu);
        Shell_redisplay();
        Shell_mainLoopPass(false);
        state.ResumeTiming();
        MainMenuScreen_performItem(*static_cast<MainMenuScreen*>(mainMenu), 0);
        Shell_redisplay();
        Shell_mainLoopPass(false);
    }
    if (manager.currentScreen != manager.screens[TARGET_SCREEN_LEVEL_SELECT]) {
        state.SkipWithError("PLAY did not open the level select");
    }
    ScreenManager_setScreen(manager, mainMenu);
}

BENCHMARK(BM_BareGLXLoop)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MainMenuFrame)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LevelSelectFrame)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlayToLevelSelectFirstFrame)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGLXLoop)->UseRealTime()->MinTime(3.0)->Name("BM_BareGLXLoop/again");

} // namespace
