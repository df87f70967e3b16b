#pragma once

// Shared by the physics modules (collision, level simulation, player) only.

#include <cstdint>

#include "model/Collision.h"
#include "model/LevelModel.h"

struct PlayerModel;

// Deeper chains of pushes and carries than this can only come from a malformed level; the push that would
// go deeper answers 0 (the mover does not move) instead of exhausting the stack.
constexpr int32_t PHYSICS_PUSH_DEPTH_MAX = 1024;

// One tick's view of the level for the obstacle searches. Block kinds only change in the clean-up at the
// start of a simulation step, so the slots of the free-moving blocks are listed once per scope instead of
// scanning all 960 slots for every tile that a search looks at.
struct PhysicsScope {
    LevelModel& level;
    PlayerModel& player;
    uint32_t tick;
    int32_t pushDepth = 0;
    int32_t freeBlockCount = 0;
    int16_t freeBlockSlots[BLOCK_COUNT]; // ascending

    // Lists the free-moving blocks of the level as it is now.
    PhysicsScope(LevelModel& level, PlayerModel& player, uint32_t tick);
};

// The free-moving blocks overlapping tile (tileX, tileY), in slot order: the same blocks, order, limit and
// warning as LevelModel_getBlockRefsOccupyingTilePosition, written to blocks (room for
// BLOCK_REF_COUNT_MAX). Answers their number.
int32_t PhysicsScope_freeBlocksAtTile(const PhysicsScope& scope, int32_t tileX, int32_t tileY,
                                      Block** blocks);

int16_t PhysicsScope_detectCollision(PhysicsScope& scope, Block* mover, int32_t direction, Block** obstacles,
                                     float distance, int16_t maxCount, bool centreOnly, bool thinFreeBlocks);
float PhysicsScope_pushBlock(PhysicsScope& scope, Block* mover, int32_t direction, bool dryRun,
                             float distance);
int32_t PhysicsScope_carryBlocks(PhysicsScope& scope, Block& carrier, int32_t direction, int32_t flagOffset,
                                 float distance);

// A dry run, then a real push by the dry run's answer when that is positive.
void PhysicsScope_tryPush(PhysicsScope& scope, Block& block, int32_t direction, float distance);

// Floating, pushable and ice blocks: the kinds the player and carriers can push.
bool isPushableBlockType(int32_t type);
// The block in slot (tileX, tileY), or nullptr outside the grid.
Block* blockAtTile(LevelModel& level, int32_t tileX, int32_t tileY);
// C's truncating float-to-integer conversion, made total: NaN and values outside the 32-bit range give
// INT32_MIN, as the processor's conversion does, instead of undefined behaviour.
int32_t truncToInt32(float value);
// Ice meeting fire: both go at the start of the next step, with one "ice_block_melt" however often the
// pair meets within the step.
void melt(Block& ice, Block& fire);
// Moves the block's pixel centre by distance in direction.
void moveBlock(Block& block, int32_t direction, float distance);
void movePlayer(PlayerModel& player, int32_t direction, float distance);
