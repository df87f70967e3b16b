// The tutorial's falling-block level teaches that stepping off the block starts its count again: the
// ferry that leads on comes by long after the count runs out, and the block is the only place to wait for
// it. A run that stands on the block without hopping must never reach the top, whenever it steps off.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "LevelSource.h"
#include "solver/LevelScript.h"

namespace {

constexpr const char* kLevelName = "13-falling";
// Where the proof's script leaves the ferry for the falling block.
constexpr const char* kOnTheBlock = "# On the falling block";
// From the block: onto the other ferry, over to the ladder and out at the top.
constexpr const char* kOnwards = "left until x <= 234\nwait until x <= 130\nleft until x <= 56\n"
                                 "up until y <= 8\njump until top\n";

struct FallingLevel {
    LevelSourceSet set;
    const LevelModel* level = nullptr;
    std::string approach; // the proof's moves up to standing on the falling block
};

void loadFallingLevel(FallingLevel& out) {
    const std::string folder = std::string(FS_LEVELS_DIR) + "/tutorial";
    std::string error;
    ASSERT_TRUE(LevelSource_compileSet(folder, out.set, error)) << error;
    for (size_t index = 0; index < out.set.levelNames.size(); index++) {
        if (out.set.levelNames[index] == kLevelName) {
            out.level = out.set.set->levels[index].get();
        }
    }
    ASSERT_NE(out.level, nullptr) << "no level " << kLevelName;
    std::ifstream file(folder + "/" + kLevelName + ".script");
    ASSERT_TRUE(file) << "no script for " << kLevelName;
    std::stringstream text;
    text << file.rdbuf();
    const std::string script = text.str();
    const size_t at = script.find(kOnTheBlock);
    ASSERT_NE(at, std::string::npos) << "the script has no \"" << kOnTheBlock << "\" comment";
    out.approach = script.substr(0, at);
}

// True when the script runs to its end and the run reaches the top.
bool reachesTop(const LevelModel& level, const std::string& script) {
    Replay replay;
    ReplayResult result;
    std::string error;
    return LevelScript_run(level, script, replay, result, error) && result.outcome == REPLAY_OUTCOME_TOP;
}

TEST(TutorialLesson, FallingBlockNeedsAHopOnEveryRoute) {
    FallingLevel falling;
    ASSERT_NO_FATAL_FAILURE(loadFallingLevel(falling));
    const LevelModel& level = *falling.level;

    // Boarding the first ferry on a later pass (a whole turn of both is 224 steps) changes nothing: the
    // ferries keep step.
    for (const int32_t lateBy : {0, 224, 448}) {
        std::string approach = falling.approach;
        const std::string boarding = "wait 8\n";
        const size_t at = approach.find(boarding);
        ASSERT_NE(at, std::string::npos);
        approach.replace(at, boarding.size(), "wait " + std::to_string(8 + lateBy) + "\n");

        // The proof's hops, each well within the block's count, carry the player over.
        EXPECT_TRUE(reachesTop(
            level,
            approach +
                "wait 25\njump until landed\nwait 25\njump until landed\nwait 25\njump until landed\n" +
                kOnwards))
            << "late by " << lateBy;

        // Standing still, the block gives way under the player.
        Replay replay;
        ReplayResult result;
        std::string error;
        EXPECT_TRUE(LevelScript_run(level, approach + "wait until y >= 260\n", replay, result, error))
            << "late by " << lateBy << ": " << error;

        // Nor is there a way round once it has gone, where the two ferries would meet: the player lands on
        // the ladder beside the hall and can go round again through the closed room, but the crumbling
        // ledge between the long ladder and the ferries is gone, and a jump from the ladder falls short.
        const std::string round = approach + "wait until y >= 260\nwait until landed\nright until x >= 262\n"
                                             "up until y <= 312\nright until x >= 376\nwait until landed\n"
                                             "right until x >= 468\nup until y <= 200\n";
        EXPECT_TRUE(LevelScript_run(level, round, replay, result, error))
            << "late by " << lateBy << ": " << error;
        EXPECT_TRUE(LevelScript_run(level, round + "jump left\nwait until y >= 260\n", replay, result, error))
            << "late by " << lateBy << ": " << error;

        // No wait without a hop, however long, lets the player walk or jump over to the other ferry.
        for (int32_t wait = 0; wait <= 200; wait++) {
            const std::string waited = approach + "wait " + std::to_string(wait) + "\n";
            EXPECT_FALSE(reachesTop(level, waited + kOnwards))
                << "late by " << lateBy << ", stepping off after " << wait << " steps";
            EXPECT_FALSE(reachesTop(level, waited + "jump left until landed\n" + kOnwards))
                << "late by " << lateBy << ", jumping off after " << wait << " steps";
        }
    }
}

} // namespace
