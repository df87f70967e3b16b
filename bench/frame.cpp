// Frames per second of the game frame in its 1280 by 960 window on the current X display: each
// iteration is one pass of the main loop that draws the animating gameplay screen into the canvas,
// scales the canvas into the window and swaps the buffers. Needs DISPLAY.
#include "FrameBench.h"

#include <benchmark/benchmark.h>

namespace {

void runFrames(benchmark::State& state, TargetScreenIndex screen, bool integerScale, bool linearFilter) {
    if (!FrameBench_setUp()) {
        state.SkipWithError("no X display");
        return;
    }
    ScreenManager& manager = *Target_getScreenManager();
    ScreenManager_setScreen(manager, manager.screens[screen]);
    Target_setBoolPreference("integer_scale", integerScale);
    Target_setBoolPreference("linear_filter", linearFilter);
    for (auto _ : state) {
        Shell_redisplay();
        Shell_mainLoopPass(false);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AnimatingScreenFrame(benchmark::State& state) {
    runFrames(state, TARGET_SCREEN_GAMEPLAY, false, false);
}
void BM_AnimatingScreenFrameLinear(benchmark::State& state) {
    runFrames(state, TARGET_SCREEN_GAMEPLAY, false, true);
}
void BM_StillScreenFrame(benchmark::State& state) {
    runFrames(state, TARGET_SCREEN_MAIN_MENU, true, false);
}

BENCHMARK(BM_AnimatingScreenFrame)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_AnimatingScreenFrameLinear)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StillScreenFrame)->UseRealTime()->MinTime(3.0);

} // namespace
