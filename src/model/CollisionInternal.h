#pragma once

// Shared by the physics modules (collision, level simulation, player) only.

#include <cstdint>

#include "model/Collision.h"
#include "model/LevelModel.h"

struct PlayerModel;

// Deeper chains of pushes and carries than this can only come from a malformed level; the push that would
// go deeper answers 0 (the mover does not move) instead of exhausting the stack.
constexpr int32_t PHYSICS_PUSH_DEPTH_MAX = 1024;

// One tick's view of the level for the obstacle searches. Block kinds only change in the clean-up at the
// start of a simulation step, so the free-moving blocks are indexed once per scope: each is kept in the
// bucket of the tile holding its centre, and every move
// of a block within the scope goes through PhysicsScope_moveBlock or PhysicsScope_setBlockY, which keep the
// buckets up to date. A search then looks at a 3 by 3 patch of buckets instead of all 960 slots.
// Buckets cover the grid and a margin of one tile all round: a block whose centre lies further out cannot
// overlap a tile of the grid, and waits in the one outside bucket.
constexpr int32_t PHYSICS_BUCKET_COLUMNS = LEVEL_WIDTH + 2;
constexpr int32_t PHYSICS_BUCKET_ROWS = LEVEL_HEIGHT + 2;
constexpr int32_t PHYSICS_BUCKET_OUTSIDE = PHYSICS_BUCKET_COLUMNS * PHYSICS_BUCKET_ROWS;
constexpr int32_t PHYSICS_BUCKET_COUNT = PHYSICS_BUCKET_OUTSIDE + 1;

struct PhysicsScope {
    LevelModel& level;
    PlayerModel& player;
    uint32_t tick;
    int32_t pushDepth = 0;
    int32_t freeBlockCount = 0;
    int16_t freeBlockSlots[BLOCK_COUNT]; // ascending
    int16_t bucketHead[PHYSICS_BUCKET_COUNT];
    int16_t bucketNext[BLOCK_COUNT];
    int16_t bucketPrevious[BLOCK_COUNT];
    int16_t bucketOfSlot[BLOCK_COUNT]; // -1: not a free-moving block

    // Indexes the free-moving blocks of the level as it is now.
    PhysicsScope(LevelModel& level, PlayerModel& player, uint32_t tick);
    // With indexNow false, an empty index for the caller to fill with PhysicsScope_indexBlock.
    PhysicsScope(LevelModel& level, PlayerModel& player, uint32_t tick, bool indexNow);
    PhysicsScope(const PhysicsScope&) = delete;
    PhysicsScope& operator=(const PhysicsScope&) = delete;
};

// Adds the block in slot to the index when it is a free-moving kind; slots must come in ascending order.
void PhysicsScope_indexBlock(PhysicsScope& scope, int32_t slot);

// LevelModel_update on an empty scope, which it fills after its clean-up: the index is then right for the
// rest of the tick, as no block changes kind until the next clean-up.
void LevelModel_updateInScope(PhysicsScope& scope);

// The free-moving blocks that may overlap a rectangle of tiles, in slot order: the candidates for a search
// that looks at those tiles.
struct FreeBlockWindow {
    struct Entry {
        int32_t slot;
        // The tiles the block overlaps, by the same test as the level model's.
        int32_t firstColumn;
        int32_t lastColumn;
        int32_t firstRow;
        int32_t lastRow;
    };
    int32_t count = 0;
    Entry entries[BLOCK_COUNT];
};
void PhysicsScope_collectWindow(const PhysicsScope& scope, int32_t firstColumn, int32_t lastColumn,
                                int32_t firstRow, int32_t lastRow, FreeBlockWindow& window);
// The free-moving blocks of the window overlapping tile (tileX, tileY), which must lie in the window's
// rectangle: the same blocks, order, limit and warning as LevelModel_getBlockRefsOccupyingTilePosition,
// written to blocks (room for BLOCK_REF_COUNT_MAX). Answers their number.
int32_t PhysicsScope_windowBlocksAtTile(const PhysicsScope& scope, const FreeBlockWindow& window,
                                        int32_t tileX, int32_t tileY, Block** blocks);
// The same for one tile.
int32_t PhysicsScope_freeBlocksAtTile(const PhysicsScope& scope, int32_t tileX, int32_t tileY,
                                      Block** blocks);
// For tests: let windows hold every free-moving block instead of looking at the buckets.
void PhysicsScope_setLinearSearch(bool linear);

// Moves a block's pixel centre by distance in direction, or sets its centre's y, keeping the index right.
void PhysicsScope_moveBlock(PhysicsScope& scope, Block& block, int32_t direction, float distance);
void PhysicsScope_setBlockY(PhysicsScope& scope, Block& block, float y);

int16_t PhysicsScope_detectCollision(PhysicsScope& scope, Block* mover, int32_t direction, Block** obstacles,
                                     float distance, int16_t maxCount, bool centreOnly, bool thinFreeBlocks);
float PhysicsScope_pushBlock(PhysicsScope& scope, Block* mover, int32_t direction, bool dryRun,
                             float distance);
int32_t PhysicsScope_carryBlocks(PhysicsScope& scope, Block& carrier, int32_t direction, int32_t flagOffset,
                                 float distance);

// A dry run, then a real push by the dry run's answer when that is positive.
void PhysicsScope_tryPush(PhysicsScope& scope, Block& block, int32_t direction, float distance);

// Floating, pushable and ice blocks: the kinds the player and carriers can push.
bool isPushableBlockType(int32_t type);
// The block in slot (tileX, tileY), or nullptr outside the grid.
Block* blockAtTile(LevelModel& level, int32_t tileX, int32_t tileY);
// C's truncating float-to-integer conversion, made total: NaN and values outside the 32-bit range give
// INT32_MIN, as the processor's conversion does, instead of undefined behaviour.
int32_t truncToInt32(float value);
// Ice meeting fire: both go at the start of the next step, with one "ice_block_melt" however often the
// pair meets within the step.
void melt(Block& ice, Block& fire);
// Moves the point by distance in direction (up is towards smaller y); false for any other direction value.
bool movePoint(float& x, float& y, int32_t direction, float distance);
void movePlayer(PlayerModel& player, int32_t direction, float distance);
