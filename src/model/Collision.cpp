#include "model/Collision.h"

#include "model/SoundSink.h"
#include "model/CollisionInternal.h"
#include "model/PlayerModel.h"

// The rules themselves: solidity, rectangles and contact tests, and the small helpers the physics modules
// share. The tile index is in CollisionIndex.cpp, the obstacle search in CollisionSearch.cpp, pushing and
// carrying in CollisionPush.cpp and the blocks' effects on the player in CollisionEffects.cpp.

// ---- Helpers shared by the physics modules ----

void melt(Block& ice, Block& fire) {
    // A push is tried dry before it is made, and both meet the fire: the sound is for the first meeting.
    if (!(ice.destroyed && fire.destroyed)) {
        SoundSink_play("ice_block_melt");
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
    return playerRect(player);
}

bool rectCollision(const PixelRect& a, const PixelRect& b, int32_t direction) {
    return inContact(a, b, direction, false);
}

bool rectTouch(const PixelRect& a, const PixelRect& b, int32_t direction) {
    return inContact(a, b, direction, true);
}
