#include "model/Collision.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "model/CollisionInternal.h"
#include "model/PlayerModel.h"

// ---- The tick's index of free-moving blocks by tile ----

namespace {

// The tiles (first and count) that a block's 16-pixel extent starting at edge overlaps, touching edges
// excluded: the tiles t with edge < 16 t + 16 and edge + 16 > 16 t, as the level model tests them in double
// (where these divisions are exact), that is floor(edge / 16) to ceil(edge / 16). An extent that is not a
// number, or lies too far out to reach the grid, overlaps nothing.
void overlappedTiles(double edge, int32_t& first, int8_t& count) {
    const double tiles = edge / TILE_SIZE;
    if (!(tiles > -100000.0 && tiles < 100000.0)) {
        first = 0;
        count = 0;
        return;
    }
    const int32_t whole = static_cast<int32_t>(tiles);
    first = tiles < whole ? whole - 1 : whole;
    const int32_t last = tiles > whole ? whole + 1 : whole;
    count = static_cast<int8_t>(last - first + 1);
}

bool isGridTile(int32_t column, int32_t row) {
    return column >= 0 && column < LEVEL_WIDTH && row >= 0 && row < LEVEL_HEIGHT;
}

// Links (or unlinks) every node of the slot into (or from) the lists of the grid tiles it overlaps. Lists
// run in slot order: a node goes behind every node of a lower slot.
void relinkBlock(PhysicsScope& scope, int32_t slot, bool link) {
    for (int32_t dy = 0; dy < scope.rowCount[slot]; dy++) {
        for (int32_t dx = 0; dx < scope.columnCount[slot]; dx++) {
            const int32_t column = scope.firstColumn[slot] + dx;
            const int32_t row = scope.firstRow[slot] + dy;
            if (!isGridTile(column, row)) {
                continue;
            }
            const int16_t node = static_cast<int16_t>(PHYSICS_NODES_PER_BLOCK * slot + 2 * dy + dx);
            int16_t* place = &scope.tileHead[column + LEVEL_WIDTH * row];
            while (*place >= 0 && (link ? *place / PHYSICS_NODES_PER_BLOCK < slot : *place != node)) {
                place = &scope.nodeNext[*place];
            }
            if (link) {
                scope.nodeNext[node] = *place;
                *place = node;
                scope.tileCount[column + LEVEL_WIDTH * row]++;
            } else if (*place == node) {
                *place = scope.nodeNext[node];
                scope.tileCount[column + LEVEL_WIDTH * row]--;
            }
        }
    }
}

// The tiles the block overlaps now.
void overlappedTileRange(const Block& block, int32_t& firstColumn, int32_t& firstRow, int8_t& columnCount,
                         int8_t& rowCount) {
    overlappedTiles(static_cast<double>(block.x) - HALF_TILE_SIZE, firstColumn, columnCount);
    overlappedTiles(static_cast<double>(block.y) - HALF_TILE_SIZE, firstRow, rowCount);
    if (columnCount == 0 || rowCount == 0) {
        firstColumn = 0;
        firstRow = 0;
        columnCount = 0;
        rowCount = 0;
    }
}

void blockMoved(PhysicsScope& scope, const Block& block) {
    const int32_t slot = slotOf(scope, block);
    if (slot < 0 || slot >= BLOCK_COUNT || !scope.indexed[slot]) {
        return;
    }
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int8_t columnCount = 0;
    int8_t rowCount = 0;
    overlappedTileRange(block, firstColumn, firstRow, columnCount, rowCount);
    if (firstColumn == scope.firstColumn[slot] && firstRow == scope.firstRow[slot] &&
        columnCount == scope.columnCount[slot] && rowCount == scope.rowCount[slot]) {
        return; // still in the same tiles, which is the usual case
    }
    relinkBlock(scope, slot, false);
    scope.firstColumn[slot] = firstColumn;
    scope.firstRow[slot] = firstRow;
    scope.columnCount[slot] = columnCount;
    scope.rowCount[slot] = rowCount;
    relinkBlock(scope, slot, true);
}

} // namespace

PhysicsScope::PhysicsScope(LevelModel& level, PlayerModel& player, uint32_t tick)
    : PhysicsScope(level, player, tick, true) {}

PhysicsScope::PhysicsScope(LevelModel& level, PlayerModel& player, uint32_t tick, bool indexNow)
    : level(level), player(player), tick(tick) {
    std::fill(std::begin(tileHead), std::end(tileHead), static_cast<int16_t>(-1));
    std::fill(std::begin(tileCount), std::end(tileCount), static_cast<int16_t>(0));
    std::fill(std::begin(indexed), std::end(indexed), false);
    if (indexNow) {
        for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
            PhysicsScope_indexBlock(*this, slot);
        }
    }
}

void PhysicsScope_indexBlock(PhysicsScope& scope, int32_t slot) {
    if (!BlockType_isFreeMoving(scope.level.blocks[slot].type) || scope.indexed[slot]) {
        return;
    }
    scope.freeBlockSlots[scope.freeBlockCount++] = static_cast<int16_t>(slot);
    scope.indexed[slot] = true;
    overlappedTileRange(scope.level.blocks[slot], scope.firstColumn[slot], scope.firstRow[slot],
                        scope.columnCount[slot], scope.rowCount[slot]);
    relinkBlock(scope, slot, true);
}

void PhysicsScope_setLinearSearch(PlayerModel& player, bool linear) {
    player.linearObstacleSearch = linear;
}

void PhysicsScope_moveBlock(PhysicsScope& scope, Block& block, int32_t direction, float distance) {
    if (movePoint(block.x, block.y, direction, distance)) {
        blockMoved(scope, block);
    }
}

void PhysicsScope_setBlockY(PhysicsScope& scope, Block& block, float y) {
    block.y = y;
    blockMoved(scope, block);
}

int32_t PhysicsScope_freeBlocksAtTile(const PhysicsScope& scope, int32_t tileX, int32_t tileY,
                                      Block** blocks) {
    if (!isGridTile(tileX, tileY)) {
        return 0;
    }
    int32_t count = 0;
    if (scope.player.linearObstacleSearch) {
        for (const BlockRef* ref = LevelModel_getBlockRefsOccupyingTilePosition(scope.level, tileX, tileY);
             ref != nullptr; ref = ref->next) {
            blocks[count++] = &scope.level.blocks[ref->tileX + LEVEL_WIDTH * ref->tileY];
        }
        return count;
    }
    for (int32_t node = scope.tileHead[tileX + LEVEL_WIDTH * tileY]; node >= 0; node = scope.nodeNext[node]) {
        blocks[count++] = &scope.level.blocks[node / PHYSICS_NODES_PER_BLOCK];
        if (count >= BLOCK_REF_COUNT_MAX) {
            PhysicsScope_warnCrowdedTile();
            break;
        }
    }
    return count;
}

void PhysicsScope_warnCrowdedTile() {
    std::fputs("Warning: blockRefCount >= BLOCK_REF_COUNT_MAX!\n", stdout);
}
