#pragma once

#include <cstdint>

#include "model/LevelModel.h"

struct PlayerModel;

// Advances the level by one tick: removes the blocks destroyed during the previous tick, moves the moving
// blocks, lets floating, pushable, ice and falling blocks fall, float and slide, notices phasing blocks
// changing state, and raises the water. The player only moves where a block carries, lifts or drops it.
// tick is the gameplay's step counter: 1 for the first step of a level. Sounds go through
// SoundSink_play.
void LevelModel_update(LevelModel& level, PlayerModel& player, uint32_t tick);
