/*
 * Applies the effects blocks have on the player: standing on trampolines and falling blocks,
 * stepping off crumbling and falling blocks, and running into deadly, fire and locked blocks. Each
 * function switches on the block's type; other types do nothing.
 */
#include "model/Collision.h"

#include "model/SoundSink.h"
#include "model/PlayerModel.h"

// ---- Effects on the player ----

void enterBlock(PlayerModel& player, Block* block) {
    if (block == nullptr) {
        return;
    }
    if (block->type == BLOCK_TYPE_TRAMPOLINE) {
        SoundSink_play("trampoline");
        // y grows downward, so this negative speed launches the player upward.
        player.velocityY = -6.375f;
    } else if (block->type == BLOCK_TYPE_FALLING) {
        block->triggered = true;
        // Arms the fall countdown, restarted at 50 on each entry.
        block->countdown = 50;
    }
}

void leaveBlock(Block* block) {
    if (block == nullptr) {
        return;
    }
    if (block->type == BLOCK_TYPE_CRUMBLING) {
        // A crumbling block goes only once the player steps off it.
        block->destroyed = true;
        SoundSink_play("crumble");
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
        // A lock already opened never costs a key; either way the answer is BLOCK_TYPE_LOCKED.
        if (!block.destroyed && player.keys >= 1) {
            SoundSink_play("open_door");
            player.keys--;
            block.destroyed = true;
        }
        return BLOCK_TYPE_LOCKED;
    default:
        return 0;
    }
}
