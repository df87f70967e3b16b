#pragma once

// Shared by the physics modules (collision, level simulation, player) only.

#include <cstdint>

#include "model/Collision.h"
#include "model/LevelModel.h"
#include "model/PlayerModel.h"

// Deeper chains of pushes and carries than this can only come from a malformed level; the push that would
// go deeper answers 0 (the mover does not move) instead of exhausting the stack.
constexpr int32_t PHYSICS_PUSH_DEPTH_MAX = 1024;

// One tick's view of the level for the obstacle searches. Block kinds only change in the clean-up at the
// start of a simulation step, so the free-moving blocks are indexed once per scope: every tile of the grid
// keeps the list of the free-moving blocks whose rectangle overlaps it, in slot order, and every move of a
// block within the scope goes through PhysicsScope_moveBlock or PhysicsScope_setBlockY, which keep the
// lists up to date. A search then reads the lists of its tiles instead of scanning all 960 slots.
// A 16-pixel rectangle overlaps at most two columns and two rows (touching edges excluded), so a block
// sits in at most four lists; its list nodes are numbered 4 slot + (the tile's place in its 2 by 2 patch).
constexpr int32_t PHYSICS_NODES_PER_BLOCK = 4;

struct PhysicsScope {
    LevelModel& level;
    PlayerModel& player;
    uint32_t tick;
    int32_t pushDepth = 0;
    // Dry runs: the nesting of dry-run pushes, and how often the player has been pushed (a push that
    // reaches the player records what the player touches, so it is not remembered). The answers remembered
    // are scratch memory of the thread (CollisionPush.cpp), so that a scope, made every tick, and a player,
    // which a solver copies by the thousand, have nothing large to clear or copy.
    int32_t dryRunDepth = 0;
    uint32_t playerPushes = 0;
    int32_t freeBlockCount = 0;
    int16_t freeBlockSlots[BLOCK_COUNT]; // ascending
    bool indexed[BLOCK_COUNT];           // the slot holds an indexed free-moving block
    // The tiles the indexed block overlaps, by the level model's test: columns firstColumn to
    // firstColumn + columnCount - 1 (at most 2), likewise for rows; counts of 0 for none. Tiles off the grid
    // are counted here but have no list.
    int32_t firstColumn[BLOCK_COUNT];
    int32_t firstRow[BLOCK_COUNT];
    int8_t columnCount[BLOCK_COUNT];
    int8_t rowCount[BLOCK_COUNT];
    int16_t tileHead[BLOCK_COUNT];  // first node of each tile's list, -1 for none
    int16_t tileCount[BLOCK_COUNT]; // the length of each tile's list
    int16_t nodeNext[BLOCK_COUNT * PHYSICS_NODES_PER_BLOCK];
    // When set, the level's update visits only these slots (ascending) instead of all (see
    // PlayerModel_stepSlots).
    const int16_t* stepSlots = nullptr;
    int32_t stepSlotCount = 0;

    // Indexes the free-moving blocks of the level as it is now.
    PhysicsScope(LevelModel& level, PlayerModel& player, uint32_t tick);
    // With indexNow false, an empty index for the caller to fill with PhysicsScope_indexBlock.
    PhysicsScope(LevelModel& level, PlayerModel& player, uint32_t tick, bool indexNow);
    PhysicsScope(const PhysicsScope&) = delete;
    PhysicsScope& operator=(const PhysicsScope&) = delete;
};

// ---- Rules every physics module applies on its hot paths (inline, so that the searches stay fast; the
// public getBlockPixelCenter, getBlockPixelRect, rectCollision and rectTouch are these same rules) ----

inline PixelPoint blockCentre(const Block& block) {
    if (BlockType_isFreeMoving(block.type)) {
        return {block.x, block.y};
    }
    return {static_cast<float>(TILE_SIZE * block.tileX + TILE_SIZE / 2),
            static_cast<float>(TILE_SIZE * block.tileY + TILE_SIZE / 2)};
}

inline PixelRect blockRect(const Block& block) {
    const PixelPoint centre = blockCentre(block);
    return {centre.x - HALF_TILE_SIZE, centre.x + HALF_TILE_SIZE, centre.y - HALF_TILE_SIZE,
            centre.y + HALF_TILE_SIZE};
}

// rectTouch when touch is set, rectCollision otherwise.
inline bool inContact(const PixelRect& a, const PixelRect& b, int32_t direction, bool touch) {
    switch (direction) {
    case DIRECTION_LEFT:
        return (touch ? a.xMin <= b.xMax : a.xMin < b.xMax) && a.xMin > b.xMax - 8.0f && b.yMax > a.yMin &&
               a.yMax > b.yMin;
    case DIRECTION_RIGHT:
        return (touch ? a.xMax >= b.xMin : a.xMax > b.xMin) && a.xMax < b.xMin + 8.0f && b.yMax > a.yMin &&
               a.yMax > b.yMin;
    case DIRECTION_UP:
        return (touch ? a.yMin <= b.yMax : a.yMin < b.yMax) && a.yMin > b.yMax - 8.0f && b.xMax > a.xMin &&
               a.xMax > b.xMin;
    case DIRECTION_DOWN:
        return (touch ? a.yMax >= b.yMin : a.yMax > b.yMin) && a.yMax < b.yMin + 8.0f && b.xMax > a.xMin &&
               a.xMax > b.xMin;
    default:
        return false;
    }
}

// 8 by 16 around the player's centre.
inline PixelRect playerRect(const PlayerModel& player) {
    return {player.x - PLAYER_HALF_WIDTH, player.x + PLAYER_HALF_WIDTH, player.y - PLAYER_HALF_HEIGHT,
            player.y + PLAYER_HALF_HEIGHT};
}

inline bool isValidDirection(int32_t direction) {
    return direction >= DIRECTION_LEFT && direction <= DIRECTION_DOWN;
}

inline bool isHorizontal(int32_t direction) {
    return direction == DIRECTION_LEFT || direction == DIRECTION_RIGHT;
}

// The slot of a block of the scope's level.
inline int32_t slotOf(const PhysicsScope& scope, const Block& block) {
    return static_cast<int32_t>(&block - scope.level.blocks);
}

// Adds the block in slot to the index when it is a free-moving kind; slots must come in ascending order.
void PhysicsScope_indexBlock(PhysicsScope& scope, int32_t slot);

// LevelModel_update on an empty scope, which it fills after its clean-up: the index is then right for the
// rest of the tick, as no block changes kind until the next clean-up.
void LevelModel_updateInScope(PhysicsScope& scope);

// The free-moving blocks overlapping tile (tileX, tileY): the same blocks, order, limit and warning as
// LevelModel_getBlockRefsOccupyingTilePosition, written to blocks (room for BLOCK_REF_COUNT_MAX). Answers
// their number; 0 for a tile outside the grid.
int32_t PhysicsScope_freeBlocksAtTile(const PhysicsScope& scope, int32_t tileX, int32_t tileY,
                                      Block** blocks);
// The level model's warning for a tile with BLOCK_REF_COUNT_MAX blocks or more.
void PhysicsScope_warnCrowdedTile();

// PhysicsScope_freeBlocksAtTile without the copy: visit(Block&) for each block in turn until it answers
// true. Tile (tileX, tileY) must lie on the grid.
template <typename Visit>
bool PhysicsScope_visitFreeBlocksAtTile(const PhysicsScope& scope, int32_t tileX, int32_t tileY,
                                        Visit& visit) {
    if (scope.player.linearObstacleSearch) {
        Block* found[BLOCK_REF_COUNT_MAX];
        const int32_t count = PhysicsScope_freeBlocksAtTile(scope, tileX, tileY, found);
        for (int32_t index = 0; index < count; index++) {
            if (visit(*found[index])) {
                return true;
            }
        }
        return false;
    }
    const int32_t tile = tileX + LEVEL_WIDTH * tileY;
    if (scope.tileCount[tile] >= BLOCK_REF_COUNT_MAX) {
        PhysicsScope_warnCrowdedTile();
    }
    int32_t count = 0;
    for (int32_t node = scope.tileHead[tile]; node >= 0 && count < BLOCK_REF_COUNT_MAX;
         node = scope.nodeNext[node], count++) {
        if (visit(scope.level.blocks[node / PHYSICS_NODES_PER_BLOCK])) {
            return true;
        }
    }
    return false;
}
// For tests: searches for this player take the lists from LevelModel_getBlockRefsOccupyingTilePosition
// instead of the index.
void PhysicsScope_setLinearSearch(PlayerModel& player, bool linear);

// Walks the free-moving blocks overlapping the tiles of columns firstColumn to lastColumn and rows firstRow
// to lastRow: rows outer and columns inner, both ascending, tiles off the grid skipped, each tile's blocks
// as PhysicsScope_freeBlocksAtTile gives them. visit(Block&) answers true to stop the walk; the walk answers
// whether it was stopped. Every search near a mover goes through here; the lists are read in place.
template <typename Visit>
bool PhysicsScope_forEachFreeBlock(const PhysicsScope& scope, int32_t firstColumn, int32_t lastColumn,
                                   int32_t firstRow, int32_t lastRow, Visit&& visit) {
    for (int32_t row = firstRow < 0 ? 0 : firstRow; row <= lastRow && row < LEVEL_HEIGHT; row++) {
        for (int32_t column = firstColumn < 0 ? 0 : firstColumn; column <= lastColumn && column < LEVEL_WIDTH;
             column++) {
            if (PhysicsScope_visitFreeBlocksAtTile(scope, column, row, visit)) {
                return true;
            }
        }
    }
    return false;
}

// Moves a block's pixel centre by distance in direction, or sets its centre's y, keeping the index right.
void PhysicsScope_moveBlock(PhysicsScope& scope, Block& block, int32_t direction, float distance);
void PhysicsScope_setBlockY(PhysicsScope& scope, Block& block, float y);

int16_t PhysicsScope_detectCollision(PhysicsScope& scope, Block* mover, int32_t direction, Block** obstacles,
                                     float distance, int16_t maxCount, bool centreOnly, bool thinFreeBlocks);
float PhysicsScope_pushBlock(PhysicsScope& scope, Block* mover, int32_t direction, bool dryRun,
                             float distance);
int32_t PhysicsScope_carryBlocks(PhysicsScope& scope, Block& carrier, int32_t direction, int32_t flagOffset,
                                 float distance);

// The player's wall rule for slots: the solid slot that stops a player whose centre lies in tile (tileX,
// tileY) and who reaches into the next column in direction (left or right), given whether the player also
// reaches into the rows above and below; nullptr for none. Looks only. Free blocks in the way are the
// player step's own business.
Block* PhysicsScope_wallSlot(PhysicsScope& scope, int32_t tileX, int32_t tileY, bool overlapsUp,
                             bool overlapsDown, int32_t direction);

// A dry run, then a real push by the dry run's answer when that is positive.
void PhysicsScope_tryPush(PhysicsScope& scope, Block& block, int32_t direction, float distance);

// Floating, pushable and ice blocks: the kinds the player and carriers can push.
inline bool isPushableBlockType(int32_t type) {
    return type == BLOCK_TYPE_FLOATING || type == BLOCK_TYPE_PUSHABLE || type == BLOCK_TYPE_ICE;
}
// The block in slot (tileX, tileY), or nullptr outside the grid.
inline Block* blockAtTile(LevelModel& level, int32_t tileX, int32_t tileY) {
    if (tileX < 0 || tileX >= LEVEL_WIDTH || tileY < 0 || tileY >= LEVEL_HEIGHT) {
        return nullptr;
    }
    return &level.blocks[tileX + LEVEL_WIDTH * tileY];
}
// C's truncating float-to-integer conversion, made total: NaN and values outside the 32-bit range give
// INT32_MIN, as the processor's conversion does, instead of undefined behaviour.
inline int32_t truncToInt32(float value) {
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}
// Ice meeting fire: both go at the start of the next step, with one "ice_block_melt" however often the
// pair meets within the step.
void melt(Block& ice, Block& fire);
// Moves the point by distance in direction (up is towards smaller y); false for any other direction value.
bool movePoint(float& x, float& y, int32_t direction, float distance);
void movePlayer(PlayerModel& player, int32_t direction, float distance);
