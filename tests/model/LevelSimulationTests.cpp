/*
 * Checks LevelModel_update one tick at a time on a level whose player starts in the top-left
 * corner. The Simulation fixture owns the level and player and counts ticks. Each step drains the
 * auto-free pool, and sounds() reads and clears the audio record, so each check sees only what the
 * steps since the last check produced. Tests place blocks through the physics_test helpers, then
 * compare positions, velocities and flags with exact values.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "framework/AutoFreePool.h"
#include "model/LevelSimulation.h"

using namespace physics_test;

namespace {

// A level stepped on its own, with the player parked in the top-left corner out of the way.
struct Simulation : ::testing::Test {
    std::unique_ptr<LevelModel> level = makeLevel(0, 0);
    std::unique_ptr<PlayerModel> player = PlayerModel_create(*level);
    // Pre-incremented in step(), so the first update sees tick 1; the phasing test counts on these
    // tick numbers.
    uint32_t tick = 0;

    // Clears sounds recorded by earlier tests so the first sounds() call reports only this test's
    // steps.
    void SetUp() override { AudioManager_clearPlayedSounds(); }
    void TearDown() override { AutoFreePool_empty(); }
    void step(int32_t count = 1) {
        for (int32_t index = 0; index < count; index++) {
            LevelModel_update(*level, *player, ++tick);
            // Drained after every update, not just in TearDown, so objects from one tick never
            // outlive it.
            AutoFreePool_empty();
        }
    }
    // Sounds played since the last call.
    std::vector<std::string> sounds() {
        std::vector<std::string> played = AudioManager_playedSounds();
        AudioManager_clearPlayedSounds();
        return played;
    }
};

TEST_F(Simulation, PushableBlockFallsUnderGravityToItsSpeedLimit) {
    Block& block = place(*level, 5, 0, BLOCK_TYPE_PUSHABLE);
    float expectedY = block.y;
    for (int32_t index = 1; index <= 40; index++) {
        step();
        // Velocity is in 1/256 pixel per tick and grows by 63 a tick up to 1984: tick 31 gives
        // 1953, and tick 32 would give 2016, so it is capped at 1984.
        const int32_t speed = std::min(63 * index, 1984);
        ASSERT_EQ(block.velocityY, speed) << index;
        expectedY += static_cast<float>(speed) / 256.0f;
        ASSERT_EQ(block.y, expectedY) << index;
    }
    // It lands on the floor and stays there.
    step(60);
    // 456 is the centre of row 28 (28 * 16 + 8), resting on the stone floor in row 29.
    EXPECT_EQ(block.y, 456.0f);
    EXPECT_EQ(block.velocityY, 0);
}

TEST_F(Simulation, PushableBlockSinksSlowlyUnderWater) {
    setWater(*level, 400.0f);
    Block& block = place(*level, 5, 10, BLOCK_TYPE_PUSHABLE);
    for (int32_t index = 0; index < 40; index++) {
        step();
        // Under water the limit is 992, half the dry 1984.
        ASSERT_LE(block.velocityY, 992);
    }
    EXPECT_EQ(block.velocityY, 992);
}

TEST_F(Simulation, FloatingBlockRisesInWaterAndRestsAtTheSurface) {
    setWater(*level, 200.0f); // surface at y = 280
    Block& block = place(*level, 5, 20, BLOCK_TYPE_FLOATING);
    // Rises by 127 a tick, and the fourth tick is capped at -496 instead of -508.
    const int32_t rising[] = {-127, -254, -381, -496, -496};
    for (int32_t speed : rising) {
        step();
        EXPECT_EQ(block.velocityY, speed);
    }
    step(100);
    // At rest with the surface level with its top edge, compared in whole pixels.
    EXPECT_EQ(block.velocityY, 0);
    // waterLevel counts up from the bottom at 480, so a level of 200 puts the surface at y 280,
    // where the top edge (y - 8) comes to rest.
    EXPECT_EQ(static_cast<int32_t>(level->waterLevel), 480 - static_cast<int32_t>(block.y - 8.0f));
    const float restingY = block.y;
    step(30);
    EXPECT_EQ(block.y, restingY);
}

TEST_F(Simulation, FloatingBlockOnACornerSlidesOff) {
    place(*level, 5, 25, BLOCK_TYPE_STONE); // x 80 to 96
    Block& block = place(*level, 5, 24, BLOCK_TYPE_FLOATING);
    // Edges 92 to 108 against stone ending at 96, so 4 of its 16 pixels overlap. It slides 1 pixel
    // a tick until the left edge reaches 96 at x 104, then falls.
    block.x = 100.0f; // a quarter of its width on the stone
    for (float expectedX : {101.0f, 102.0f, 103.0f, 104.0f}) {
        step();
        EXPECT_EQ(block.x, expectedX);
        EXPECT_EQ(block.y, 392.0f);
    }
    step();
    EXPECT_GT(block.y, 392.0f);
    EXPECT_EQ(block.x, 104.0f);
}

TEST_F(Simulation, FallingBlockDropsAfterFiftyTicksThroughEverything) {
    Block& falling = place(*level, 5, 20, BLOCK_TYPE_FALLING);
    place(*level, 5, 25, BLOCK_TYPE_STONE);
    // The player's centre is 16 pixels above the block's centre at 328 (row 20), so its feet are
    // on the block.
    player->x = 88.0f;
    player->y = 312.0f;
    player->tileX = 5;
    player->tileY = 19;
    player->standingBlock = &falling;
    enterBlock(*player, &falling);
    // The countdown holds the block still for 50 ticks and only then sets falling.
    step(50);
    EXPECT_TRUE(falling.falling);
    EXPECT_EQ(falling.y, 328.0f);
    step();
    // The first falling tick uses the same 63 gravity step as a pushable block.
    EXPECT_EQ(falling.velocityY, 63);
    EXPECT_EQ(falling.y, 328.0f + 63.0f / 256.0f);
    EXPECT_EQ(player->y, falling.y - 16.0f); // carried down
    step(30);
    // The stone in row 25 has its lower edge at 416, so a top edge below it means the block passed
    // through.
    EXPECT_GT(falling.y - 8.0f, 416.0f); // through the stone below
    EXPECT_EQ(player->y, falling.y - 16.0f);
    // Wholly below the level it lets go of the player and vanishes at the next step.
    while (!falling.destroyed && tick < 500) {
        step();
    }
    ASSERT_TRUE(falling.destroyed);
    EXPECT_GT(falling.y - 8.0f, 480.0f);
    EXPECT_EQ(player->standingBlock, nullptr);
    // On release the player keeps the block's speed, converted from 1/256 pixel units.
    EXPECT_EQ(player->velocityY, static_cast<float>(falling.velocityY) / 256.0f);
    step();
    // Destroyed only marks the block; the slot is emptied at the following update.
    EXPECT_EQ(falling.type, BLOCK_TYPE_NONE);
}

TEST_F(Simulation, SteppingOffAFallingBlockStopsItsCountdown) {
    Block& falling = place(*level, 5, 20, BLOCK_TYPE_FALLING);
    enterBlock(*player, &falling);
    step(30);
    // Leaving resets the countdown instead of pausing it.
    leaveBlock(&falling);
    step(100);
    EXPECT_FALSE(falling.falling);
    enterBlock(*player, &falling); // the countdown starts again from 50
    step(49);
    EXPECT_FALSE(falling.falling);
    step();
    EXPECT_TRUE(falling.falling);
}

TEST_F(Simulation, IceFallingOnFireMeltsBoth) {
    place(*level, 5, 25, BLOCK_TYPE_FIRE);
    Block& ice = place(*level, 5, 22, BLOCK_TYPE_ICE);
    // The ice falls from row 22 onto the fire in row 25. The melt destroys both blocks and plays
    // exactly one sound.
    while (!ice.destroyed && tick < 100) {
        step();
    }
    EXPECT_EQ(sounds(), std::vector<std::string>{"ice_block_melt"});
    EXPECT_TRUE(blockAt(*level, 5, 25).destroyed);
    step();
    EXPECT_EQ(ice.type, BLOCK_TYPE_NONE);
    EXPECT_EQ(blockAt(*level, 5, 25).type, BLOCK_TYPE_NONE);
    EXPECT_TRUE(sounds().empty());
}

TEST_F(Simulation, LooseBlocksBelowTheLevelAreRemoved) {
    place(*level, 5, 29, BLOCK_TYPE_PUSHABLE); // no floor under it
    // The same slot is fetched again after place(), which replaced the floor stone at (5, 29).
    Block& block = blockAt(*level, 5, 29);
    step(40);
    EXPECT_EQ(block.type, BLOCK_TYPE_NONE);
}

TEST_F(Simulation, MovingBlockTurnsAtTheLevelEdge) {
    Block& block = place(*level, 29, 10, BLOCK_TYPE_MOVING);
    block.direction = DIRECTION_RIGHT;
    // Speed is in 1/65536 pixel per tick.
    block.speed = 65536; // 1 pixel per tick
    step(32);
    // From centre 472, 32 ticks bring the right edge to 512, the level's width of 32 * 16. The
    // next tick turns the block and moves it 1 pixel back.
    EXPECT_EQ(block.x + 8.0f, 512.0f);
    EXPECT_EQ(block.direction, DIRECTION_RIGHT);
    step();
    EXPECT_EQ(block.x, 503.0f);
    EXPECT_EQ(block.direction, DIRECTION_LEFT);
}

TEST_F(Simulation, MovingBlockShuttlesBetweenWalls) {
    place(*level, 10, 10, BLOCK_TYPE_STONE); // x 160 to 176
    place(*level, 13, 10, BLOCK_TYPE_STONE); // x 208 to 224
    Block& block = place(*level, 11, 10, BLOCK_TYPE_MOVING);
    block.direction = DIRECTION_RIGHT;
    block.speed = 65536;
    block.x = 185.0f; // 1 pixel from the left wall, 15 from the right
    // After 15 ticks the right edge touches the wall at 208; the turn costs the next tick, which
    // moves the block 1 pixel left.
    step(15);
    EXPECT_EQ(block.x, 200.0f);
    step();
    EXPECT_EQ(block.x, 199.0f);
    EXPECT_EQ(block.direction, DIRECTION_LEFT);
    step(15);
    EXPECT_EQ(block.x, 184.0f);
    step();
    EXPECT_EQ(block.x, 185.0f);
    EXPECT_EQ(block.direction, DIRECTION_RIGHT);
}

TEST_F(Simulation, MovingBlockOnePixelFromEachWallShuttles) {
    place(*level, 10, 10, BLOCK_TYPE_STONE); // right edge at 176
    Block& post = place(*level, 12, 10, BLOCK_TYPE_FALLING);
    post.x = 202.0f; // left edge at 194; a falling block that never fell cannot be pushed
    Block& block = place(*level, 11, 10, BLOCK_TYPE_MOVING);
    block.direction = DIRECTION_RIGHT;
    block.speed = 65536;
    block.x = 185.0f; // edges at 177 and 193
    // With 1 pixel of room on each side, the block touches, turns and moves back every second
    // tick, repeating every 4 ticks.
    for (float expectedX : {186.0f, 185.0f, 184.0f, 185.0f, 186.0f, 185.0f, 184.0f, 185.0f}) {
        step();
        EXPECT_EQ(block.x, expectedX) << tick;
    }
    EXPECT_EQ(post.x, 202.0f);
}

TEST_F(Simulation, VerticalMovingBlockLiftsWhatRestsOnIt) {
    Block& lift = place(*level, 5, 20, BLOCK_TYPE_MOVING);
    lift.direction = DIRECTION_UP;
    lift.speed = 32768; // half a pixel per tick
    Block& rider = place(*level, 5, 19, BLOCK_TYPE_PUSHABLE);
    step(10);
    // 10 ticks at half a pixel lift the block 5 pixels from 328.
    EXPECT_EQ(lift.y, 328.0f - 5.0f);
    EXPECT_EQ(rider.y + 16.0f, lift.y);
}

TEST_F(Simulation, WaterRisesAndSpongeRowsSound) {
    // Rising 0.3 pixel a tick for 200 ticks gives 60 pixels, 3 whole rows, so waterTileRow ends at
    // 3.
    setWater(*level, 0.0f, 0.3f);
    place(*level, 3, 28, BLOCK_TYPE_BLUE_SPONGE);   // top edge 32 above the bottom
    place(*level, 7, 27, BLOCK_TYPE_YELLOW_SPONGE); // top edge 48
    int32_t toggles = 0;
    for (int32_t index = 0; index < 200; index++) {
        const int32_t row = level->waterTileRow;
        step();
        const std::vector<std::string> played = sounds();
        if (level->waterTileRow != row) {
            // Rows 29 (no sponge), 28 and 27 are crossed in turn.
            EXPECT_EQ(played.size(), level->waterTileRow == 1 ? 0u : 1u) << level->waterTileRow;
        } else {
            EXPECT_TRUE(played.empty());
        }
        toggles += static_cast<int32_t>(played.size());
    }
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(level->waterTileRow, 3);
}

TEST_F(Simulation, WaterStopsAtTheTopAndFallsBackDown) {
    // 479.5 plus 0.3 a tick is held at 480. Falling 16 a step then uncovers rows 0, 1 and 2 in
    // turn, ending at 432, tile row 27.
    setWater(*level, 479.5f, 0.3f);
    step(3);
    EXPECT_EQ(level->waterLevel, 480.0f);
    EXPECT_EQ(level->waterTileRow, 30);
    place(*level, 0, 0, BLOCK_TYPE_BLUE_SPONGE);
    place(*level, 1, 1, BLOCK_TYPE_YELLOW_SPONGE);
    level->waterSpeed = -16.0f;
    step();
    EXPECT_EQ(sounds(), std::vector<std::string>{"block_toggle"}); // row 0
    step();
    EXPECT_EQ(sounds(), std::vector<std::string>{"block_toggle"}); // row 1
    step();
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(level->waterTileRow, 27);
}

TEST_F(Simulation, PhaseSoundsOnceWhenAnyPhasingBlockChanges) {
    // Three blocks switch on the same ticks, yet each change plays a single "phase" sound.
    for (int32_t column = 2; column < 5; column++) {
        Block& block = place(*level, column, 10, BLOCK_TYPE_PHASING);
        block.onPeriod = 1;
        block.offPeriod = 1;
        block.initiallyOn = true;
    }
    step(60);
    EXPECT_TRUE(sounds().empty());
    step(); // tick 61: the blocks open
    EXPECT_EQ(sounds(), std::vector<std::string>{"phase"});
    step(58);
    EXPECT_TRUE(sounds().empty());
    step(); // tick 120: solid again
    EXPECT_EQ(sounds(), std::vector<std::string>{"phase"});
}

TEST_F(Simulation, DestroyedBlocksGoAtTheNextStep) {
    Block& crumbling = place(*level, 5, 5, BLOCK_TYPE_CRUMBLING);
    crumbling.destroyed = true;
    // Removal resets carriedFlags and destroyed along with the type.
    crumbling.carriedFlags = 3;
    step();
    EXPECT_EQ(crumbling.type, BLOCK_TYPE_NONE);
    EXPECT_FALSE(crumbling.destroyed);
    EXPECT_EQ(crumbling.carriedFlags, 0);
}

} // namespace
