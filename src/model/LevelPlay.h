#pragma once

#include <cstdint>
#include <memory>

#include "model/LevelModel.h"
#include "model/PlayerModel.h"

// Starting a level and stepping it. The gameplay screen and the replay runner both go through these, so
// that a replay that reaches the top in the tool reaches it in the game.

// The six actions that move the player, in the order of the replay text's names.
enum PlayAction : int32_t {
    PLAY_ACTION_LEFT = 0,
    PLAY_ACTION_RIGHT = 1,
    PLAY_ACTION_UP = 2,
    PLAY_ACTION_DOWN = 3,
    PLAY_ACTION_JUMP = 4,
    PLAY_ACTION_ACTION = 5,
};

// A new player on level (the caller's own copy of a set's level, which must outlive the player): at the
// start tile, standing on the block below it when the start lies above the bottom row and that block is
// solid at tick 0 and the level's water level. The touched-block list is emptied.
std::unique_ptr<PlayerModel> LevelPlay_start(LevelModel& level);

// One step of play: the player step, which advances tickCount and the level, then the auto-free pool is
// emptied.
PlayerStepOutcome LevelPlay_step(PlayerModel& player, int32_t& tickCount);
// The same through PlayerModel_stepSlots; nullptr visits every slot.
PlayerStepOutcome LevelPlay_stepSlots(PlayerModel& player, int32_t& tickCount, const int16_t* stepSlots,
                                      int32_t stepSlotCount);

// The movement operation of an action press or release. Releasing jump or action does nothing; values
// outside PlayAction are ignored.
void LevelPlay_pressAction(PlayerModel& player, int32_t action);
void LevelPlay_releaseAction(PlayerModel& player, int32_t action);
