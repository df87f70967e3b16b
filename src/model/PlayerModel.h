#pragma once

#include <cstdint>
#include <memory>

#include "framework/VarnObject.h"
#include "model/LevelModel.h"

// The player character: position and speed in level pixels (y down, speeds per tick), what it stands on,
// ladder and water state, the jump request, keys, points, lives, breath and animation.

// Values of PlayerModel::animationState; each names a sprite (PlayerModel_getSpriteName).
enum PlayerAnimationState : uint8_t {
    PLAYER_ANIMATION_STATE_FRONT = 0,
    PLAYER_ANIMATION_STATE_BACK = 1,
    PLAYER_ANIMATION_STATE_LEFT = 2,
    PLAYER_ANIMATION_STATE_RIGHT = 3,
    PLAYER_ANIMATION_STATE_CLIMB_FIRST = 4,       // 4 to 7: the climbing cycle
    PLAYER_ANIMATION_STATE_WALK_LEFT_FIRST = 8,   // 8 to 11: walking left
    PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST = 12, // 12 to 15: walking right
    PLAYER_ANIMATION_STATE_JUMP_LEFT = 16,
    PLAYER_ANIMATION_STATE_JUMP_RIGHT = 17,
    PLAYER_ANIMATION_STATE_JUMP_FRONT = 18,
    PLAYER_ANIMATION_STATE_JUMP_BACK = 19,
};

enum AnimationEvent : int32_t {
    ANIMATION_EVENT_STOP = 0,
    ANIMATION_EVENT_WALK_LEFT = 1,
    ANIMATION_EVENT_WALK_RIGHT = 2,
    ANIMATION_EVENT_CLIMB = 3,
    ANIMATION_EVENT_JUMP = 4,
    ANIMATION_EVENT_FACE_FRONT = 5,
    ANIMATION_EVENT_FACE_BACK = 6,
};

// How a player step ended.
enum PlayerStepOutcome : int32_t {
    PLAYER_STEP_OUTCOME_NONE = 0,        // still playing
    PLAYER_STEP_OUTCOME_TOP_REACHED = 1, // the centre went above y = 8
    PLAYER_STEP_OUTCOME_FELL_OUT = 2,    // the centre went below y = 488
    PLAYER_STEP_OUTCOME_KILLED = 3,      // a deadly block, fire, or drowned
};

constexpr int64_t PLAYER_BREATH_MAX = 900; // ticks of air: 15 seconds
constexpr int32_t PLAYER_FADE_FULL = 255;  // the sprite at full brightness

// The slot of a block the player ran into.
constexpr int32_t TOUCHED_BLOCKS_MAX = 50;
struct TouchedBlock {
    int32_t tileX = 0;
    int32_t tileY = 0;
};

// The player's rectangle reaches this far from its centre: 8 pixels wide, a tile tall.
constexpr int32_t PLAYER_HALF_WIDTH = 4;
constexpr int32_t PLAYER_HALF_HEIGHT = HALF_TILE_SIZE;

struct PlayerModel : VarnObject {
    int32_t tileX = 0; // the tile holding the centre, kept within the grid
    int32_t tileY = 0;
    float x = 0.0f; // centre; the player's rectangle is x +- 4 by y +- 8
    float y = 0.0f;
    float velocityX = 0.0f; // pixels per tick
    float velocityY = 0.0f;
    Block* standingBlock = nullptr; // points into level->blocks
    bool inWater = false;
    int8_t climbIntent = 0; // -1 up or +1 down held while not on a ladder
    int8_t jumpBuffer = 0;  // ticks a requested jump is still carried out; -1 none pending
    bool onLadder = false;
    int64_t breath = PLAYER_BREATH_MAX;
    int16_t keys = 0;
    uint16_t levelPoints = 0; // powerup points of the current level
    int64_t score = 0;        // points of completed levels
    int16_t lives = 3;        // below 0: the game is over
    uint8_t animationState = PLAYER_ANIMATION_STATE_FRONT;
    int64_t animationCounter = 0; // ticks since the last animation step
    int32_t fade = 0;             // sprite brightness, 0 to PLAYER_FADE_FULL
    bool fadeRising = true;
    LevelModel* level = nullptr; // not owned
    // The blocks the player ran into during the current tick, oldest first (touchedBlocks_append). They
    // live here, with the rest of what a simulation changes, so that simulations in different threads
    // never share anything.
    TouchedBlock touchedBlocks[TOUCHED_BLOCKS_MAX];
    int32_t numberOfTouchedBlocks = 0;
    // For tests: the obstacle searches take the level model's block lists instead of their own index.
    bool linearObstacleSearch = false;

    // A player at the level's start tile, standing on nothing.
    explicit PlayerModel(LevelModel& level);

    // The operations, in the order the gameplay screen knows them; each calls the PlayerModel_ function
    // of the same name.
    virtual void update();
    virtual void startMovingLeft();
    virtual void startMovingRight();
    virtual void startMovingDown();
    virtual void startMovingUp();
    virtual void stopMovingLeft();
    virtual void stopMovingRight();
    virtual void stopMovingDown();
    virtual void stopMovingUp();
    virtual void jump();
    virtual void action();
    virtual void setAnimationState(int32_t event);
    virtual const char* getSpriteName() const;
};

std::unique_ptr<PlayerModel> PlayerModel_create(LevelModel& level);
// Resets storage to a new player on level; answers true.
bool PlayerModel_init(PlayerModel& player, LevelModel& level);

// Movement operations for action presses and releases.
void PlayerModel_startMovingLeft(PlayerModel& player);
void PlayerModel_startMovingRight(PlayerModel& player);
void PlayerModel_startMovingDown(PlayerModel& player);
void PlayerModel_startMovingUp(PlayerModel& player);
void PlayerModel_stopMovingLeft(PlayerModel& player);
void PlayerModel_stopMovingRight(PlayerModel& player);
void PlayerModel_stopMovingDown(PlayerModel& player);
void PlayerModel_stopMovingUp(PlayerModel& player);
void PlayerModel_jump(PlayerModel& player);
// Uses the switch or the teleport in the player's tile; nothing on any other block.
void PlayerModel_action(PlayerModel& player);

// The jump request and the animation frame of one tick; the player step calls it.
void PlayerModel_update(PlayerModel& player);
void PlayerModel_setAnimationState(PlayerModel& player, int32_t event);
const char* PlayerModel_getSpriteName(const PlayerModel& player);

// One tick of play: moves the player, advances tickCount and runs LevelModel_update, then resolves the
// ground, walls, ceiling, ladders, powerups, block effects and breath. The tick is the number of steps
// since the level started (1 for the first step). Sounds go through SoundSink_play.
PlayerStepOutcome PlayerModel_step(PlayerModel& player, int32_t& tickCount);
// The same, visiting only the given block slots (ascending) in the level's update where every slot would
// be visited (nullptr: every slot): they must include every slot whose block a step can move, change or
// empty, and every phasing block. Blocks of other kinds never change, so the step comes out the same.
PlayerStepOutcome PlayerModel_stepSlots(PlayerModel& player, int32_t& tickCount, const int16_t* stepSlots,
                                        int32_t stepSlotCount);
