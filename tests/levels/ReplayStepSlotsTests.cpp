// The replay runner visits only the block slots that can change in each step; the gameplay screen visits
// every slot. Both must play every built-in level's proof identically, step by step: the same blocks,
// water and player all the way to the top.

#include <gtest/gtest.h>

#include <string>

#include "LevelSource.h"
#include "model/Replay.h"

namespace {

TEST(ReplayStepSlots, EveryProofPlaysTheSameAsVisitingEverySlot) {
    int32_t levels = 0;
    for (const char* setName : {"tutorial", "easy", "intermediate", "advanced"}) {
        const std::string folder = std::string(FS_LEVELS_DIR) + "/" + setName;
        LevelSourceSet set;
        std::string error;
        ASSERT_TRUE(LevelSource_compileSet(folder, set, error)) << error;
        for (uint32_t index = 0; index < set.set->levelCount; index++) {
            const std::string name = std::string(setName) + "/" + set.levelNames[index];
            Replay replay;
            ASSERT_TRUE(
                Replay_readFile((folder + "/" + set.levelNames[index] + ".replay").c_str(), replay, error))
                << name << ": " << error;
            const LevelModel& level = *set.set->levels[index];
            const std::unique_ptr<ReplayRunner> fast = ReplayRunner_create(level, replay);
            const std::unique_ptr<ReplayRunner> full = ReplayRunner_create(level, replay);
            full->visitsEverySlot = true;
            bool same = true;
            while (same && fast->tickCount < REPLAY_DEFAULT_MAX_STEPS) {
                const bool fastStepped = ReplayRunner_step(*fast);
                const bool fullStepped = ReplayRunner_step(*full);
                same = fastStepped == fullStepped && fast->outcome == full->outcome &&
                       *fast->level == *full->level && fast->player->x == full->player->x &&
                       fast->player->y == full->player->y && fast->player->keys == full->player->keys &&
                       fast->player->breath == full->player->breath;
                EXPECT_TRUE(same) << name << ": differs after step " << fast->tickCount;
                if (!fastStepped) {
                    break;
                }
            }
            EXPECT_EQ(fast->outcome, REPLAY_OUTCOME_TOP) << name;
            levels++;
        }
    }
    EXPECT_GE(levels, 76);
}

} // namespace
