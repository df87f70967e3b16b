// The level design tools: compiling the tutorial's sources, proving every tutorial level by its replay
// (simulation steps per second), and the solver's states per second on the first tutorial level.

#include <benchmark/benchmark.h>

#include <string>

#include "LevelSolver.h"
#include "LevelSource.h"
#include "audio/AudioManager.h"

namespace {

const std::string tutorialFolder = std::string(FS_LEVELS_DIR) + "/tutorial";

void BM_CompileTutorialSources(benchmark::State& state) {
    for (auto _ : state) {
        LevelSourceSet set;
        std::string error;
        if (!LevelSource_compileSet(tutorialFolder, set, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(set.set->levelCount);
    }
}
BENCHMARK(BM_CompileTutorialSources)->Unit(benchmark::kMillisecond);

void BM_ProveTutorialReplays(benchmark::State& state) {
    LevelSourceSet set;
    std::string error;
    if (!LevelSource_compileSet(tutorialFolder, set, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<Replay> replays(set.levelNames.size());
    for (size_t index = 0; index < replays.size(); index++) {
        const std::string path = tutorialFolder + "/" + set.levelNames[index] + ".replay";
        if (!Replay_readFile(path.c_str(), replays[index], error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    int64_t steps = 0;
    for (auto _ : state) {
        for (size_t index = 0; index < replays.size(); index++) {
            const std::unique_ptr<ReplayRunner> runner =
                ReplayRunner_create(*set.set->levels[index], replays[index]);
            const ReplayResult result = ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
            steps += result.steps;
        }
        AudioManager_clearPlayedSounds();
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProveTutorialReplays)->Unit(benchmark::kMillisecond);

void BM_SolveFirstTutorialLevel(benchmark::State& state) {
    LevelSourceSet set;
    std::string error;
    if (!LevelSource_compileSet(tutorialFolder, set, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint64_t expanded = 0;
    for (auto _ : state) {
        SolverOptions options;
        options.seconds = 600.0;
        SolverResult result;
        LevelSolver_solve(*set.set->levels[0], options, result);
        if (!result.solved) {
            state.SkipWithError("not solved");
            return;
        }
        expanded += result.statesExpanded;
        AudioManager_clearPlayedSounds();
    }
    state.counters["states/s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveFirstTutorialLevel)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
