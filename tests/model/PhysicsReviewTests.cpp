// Rules of the physics checked against their exact wording, and the free-block index checked against the
// level model's own listing over whole runs.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "PhysicsTestSupport.h"
#include "framework/AutoFreePool.h"
#include "model/CollisionInternal.h"

using namespace physics_test;

namespace {

// Everything the physics may change, compared bit for bit.
bool sameState(const ReplayRunner& a, const ReplayRunner& b) {
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const Block& x = a.level->blocks[slot];
        const Block& y = b.level->blocks[slot];
        if (!(x == y) || std::memcmp(&x.x, &y.x, sizeof x.x) != 0 ||
            std::memcmp(&x.y, &y.y, sizeof x.y) != 0) {
            return false;
        }
    }
    const PlayerModel& p = *a.player;
    const PlayerModel& q = *b.player;
    const auto slot = [](const ReplayRunner& runner) {
        return slotOf(*runner.level, runner.player->standingBlock);
    };
    return p.x == q.x && p.y == q.y && p.velocityX == q.velocityX && p.velocityY == q.velocityY &&
           slot(a) == slot(b) && p.onLadder == q.onLadder && p.keys == q.keys &&
           p.levelPoints == q.levelPoints && a.level->waterLevel == b.level->waterLevel &&
           a.outcome == b.outcome;
}

// Crowds of free-moving blocks of every kind, some overlapping, among walls, fire and ladders: whatever the
// searches meet, the index must list the same blocks in the same order as the level model does.
TEST(PhysicsReview, IndexedSearchesMatchTheLevelModelOverWholeRuns) {
    const int32_t kinds[] = {BLOCK_TYPE_MOVING,  BLOCK_TYPE_FLOATING, BLOCK_TYPE_PUSHABLE, BLOCK_TYPE_ICE,
                             BLOCK_TYPE_FALLING, BLOCK_TYPE_STONE,    BLOCK_TYPE_FIRE,     BLOCK_TYPE_LADDER};
    Replay replay;
    std::string error;
    ASSERT_TRUE(Replay_parse("0 +right\n40 +jump\n90 +left\n130 +jump\n200 +up\n260 -up\n", replay, error));
    std::mt19937 random(2024);
    for (int32_t round = 0; round < 4; round++) {
        auto level = makeLevel();
        setWater(*level, static_cast<float>(random() % 300), 0.25f);
        for (int32_t index = 0; index < 500; index++) {
            const int32_t slot = static_cast<int32_t>(random() % (BLOCK_COUNT - 64));
            Block& block = place(*level, slot % 32, slot / 32, kinds[random() % 8]);
            block.direction = static_cast<int32_t>(random() % 4);
            block.speed = 8192 * static_cast<int32_t>(random() % 32);
            if (random() % 5 == 0) { // off its slot, overlapping others
                block.x += static_cast<float>(random() % 64) * 0.25f - 8.0f;
                block.y += static_cast<float>(random() % 64) * 0.25f - 8.0f;
            }
        }
        auto indexed = ReplayRunner_create(*level, replay);
        auto linear = ReplayRunner_create(*level, replay);
        PhysicsScope_setLinearSearch(*linear->player, true);
        int32_t firstDifference = -1;
        testing::internal::CaptureStdout(); // crowded tiles warn
        for (int32_t step = 0; step < 300 && indexed->outcome == REPLAY_OUTCOME_NONE; step++) {
            ReplayRunner_step(*indexed);
            ReplayRunner_step(*linear);
            if (!sameState(*indexed, *linear)) {
                firstDifference = step;
                break;
            }
        }
        testing::internal::GetCapturedStdout();
        AudioManager_clearPlayedSounds();
        EXPECT_EQ(firstDifference, -1) << "round " << round;
    }
}

// Resting on a floor the player's feet meet the top edge exactly, so walking on finds the new floor tile by
// the "keeps standing" look-up, which makes it the standing block: touching it then applies its effect.
TEST(PhysicsReview, WalkingOntoADeadlyFloorKills) {
    auto level = makeLevel();
    place(*level, 17, 29, BLOCK_TYPE_DEADLY);
    const ReplayTrace run = runReplay(*level, "0 +right\n", 20);
    EXPECT_EQ(run.result.outcome, REPLAY_OUTCOME_KILLED);
    EXPECT_EQ(run.result.steps, 6); // the step at which the centre passes x = 272
    EXPECT_EQ(run.steps.back().standing, 17 + 32 * 29);
}

} // namespace
