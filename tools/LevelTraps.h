#pragma once
// The trap check: a level must let the player either reach the top or die. A trap is a state in which
// the player stays alive, the water no longer rises, and the top is out of reach for good.
//
// The check plays each level's proof with the player held up along the way: at checkpoints spread over
// the proof the player stops for a while (or for good) and then goes on with the proof's inputs. A run
// that neither ends nor has the water still rising long after its inputs are spent has stalled; from a
// stalled state one of a set of escapes (walks, jumps and climbs each way, and seeded random play) must
// reach the top, end the player's life, or climb five tiles above the stalled place (from where the way
// up is taken to be open again), or the state is reported as a trap.

#include <cstdint>
#include <string>

#include "model/LevelModel.h"
#include "model/Replay.h"

struct LevelTrapReport {
    int32_t runs = 0;    // held-up runs tried
    int32_t stalled = 0; // runs that stalled
    bool trapped = false;
    std::string trap; // how the first trap was reached, when trapped
};

// Checks one level with its proof.
LevelTrapReport LevelTraps_check(const LevelModel& level, const Replay& proof);
