// The editor's check on small levels of its own: its states and lines from start to answer, the level
// never touched, and cancelling, which stops the searching thread at once.

#include <gtest/gtest.h>

#include "editor/LevelEditorCheck.h"
#include "editor/LevelEditorStroke.h"

namespace {

void place(LevelModel& level, int32_t column, int32_t row, int32_t kind) {
    Block& block = level.blocks[column + LEVEL_WIDTH * row];
    initBlockToPlace(block, kind);
    block.x = static_cast<float>(TILE_SIZE * column + TILE_SIZE / 2);
    block.y = static_cast<float>(TILE_SIZE * row + TILE_SIZE / 2);
}

// The empty level (start at column 16 above a stone floor) with a ladder to the top in column 20.
std::unique_ptr<LevelModel> ladderLevel() {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    LevelModel_setWaterLevel(*level, -100.0f);
    level->waterSpeed = 0.05f;
    for (int32_t row = 0; row < LEVEL_HEIGHT - 1; row++) {
        place(*level, 20, row, BLOCK_TYPE_LADDER);
    }
    return level;
}

// The same with a stone ceiling across row 10: the ladder ends under it.
std::unique_ptr<LevelModel> walledOffLevel() {
    std::unique_ptr<LevelModel> level = ladderLevel();
    for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
        place(*level, column, 10, BLOCK_TYPE_STONE);
    }
    return level;
}

// No way past a ceiling whose one gap is blocked above, and floating blocks to push about below it: far
// more states than any test should try.
std::unique_ptr<LevelModel> endlessLevel() {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    LevelModel_setWaterLevel(*level, -100.0f);
    level->waterSpeed = 0.05f;
    level->playerStartX = 2;
    for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
        if (column != 6) {
            place(*level, column, 24, BLOCK_TYPE_STONE);
        }
    }
    place(*level, 6, 20, BLOCK_TYPE_STONE);
    for (int32_t column = 4; column < 26; column += 3) {
        place(*level, column, 27, BLOCK_TYPE_FLOATING);
    }
    return level;
}

TEST(LevelEditorCheck, GoesFromCheckingToItsAnswerAndLeavesTheLevelAlone) {
    const struct {
        const char* name;
        std::unique_ptr<LevelModel> (*make)();
        int32_t answer;
    } cases[] = {{"ladder", ladderLevel, LEVEL_EDITOR_CHECK_SOLVED},
                 {"walled off", walledOffLevel, LEVEL_EDITOR_CHECK_NO_SOLUTION}};
    for (const auto& c : cases) {
        const std::unique_ptr<LevelModel> level = c.make();
        const std::unique_ptr<LevelModel> before = LevelModel_copy(*level);
        LevelEditorCheck check;
        EXPECT_EQ(check.state, LEVEL_EDITOR_CHECK_NONE) << c.name;
        EXPECT_EQ(LevelEditorCheck_message(check, 0.0), "") << c.name;

        LevelEditorCheck_start(check, *level, 100.0);
        EXPECT_EQ(check.state, LEVEL_EDITOR_CHECK_RUNNING) << c.name;
        // Whole seconds since the start, on the caller's clock.
        EXPECT_EQ(LevelEditorCheck_message(check, 112.9), "Checking... 12 s") << c.name;
        LevelEditorCheck_wait(check);
        EXPECT_EQ(check.state, c.answer) << c.name;
        EXPECT_FALSE(LevelEditorCheck_poll(check)) << c.name << ": the answer is taken once";
        EXPECT_TRUE(*level == *before) << c.name;

        if (c.answer == LEVEL_EDITOR_CHECK_SOLVED) {
            // The solution reaches the top from the level's start in the steps it claims, and the line
            // tells its play time in whole seconds, rounded up.
            const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, check.solution);
            const ReplayResult run = ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
            EXPECT_EQ(run.outcome, REPLAY_OUTCOME_TOP);
            EXPECT_EQ(run.steps, check.solutionSteps);
            ASSERT_GT(check.solutionSteps, 0);
            const int seconds = (check.solutionSteps + 59) / 60;
            EXPECT_EQ(LevelEditorCheck_message(check, 500.0),
                      "Solvable in " + std::to_string(seconds) + " s");
        } else {
            EXPECT_EQ(LevelEditorCheck_message(check, 500.0), "No solution found");
            EXPECT_TRUE(check.solution.events.empty());
        }
        // Cancelling forgets the answer.
        LevelEditorCheck_cancel(check);
        EXPECT_EQ(check.state, LEVEL_EDITOR_CHECK_NONE) << c.name;
        EXPECT_EQ(LevelEditorCheck_message(check, 500.0), "") << c.name;
    }
}

TEST(LevelEditorCheck, CancellingStopsTheSearchAtOnce) {
    const std::unique_ptr<LevelModel> endless = endlessLevel();
    std::vector<SolverOptions> jobs = LevelEditorCheck_jobs();
    // Without the cancel the search would end only at this budget, and answer so.
    for (SolverOptions& options : jobs) {
        options.maxStates = 1000000;
        options.seconds = 600.0;
    }
    LevelEditorCheck check;
    LevelEditorCheck_startWith(check, *endless, jobs, 0.0);
    EXPECT_EQ(check.state, LEVEL_EDITOR_CHECK_RUNNING);
    LevelEditorCheck_cancel(check);
    EXPECT_EQ(check.state, LEVEL_EDITOR_CHECK_NONE);
    EXPECT_FALSE(check.thread.joinable());
    EXPECT_EQ(check.result.status, SOLVER_STATUS_CANCELLED);
    EXPECT_LT(check.result.progress.states, 2000000u);
    EXPECT_FALSE(LevelEditorCheck_poll(check));

    // A new check replaces a running one: the answer is the new level's.
    LevelEditorCheck_startWith(check, *endless, jobs, 0.0);
    const std::unique_ptr<LevelModel> ladder = ladderLevel();
    LevelEditorCheck_start(check, *ladder, 10.0);
    LevelEditorCheck_wait(check);
    EXPECT_EQ(check.state, LEVEL_EDITOR_CHECK_SOLVED);
    EXPECT_EQ(check.startTime, 10.0);

    // Destroying a check that runs stops its thread too.
    auto running = std::make_unique<LevelEditorCheck>();
    LevelEditorCheck_startWith(*running, *endless, jobs, 0.0);
    running.reset();
}

} // namespace
