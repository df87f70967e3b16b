// The level editor's frame in the 1280 by 960 window, showing a level with free-moving blocks (boulders,
// floating blocks and ice), without and with its check searching that level in the background. Counts
// the main thread's CPU time per frame (the check must leave it alone: the game keeps 60 frames per
// second) and the whole process's, which with a check adds the searching thread's. Needs DISPLAY.
#include "FrameBench.h"
#include "LevelSource.h"
#include "editor/LevelEditorScreen.h"
#include "session/GameSession.h"

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The editor, its copy of the selected set holding the intermediate set's first level at the front.
LevelEditorScreen* openEditor() {
    LevelSourceSet set;
    std::string error;
    if (!LevelSource_compileSet(std::string(FS_LEVELS_DIR) + "/intermediate", set, error) ||
        set.set->levelCount == 0) {
        return nullptr;
    }
    ScreenManager& manager = *Target_getScreenManager();
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_MAIN_MENU]);
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_LEVEL_EDITOR]);
    auto* editor = static_cast<LevelEditorScreen*>(manager.screens[TARGET_SCREEN_LEVEL_EDITOR]);
    if (editor->editedLevelSet == nullptr) {
        return nullptr;
    }
    LevelSetModel_addLevelAtIndex(*editor->editedLevelSet, LevelModel_copy(*set.set->levels[0]), 0);
    editor->currentLevelIndex = 0;
    return editor;
}

void runEditorFrames(benchmark::State& state, bool checking) {
    if (!FrameBench_setUpInResources()) {
        state.SkipWithError("no X display");
        return;
    }
    LevelEditorScreen* editor = openEditor();
    if (editor == nullptr) {
        state.SkipWithError("no editor");
        return;
    }
    // A budget far beyond the benchmark's time, and a new check whenever one ends: a search runs
    // throughout.
    std::vector<SolverOptions> jobs = LevelEditorCheck_jobs();
    for (SolverOptions& options : jobs) {
        options.maxStates = 100000000;
        options.seconds = 600.0;
    }
    auto keepChecking = [&] {
        if (checking && editor->check.state != LEVEL_EDITOR_CHECK_RUNNING) {
            LevelEditorCheck_startWith(editor->check, *LevelEditorScreen_currentLevel(*editor), jobs,
                                       Shell_getCurrentTime());
        }
    };
    keepChecking();
    const double mainStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        Shell_redisplay();
        Shell_mainLoopPass(false);
        keepChecking();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["main-cpu-ms/frame"] = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainStart) * 1000.0 / frames;
    state.counters["process-cpu-ms/frame"] =
        (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) * 1000.0 / frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    LevelEditorCheck_cancel(editor->check);
    ScreenManager& manager = *Target_getScreenManager();
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_MAIN_MENU]);
}

void BM_EditorFrame(benchmark::State& state) {
    runEditorFrames(state, false);
}
void BM_EditorFrameWhileChecking(benchmark::State& state) {
    runEditorFrames(state, true);
}

BENCHMARK(BM_EditorFrame)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_EditorFrameWhileChecking)->UseRealTime()->MinTime(3.0);

} // namespace
