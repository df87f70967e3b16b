/*
 * Tests the collision and push rules directly. It covers which block kinds are solid, including
 * the timed and height-dependent ones, edge contact between rectangles, the pixel rectangles of
 * blocks, powerups and the player, and pushes that move rows of blocks, carry riders, melt ice and
 * record touched blocks. It also checks that the indexed free-block search agrees with the level
 * model and with a linear scan. Finally, whole replays into a wall of loose blocks are pinned to
 * exact positions and a hash, and two simulations run on separate threads must give the same hash
 * as one run alone.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <random>
#include <thread>

#include "PhysicsTestSupport.h"
#include "framework/AutoFreePool.h"
#include "model/CollisionInternal.h"

using namespace physics_test;

namespace {

// One row of the table: a block kind and whether isBlockSolid should report it solid.
struct SolidityCase {
    int32_t type;
    bool solid;
};

TEST(Collision, SolidityOfEachKind) {
    const SolidityCase cases[] = {
        {BLOCK_TYPE_NONE, false},
        {BLOCK_TYPE_STONE, true},
        {BLOCK_TYPE_CRUMBLING, true},
        {BLOCK_TYPE_DEADLY, true},
        {BLOCK_TYPE_MOVING, false},
        {BLOCK_TYPE_FLOATING, false},
        {BLOCK_TYPE_LOCKED, true},
        {BLOCK_TYPE_LADDER, false},
        {BLOCK_TYPE_SWITCH, false},
        {BLOCK_TYPE_PUSHABLE, false},
        {BLOCK_TYPE_TRAMPOLINE, true},
        {BLOCK_TYPE_TELEPORT, false},
        {BLOCK_TYPE_FIRE, true},
        {BLOCK_TYPE_ICE, false},
        {BLOCK_TYPE_SAND, true},
        {BLOCK_TYPE_STICKY, true},
        {BLOCK_TYPE_FALLING, false},
        {21, false},
        {255, false},
        {-1, false},
    };
    // Each kind is checked with tick 0 and a height of -100. Only the sponge, phasing and
    // switchable kinds below depend on those arguments. The unknown values 21, 255 and -1 fall
    // back to not solid.
    for (const SolidityCase& c : cases) {
        Block block;
        block.type = c.type;
        block.tileY = 10;
        EXPECT_EQ(isBlockSolid(block, 0, -100.0f), c.solid) << "kind " << c.type;
    }
    Block switchable;
    switchable.type = BLOCK_TYPE_SWITCHABLE;
    // A switchable block is solid only while its on flag is set.
    EXPECT_FALSE(isBlockSolid(switchable, 0, 0.0f));
    switchable.on = true;
    EXPECT_TRUE(isBlockSolid(switchable, 0, 0.0f));
}

TEST(Collision, SpongesChangeAtTheirTopEdge) {
    Block blue;
    blue.type = BLOCK_TYPE_BLUE_SPONGE;
    blue.tileY = 20; // top edge 160 pixels above the bottom
    Block yellow = blue;
    yellow.type = BLOCK_TYPE_YELLOW_SPONGE;
    // The boundary is exact: at a height of 159.9 the blue sponge is solid and the yellow one is
    // not, and at 160.0 the two swap.
    EXPECT_TRUE(isBlockSolid(blue, 0, 159.9f));
    EXPECT_FALSE(isBlockSolid(blue, 0, 160.0f));
    EXPECT_FALSE(isBlockSolid(yellow, 0, 159.9f));
    EXPECT_TRUE(isBlockSolid(yellow, 0, 160.0f));
    // The sponge check can also be called directly with the height alone.
    EXPECT_TRUE(isSpongeBlockSolid(yellow, 480.0f));
}

TEST(Collision, PhasingCycleIsOneTickLongerOn) {
    Block block;
    block.type = BLOCK_TYPE_PHASING;
    block.onPeriod = 1;
    block.offPeriod = 1;
    block.initiallyOn = true;
    // With on and off periods of 1 the cycle spans 120 ticks. The block is solid from tick 0
    // through 60, which is 61 ticks, off from 61 through 119, and solid again from 120.
    for (uint32_t tick : {0u, 1u, 60u, 120u, 180u, 240u}) {
        EXPECT_TRUE(isBlockSolid(block, tick, 0.0f)) << tick;
    }
    for (uint32_t tick : {61u, 90u, 119u, 181u, 239u}) {
        EXPECT_FALSE(isBlockSolid(block, tick, 0.0f)) << tick;
    }
    // The initial state holds through the delay, whatever the cycle says.
    block.initialDelay = 2;
    block.initiallyOn = false;
    // An initial delay of 2 spans 120 ticks. The off state holds through tick 120, and at 121 the
    // cycle begins in its on half.
    EXPECT_FALSE(isPhasingBlockSolid(block, 0));
    EXPECT_FALSE(isPhasingBlockSolid(block, 120));
    EXPECT_TRUE(isPhasingBlockSolid(block, 121));
}

TEST(Collision, PhasingWithoutACycleKeepsItsInitialState) {
    Block block;
    block.type = BLOCK_TYPE_PHASING;
    block.initialDelay = 3;
    for (bool initiallyOn : {false, true}) {
        block.initiallyOn = initiallyOn;
        // With both periods zero there is no cycle, so even tick UINT32_MAX gives the initial
        // state.
        for (uint32_t tick : {0u, 180u, 181u, 5000u, UINT32_MAX}) {
            EXPECT_EQ(isPhasingBlockSolid(block, tick), initiallyOn) << tick;
        }
    }
    // Periods that only add up to zero in 32 bits are no cycle either.
    block.onPeriod = -1;
    // -1 and 1 wrap to a sum of zero, which is treated like having no periods at all.
    block.offPeriod = 1;
    EXPECT_EQ(isPhasingBlockSolid(block, 1000), block.initiallyOn);
}

TEST(Collision, ContactTestsOnMeetingAndDeepEdges) {
    // Fields are xMin, xMax, yMin, yMax, so the other rectangle covers 100 to 116 on both axes.
    const PixelRect other = {100.0f, 116.0f, 100.0f, 116.0f};
    struct Case {
        int32_t direction;
        PixelRect meeting; // leading edge exactly on the other's near side
        PixelRect deep;    // leading edge 8 pixels inside
        PixelRect inside;  // leading edge 7.5 pixels inside
    };
    const Case cases[] = {
        {DIRECTION_LEFT, {116, 132, 104, 120}, {108, 124, 104, 120}, {108.5f, 124.5f, 104, 120}},
        {DIRECTION_RIGHT, {84, 100, 96, 112}, {92, 108, 96, 112}, {91.5f, 107.5f, 96, 112}},
        {DIRECTION_UP, {90, 106, 116, 132}, {90, 106, 108, 124}, {90, 106, 108.5f, 124.5f}},
        {DIRECTION_DOWN, {110, 126, 84, 100}, {110, 126, 92, 108}, {110, 126, 91.5f, 107.5f}},
    };
    for (const Case& c : cases) {
        // At 0 pixels of overlap the rectangles touch but do not collide. At 7.5 pixels they both
        // touch and collide. At 8 pixels, half the other's width, neither test reports contact.
        EXPECT_FALSE(rectCollision(c.meeting, other, c.direction)) << c.direction;
        EXPECT_TRUE(rectTouch(c.meeting, other, c.direction)) << c.direction;
        EXPECT_FALSE(rectCollision(c.deep, other, c.direction)) << c.direction;
        EXPECT_FALSE(rectTouch(c.deep, other, c.direction)) << c.direction;
        EXPECT_TRUE(rectCollision(c.inside, other, c.direction)) << c.direction;
        EXPECT_TRUE(rectTouch(c.inside, other, c.direction)) << c.direction;
    }
    // Direction values outside the four directions report no contact.
    EXPECT_FALSE(rectTouch(other, other, 4));
    EXPECT_FALSE(rectCollision(other, other, -1));
    // Side by side without overlap on the other axis is no contact.
    EXPECT_FALSE(rectTouch({84, 100, 116, 132}, other, DIRECTION_RIGHT));
}

TEST(Collision, RectanglesOfBlocksPowerupsAndPlayer) {
    auto level = makeLevel();
    Block& stone = place(*level, 3, 4, BLOCK_TYPE_STONE);
    // Slot-bound kinds take their rectangle from the tile: column 3 gives xMin 48 (3 × 16), and
    // row 4 gives yMax 80 (5 × 16).
    stone.x = 999.0f; // ignored: slot-bound blocks sit in their slot
    const PixelRect stoneRect = getBlockPixelRect(stone);
    EXPECT_EQ(stoneRect.xMin, 48.0f);
    EXPECT_EQ(stoneRect.yMax, 80.0f);
    Block& floating = place(*level, 3, 4, BLOCK_TYPE_FLOATING);
    floating.x = 50.5f;
    // A floating block uses its own x as its centre, with half a tile on each side: 50.5 − 8 =
    // 42.5.
    EXPECT_EQ(getBlockPixelRect(floating).xMin, 42.5f);
    Powerup powerup;
    powerup.tileX = 2;
    powerup.tileY = 1;
    // A powerup's centre is the middle of its tile: 2 × 16 + 8 = 40.
    EXPECT_EQ(getPowerupPixelCenter(powerup).x, 40.0f);
    EXPECT_EQ(getPowerupPixelRect(powerup).yMin, 16.0f);
    PlayerModel player(*level);
    const PixelRect playerRect = getPlayerPixelRect(player);
    // The player's rectangle is 8 pixels wide and 16 tall.
    EXPECT_EQ(playerRect.xMax - playerRect.xMin, 8.0f);
    EXPECT_EQ(playerRect.yMax - playerRect.yMin, 16.0f);
}

// A level with the player parked out of the way in the top-left corner.
struct PushFixture : ::testing::Test {
    std::unique_ptr<LevelModel> level = makeLevel(0, 0);
    std::unique_ptr<PlayerModel> player = PlayerModel_create(*level);
    // Played sounds and the player's touched blocks are recorded outside the test, so both are
    // cleared before each test.
    void SetUp() override {
        AudioManager_clearPlayedSounds();
        touchedBlocks_clear(*player);
    }
    // Empties the pool after each test so objects freed into it during a test do not carry over
    // into the next.
    void TearDown() override { AutoFreePool_empty(); }
};

TEST_F(PushFixture, PushStopsAtAWall) {
    place(*level, 12, 10, BLOCK_TYPE_STONE);
    Block& block = place(*level, 11, 10, BLOCK_TYPE_FLOATING);
    block.x = 181.0f; // 3 pixels from the wall
    // The stone's left edge is at 192 and the block's right edge at 189. With true the call only
    // reports the 3 pixels available and leaves the block where it is.
    EXPECT_EQ(pushBlock(*level, *player, 1, &block, DIRECTION_RIGHT, true, 5.0f), 3.0f);
    EXPECT_EQ(block.x, 181.0f);
    EXPECT_EQ(pushBlock(*level, *player, 1, &block, DIRECTION_RIGHT, false, 5.0f), 3.0f);
    // With false the block moves the reported 3 pixels and comes to rest against the wall at 184.
    EXPECT_EQ(block.x, 184.0f);
    EXPECT_EQ(pushBlock(*level, *player, 1, &block, DIRECTION_RIGHT, false, 5.0f), 0.0f);
    EXPECT_EQ(block.x, 184.0f);
}

TEST_F(PushFixture, PushStopsAtTheLevelEdge) {
    Block& block = place(*level, 31, 10, BLOCK_TYPE_PUSHABLE);
    block.x = 501.0f;
    // Column 31 is the last one. Its right edge at 509 is 3 pixels from the level's edge at 512,
    // so a push of 5 moves it only 3.
    EXPECT_EQ(pushBlock(*level, *player, 1, &block, DIRECTION_RIGHT, false, 5.0f), 3.0f);
    EXPECT_EQ(block.x, 504.0f);
    EXPECT_EQ(pushBlock(*level, *player, 1, &block, DIRECTION_RIGHT, false, 5.0f), 0.0f);
    Block* obstacles[3];
    // With the block against the level edge and no block in the way, the collision check reports
    // -1.
    EXPECT_EQ(detectCollision(*level, *player, 1, &block, DIRECTION_RIGHT, obstacles, 0.5f, 3, false, false),
              -1);
}

TEST_F(PushFixture, RowsOfBlocksMoveTogetherOrNotAtAll) {
    Block& first = place(*level, 12, 10, BLOCK_TYPE_PUSHABLE);
    Block& second = place(*level, 13, 10, BLOCK_TYPE_PUSHABLE);
    // Both blocks move the full 2 pixels: the first from 200 to 202 and the second from 216 to
    // 218.
    EXPECT_EQ(pushBlock(*level, *player, 1, &first, DIRECTION_RIGHT, false, 2.0f), 2.0f);
    EXPECT_EQ(first.x, 202.0f);
    EXPECT_EQ(second.x, 218.0f);

    place(*level, 15, 10, BLOCK_TYPE_STONE); // 14 pixels behind the row now
    // The second block's right edge at 226 is 14 pixels short of the stone at 240. Pushes of 6, 6
    // and then 2 use those pixels up, after which the row moves no further.
    EXPECT_EQ(pushBlock(*level, *player, 1, &first, DIRECTION_RIGHT, false, 6.0f), 6.0f);
    EXPECT_EQ(pushBlock(*level, *player, 1, &first, DIRECTION_RIGHT, false, 6.0f), 6.0f);
    EXPECT_EQ(pushBlock(*level, *player, 1, &first, DIRECTION_RIGHT, false, 6.0f), 2.0f);
    EXPECT_EQ(pushBlock(*level, *player, 1, &first, DIRECTION_RIGHT, false, 1.0f), 0.0f);
    EXPECT_EQ(first.x, 216.0f);
    EXPECT_EQ(second.x, 232.0f);
}

TEST_F(PushFixture, PushedBlocksCarryWhatRestsOnThem) {
    Block& bottom = place(*level, 12, 10, BLOCK_TYPE_PUSHABLE);
    Block& top = place(*level, 12, 9, BLOCK_TYPE_FLOATING);
    top.x = 201.0f; // resting by most of its width
    // The top block rests on the bottom one, so it moves the same 1.5 pixels, from 201 to 199.5.
    EXPECT_EQ(pushBlock(*level, *player, 1, &bottom, DIRECTION_LEFT, false, 1.5f), 1.5f);
    EXPECT_EQ(bottom.x, 198.5f);
    EXPECT_EQ(top.x, 199.5f);
}

TEST_F(PushFixture, IcePushedIntoFireMeltsBothOnce) {
    Block& ice = place(*level, 12, 10, BLOCK_TYPE_ICE);
    Block& fire = place(*level, 13, 10, BLOCK_TYPE_FIRE);
    // Asks first how far the ice can go, then pushes exactly that far so that it reaches the fire.
    const float reach = pushBlock(*level, *player, 1, &ice, DIRECTION_RIGHT, true, 1.0f);
    EXPECT_GT(reach, 0.0f);
    pushBlock(*level, *player, 1, &ice, DIRECTION_RIGHT, false, reach);
    EXPECT_TRUE(ice.destroyed);
    EXPECT_TRUE(fire.destroyed);
    // Both blocks are destroyed, and the melt sound plays once rather than once per block.
    EXPECT_EQ(AudioManager_playedSounds(), std::vector<std::string>{"ice_block_melt"});
}

TEST_F(PushFixture, BlocksPushThePlayerOnlyWithAnEdgeAboveItsCentre) {
    // The player's left edge is 212 − 4 = 208, which meets the block's right edge. Its vertical
    // centre is at 168.
    player->x = 212.0f; // left edge on the block's right edge
    player->y = 168.0f;
    player->tileX = 13;
    player->tileY = 10;
    Block& block = place(*level, 12, 10, BLOCK_TYPE_PUSHABLE);
    Block* obstacles[3];
    block.y = 160.0f; // top edge 152, above the centre
    // With the block's top edge at 152, above the player's centre, the player counts as an
    // obstacle. It is reported as a null entry, and the push moves the player along with the
    // block.
    EXPECT_EQ(detectCollision(*level, *player, 1, &block, DIRECTION_RIGHT, obstacles, 1.0f, 3, false, false),
              1);
    EXPECT_EQ(obstacles[0], nullptr);
    EXPECT_EQ(pushBlock(*level, *player, 1, &block, DIRECTION_RIGHT, false, 1.0f), 1.0f);
    EXPECT_EQ(player->x, 213.0f);
    block.y = 176.0f; // top edge 168, level with the centre
    EXPECT_EQ(detectCollision(*level, *player, 1, &block, DIRECTION_RIGHT, obstacles, 1.0f, 3, false, false),
              0);
}

TEST_F(PushFixture, ThePlayerRecordsWhatItRunsInto) {
    place(*level, 5, 10, BLOCK_TYPE_STONE);
    player->x = 100.0f;
    player->y = 168.0f;
    player->tileX = 6;
    player->tileY = 10;
    // The wall is 0 pixels away: nothing to move, but it is touched.
    EXPECT_EQ(pushBlock(*level, *player, 1, nullptr, DIRECTION_LEFT, true, 2.0f), 0.0f);
    ASSERT_EQ(player->numberOfTouchedBlocks, 1);
    EXPECT_EQ(player->touchedBlocks[0].tileX, 5);
    EXPECT_EQ(player->touchedBlocks[0].tileY, 10);
}

TEST_F(PushFixture, TouchedBlockListHoldsFifty) {
    const Block& stone = blockAt(*level, 0, 29);
    for (int32_t index = 0; index < TOUCHED_BLOCKS_MAX + 5; index++) {
        // Appends past the limit are dropped, so the count stops at TOUCHED_BLOCKS_MAX and never
        // reaches the five extra.
        touchedBlocks_append(*player, stone);
    }
    EXPECT_EQ(player->numberOfTouchedBlocks, TOUCHED_BLOCKS_MAX);
}

TEST_F(PushFixture, CarryingOffsetZeroMovesEachRiderOncePerDirection) {
    Block& carrier = place(*level, 12, 10, BLOCK_TYPE_FALLING);
    Block& rider = place(*level, 12, 9, BLOCK_TYPE_PUSHABLE);
    // With an offset of 0 the rider moves the same 2 pixels as its carrier and gets the bit for
    // that direction in carriedFlags. The call returns 1 because it carried one rider.
    EXPECT_EQ(carryBlocks(*level, *player, 1, carrier, DIRECTION_RIGHT, 0, 2.0f), 1);
    EXPECT_EQ(rider.x, 202.0f);
    EXPECT_EQ(rider.carriedFlags, 1u << DIRECTION_RIGHT);
    carryBlocks(*level, *player, 1, carrier, DIRECTION_RIGHT, 0, 2.0f);
    EXPECT_EQ(rider.x, 202.0f); // already carried right in this step
    // An offset of 4 carries the rider again even though the flag for this direction is already
    // set.
    carryBlocks(*level, *player, 1, carrier, DIRECTION_RIGHT, 4, 2.0f);
    EXPECT_EQ(rider.x, 204.0f); // pushes carry whatever the flags say
}

TEST_F(PushFixture, LockedBlocksTakeOneKey) {
    Block& locked = place(*level, 12, 10, BLOCK_TYPE_LOCKED);
    // Without keys the locked block stays.
    EXPECT_EQ(touchBlock(*player, locked), BLOCK_TYPE_LOCKED);
    EXPECT_FALSE(locked.destroyed);
    player->keys = 2;
    EXPECT_EQ(touchBlock(*player, locked), BLOCK_TYPE_LOCKED);
    EXPECT_TRUE(locked.destroyed);
    // With 2 keys the first touch opens the block and uses one key. Touching it again once it is
    // destroyed takes no further key and plays no second sound.
    EXPECT_EQ(touchBlock(*player, locked), BLOCK_TYPE_LOCKED);
    EXPECT_EQ(player->keys, 1);
    EXPECT_EQ(AudioManager_playedSounds(), std::vector<std::string>{"open_door"});
    // Placing at the same slot replaces the block each time. Deadly and fire blocks report
    // TOUCH_RESULT_DEADLY, and stone reports 0.
    EXPECT_EQ(touchBlock(*player, place(*level, 1, 1, BLOCK_TYPE_DEADLY)), TOUCH_RESULT_DEADLY);
    EXPECT_EQ(touchBlock(*player, place(*level, 1, 1, BLOCK_TYPE_FIRE)), TOUCH_RESULT_DEADLY);
    EXPECT_EQ(touchBlock(*player, place(*level, 1, 1, BLOCK_TYPE_STONE)), 0);
}

TEST_F(PushFixture, EnteringAndLeavingBlocks) {
    Block& trampoline = place(*level, 1, 1, BLOCK_TYPE_TRAMPOLINE);
    enterBlock(*player, &trampoline);
    // Entering a trampoline sets the player's upward velocity.
    EXPECT_EQ(player->velocityY, -6.375f);
    Block& falling = place(*level, 2, 1, BLOCK_TYPE_FALLING);
    enterBlock(*player, &falling);
    EXPECT_TRUE(falling.triggered);
    // Leaving a falling block clears its trigger but keeps its countdown where it had run to.
    EXPECT_EQ(falling.countdown, 50);
    falling.countdown = 20;
    leaveBlock(&falling);
    EXPECT_FALSE(falling.triggered);
    EXPECT_EQ(falling.countdown, 20);
    Block& crumbling = place(*level, 3, 1, BLOCK_TYPE_CRUMBLING);
    leaveBlock(&crumbling);
    EXPECT_TRUE(crumbling.destroyed);
    // A null block is accepted on both enter and leave, and neither call plays a sound.
    enterBlock(*player, nullptr);
    leaveBlock(nullptr);
    EXPECT_EQ(AudioManager_playedSounds(), (std::vector<std::string>{"trampoline", "crumble"}));
}

// The searches list free blocks with their own index; it must agree with the level model's list.
TEST_F(PushFixture, FreeBlockListsMatchTheLevelModel) {
    // A fixed seed makes the layout the same on every run. Slots may be picked twice, in which
    // case the later block replaces the earlier one.
    std::mt19937 random(7);
    const int32_t kinds[] = {BLOCK_TYPE_MOVING, BLOCK_TYPE_FLOATING, BLOCK_TYPE_PUSHABLE,
                             BLOCK_TYPE_ICE,    BLOCK_TYPE_FALLING,  BLOCK_TYPE_STONE};
    for (int32_t index = 0; index < 120; index++) {
        const int32_t slot = static_cast<int32_t>(random() % BLOCK_COUNT);
        Block& block = place(*level, slot % 32, slot / 32, kinds[random() % 6]);
        // Positions on and near tile boundaries, as blocks come to rest there.
        block.x = static_cast<float>(random() % 2048) * 0.25f;
        // One block in four sits 0.001 below a quarter-pixel position, just past a tile boundary.
        block.y = static_cast<float>(random() % 1920) * 0.25f + (random() % 4 == 0 ? 0.001f : 0.0f);
    }
    for (int32_t dense = 0; dense < 20; dense++) { // more than 16 in one tile
        // Twenty blocks at one point overfill their tile's list, which makes the search print a
        // warning. Stdout is captured so the test can check for it.
        Block& block = place(*level, dense, 2, BLOCK_TYPE_PUSHABLE);
        block.x = 88.0f;
        block.y = 88.0f;
    }
    testing::internal::CaptureStdout();
    PhysicsScope scope(*level, *player, 1);
    for (int32_t row = 0; row < LEVEL_HEIGHT; row++) {
        for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
            Block* found[BLOCK_REF_COUNT_MAX];
            const int32_t count = PhysicsScope_freeBlocksAtTile(scope, column, row, found);
            int32_t index = 0;
            for (BlockRef* ref = LevelModel_getBlockRefsOccupyingTilePosition(*level, column, row);
                 ref != nullptr; ref = ref->next, index++) {
                // The scope's list must hold the same blocks as the level's reference list for
                // that tile, in the same order, with no extras.
                ASSERT_LT(index, count) << column << "," << row;
                EXPECT_EQ(found[index], &blockAt(*level, ref->tileX, ref->tileY)) << column << "," << row;
            }
            EXPECT_EQ(index, count) << column << "," << row;
        }
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Warning: blockRefCount >= BLOCK_REF_COUNT_MAX!\n"), std::string::npos);
}

// Blocks moved within a scope must be found where they are now, as a scan of all free blocks finds them.
TEST_F(PushFixture, MovedBlocksAreFoundWhereTheyAre) {
    // Seeded so that the 400 moves are the same on every run.
    std::mt19937 random(11);
    for (int32_t index = 0; index < 60; index++) {
        place(*level, static_cast<int32_t>(random() % 32), static_cast<int32_t>(random() % 30),
              BLOCK_TYPE_FLOATING);
    }
    PhysicsScope scope(*level, *player, 1);
    // Lists the free blocks at a tile using either a linear scan or the index, and switches the
    // linear scan back off afterwards so that the scope's moves keep the index up to date.
    const auto listAt = [&](bool linear, int32_t column, int32_t row) {
        PhysicsScope_setLinearSearch(*player, linear);
        Block* found[BLOCK_REF_COUNT_MAX];
        const int32_t count = PhysicsScope_freeBlocksAtTile(scope, column, row, found);
        PhysicsScope_setLinearSearch(*player, false);
        return std::vector<Block*>(found, found + count);
    };
    for (int32_t move = 0; move < 400; move++) {
        Block& block =
            level->blocks[scope.freeBlockSlots[random() % static_cast<uint32_t>(scope.freeBlockCount)]];
        const float distance = static_cast<float>(random() % 200) * 0.5f;
        // Every third move sets y directly to a value from -40 to 519, which can lie above or
        // below the level. The other moves go 0 to 99.5 pixels in a random direction.
        if (move % 3 == 0) {
            PhysicsScope_setBlockY(scope, block, static_cast<float>(random() % 560) - 40.0f);
        } else {
            PhysicsScope_moveBlock(scope, block, static_cast<int32_t>(random() % 4), distance);
        }
        const int32_t column = truncToInt32(block.x / 16.0f);
        const int32_t row = truncToInt32(block.y / 16.0f);
        // Checks the block's tile and the eight tiles around it, covering where it arrived and the
        // neighbours it may overlap.
        for (int32_t y = row - 1; y <= row + 1; y++) {
            for (int32_t x = column - 1; x <= column + 1; x++) {
                ASSERT_EQ(listAt(false, x, y), listAt(true, x, y))
                    << "move " << move << " tile " << x << "," << y;
            }
        }
    }
}

// A wall of loose blocks laid like bricks: pushable columns standing on the floor alternate with floating
// columns hanging from the water's surface half a tile higher, so that every block but the lowest touches
// two blocks of the next column. The player walks right into it from column 1.
std::unique_ptr<LevelModel> brickWall(int32_t firstColumn, int32_t lastColumn) {
    std::unique_ptr<LevelModel> level = makeLevel(1, 28);
    constexpr int32_t topRow = 21;
    // setWater's argument is the level's height minus a y position, so the surface lies half a
    // tile above the top of row 21, where the floating columns hang.
    setWater(*level, static_cast<float>(LEVEL_PIXEL_HEIGHT - (TILE_SIZE * topRow - HALF_TILE_SIZE)));
    for (int32_t column = firstColumn; column <= lastColumn; column++) {
        // The first column is pushable, the next floating, and so on alternating across the wall.
        const bool floating = (column - firstColumn) % 2 == 1;
        // Fills from row 21 down to the row above the bottom row.
        for (int32_t row = topRow; row < LEVEL_HEIGHT - 1; row++) {
            Block& block = place(*level, column, row, floating ? BLOCK_TYPE_FLOATING : BLOCK_TYPE_PUSHABLE);
            if (floating) {
                // Floating columns sit half a tile higher, so their blocks overlap two blocks in
                // each neighbouring column.
                block.y -= HALF_TILE_SIZE;
            }
        }
    }
    return level;
}

// Every free block's position and heading, and the player's position, bit for bit.
uint64_t fingerprint(const LevelModel& level, const PlayerModel& player) {
    // Each value's four bytes are mixed in low byte first: xor a byte into the hash, then
    // multiply. Floats are mixed by their bit patterns, so any change in rounding changes the
    // result.
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](uint32_t value) {
        for (int32_t byte = 0; byte < 4; byte++) {
            hash = (hash ^ ((value >> (8 * byte)) & 0xffu)) * 1099511628211ull;
        }
    };
    for (const Block& block : level.blocks) {
        if (BlockType_isFreeMoving(block.type)) {
            mix(std::bit_cast<uint32_t>(block.x));
            mix(std::bit_cast<uint32_t>(block.y));
            mix(static_cast<uint32_t>(block.direction));
        }
    }
    mix(std::bit_cast<uint32_t>(player.x));
    mix(std::bit_cast<uint32_t>(player.y));
    return hash;
}

TEST(Collision, PushingIntoABrickWallCostsWhatItReaches) {
    // The expected values are what walking every path of the pushes gave: the narrow wall after two
    // seconds, the wide one (about 2 s per step that way) after 40 steps.
    struct WallCase {
        int32_t lastColumn;
        int32_t steps;
        float playerX;
        int32_t column; // whose lowest block is checked
        float bottomX;  // where that block's centre is then
        uint64_t fingerprint;
    };
    const WallCase cases[] = {
        {12, 120, 115.25f, 3, 127.25f, 0x8f2e7a7164751774ull},
        {28, 40, 55.25f, 28, 467.25f, 0x75f8549f3bb1353full},
    };
    for (const WallCase& wall : cases) {
        const std::unique_ptr<LevelModel> level = brickWall(3, wall.lastColumn);
        // The one-line script moves the player right, and the replay then runs for the given
        // number of steps.
        const ReplayTrace run = runReplay(*level, "0 +right\n", wall.steps);
        ASSERT_EQ(run.steps.size(), static_cast<size_t>(wall.steps)) << "wall to column " << wall.lastColumn;
        EXPECT_EQ(run.player().x, wall.playerX) << "wall to column " << wall.lastColumn;
        EXPECT_EQ(blockAt(run.level(), wall.column, LEVEL_HEIGHT - 2).x, wall.bottomX)
            << "wall to column " << wall.lastColumn;
        EXPECT_EQ(fingerprint(run.level(), run.player()), wall.fingerprint)
            << "wall to column " << wall.lastColumn;
        // The player never lands, because the replay starts with it already standing.
        EXPECT_EQ(run.countSound("land"), 0);
    }
}

// Each simulation keeps its state in its own level and player, so two can run at once (a solver uses
// both cores): both threads end exactly where the same run alone ends.
TEST(Collision, TwoSimulationsRunAtOnce) {
    const std::unique_ptr<LevelModel> wall = brickWall(3, 28);
    const auto run = [&wall](uint64_t& result) {
        // Each run works on its own copy of the wall, so no level or player state is shared
        // between threads.
        std::unique_ptr<LevelModel> level = LevelModel_copy(*wall);
        std::unique_ptr<PlayerModel> player = PlayerModel_create(*level);
        // Standing on the floor block below column 1 from the start.
        player->standingBlock = &blockAt(*level, 1, LEVEL_HEIGHT - 1); // on the floor from the start
        PlayerModel_startMovingRight(*player);
        int32_t tick = 0;
        for (int32_t step = 0; step < 200; step++) {
            PlayerModel_step(*player, tick);
        }
        result = fingerprint(*level, *player);
    };
    // Cleared before any run so that the final check sees only sounds played by these three runs.
    AudioManager_clearPlayedSounds();
    uint64_t alone = 0;
    run(alone);
    uint64_t first = 0;
    uint64_t second = 0;
    std::thread one(run, std::ref(first));
    std::thread other(run, std::ref(second));
    one.join();
    other.join();
    // Both threads must end bit for bit where the single run ended.
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
    EXPECT_TRUE(AudioManager_playedSounds().empty()); // nothing here plays a sound, so nothing is shared
}

} // namespace
