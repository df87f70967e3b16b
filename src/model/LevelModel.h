#pragma once

#include <cstdint>
#include <memory>

#include "framework/VarnObject.h"

// One level: a 32 by 30 grid of 16-pixel tiles, its powerups, the player's start tile and the water.
// Level pixels run from (0, 0) at the top-left to (512, 480); the water level counts upwards from the
// bottom edge, so the surface lies at y = 480 - waterLevel.

constexpr int32_t LEVEL_WIDTH = 32;
constexpr int32_t LEVEL_HEIGHT = 30;
// The simulation runs this many steps a second of play; phasing periods and breath count in them.
constexpr int32_t LEVEL_STEPS_PER_SECOND = 60;
constexpr int32_t BLOCK_COUNT = 960; // slot index = column + 32 * row
constexpr int32_t TILE_SIZE = 16;
constexpr int32_t HALF_TILE_SIZE = TILE_SIZE / 2;                // from a tile's edge to its centre
constexpr int32_t LEVEL_PIXEL_WIDTH = LEVEL_WIDTH * TILE_SIZE;   // 512
constexpr int32_t LEVEL_PIXEL_HEIGHT = LEVEL_HEIGHT * TILE_SIZE; // 480
constexpr int32_t MAX_POWERUPS = 40;
constexpr int32_t SWITCH_ID_COUNT = 12;
constexpr int32_t MAX_LEVELS_PER_SET = 100;
constexpr int32_t LEVEL_SET_NAME_MAX = 64; // bytes of a level set's name that are kept
constexpr int32_t BLOCK_REF_COUNT_MAX = 16;

// Values of Block::type. Anything above BLOCK_TYPE_FALLING is not a kind: it is kept as it is and
// never solid.
enum BlockType : int32_t {
    BLOCK_TYPE_NONE = 0,
    BLOCK_TYPE_STONE = 1,
    BLOCK_TYPE_BLUE_SPONGE = 2,
    BLOCK_TYPE_YELLOW_SPONGE = 3,
    BLOCK_TYPE_CRUMBLING = 4,
    BLOCK_TYPE_SWITCHABLE = 5,
    BLOCK_TYPE_DEADLY = 6,
    BLOCK_TYPE_MOVING = 7,
    BLOCK_TYPE_FLOATING = 8,
    BLOCK_TYPE_PHASING = 9,
    BLOCK_TYPE_LOCKED = 10,
    BLOCK_TYPE_LADDER = 11,
    BLOCK_TYPE_SWITCH = 12,
    BLOCK_TYPE_PUSHABLE = 13,
    BLOCK_TYPE_TRAMPOLINE = 14,
    BLOCK_TYPE_TELEPORT = 15,
    BLOCK_TYPE_FIRE = 16,
    BLOCK_TYPE_ICE = 17,
    BLOCK_TYPE_SAND = 18,
    BLOCK_TYPE_STICKY = 19,
    BLOCK_TYPE_FALLING = 20,
};
constexpr int32_t BLOCK_TYPE_COUNT = 21; // kinds 0 to 20

enum PowerupType : int32_t {
    POWERUP_TYPE_KEY = 1,
    POWERUP_TYPE_HEART = 2,
    POWERUP_TYPE_GEM = 3,
};

// Up is towards smaller y.
enum Direction : int32_t {
    DIRECTION_LEFT = 0,
    DIRECTION_RIGHT = 1,
    DIRECTION_UP = 2,
    DIRECTION_DOWN = 3,
};

// One slot of the grid. The per-kind fields are kept side by side rather than overlaid; every kind reads
// and writes only its own, and all of them are zero in a new block.
// The ranges of the block properties a level file holds.
constexpr int32_t SWITCHABLE_ID_MAX = 15;   // the switch IDs a switchable block lists
constexpr int32_t BLOCK_ID_MAX = 65535;     // a switch's or a teleport's ID: 16 bits
constexpr int32_t PHASING_SECONDS_MAX = 31; // initial delay, on and off periods: 5 bits
// 16.16 fixed point, as moving blocks keep their speed.
constexpr int32_t FIXED_ONE = 65536;
constexpr int32_t MOVING_SPEED_STEP = FIXED_ONE / 8;         // the file stores eighths of a pixel per tick
constexpr int32_t MOVING_SPEED_MAX = 31 * MOVING_SPEED_STEP; // 3.875 pixels per tick (0x3E000)
inline double Fixed_toDouble(int32_t value) {
    return value / static_cast<double>(FIXED_ONE);
}
// Truncated towards zero.
inline int32_t Fixed_fromDouble(double value) {
    return static_cast<int32_t>(value * FIXED_ONE);
}

struct Block {
    int32_t type = BLOCK_TYPE_NONE; // a BlockType, or a value above 20 kept unchanged

    // BLOCK_TYPE_SWITCHABLE: the switches (0 to 15) that toggle it; whether it is currently solid.
    int32_t switchIDs[SWITCH_ID_COUNT] = {};
    bool on = false;

    // BLOCK_TYPE_MOVING: a Direction; 16.16 fixed-point pixels per tick (0 to 3.875 in eighths).
    int32_t direction = 0;
    int32_t speed = 0;

    // BLOCK_TYPE_FLOATING, BLOCK_TYPE_PUSHABLE, BLOCK_TYPE_ICE, BLOCK_TYPE_FALLING: vertical speed in
    // 1/256 pixel per tick, positive downwards.
    int16_t velocityY = 0;

    // The pixel centre of the free-moving kinds (moving, floating, pushable, ice, falling): where the
    // block really is. Other kinds sit in their slot, centred on (16 tileX + 8, 16 tileY + 8).
    float x = 0.0f;
    float y = 0.0f;

    // BLOCK_TYPE_PHASING: whole seconds (0 to 31); solid state until the initial delay has passed.
    int32_t initialDelay = 0;
    int32_t onPeriod = 0;
    int32_t offPeriod = 0;
    bool initiallyOn = false;

    // BLOCK_TYPE_SWITCH: the ID it toggles.
    int32_t switchID = 0;

    // BLOCK_TYPE_TELEPORT: teleports with equal IDs form a ring.
    int32_t teleportID = 0;

    // BLOCK_TYPE_FALLING: the player stands on it and the countdown runs; ticks left; it has come loose.
    bool triggered = false;
    int32_t countdown = 0;
    bool falling = false;

    // The slot the block was placed in (column, row); never changes, also for blocks that move.
    int32_t tileX = 0;
    int32_t tileY = 0;
    // Bit d: carried in Direction d during the current simulation step; cleared at the start of each step.
    uint8_t carriedFlags = 0;
    // The slot empties at the start of the next simulation step.
    bool destroyed = false;

    friend bool operator==(const Block&, const Block&) = default;
};

struct Powerup {
    int32_t type = 0; // a PowerupType; other values are worth nothing and are not drawn
    int32_t tileX = 0;
    int32_t tileY = 0;

    friend bool operator==(const Powerup&, const Powerup&) = default;
};

// An entry of the list from LevelModel_getBlockRefsOccupyingTilePosition: the slot of a free-moving block.
struct BlockRef {
    int32_t tileX = 0;
    int32_t tileY = 0;
    BlockRef* next = nullptr;
};

// Constructing a LevelModel gives the empty level: player start (16, 28), a stone floor in row 29,
// no powerups, water at -100 rising 0.3 pixels per tick.
struct LevelModel : VarnObject {
    int32_t playerStartX = 16;
    int32_t playerStartY = 28;
    Block blocks[BLOCK_COUNT];
    uint32_t powerupCount = 0; // 0 to MAX_POWERUPS
    Powerup powerups[MAX_POWERUPS];
    float waterLevel = -100.0f; // pixels above the level's bottom edge
    float waterSpeed = 0.3f;    // pixels per tick
    int32_t reserved = 0;       // a 16-bit value carried through the file format untouched
    int32_t waterTileRow = -6;  // LevelModel_waterTileRow(waterLevel)

    LevelModel();
};

// Every field, all 960 blocks and all 40 powerup records included (used or not).
bool operator==(const LevelModel& a, const LevelModel& b);

std::unique_ptr<LevelModel> LevelModel_create();
// Resets the level to the empty level; answers true.
bool LevelModel_init(LevelModel& level);
std::unique_ptr<LevelModel> LevelModel_copy(const LevelModel& level);
// Makes storage an exact copy of level; answers true.
bool LevelModel_initCopy(LevelModel& storage, const LevelModel& level);

// The row level of a water level: waterLevel / 16 truncated towards zero (a NaN or a level beyond the
// 32-bit range gives INT32_MIN, as the processor's conversion does). Whatever sets waterLevel outside the
// simulation's step keeps waterTileRow in step with it, or the next step sees the water jump rows.
int32_t LevelModel_waterTileRow(float waterLevel);
// Sets waterLevel and the waterTileRow that goes with it.
void LevelModel_setWaterLevel(LevelModel& level, float waterLevel);

// Inverts `on` of every switchable block that lists switchID (once, however often it is listed).
void LevelModel_switchBlocks(LevelModel& level, int32_t switchID);
// Index of the first powerup in that tile, or -1.
int32_t LevelModel_getPowerupByLocation(const LevelModel& level, int32_t tileX, int32_t tileY);
// Removes one powerup keeping the order of the rest; an index not below powerupCount is ignored.
void LevelModel_removePowerupAtIndex(LevelModel& level, int32_t index);
// The free-moving blocks whose 16 by 16 rectangle overlaps tile (tileX, tileY), touching edges excluded,
// in slot order and at most BLOCK_REF_COUNT_MAX of them; nullptr when none. The list belongs to the
// auto-free pool and is valid until the pool is next emptied.
BlockRef* LevelModel_getBlockRefsOccupyingTilePosition(const LevelModel& level, int32_t tileX, int32_t tileY);

// 10 for a key, 50 for a heart, 200 for a gem, 0 for any other value.
int32_t getPowerupPointValue(int32_t type);

// Kinds 7, 8, 13, 17 and 20: their pixel centre, not their slot, says where they are. Inline, as the
// obstacle searches ask it for every block they look at.
inline bool BlockType_isFreeMoving(int32_t type) {
    constexpr uint32_t kinds = 1u << BLOCK_TYPE_MOVING | 1u << BLOCK_TYPE_FLOATING |
                               1u << BLOCK_TYPE_PUSHABLE | 1u << BLOCK_TYPE_ICE | 1u << BLOCK_TYPE_FALLING;
    return type >= 0 && type < 32 && ((kinds >> type) & 1u) != 0;
}
// The sprite atlas name of a kind; nullptr for BLOCK_TYPE_NONE and for values that are not kinds.
const char* BlockType_spriteName(int32_t type);
// The name the editor shows: "" for BLOCK_TYPE_NONE, nullptr for values that are not kinds.
const char* BlockType_label(int32_t type);
// "key", "heart", "gem"; nullptr for any other value.
const char* PowerupType_spriteName(int32_t type);
// "LEFT", "RIGHT", "UP", "DOWN"; nullptr for any other value.
const char* Direction_label(int32_t direction);
