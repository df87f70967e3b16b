#include "model/LevelSimulation.h"

#include "model/SoundSink.h"
#include "model/Collision.h"
#include "model/CollisionInternal.h"
#include "model/PlayerModel.h"

namespace {

// Vertical speeds of free blocks, in 1/256 pixel per tick.
constexpr int32_t GRAVITY = 63;
constexpr int32_t AIR_RISE_DAMPING = 127;   // a block rising in air loses this much per tick
constexpr int32_t WATER_LIFT = 127;         // a floating block under water gains this much upwards
constexpr int32_t WATER_SINK_DAMPING = 191; // a floating block sinking in water slows by this much
constexpr int32_t AIR_SPEED_MIN = -992;
constexpr int32_t AIR_SPEED_MAX = 1984;
constexpr int32_t WATER_SPEED_MIN = -496;
constexpr int32_t WATER_SPEED_MAX = 992;

bool isSubmerged(const LevelModel& level, const PixelRect& rect) {
    return level.waterLevel >= LEVEL_PIXEL_HEIGHT - rect.yMin;
}

float pixelsPerTick(int32_t velocityY) {
    return static_cast<float>(velocityY) / 256.0f;
}

// A block wholly below the level vanishes at the next step; a player standing on it falls with it.
void dropBelowLevel(PhysicsScope& scope, Block& block) {
    block.destroyed = true;
    if (scope.player.standingBlock == &block) {
        scope.player.standingBlock = nullptr;
        scope.player.velocityY = pixelsPerTick(block.velocityY);
    }
}

void updateFallingBlock(PhysicsScope& scope, Block& block) {
    if (!block.falling) {
        if (block.triggered) {
            block.countdown--;
            if (block.countdown <= 0) {
                block.triggered = false;
                block.falling = true;
            }
        }
        return;
    }
    const PixelRect rect = getBlockPixelRect(block);
    if (rect.yMin > LEVEL_PIXEL_HEIGHT) {
        dropBelowLevel(scope, block);
        return;
    }
    int32_t velocity = block.velocityY + GRAVITY;
    const int32_t limit = isSubmerged(scope.level, rect) ? WATER_SPEED_MAX : AIR_SPEED_MAX;
    if (velocity > limit) {
        velocity = limit;
    }
    block.velocityY = static_cast<int16_t>(velocity);
    // It passes through everything, carrying what rests on it.
    const float distance = pixelsPerTick(block.velocityY);
    PhysicsScope_setBlockY(scope, block, block.y + distance);
    PhysicsScope_carryBlocks(scope, block, DIRECTION_DOWN, 0, distance);
}

void updateMovingBlock(PhysicsScope& scope, Block& block) {
    if (block.direction < DIRECTION_LEFT || block.direction > DIRECTION_DOWN) {
        return;
    }
    const float speed = static_cast<float>(block.speed) / 65536.0f;
    float reach = PhysicsScope_pushBlock(scope, &block, block.direction, true, speed);
    if (reach > 0.0f) {
        PhysicsScope_pushBlock(scope, &block, block.direction, false, reach);
        return;
    }
    // Blocked: turn round and try the other way within the same tick.
    switch (block.direction) {
    case DIRECTION_LEFT:
        block.direction = DIRECTION_RIGHT;
        break;
    case DIRECTION_RIGHT:
        block.direction = DIRECTION_LEFT;
        break;
    case DIRECTION_UP:
        block.direction = DIRECTION_DOWN;
        break;
    default:
        block.direction = DIRECTION_UP;
        break;
    }
    reach = PhysicsScope_pushBlock(scope, &block, block.direction, true, speed);
    if (reach > 0.0f) {
        PhysicsScope_pushBlock(scope, &block, block.direction, false, reach);
    }
}

// A block resting on (or bumping into) another by a corner only slides off towards the free side.
void slideOffCorner(PhysicsScope& scope, Block& block, const Block& obstacle) {
    const float blockX = getBlockPixelCenter(block).x;
    const float obstacleX = getBlockPixelCenter(obstacle).x;
    if (obstacleX > blockX) {
        const float overlap = blockX + TILE_SIZE - obstacleX;
        PhysicsScope_tryPush(scope, block, DIRECTION_LEFT, overlap < 1.0f ? overlap : 1.0f);
    } else {
        const float overlap = obstacleX + TILE_SIZE - blockX;
        PhysicsScope_tryPush(scope, block, DIRECTION_RIGHT, overlap < 1.0f ? overlap : 1.0f);
    }
}

bool meltsOn(const Block& block, const Block& obstacle) {
    return block.type == BLOCK_TYPE_ICE && obstacle.type == BLOCK_TYPE_FIRE;
}

// Floating, pushable and ice blocks.
void updateLooseBlock(PhysicsScope& scope, Block& block) {
    LevelModel& level = scope.level;
    PlayerModel& player = scope.player;
    const PixelPoint centre = getBlockPixelCenter(block);
    const int32_t column = truncToInt32(centre.x * 0.0625f);
    const int32_t row = truncToInt32(centre.y * 0.0625f);
    const PixelRect rect = getBlockPixelRect(block);

    // Vertical speed. Floating and ice blocks compare the water with their top edge in whole pixels.
    int32_t velocity = block.velocityY;
    bool inAir = true;
    if (block.type == BLOCK_TYPE_FLOATING || block.type == BLOCK_TYPE_ICE) {
        const int64_t water = truncToInt32(level.waterLevel);
        const int64_t edge = LEVEL_PIXEL_HEIGHT - static_cast<int64_t>(truncToInt32(rect.yMin));
        if (water > edge) {
            inAir = false;
            if (velocity <= 0) {
                velocity -= WATER_LIFT;
            } else {
                velocity -= WATER_SINK_DAMPING;
                if (velocity < 0) {
                    velocity = 0;
                }
            }
        } else if (water == edge) {
            inAir = false;
            if (velocity >= -255 && velocity <= 255) {
                velocity = 0;
            }
        }
    }
    if (inAir) {
        if (velocity < 0) {
            velocity += AIR_RISE_DAMPING;
            if (velocity > 0) {
                velocity = 0;
            }
        } else {
            velocity += GRAVITY;
        }
    }
    // Limits.
    const bool submerged = isSubmerged(level, rect);
    const int32_t minimum = submerged ? WATER_SPEED_MIN : AIR_SPEED_MIN;
    const int32_t maximum = submerged ? WATER_SPEED_MAX : AIR_SPEED_MAX;
    if (velocity < minimum) {
        velocity = minimum;
    }
    if (velocity > maximum) {
        velocity = maximum;
    }
    block.velocityY = static_cast<int16_t>(velocity);

    // Below the grid nothing can stop it; once wholly below the level it goes, as a falling block does.
    if (row > LEVEL_HEIGHT - 1) {
        if (rect.yMin > LEVEL_PIXEL_HEIGHT) {
            dropBelowLevel(scope, block);
        } else {
            PhysicsScope_setBlockY(scope, block, block.y + pixelsPerTick(block.velocityY));
        }
        return;
    }

    // Two searches along the way: under (or over) the centre line only, then the full width.
    const bool down = block.velocityY > 0;
    const int32_t direction = down ? DIRECTION_DOWN : DIRECTION_UP;
    const float distance = down ? pixelsPerTick(block.velocityY) : pixelsPerTick(-block.velocityY);
    Block* centreObstacle[1];
    Block* obstacle[1];
    const int16_t centreCount =
        PhysicsScope_detectCollision(scope, &block, direction, centreObstacle, distance, 1, true, false);
    const int16_t count =
        PhysicsScope_detectCollision(scope, &block, direction, obstacle, distance, 1, false, false);

    if (count <= 0) {
        if (down) {
            PhysicsScope_setBlockY(scope, block, block.y + distance);
            if (column >= 0 && column <= LEVEL_WIDTH - 1 && row >= 0 && row <= LEVEL_HEIGHT - 1) {
                PhysicsScope_carryBlocks(scope, block, DIRECTION_DOWN, 0, distance);
            }
        } else {
            PhysicsScope_setBlockY(scope, block, block.y + pixelsPerTick(block.velocityY));
        }
        return;
    }

    Block* other = obstacle[0];
    if (other == nullptr) {
        if (down) {
            // Comes to rest on the player's head.
            const float restingBottom = player.y - PLAYER_HALF_HEIGHT;
            PhysicsScope_setBlockY(scope, block, restingBottom - HALF_TILE_SIZE);
        } else {
            const float lift = PhysicsScope_pushBlock(scope, nullptr, DIRECTION_UP, true, distance);
            if (lift > 0.0f) {
                PhysicsScope_pushBlock(scope, nullptr, DIRECTION_UP, false, lift);
                PhysicsScope_setBlockY(scope, block, block.y - lift);
            }
        }
        block.velocityY = 0;
        return;
    }
    if (meltsOn(block, *other)) {
        melt(block, *other);
        return;
    }

    // Snap against the other block.
    const float otherY = getBlockPixelCenter(*other).y;
    if (down) {
        const float snap = otherY - centre.y - TILE_SIZE;
        if (snap != 0.0f) {
            PhysicsScope_setBlockY(scope, block, block.y + snap);
        }
        if (row >= 0 && column <= LEVEL_WIDTH - 1) {
            PhysicsScope_carryBlocks(scope, block, DIRECTION_DOWN, 0, snap);
        }
    } else {
        const float snap = otherY - centre.y + TILE_SIZE;
        if (snap != 0.0f) {
            PhysicsScope_setBlockY(scope, block, block.y + snap);
        }
    }
    if (centreCount <= 0) {
        slideOffCorner(scope, block, *other);
    }
    block.velocityY = 0;
}

bool rowHasSponge(const LevelModel& level, int32_t row) {
    for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
        const int32_t type = level.blocks[column + LEVEL_WIDTH * row].type;
        if (type == BLOCK_TYPE_BLUE_SPONGE || type == BLOCK_TYPE_YELLOW_SPONGE) {
            return true;
        }
    }
    return false;
}

void updateWater(LevelModel& level) {
    float water = level.waterLevel + level.waterSpeed;
    if (water > LEVEL_PIXEL_HEIGHT) {
        water = LEVEL_PIXEL_HEIGHT;
    }
    level.waterLevel = water;
    const int32_t newRowLevel = truncToInt32(water) / TILE_SIZE;
    const int32_t oldRowLevel = level.waterTileRow;
    if (newRowLevel == oldRowLevel) {
        return;
    }
    // The surface crossed the top edges of the rows between the old and the new row level; each of them
    // that holds a sponge changes the sponges' solidity.
    const int64_t lower = newRowLevel < oldRowLevel ? newRowLevel : oldRowLevel;
    const int64_t higher = newRowLevel < oldRowLevel ? oldRowLevel : newRowLevel;
    int64_t firstRow = LEVEL_HEIGHT - 1 - lower;
    int64_t lastRow = LEVEL_HEIGHT - higher;
    if (firstRow > LEVEL_HEIGHT - 1) {
        firstRow = LEVEL_HEIGHT - 1;
    }
    if (lastRow < 0) {
        lastRow = 0;
    }
    for (int64_t row = firstRow; row >= lastRow; row--) {
        if (rowHasSponge(level, static_cast<int32_t>(row))) {
            SoundSink_play("block_toggle");
        }
    }
    level.waterTileRow = LevelModel_waterTileRow(level.waterLevel);
}

} // namespace

void LevelModel_update(LevelModel& level, PlayerModel& player, uint32_t tick) {
    PhysicsScope scope(level, player, tick, false);
    LevelModel_updateInScope(scope);
}

void LevelModel_updateInScope(PhysicsScope& scope) {
    LevelModel& level = scope.level;
    const uint32_t tick = scope.tick;
    // Clean-up, indexing the free-moving blocks and noting the slots that change over time.
    int16_t activeSlots[BLOCK_COUNT];
    int32_t activeCount = 0;
    const int32_t visitCount = scope.stepSlots != nullptr ? scope.stepSlotCount : BLOCK_COUNT;
    for (int32_t visit = 0; visit < visitCount; visit++) {
        const int32_t slot = scope.stepSlots != nullptr ? scope.stepSlots[visit] : visit;
        Block& block = level.blocks[slot];
        if (block.carriedFlags != 0) { // written only when set: most blocks are left untouched
            block.carriedFlags = 0;
        }
        if (block.destroyed) {
            block.type = BLOCK_TYPE_NONE;
            block.destroyed = false;
        }
        if (BlockType_isFreeMoving(block.type)) {
            PhysicsScope_indexBlock(scope, slot);
            activeSlots[activeCount++] = static_cast<int16_t>(slot);
        } else if (block.type == BLOCK_TYPE_PHASING) {
            activeSlots[activeCount++] = static_cast<int16_t>(slot);
        }
    }

    // Blocks in slot order.
    bool phaseChanged = false;
    for (int32_t index = 0; index < activeCount; index++) {
        Block& block = level.blocks[activeSlots[index]];
        switch (block.type) {
        case BLOCK_TYPE_FALLING:
            updateFallingBlock(scope, block);
            break;
        case BLOCK_TYPE_PHASING:
            if (isPhasingBlockSolid(block, tick - 1u) != isPhasingBlockSolid(block, tick)) {
                phaseChanged = true;
            }
            break;
        case BLOCK_TYPE_MOVING:
            updateMovingBlock(scope, block);
            break;
        default:
            updateLooseBlock(scope, block);
            break;
        }
    }

    // One sound however many phasing blocks changed.
    if (phaseChanged) {
        SoundSink_play("phase");
    }

    // The water.
    updateWater(level);
}
