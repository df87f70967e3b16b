// The level design tools: compiling the tutorial's sources, proving every tutorial level by its replay
// (simulation steps per second), and the solver's states per second: on the first tutorial level with one
// job, and with two jobs (threads) for a fixed number of states on a level with free-moving blocks and on
// one without.

#include <benchmark/benchmark.h>

#include <string>
#include <time.h>

#include "LevelSource.h"
#include "solver/LevelSolver.h"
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
    uint64_t states = 0;
    for (auto _ : state) {
        SolverOptions options;
        options.seconds = 600.0;
        SolverResult result;
        LevelSolver_solve(*set.set->levels[0], options, result);
        if (!result.solved) {
            state.SkipWithError("not solved");
            return;
        }
        expanded += result.progress.expanded;
        states += result.progress.states;
    }
    state.counters["expanded/s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
    state.counters["states/s"] = benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveFirstTutorialLevel)->Unit(benchmark::kMillisecond)->Iterations(2);

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Two jobs searching a level they do not solve within the budget, so that every iteration does the same
// work: states counts the moves simulated (each a segment of steps), expanded the states taken from the
// open list.
void solveTwoJobs(benchmark::State& state, const char* setName, const std::string& levelName) {
    LevelSourceSet set;
    std::string error;
    if (!LevelSource_compileSet(std::string(FS_LEVELS_DIR) + "/" + setName, set, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Found by the end of its name ("01-boulder-steps"), wherever the set has put it.
    uint32_t index = 0;
    while (index < set.levelNames.size() && !set.levelNames[index].ends_with("-" + levelName)) {
        index++;
    }
    if (index == set.levelNames.size()) {
        state.SkipWithError(("no level " + levelName).c_str());
        return;
    }
    constexpr uint64_t STATES_PER_JOB = 200000;
    uint64_t expanded = 0;
    uint64_t states = 0;
    // On a shared machine the wall clock counts other programs' time too: the process's CPU time says
    // what the two threads themselves cost.
    const double cpuStart = processSeconds();
    for (auto _ : state) {
        const std::vector<SolverOptions> jobs = {LevelSolver_jobOptions(0, STATES_PER_JOB, 600.0),
                                                 LevelSolver_jobOptions(1, STATES_PER_JOB, 600.0)};
        SolverResult result;
        LevelSolver_solveJobs(*set.set->levels[index], jobs, result);
        expanded += result.progress.expanded;
        states += result.progress.states;
    }
    state.counters["expanded/s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
    state.counters["states/s"] = benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
    state.counters["states/cpu-s"] = static_cast<double>(states) / (processSeconds() - cpuStart);
}

// Boulders, floating blocks and ice: every state carries the free-moving blocks.
void BM_SolveTwoJobsFreeBlocks(benchmark::State& state) {
    solveTwoJobs(state, "intermediate", "boulder-steps");
}
BENCHMARK(BM_SolveTwoJobsFreeBlocks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Ladders, switches and switchable gates: nothing moves freely.
void BM_SolveTwoJobsStaticBlocks(benchmark::State& state) {
    solveTwoJobs(state, "advanced", "combination");
}
BENCHMARK(BM_SolveTwoJobsStaticBlocks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
