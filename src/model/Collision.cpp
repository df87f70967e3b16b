#include "model/Collision.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "audio/AudioManager.h"
#include "model/CollisionInternal.h"
#include "model/PlayerModel.h"

namespace {

// The hot paths of the searches, kept in this file so that they inline; the public functions below are
// these same rules.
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

} // namespace

void touchedBlocks_append(PlayerModel& player, const Block& block) {
    if (player.numberOfTouchedBlocks < 0) {
        player.numberOfTouchedBlocks = 0;
    }
    if (player.numberOfTouchedBlocks >= TOUCHED_BLOCKS_MAX) {
        return;
    }
    player.touchedBlocks[player.numberOfTouchedBlocks].tileX = block.tileX;
    player.touchedBlocks[player.numberOfTouchedBlocks].tileY = block.tileY;
    player.numberOfTouchedBlocks++;
}

void touchedBlocks_clear(PlayerModel& player) {
    player.numberOfTouchedBlocks = 0;
}

// ---- Helpers shared by the physics modules ----

int32_t truncToInt32(float value) {
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

bool isPushableBlockType(int32_t type) {
    return type == BLOCK_TYPE_FLOATING || type == BLOCK_TYPE_PUSHABLE || type == BLOCK_TYPE_ICE;
}

Block* blockAtTile(LevelModel& level, int32_t tileX, int32_t tileY) {
    if (tileX < 0 || tileX >= LEVEL_WIDTH || tileY < 0 || tileY >= LEVEL_HEIGHT) {
        return nullptr;
    }
    return &level.blocks[tileX + LEVEL_WIDTH * tileY];
}

void melt(Block& ice, Block& fire) {
    // A push is tried dry before it is made, and both meet the fire: the sound is for the first meeting.
    if (!(ice.destroyed && fire.destroyed)) {
        AudioManager_play("ice_block_melt");
    }
    ice.destroyed = true;
    fire.destroyed = true;
}

bool movePoint(float& x, float& y, int32_t direction, float distance) {
    switch (direction) {
    case DIRECTION_LEFT:
        x -= distance;
        return true;
    case DIRECTION_RIGHT:
        x += distance;
        return true;
    case DIRECTION_UP:
        y -= distance;
        return true;
    case DIRECTION_DOWN:
        y += distance;
        return true;
    default:
        return false;
    }
}

void movePlayer(PlayerModel& player, int32_t direction, float distance) {
    movePoint(player.x, player.y, direction, distance);
}

namespace {

bool isValidDirection(int32_t direction) {
    return direction >= DIRECTION_LEFT && direction <= DIRECTION_DOWN;
}

bool isHorizontal(int32_t direction) {
    return direction == DIRECTION_LEFT || direction == DIRECTION_RIGHT;
}

int32_t oppositeDirection(int32_t direction) {
    switch (direction) {
    case DIRECTION_LEFT:
        return DIRECTION_RIGHT;
    case DIRECTION_RIGHT:
        return DIRECTION_LEFT;
    case DIRECTION_UP:
        return DIRECTION_DOWN;
    case DIRECTION_DOWN:
        return DIRECTION_UP;
    default:
        return direction;
    }
}

// The rectangle of an obstacle entry: a block, or the player for nullptr.
PixelRect obstacleRect(const PhysicsScope& scope, const Block* block) {
    return block != nullptr ? blockRect(*block) : getPlayerPixelRect(scope.player);
}

// Free distance from the mover to the obstacle along the direction of travel.
float gapBetween(const PixelRect& mover, const PixelRect& obstacle, int32_t direction) {
    switch (direction) {
    case DIRECTION_RIGHT:
        return obstacle.xMin - mover.xMax;
    case DIRECTION_LEFT:
        return mover.xMin - obstacle.xMax;
    case DIRECTION_UP:
        return mover.yMin - obstacle.yMax;
    case DIRECTION_DOWN:
        return obstacle.yMin - mover.yMax;
    default:
        return 0.0f;
    }
}

bool contains(Block* const* list, int32_t count, const Block* block) {
    for (int32_t index = 0; index < count; index++) {
        if (list[index] == block) {
            return true;
        }
    }
    return false;
}

// Counts the nesting of pushBlock calls for one scope.
struct PushDepthGuard {
    PhysicsScope& scope;
    explicit PushDepthGuard(PhysicsScope& scope) : scope(scope) { scope.pushDepth++; }
    ~PushDepthGuard() { scope.pushDepth--; }
    PushDepthGuard(const PushDepthGuard&) = delete;
    PushDepthGuard& operator=(const PushDepthGuard&) = delete;
};

// Numbers each outermost dry run, so that the answers remembered for one are not taken for another.
struct DryRunGuard {
    PhysicsScope& scope;
    explicit DryRunGuard(PhysicsScope& scope) : scope(scope) {
        if (scope.dryRunDepth++ == 0 && ++scope.player.dryRunNumber == 0) {
            // After four thousand million dry runs the numbers start again, on a clean slate.
            for (PushMemo(&memos)[PUSH_MEMOS_PER_BLOCK] : scope.player.pushMemos) {
                std::fill(std::begin(memos), std::end(memos), PushMemo());
            }
            scope.player.dryRunNumber = 1;
        }
    }
    ~DryRunGuard() { scope.dryRunDepth--; }
    DryRunGuard(const DryRunGuard&) = delete;
    DryRunGuard& operator=(const DryRunGuard&) = delete;
};

float pushPlayer(PhysicsScope& scope, int32_t direction, bool dryRun, float distance) {
    Block* obstacles[3];
    const int16_t count =
        PhysicsScope_detectCollision(scope, nullptr, direction, obstacles, distance, 3, false, false);
    float result = distance;
    bool ok = count != -1;
    for (int32_t index = count - 1; index >= 0; index--) {
        Block* obstacle = obstacles[index];
        touchedBlocks_append(scope.player, *obstacle);
        const float gap = direction == DIRECTION_UP
                              ? 0.0f
                              : gapBetween(getPlayerPixelRect(scope.player), blockRect(*obstacle), direction);
        result = PhysicsScope_pushBlock(scope, obstacle, direction, dryRun, result - gap) + gap;
        if (result <= 0.0f) {
            ok = false;
        }
    }
    if (!ok) {
        return 0.0f;
    }
    if (!dryRun) {
        movePlayer(scope.player, direction, result);
    }
    return result;
}

float pushMovingBlock(PhysicsScope& scope, Block& mover, int32_t direction, bool dryRun, float distance) {
    Block* obstacles[3];
    const int16_t count =
        PhysicsScope_detectCollision(scope, &mover, direction, obstacles, distance, 3, false, false);
    float result = distance;
    bool blocked = count == -1;
    for (int32_t index = count - 1; index >= 0; index--) {
        Block* obstacle = obstacles[index];
        const float gap = gapBetween(blockRect(mover), obstacleRect(scope, obstacle), direction);
        const float reached = PhysicsScope_pushBlock(scope, obstacle, direction, dryRun, result - gap) + gap;
        // Riding blocks pushed upwards go along; any block in the way otherwise turns the carrier round.
        if (reached < distance || reached <= 0.0f || (direction != DIRECTION_UP && obstacle != nullptr)) {
            blocked = true;
        }
        result = reached;
    }
    if (result <= 0.0f) {
        return 0.0f;
    }
    // A moving block only travels along its own axis.
    const bool ownAxisHorizontal = mover.direction == DIRECTION_LEFT || mover.direction == DIRECTION_RIGHT;
    const bool ownAxisVertical = mover.direction == DIRECTION_UP || mover.direction == DIRECTION_DOWN;
    if (isHorizontal(direction) ? !ownAxisHorizontal : !ownAxisVertical) {
        return 0.0f;
    }
    mover.direction = blocked && !dryRun ? oppositeDirection(direction) : direction;
    const PixelRect rect = blockRect(mover);
    if ((direction == DIRECTION_RIGHT && rect.xMin + result > LEVEL_PIXEL_WIDTH - TILE_SIZE) ||
        (direction == DIRECTION_LEFT && rect.xMin - result < 0.0f) ||
        (direction == DIRECTION_UP && rect.yMin - result < 0.0f) ||
        (direction == DIRECTION_DOWN && rect.yMin + result > LEVEL_PIXEL_HEIGHT - TILE_SIZE)) {
        return 0.0f;
    }
    if (dryRun) {
        return result;
    }
    // Riders follow the block's new heading, which is the reverse of the push when it was blocked.
    switch (direction) {
    case DIRECTION_LEFT:
    case DIRECTION_RIGHT:
        PhysicsScope_carryBlocks(scope, mover, mover.direction, 4, result);
        PhysicsScope_moveBlock(scope, mover, direction, result);
        break;
    case DIRECTION_UP:
        PhysicsScope_moveBlock(scope, mover, direction, result);
        break;
    default:
        PhysicsScope_moveBlock(scope, mover, direction, result);
        PhysicsScope_carryBlocks(scope, mover, mover.direction, 4, result);
        break;
    }
    return result;
}

float pushLooseBlock(PhysicsScope& scope, Block& mover, int32_t direction, bool dryRun, float distance) {
    Block* obstacles[3];
    const int16_t count =
        PhysicsScope_detectCollision(scope, &mover, direction, obstacles, distance, 3, false, false);
    float result = distance;
    if (count == -1) {
        // It would leave the level sideways: it goes as far as the edge.
        const PixelRect rect = blockRect(mover);
        switch (direction) {
        case DIRECTION_RIGHT:
            result = LEVEL_PIXEL_WIDTH - rect.xMax;
            break;
        case DIRECTION_LEFT:
            result = rect.xMin;
            break;
        case DIRECTION_UP:
            result = rect.yMin;
            break;
        default:
            result = LEVEL_PIXEL_HEIGHT - rect.yMax;
            break;
        }
        if (!(result > 0.0f)) {
            return 0.0f;
        }
    } else if (count > 0) {
        bool ok = true;
        for (int32_t index = count - 1; index >= 0; index--) {
            Block* obstacle = obstacles[index];
            const float gap = gapBetween(blockRect(mover), obstacleRect(scope, obstacle), direction);
            if (mover.type == BLOCK_TYPE_ICE && obstacle != nullptr && obstacle->type == BLOCK_TYPE_FIRE) {
                melt(mover, *obstacle);
                break;
            }
            // A block moving down never pushes what lies below it: it only closes the gap.
            const float reached =
                direction != DIRECTION_DOWN
                    ? PhysicsScope_pushBlock(scope, obstacle, direction, dryRun, result - gap) + gap
                    : gap;
            if (reached <= 0.0f) {
                ok = false;
            }
            result = reached;
        }
        if (!ok) {
            return 0.0f;
        }
    }
    if (!dryRun) {
        switch (direction) {
        case DIRECTION_LEFT:
        case DIRECTION_RIGHT:
            PhysicsScope_carryBlocks(scope, mover, direction, 4, result);
            PhysicsScope_moveBlock(scope, mover, direction, result);
            break;
        case DIRECTION_UP:
            PhysicsScope_moveBlock(scope, mover, direction, result);
            break;
        default:
            PhysicsScope_moveBlock(scope, mover, direction, result);
            PhysicsScope_carryBlocks(scope, mover, DIRECTION_DOWN, 4, result);
            break;
        }
    }
    return result;
}

} // namespace

// ---- Solidity, rectangles, contact tests ----

bool isSpongeBlockSolid(const Block& block, float waterLevel) {
    // The height of the block's top edge above the level's bottom.
    const float topHeight = static_cast<float>(TILE_SIZE * (LEVEL_HEIGHT - block.tileY));
    if (block.type == BLOCK_TYPE_BLUE_SPONGE) {
        return waterLevel < topHeight;
    }
    if (block.type == BLOCK_TYPE_YELLOW_SPONGE) {
        return waterLevel >= topHeight;
    }
    return false;
}

bool isPhasingBlockSolid(const Block& block, uint32_t tick) {
    // Unsigned arithmetic throughout: the stored fields are small, and wrapping keeps odd values defined.
    const uint32_t delay = 60u * static_cast<uint32_t>(block.initialDelay);
    if (tick <= delay) {
        return block.initiallyOn;
    }
    const uint32_t period =
        60u * (static_cast<uint32_t>(block.onPeriod) + static_cast<uint32_t>(block.offPeriod));
    if (period == 0) {
        // No cycle to run: the block keeps its initial state.
        return block.initiallyOn;
    }
    const uint32_t phase = (tick - delay) % period;
    return phase <= 60u * static_cast<uint32_t>(block.onPeriod);
}

bool isBlockSolid(const Block& block, uint32_t tick, float waterLevel) {
    switch (block.type) {
    case BLOCK_TYPE_STONE:
    case BLOCK_TYPE_CRUMBLING:
    case BLOCK_TYPE_DEADLY:
    case BLOCK_TYPE_LOCKED:
    case BLOCK_TYPE_TRAMPOLINE:
    case BLOCK_TYPE_FIRE:
    case BLOCK_TYPE_SAND:
    case BLOCK_TYPE_STICKY:
        return true;
    case BLOCK_TYPE_BLUE_SPONGE:
    case BLOCK_TYPE_YELLOW_SPONGE:
        return isSpongeBlockSolid(block, waterLevel);
    case BLOCK_TYPE_SWITCHABLE:
        return block.on;
    case BLOCK_TYPE_PHASING:
        return isPhasingBlockSolid(block, tick);
    default:
        return false;
    }
}

PixelPoint getBlockPixelCenter(const Block& block) {
    return blockCentre(block);
}

PixelRect getBlockPixelRect(const Block& block) {
    return blockRect(block);
}

PixelPoint getPowerupPixelCenter(const Powerup& powerup) {
    return {static_cast<float>(TILE_SIZE * powerup.tileX + TILE_SIZE / 2),
            static_cast<float>(TILE_SIZE * powerup.tileY + TILE_SIZE / 2)};
}

PixelRect getPowerupPixelRect(const Powerup& powerup) {
    const PixelPoint centre = getPowerupPixelCenter(powerup);
    return {centre.x - HALF_TILE_SIZE, centre.x + HALF_TILE_SIZE, centre.y - HALF_TILE_SIZE,
            centre.y + HALF_TILE_SIZE};
}

PixelRect getPlayerPixelRect(const PlayerModel& player) {
    return {player.x - PLAYER_HALF_WIDTH, player.x + PLAYER_HALF_WIDTH, player.y - PLAYER_HALF_HEIGHT,
            player.y + PLAYER_HALF_HEIGHT};
}

bool rectCollision(const PixelRect& a, const PixelRect& b, int32_t direction) {
    return inContact(a, b, direction, false);
}

bool rectTouch(const PixelRect& a, const PixelRect& b, int32_t direction) {
    return inContact(a, b, direction, true);
}

// ---- Scope and its index of free-moving blocks ----

namespace {

int32_t slotOf(const PhysicsScope& scope, const Block& block) {
    return static_cast<int32_t>(&block - scope.level.blocks);
}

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

// ---- Obstacle search ----

int16_t PhysicsScope_detectCollision(PhysicsScope& scope, Block* mover, int32_t direction, Block** obstacles,
                                     float distance, int16_t maxCount, bool centreOnly, bool thinFreeBlocks) {
    LevelModel& level = scope.level;
    const PlayerModel& player = scope.player;
    const PixelRect playerRect = getPlayerPixelRect(player);
    const bool moverIsPlayer = mover == nullptr;

    PixelRect candidate;
    int16_t count = 0;
    int32_t homeX = 0;
    int32_t homeY = 0;
    bool leftFlag = false;
    bool rightFlag = false;
    bool upFlag = false;
    bool downFlag = false;

    if (!moverIsPlayer) {
        // Where the block would be.
        candidate = blockRect(*mover);
        PixelPoint centre = blockCentre(*mover);
        switch (direction) {
        case DIRECTION_LEFT:
            candidate.xMin -= distance;
            candidate.xMax -= distance;
            centre.x -= distance;
            break;
        case DIRECTION_RIGHT:
            candidate.xMin += distance;
            candidate.xMax += distance;
            centre.x += distance;
            break;
        case DIRECTION_UP:
            candidate.yMin -= distance;
            candidate.yMax -= distance;
            break;
        case DIRECTION_DOWN:
            candidate.yMin += distance;
            candidate.yMax += distance;
            break;
        default:
            break;
        }
        const float left = candidate.xMin;
        const float top = candidate.yMin;
        if (centreOnly) {
            candidate.xMin = static_cast<float>(static_cast<double>(centre.x) - 0.1);
            candidate.xMax = static_cast<float>(static_cast<double>(centre.x) + 0.1);
        }
        if (candidate.xMin < 0.0f || candidate.xMax > LEVEL_PIXEL_WIDTH) {
            return -1;
        }
        if (!isValidDirection(direction) || maxCount <= 0) {
            return 0;
        }

        // The player is an obstacle too; a block moving sideways only pushes the player with a top edge
        // above the player's centre.
        if (inContact(candidate, playerRect, direction, true) &&
            (!isHorizontal(direction) || candidate.yMin < player.y)) {
            obstacles[count++] = nullptr;
            if (maxCount <= 1) {
                return 1;
            }
        }

        // The home tile, and the neighbouring tiles the candidate reaches into, from its position inside
        // a tile in quarter pixels (remainders of 16-bit values, negative left of or above the level).
        const int32_t quarterX = static_cast<int16_t>(truncToInt32(4.0f * left)) % 64;
        const int32_t quarterY = static_cast<int16_t>(truncToInt32(4.0f * top)) % 64;
        const float cellX = (left + HALF_TILE_SIZE) / TILE_SIZE;
        const float cellY = (top + HALF_TILE_SIZE) / TILE_SIZE;
        leftFlag = cellX > 0.0f && quarterX > 31;
        rightFlag = cellX < LEVEL_WIDTH - 1 && quarterX <= 32;
        upFlag = cellY > 0.0f && quarterY > 31;
        downFlag = cellY < LEVEL_HEIGHT - 1 && quarterY <= 32;
        homeX = truncToInt32(cellX);
        homeY = truncToInt32(cellY);
    } else {
        // The player is tested where it stands; the flags look ahead by the distance.
        candidate = playerRect;
        if (candidate.xMin < 0.0f || candidate.xMax > LEVEL_PIXEL_WIDTH || candidate.yMin < 0.0f ||
            candidate.yMax > LEVEL_PIXEL_HEIGHT) {
            return -1;
        }
        if (!isValidDirection(direction) || maxCount <= 0) {
            return 0;
        }
        homeX = player.tileX;
        homeY = player.tileY;
        float aheadX = player.x;
        float aheadY = player.y;
        switch (direction) {
        case DIRECTION_LEFT:
            aheadX = player.x - distance;
            break;
        case DIRECTION_RIGHT:
            aheadX = player.x + distance;
            break;
        case DIRECTION_UP:
            aheadX = player.x - player.velocityX;
            aheadY = player.y - distance;
            break;
        default:
            aheadY = player.y + distance;
            break;
        }
        leftFlag = homeX > 0 && aheadX - static_cast<float>(TILE_SIZE * homeX) < PLAYER_HALF_WIDTH;
        rightFlag = homeX < LEVEL_WIDTH - 1 &&
                    aheadX - static_cast<float>(TILE_SIZE * homeX) > TILE_SIZE - PLAYER_HALF_WIDTH;
        upFlag = homeY > 0 && aheadY - static_cast<float>(TILE_SIZE * homeY) < HALF_TILE_SIZE;
        downFlag =
            homeY < LEVEL_HEIGHT - 1 && aheadY - static_cast<float>(TILE_SIZE * homeY) > HALF_TILE_SIZE;
    }
    if (homeX < 0 || homeX >= LEVEL_WIDTH || homeY < 0 || homeY >= LEVEL_HEIGHT) {
        return 0;
    }

    // The player meets edges that just touch; blocks only what they move into.
    const auto hits = [&](const PixelRect& other) {
        return inContact(candidate, other, direction, moverIsPlayer);
    };

    // At most one slot-bound block: the first solid one of the slots ahead.
    int32_t aheadX = homeX;
    int32_t aheadY = homeY;
    bool aheadFlag = false;
    bool firstSideFlag = false;
    bool secondSideFlag = false;
    int32_t sideX = 0; // step from the slot ahead to its side slots
    int32_t sideY = 0;
    switch (direction) {
    case DIRECTION_LEFT:
        aheadX = homeX - 1;
        aheadFlag = leftFlag;
        firstSideFlag = upFlag;
        secondSideFlag = downFlag;
        sideY = 1;
        break;
    case DIRECTION_RIGHT:
        aheadX = homeX + 1;
        aheadFlag = rightFlag;
        firstSideFlag = upFlag;
        secondSideFlag = downFlag;
        sideY = 1;
        break;
    case DIRECTION_UP:
        aheadY = homeY - 1;
        aheadFlag = upFlag;
        firstSideFlag = leftFlag;
        secondSideFlag = rightFlag;
        sideX = 1;
        break;
    default:
        aheadY = homeY + 1;
        aheadFlag = downFlag;
        firstSideFlag = leftFlag;
        secondSideFlag = rightFlag;
        sideX = 1;
        break;
    }
    if (aheadFlag) {
        Block* const slots[3] = {
            blockAtTile(level, aheadX, aheadY),
            firstSideFlag ? blockAtTile(level, aheadX - sideX, aheadY - sideY) : nullptr,
            secondSideFlag ? blockAtTile(level, aheadX + sideX, aheadY + sideY) : nullptr,
        };
        for (Block* slot : slots) {
            if (slot == nullptr || slot == mover || !isBlockSolid(*slot, scope.tick, level.waterLevel)) {
                continue;
            }
            if (hits(blockRect(*slot))) {
                obstacles[count++] = slot;
                if (count >= maxCount) {
                    return count;
                }
            }
            break;
        }
    }

    // Free-moving blocks in a window of tiles ahead, rows outer.
    int32_t firstColumn = homeX - 1;
    int32_t lastColumn = homeX + 1;
    int32_t firstRow = homeY - 1;
    int32_t lastRow = homeY + 1;
    switch (direction) {
    case DIRECTION_LEFT:
        lastColumn = leftFlag ? homeX - 1 : homeX;
        break;
    case DIRECTION_RIGHT:
        firstColumn = rightFlag ? homeX + 1 : homeX;
        break;
    case DIRECTION_UP:
        lastRow = upFlag ? homeY - 1 : homeY;
        break;
    default:
        firstRow = downFlag ? homeY + 1 : homeY;
        break;
    }
    PhysicsScope_forEachFreeBlock(scope, firstColumn, lastColumn, firstRow, lastRow, [&](Block& block) {
        if (&block == mover) {
            return false;
        }
        PixelRect rect = blockRect(block);
        if (thinFreeBlocks && isPushableBlockType(block.type)) {
            // Riders are carried only when their centre line rests on the carrier.
            rect.xMin = block.x;
            rect.xMax = block.x;
        }
        if (hits(rect) && !contains(obstacles, count, &block)) {
            obstacles[count++] = &block;
            return count >= maxCount;
        }
        return false;
    });
    return count;
}

// ---- Push and carry ----

float PhysicsScope_pushBlock(PhysicsScope& scope, Block* mover, int32_t direction, bool dryRun,
                             float distance) {
    if (!isValidDirection(direction) || scope.pushDepth >= PHYSICS_PUSH_DEPTH_MAX) {
        return 0.0f;
    }
    PushDepthGuard guard(scope);
    if (mover == nullptr) {
        scope.playerPushes++;
        return pushPlayer(scope, direction, dryRun, distance);
    }
    if (mover->type != BLOCK_TYPE_MOVING && !isPushableBlockType(mover->type)) {
        return 0.0f; // slot-bound and falling blocks cannot be pushed
    }
    if (!dryRun) {
        return mover->type == BLOCK_TYPE_MOVING ? pushMovingBlock(scope, *mover, direction, false, distance)
                                                : pushLooseBlock(scope, *mover, direction, false, distance);
    }
    // A dry run moves nothing, and every block reached through any path gets asked how far it would go, so
    // in a wall of blocks that each lean on two of the next column the same questions come back again and
    // again, doubling with each column. Within one dry run a block's answer to the same question is the
    // same (what a dry run changes on the way, a melted pair or a moving block's heading, is the same each
    // time), so it is worked out once. Answers that involved pushing the player are not kept: each such
    // push records what the player touches.
    DryRunGuard dryRunGuard(scope);
    const uint32_t distanceBits = std::bit_cast<uint32_t>(distance);
    PushMemo* memos = scope.player.pushMemos[slotOf(scope, *mover)];
    for (int32_t index = 0; index < PUSH_MEMOS_PER_BLOCK; index++) {
        const PushMemo& memo = memos[index];
        if (memo.dryRun == scope.player.dryRunNumber && memo.direction == direction &&
            memo.distanceBits == distanceBits) {
            return memo.answer;
        }
    }
    const uint32_t playerPushesBefore = scope.playerPushes;
    const float answer = mover->type == BLOCK_TYPE_MOVING
                             ? pushMovingBlock(scope, *mover, direction, true, distance)
                             : pushLooseBlock(scope, *mover, direction, true, distance);
    if (scope.playerPushes == playerPushesBefore) {
        // The newest answer first; the oldest one goes.
        for (int32_t index = PUSH_MEMOS_PER_BLOCK - 1; index > 0; index--) {
            memos[index] = memos[index - 1];
        }
        memos[0] = {scope.player.dryRunNumber, direction, distanceBits, answer};
    }
    return answer;
}

void PhysicsScope_tryPush(PhysicsScope& scope, Block& block, int32_t direction, float distance) {
    const float reach = PhysicsScope_pushBlock(scope, &block, direction, true, distance);
    if (reach > 0.0f) {
        PhysicsScope_pushBlock(scope, &block, direction, false, reach);
    }
}

int32_t PhysicsScope_carryBlocks(PhysicsScope& scope, Block& carrier, int32_t direction, int32_t flagOffset,
                                 float distance) {
    // A carrier moving down looks for riders as far up as they will be once it has moved.
    const float probe =
        direction == DIRECTION_DOWN ? static_cast<float>(static_cast<double>(distance) + 0.01) : 0.01f;
    Block* riders[3];
    const int16_t count =
        PhysicsScope_detectCollision(scope, &carrier, DIRECTION_UP, riders, probe, 3, false, true);
    if (count <= 0) {
        return 0;
    }
    const int32_t testedBit = direction + flagOffset;
    const uint8_t testedMask = testedBit >= 0 && testedBit < 8 ? static_cast<uint8_t>(1u << testedBit) : 0;
    const uint8_t carriedMask =
        isValidDirection(direction) ? static_cast<uint8_t>(1u << direction) : static_cast<uint8_t>(0);
    for (int32_t index = count - 1; index >= 0; index--) {
        Block* rider = riders[index];
        if (rider == nullptr) {
            movePlayer(scope.player, direction, distance);
            continue;
        }
        if (rider == &carrier || (rider->carriedFlags & testedMask) != 0 ||
            !isPushableBlockType(rider->type)) {
            continue;
        }
        PhysicsScope_tryPush(scope, *rider, direction, distance);
        rider->carriedFlags |= carriedMask;
    }
    return count;
}

// ---- Public entry points: each makes its own scope ----

int16_t detectCollision(LevelModel& level, PlayerModel& player, uint32_t tick, Block* mover,
                        int32_t direction, Block** obstacles, float distance, int16_t maxCount,
                        bool centreOnly, bool thinFreeBlocks) {
    PhysicsScope scope(level, player, tick);
    return PhysicsScope_detectCollision(scope, mover, direction, obstacles, distance, maxCount, centreOnly,
                                        thinFreeBlocks);
}

float pushBlock(LevelModel& level, PlayerModel& player, uint32_t tick, Block* mover, int32_t direction,
                bool dryRun, float distance) {
    PhysicsScope scope(level, player, tick);
    return PhysicsScope_pushBlock(scope, mover, direction, dryRun, distance);
}

int32_t carryBlocks(LevelModel& level, PlayerModel& player, uint32_t tick, Block& carrier, int32_t direction,
                    int32_t flagOffset, float distance) {
    PhysicsScope scope(level, player, tick);
    return PhysicsScope_carryBlocks(scope, carrier, direction, flagOffset, distance);
}

// ---- Effects on the player ----

void enterBlock(PlayerModel& player, Block* block) {
    if (block == nullptr) {
        return;
    }
    if (block->type == BLOCK_TYPE_TRAMPOLINE) {
        AudioManager_play("trampoline");
        player.velocityY = -6.375f;
    } else if (block->type == BLOCK_TYPE_FALLING) {
        block->triggered = true;
        block->countdown = 50;
    }
}

void leaveBlock(Block* block) {
    if (block == nullptr) {
        return;
    }
    if (block->type == BLOCK_TYPE_CRUMBLING) {
        block->destroyed = true;
        AudioManager_play("crumble");
    } else if (block->type == BLOCK_TYPE_FALLING) {
        // The countdown restarts at 50 when the player steps on again.
        block->triggered = false;
    }
}

int32_t touchBlock(PlayerModel& player, Block& block) {
    switch (block.type) {
    case BLOCK_TYPE_DEADLY:
    case BLOCK_TYPE_FIRE:
        return TOUCH_RESULT_DEADLY;
    case BLOCK_TYPE_LOCKED:
        if (!block.destroyed && player.keys >= 1) {
            AudioManager_play("open_door");
            player.keys--;
            block.destroyed = true;
        }
        return BLOCK_TYPE_LOCKED;
    default:
        return 0;
    }
}
