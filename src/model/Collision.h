#pragma once

#include <cstdint>

#include "model/LevelModel.h"

struct PlayerModel;

// The physics core shared by the level simulation and the player step: solidity, pixel rectangles,
// contact tests, the obstacle search, the recursive push, carrying riders, and the effects of blocks on
// the player. All movement is along one axis at a time in whole Directions; ticks count the steps since
// the level started.

// Pixels; yMin is the top edge.
struct PixelRect {
    float xMin = 0.0f;
    float xMax = 0.0f;
    float yMin = 0.0f;
    float yMax = 0.0f;
};

struct PixelPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The player's list of the blocks it ran into this tick (PlayerModel::touchedBlocks): pushBlock and the
// player step append, the player step applies touchBlock to each entry and removes it. Entries beyond
// TOUCHED_BLOCKS_MAX in one tick are not recorded.
void touchedBlocks_append(PlayerModel& player, const Block& block);
void touchedBlocks_clear(PlayerModel& player);

// What touchBlock answers for deadly blocks and fire: the player dies.
constexpr int32_t TOUCH_RESULT_DEADLY = BLOCK_TYPE_DEADLY;

// Solidity of a slot-bound block at a tick and water level. Free-moving kinds are never solid here: the
// searches find them by their pixel rectangles instead.
bool isBlockSolid(const Block& block, uint32_t tick, float waterLevel);
// Blue sponges are solid while the water is below their top edge, yellow ones while it is at or above.
bool isSpongeBlockSolid(const Block& block, float waterLevel);
// The timed cycle of a phasing block (delay, then on for onPeriod + 1 tick, off for offPeriod - 1).
bool isPhasingBlockSolid(const Block& block, uint32_t tick);

PixelPoint getBlockPixelCenter(const Block& block);
PixelRect getBlockPixelRect(const Block& block);
PixelPoint getPowerupPixelCenter(const Powerup& powerup);
PixelRect getPowerupPixelRect(const Powerup& powerup);
// 8 by 16 around the player's centre.
PixelRect getPlayerPixelRect(const PlayerModel& player);

// Mover a moving in direction is in contact with b: its leading edge lies strictly inside the first 8
// pixels of b's near side and the two overlap strictly on the other axis. rectTouch also accepts a
// leading edge that just meets b. Any other direction answers false.
bool rectCollision(const PixelRect& a, const PixelRect& b, int32_t direction);
bool rectTouch(const PixelRect& a, const PixelRect& b, int32_t direction);

// The obstacles of a mover (a block, or nullptr for the player) travelling distance in direction, written
// to obstacles (room for maxCount entries; nullptr entries stand for the player). Answers how many were
// found, or -1 when the mover is outside the level.
int16_t detectCollision(LevelModel& level, PlayerModel& player, uint32_t tick, Block* mover,
                        int32_t direction, Block** obstacles, float distance, int16_t maxCount,
                        bool centreOnly, bool thinFreeBlocks);

// Moves the mover (a block, or nullptr for the player) up to distance in direction, pushing what is in
// the way; a dry run changes no position. Answers how far it moves (or would move); 0 when it cannot.
float pushBlock(LevelModel& level, PlayerModel& player, uint32_t tick, Block* mover, int32_t direction,
                bool dryRun, float distance);

// Moves the player and the floating, pushable and ice blocks resting on carrier by distance in direction.
// flagOffset 0 carries each block at most once per tick and direction; 4 never skips one. Answers the
// number of riders found.
int32_t carryBlocks(LevelModel& level, PlayerModel& player, uint32_t tick, Block& carrier, int32_t direction,
                    int32_t flagOffset, float distance);

// The player has come to stand on block (nullptr: nothing).
void enterBlock(PlayerModel& player, Block* block);
// The player has stepped off block (nullptr: nothing).
void leaveBlock(Block* block);
// The player ran into block: TOUCH_RESULT_DEADLY for deadly blocks and fire, 10 for a locked block (which
// a key opens), 0 otherwise.
int32_t touchBlock(PlayerModel& player, Block& block);
