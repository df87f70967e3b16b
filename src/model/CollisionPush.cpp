#include "model/Collision.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "model/CollisionInternal.h"
#include "model/PlayerModel.h"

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

namespace {

// A block's answer to a dry-run push, kept for the rest of the dry run that asked (see
// PhysicsScope_pushBlock). A block is asked again mostly for the same distance, so two answers per block
// are enough.
struct PushMemo {
    uint32_t dryRun = 0; // the number of the dry run it belongs to; 0 for none
    int32_t direction = 0;
    uint32_t distanceBits = 0; // the distance asked for, bit for bit
    float answer = 0.0f;
};
constexpr int32_t PUSH_MEMOS_PER_BLOCK = 2;

// The answers by block slot. Every outermost dry run of the thread takes the next number, so the answers
// of one are never taken for another's, whichever simulation of the thread made them; simulations in
// other threads have memories of their own.
struct PushMemory {
    uint32_t dryRunNumber = 0;
    PushMemo memos[BLOCK_COUNT][PUSH_MEMOS_PER_BLOCK];
};
thread_local PushMemory pushMemory;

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
    return block != nullptr ? blockRect(*block) : playerRect(scope.player);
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
        if (scope.dryRunDepth++ == 0 && ++pushMemory.dryRunNumber == 0) {
            // After four thousand million dry runs the numbers start again, on a clean slate.
            for (PushMemo(&memos)[PUSH_MEMOS_PER_BLOCK] : pushMemory.memos) {
                std::fill(std::begin(memos), std::end(memos), PushMemo());
            }
            pushMemory.dryRunNumber = 1;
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
                              : gapBetween(playerRect(scope.player), blockRect(*obstacle), direction);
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

// Moves a pushed block by distance in direction with what rides on it, carried in carryDirection:
// sideways the riders go first (so that the block does not run into them), downwards after the block,
// upwards the block lifts them itself through the search.
void moveWithRiders(PhysicsScope& scope, Block& mover, int32_t direction, int32_t carryDirection,
                    float distance) {
    if (isHorizontal(direction)) {
        PhysicsScope_carryBlocks(scope, mover, carryDirection, 4, distance);
    }
    PhysicsScope_moveBlock(scope, mover, direction, distance);
    if (direction == DIRECTION_DOWN) {
        PhysicsScope_carryBlocks(scope, mover, carryDirection, 4, distance);
    }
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
    moveWithRiders(scope, mover, direction, mover.direction, result);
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
        moveWithRiders(scope, mover, direction, direction, result);
    }
    return result;
}

} // namespace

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
    PushMemo* memos = pushMemory.memos[slotOf(scope, *mover)];
    for (int32_t index = 0; index < PUSH_MEMOS_PER_BLOCK; index++) {
        const PushMemo& memo = memos[index];
        if (memo.dryRun == pushMemory.dryRunNumber && memo.direction == direction &&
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
        memos[0] = {pushMemory.dryRunNumber, direction, distanceBits, answer};
    }
    return answer;
}

void PhysicsScope_tryPush(PhysicsScope& scope, Block& block, int32_t direction, float distance) {
    const float reach = PhysicsScope_pushBlock(scope, &block, direction, true, distance);
    if (reach > 0.0f) {
        PhysicsScope_pushBlock(scope, &block, direction, false, reach);
    }
}

namespace {

// How far into a wall's column a sideways carry stops the player's centre: 1 pixel into the wall.
constexpr float CARRY_WALL_OVERLAP = 1.0f;

// The column of the tile that holds x, as the player step works it out.
int32_t playerColumn(float x) {
    return std::clamp(truncToInt32(x / TILE_SIZE), 0, LEVEL_WIDTH - 1);
}

// Moves the player riding a carrier. The player step only sets the player back out of a wall while the
// player's centre is still short of the wall's column, that is while the player reaches less than 4 pixels
// into it. A carrier moves its rider without looking ahead, so a ride of more than 4 pixels in one tick
// (or less, with the player walking the same way) could put the centre inside a wall, and the player went
// through it. A sideways carry therefore stops where the centre would enter the column of a slot that the
// wall rule counts as a wall: the player then reaches 1 pixel into the wall, and the player step handles
// that as any slight overlap (back against the wall, the wall touched), just as after a slower ride. Every
// carry that enters no such column moves the player exactly as before. The rider stands on its carrier,
// which the player step takes as ground, so the slot below the player's row is no wall here. Looks only:
// nothing is pushed or touched by the look ahead. Vertical carries are left as they are.
void carryPlayer(PhysicsScope& scope, int32_t direction, float distance) {
    PlayerModel& player = scope.player;
    if (!isHorizontal(direction) || !(distance > 0.0f)) {
        movePlayer(player, direction, distance);
        return;
    }
    const bool right = direction == DIRECTION_RIGHT;
    const float target = right ? player.x + distance : player.x - distance;
    const int32_t step = right ? 1 : -1;
    const int32_t tileY = std::clamp(truncToInt32(player.y / TILE_SIZE), 0, LEVEL_HEIGHT - 1);
    const bool overlapsUp = tileY > 0 && player.y - static_cast<float>(TILE_SIZE * tileY) < HALF_TILE_SIZE;
    const int32_t lastColumn = playerColumn(target);
    for (int32_t column = playerColumn(player.x); column != lastColumn; column += step) {
        // The centre leaves column for column + step: is column + step a wall?
        if (PhysicsScope_wallSlot(scope, column, tileY, overlapsUp, false, direction) == nullptr) {
            continue;
        }
        const float wallEdge = static_cast<float>(TILE_SIZE * (right ? column + 1 : column));
        const float stop = right ? wallEdge - PLAYER_HALF_WIDTH + CARRY_WALL_OVERLAP
                                 : wallEdge + PLAYER_HALF_WIDTH - CARRY_WALL_OVERLAP;
        // Never backwards: a player already that deep stays where it is.
        player.x = right ? std::max(player.x, stop) : std::min(player.x, stop);
        return;
    }
    movePlayer(player, direction, distance);
}

} // namespace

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
            carryPlayer(scope, direction, distance);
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
