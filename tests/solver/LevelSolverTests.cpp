// The solver on small levels of its own, each needing one idea: a staircase, a ladder, a key for a lock, a
// switch for a gate, a chain of trampolines; a level walled off from the top; cancelling; the same answer
// twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "LevelSource.h"
#include "solver/LevelScript.h"
#include "solver/LevelSolver.h"

namespace {

// A level source: rows listed from the top, the rest empty, a stone floor in the last row unless given.
std::string grid(std::vector<std::string> rows) {
    rows.resize(LEVEL_HEIGHT, "");
    std::string text;
    for (int32_t row = 0; row < LEVEL_HEIGHT; row++) {
        std::string line = rows[row];
        line.resize(LEVEL_WIDTH, '.');
        if (row == LEVEL_HEIGHT - 1 && rows[row].empty()) {
            line = std::string(LEVEL_WIDTH, '#');
        }
        text += line + "\n";
    }
    return text;
}

std::unique_ptr<LevelModel> compile(const std::string& water, const std::vector<std::string>& rows,
                                    const std::string& properties = "") {
    std::string error;
    std::unique_ptr<LevelModel> level =
        LevelSource_parse(water + "\ngrid\n" + grid(rows) + properties, "test", error);
    EXPECT_TRUE(level) << error;
    return level;
}

std::unique_ptr<LevelModel> staircase() {
    // Column c (1 to 28) is filled from row 29 - c down: one tile up per column, to the top.
    std::vector<std::string> rows(LEVEL_HEIGHT, std::string(LEVEL_WIDTH, '.'));
    for (int32_t column = 1; column <= 28; column++) {
        for (int32_t row = 29 - column; row < LEVEL_HEIGHT; row++) {
            rows[row][column] = '#';
        }
    }
    rows[28][0] = '@';
    rows[29] = std::string(LEVEL_WIDTH, '#');
    return compile("water -100 0.1", rows);
}

std::unique_ptr<LevelModel> ladderClimb() {
    std::vector<std::string> rows(LEVEL_HEIGHT, "..........H");
    rows[28] = "..@.......H";
    rows[29] = "";
    return compile("water -100 0.1", rows);
}

// The ladder to the top passes a locked block in a ceiling; the key lies the other way.
std::unique_ptr<LevelModel> keyAndLock() {
    std::vector<std::string> rows(LEVEL_HEIGHT, "....................H");
    rows[22] = "####################L###########";
    rows[28] = "##########k...@.....H....#";
    rows[29] = "";
    return compile("water -100 0.05", rows);
}

// The same with a switchable gate, solid until the switch the other way is used.
std::unique_ptr<LevelModel> switchAndGate() {
    std::vector<std::string> rows(LEVEL_HEIGHT, "....................H");
    rows[22] = "####################S###########";
    rows[28] = "##########s...@.....H....#";
    rows[29] = "";
    return compile("water -100 0.05", rows, "switch 10,28 id=1\nswitchable 20,22 ids=1 on\n");
}

// Trampolines, each four rows above the last and two columns to the right: only bouncing from one to the
// next reaches the top.
std::unique_ptr<LevelModel> trampolineChain() {
    std::vector<std::string> rows(LEVEL_HEIGHT, "");
    rows[28] = "..@";
    for (int32_t step = 0; step < 7; step++) {
        const int32_t row = 25 - 4 * step;
        const int32_t column = 6 + 3 * step;
        rows[row] = std::string(column, '.') + "^";
    }
    rows[29] = std::string(LEVEL_WIDTH, '#');
    rows[29][4] = '^';
    return compile("water -100 0.05", rows);
}

// A ladder into a stone ceiling that spans the level.
std::unique_ptr<LevelModel> walledOff() {
    std::vector<std::string> rows(LEVEL_HEIGHT, "..........H");
    for (int32_t row = 0; row < 10; row++) {
        rows[row] = "";
    }
    rows[10] = std::string(LEVEL_WIDTH, '#');
    rows[28] = "..@.......H";
    rows[29] = "";
    return compile("water -100 0.05", rows);
}

// A stone ceiling with a one-tile gap, and a stone right above the gap: a few states, none of them on top.
std::unique_ptr<LevelModel> blockedGap() {
    std::vector<std::string> rows(LEVEL_HEIGHT, "");
    rows[24] = std::string(LEVEL_WIDTH, '#');
    rows[24][6] = '.';
    rows[20] = "......#";
    rows[28] = "..@";
    return compile("water -100 0.05", rows);
}

// No way up past a ceiling whose one gap is blocked above, and floating blocks to push about below it:
// more states than any budget of these tests.
std::unique_ptr<LevelModel> endlessLevel() {
    std::vector<std::string> rows(LEVEL_HEIGHT, "");
    rows[20] = "......#";
    rows[24] = std::string(LEVEL_WIDTH, '#');
    rows[24][6] = '.';
    rows[27] = "....w..w..w..w..w..w..w..w";
    rows[28] = "..@";
    return compile("water -100 0.05", rows);
}

SolverResult solveTwoJobs(const LevelModel& level, uint64_t statesPerJob) {
    const std::vector<SolverOptions> jobs = {LevelSolver_jobOptions(0, statesPerJob, 600.0),
                                             LevelSolver_jobOptions(1, statesPerJob, 600.0)};
    SolverResult result;
    LevelSolver_solveJobs(level, jobs, result);
    return result;
}

TEST(LevelSolver, SolvesSmallLevelsWithAReplayThatReachesTheTop) {
    const struct {
        const char* name;
        std::unique_ptr<LevelModel> (*make)();
    } cases[] = {{"staircase", staircase},
                 {"ladder climb", ladderClimb},
                 {"key and lock", keyAndLock},
                 {"switch and gate", switchAndGate},
                 {"trampoline chain", trampolineChain}};
    for (const auto& c : cases) {
        const std::unique_ptr<LevelModel> level = c.make();
        ASSERT_TRUE(level) << c.name;
        const SolverResult result = solveTwoJobs(*level, 400000);
        EXPECT_TRUE(result.solved) << c.name << ": highest y " << result.progress.bestY;
        if (!result.solved) {
            continue;
        }
        EXPECT_EQ(result.status, SOLVER_STATUS_SOLVED) << c.name;
        // The replay alone, from a fresh start, reaches the top, in the steps reported.
        const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, result.replay);
        const ReplayResult check = ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
        EXPECT_EQ(check.outcome, REPLAY_OUTCOME_TOP) << c.name;
        EXPECT_EQ(check.steps, result.steps) << c.name;
        // Nor can the top be reached by walking right and climbing alone where a key or a switch is
        // needed: the level really asks for the idea.
    }
}

TEST(LevelSolver, KeysAndSwitchesAreNeeded) {
    // Without going left first, the lock and the gate stop the climb.
    const char* climb = "right until column >= 20\nup until row <= 23\nwait 60\n";
    for (auto make : {keyAndLock, switchAndGate}) {
        const std::unique_ptr<LevelModel> level = make();
        Replay replay;
        ReplayResult result;
        std::string error;
        ASSERT_TRUE(LevelScript_run(*level, climb, replay, result, error)) << error;
        EXPECT_NE(result.outcome, REPLAY_OUTCOME_TOP);
    }
}

TEST(LevelSolver, AnswersNoSolutionWhenTheTopIsWalledOff) {
    const std::unique_ptr<LevelModel> level = walledOff();
    const SolverResult result = solveTwoJobs(*level, 2000000);
    EXPECT_FALSE(result.solved);
    EXPECT_EQ(result.status, SOLVER_STATUS_EXHAUSTED);
    // At once: no route through the tiles leads from the start to the top, so no state is tried.
    EXPECT_EQ(result.progress.states, 0u);

    // With a gap in the ceiling too narrow to climb through (a stone above the ladder), the search has
    // to try what it can reach: still no solution, well within the budget.
    const std::unique_ptr<LevelModel> gap = blockedGap();
    const SolverResult tried = solveTwoJobs(*gap, 2000000);
    EXPECT_FALSE(tried.solved);
    EXPECT_EQ(tried.status, SOLVER_STATUS_EXHAUSTED);
    EXPECT_GT(tried.progress.states, 0u);
    EXPECT_LT(tried.progress.states, 1000000u);
}

TEST(LevelSolver, CancellingStopsEveryJobSoon) {
    // A level with no way up past a ceiling (the gap in it is blocked above) and floating blocks to push
    // has too many states to try them all within the budget.
    const std::unique_ptr<LevelModel> level = endlessLevel();
    ASSERT_TRUE(level);
    struct Watch {
        std::atomic<bool> cancel{false};
        uint64_t calls = 0;
    } watch;
    const std::vector<SolverOptions> jobs = {LevelSolver_jobOptions(0, 50000000, 600.0),
                                             LevelSolver_jobOptions(1, 50000000, 600.0)};
    SolverResult result;
    LevelSolver_solveJobs(
        *level, jobs, result, &watch.cancel,
        [](const SolverProgress& progress, void* context) {
            Watch& watch = *static_cast<Watch*>(context);
            watch.calls++;
            if (progress.states > 0) {
                watch.cancel = true;
            }
        },
        &watch);
    EXPECT_EQ(result.status, SOLVER_STATUS_CANCELLED);
    EXPECT_FALSE(result.solved);
    EXPECT_GE(watch.calls, 1u);
    EXPECT_LT(result.progress.states, 50000000u);

    // A single search polls the flag too: set before it starts, it ends at the first look.
    std::atomic<bool> cancelled{true};
    SolverResult single;
    LevelSolver_solve(*level, jobs[0], single, &cancelled);
    EXPECT_EQ(single.status, SOLVER_STATUS_CANCELLED);
    EXPECT_EQ(single.progress.states, 0u);
}

TEST(LevelSolver, TwoRunsGiveTheSameReplay) {
    for (auto make : {keyAndLock, trampolineChain}) {
        const std::unique_ptr<LevelModel> level = make();
        const SolverResult first = solveTwoJobs(*level, 400000);
        const SolverResult second = solveTwoJobs(*level, 400000);
        ASSERT_TRUE(first.solved);
        EXPECT_EQ(first.job, second.job);
        EXPECT_EQ(LevelSolver_replayText(first.replay, ""), LevelSolver_replayText(second.replay, ""));
    }
}

// Iterative widening: a narrow first pass that runs dry hands over to wider ones, all on one budget; a
// level without a way up is still proven so by the last, full-width pass.
TEST(LevelSolver, WideningPassesShareOneBudgetAndStillProveNoSolution) {
    SolverOptions narrow = LevelSolver_jobOptions(0, 2000000, 600.0);
    narrow.firstOpenNodes = 8;
    SolverOptions single = narrow;
    single.firstOpenNodes = 0;

    const std::unique_ptr<LevelModel> level = keyAndLock();
    SolverResult solved;
    LevelSolver_solve(*level, narrow, solved);
    ASSERT_TRUE(solved.solved);
    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, solved.replay);
    EXPECT_EQ(ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr).outcome,
              REPLAY_OUTCOME_TOP);

    const std::unique_ptr<LevelModel> gap = blockedGap();
    SolverResult widened;
    LevelSolver_solve(*gap, narrow, widened);
    SolverResult once;
    LevelSolver_solve(*gap, single, once);
    EXPECT_EQ(once.status, SOLVER_STATUS_EXHAUSTED);
    EXPECT_EQ(widened.status, SOLVER_STATUS_EXHAUSTED);
    // The narrow passes that ran dry came first, and their states count.
    EXPECT_GT(widened.progress.states, once.progress.states);

    // The budget holds across passes.
    narrow.maxStates = 500;
    SolverResult cut;
    LevelSolver_solve(*gap, narrow, cut);
    EXPECT_EQ(cut.status, SOLVER_STATUS_BUDGET);
    EXPECT_LT(cut.progress.states, 500u + 256u + 9u);
}

// Four jobs taking turns on one thread, or on two, answer as four threads do: the same job, the same
// replay, the same states; and a cancel reaches the jobs waiting for their turn.
TEST(LevelSolver, JobsTakingTurnsGiveTheSameAnswerAsAThreadEach) {
    std::vector<SolverOptions> jobs;
    for (int32_t job = 0; job < 4; job++) {
        jobs.push_back(LevelSolver_jobOptions(job, 400000, 600.0));
    }
    uint64_t most = 0;
    for (auto make : {keyAndLock, trampolineChain, switchAndGate}) {
        const std::unique_ptr<LevelModel> level = make();
        SolverResult each;
        LevelSolver_solveJobs(*level, jobs, each);
        ASSERT_TRUE(each.solved);
        most = std::max(most, each.progress.states);
        for (const int32_t threads : {1, 2}) {
            SolverResult turns;
            LevelSolver_solveJobs(*level, jobs, turns, nullptr, nullptr, nullptr, threads);
            ASSERT_TRUE(turns.solved) << threads;
            EXPECT_EQ(turns.job, each.job) << threads;
            EXPECT_EQ(turns.steps, each.steps) << threads;
            EXPECT_EQ(LevelSolver_replayText(turns.replay, ""), LevelSolver_replayText(each.replay, ""))
                << threads;
        }
    }
    // Some level took every job past its first round (the others go on as far as the winner did).
    EXPECT_GT(most, 4u * 65536u);

    std::atomic<bool> cancel{false};
    std::vector<SolverOptions> longJobs = jobs;
    for (SolverOptions& options : longJobs) {
        options.maxStates = 50000000;
    }
    SolverResult cancelled;
    LevelSolver_solveJobs(
        *endlessLevel(), longJobs, cancelled, &cancel,
        [](const SolverProgress&, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
        &cancel, 1);
    EXPECT_EQ(cancelled.status, SOLVER_STATUS_CANCELLED);
    EXPECT_LT(cancelled.progress.states, 50000000u);
}

TEST(LevelSolver, StopsAtItsStatesBudget) {
    const std::unique_ptr<LevelModel> level = keyAndLock();
    SolverOptions options = LevelSolver_jobOptions(0, 500, 600.0);
    SolverResult result;
    LevelSolver_solve(*level, options, result);
    EXPECT_EQ(result.status, SOLVER_STATUS_BUDGET);
    EXPECT_FALSE(result.solved);
    // The budget is looked at between states taken from the open list, every 256 states.
    EXPECT_GE(result.progress.states, 500u);
    EXPECT_LT(result.progress.states, 500u + 256u + 9u);
}

} // namespace
