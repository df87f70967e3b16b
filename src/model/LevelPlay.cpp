/*
 * Shared entry points for starting and stepping play. LevelPlay_start creates a player on the
 * level, may rest it on the block under the start tile, and empties its touched-block list. Both
 * step functions run PlayerModel_stepSlots and then empty the auto-free pool. Press and release
 * translate PlayAction numbers into the player's movement calls.
 */
#include "model/LevelPlay.h"

#include "framework/AutoFreePool.h"
#include "model/Collision.h"

std::unique_ptr<PlayerModel> LevelPlay_start(LevelModel& level) {
    std::unique_ptr<PlayerModel> player = PlayerModel_create(level);
    const int32_t startX = level.playerStartX;
    const int32_t startY = level.playerStartY;
    // A start outside the grid (a damaged file) simply stands on nothing.
    if (startX >= 0 && startX < LEVEL_WIDTH && startY >= 0 && startY < LEVEL_HEIGHT - 1) {
        Block& below = level.blocks[startX + LEVEL_WIDTH * (startY + 1)];
        // Solidity is judged at tick 0 and the current water level, before any step has run.
        if (isBlockSolid(below, 0, level.waterLevel)) {
            player->standingBlock = &below;
        }
    }
    touchedBlocks_clear(*player);
    return player;
}

PlayerStepOutcome LevelPlay_step(PlayerModel& player, int32_t& tickCount) {
    // A null slot list with count 0 makes the step visit every slot.
    return LevelPlay_stepSlots(player, tickCount, nullptr, 0);
}

PlayerStepOutcome LevelPlay_stepSlots(PlayerModel& player, int32_t& tickCount, const int16_t* stepSlots,
                                      int32_t stepSlotCount) {
    const PlayerStepOutcome outcome = PlayerModel_stepSlots(player, tickCount, stepSlots, stepSlotCount);
    // Emptied only after the whole step has finished, so objects released during the step stay
    // valid until the outcome is in hand.
    AutoFreePool_empty();
    return outcome;
}

void LevelPlay_pressAction(PlayerModel& player, int32_t action) {
    switch (action) {
    case PLAY_ACTION_LEFT:
        player.startMovingLeft();
        break;
    case PLAY_ACTION_RIGHT:
        player.startMovingRight();
        break;
    case PLAY_ACTION_UP:
        player.startMovingUp();
        break;
    case PLAY_ACTION_DOWN:
        player.startMovingDown();
        break;
    case PLAY_ACTION_JUMP:
        player.jump();
        break;
    case PLAY_ACTION_ACTION:
        player.action();
        break;
    default:
        break;
    }
}

// There are no cases for jump or action, so releasing them has no effect.
void LevelPlay_releaseAction(PlayerModel& player, int32_t action) {
    switch (action) {
    case PLAY_ACTION_LEFT:
        player.stopMovingLeft();
        break;
    case PLAY_ACTION_RIGHT:
        player.stopMovingRight();
        break;
    case PLAY_ACTION_UP:
        player.stopMovingUp();
        break;
    case PLAY_ACTION_DOWN:
        player.stopMovingDown();
        break;
    default:
        break;
    }
}
