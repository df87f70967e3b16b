/*
 * Implements the operations on the fixed-size LevelModel: the constructor lays down the empty
 * level, equality and copying act on the whole structure, and helpers toggle switchable blocks,
 * find and remove powerups and keep waterTileRow in step with waterLevel. The occupancy query
 * scans free-moving blocks by pixel rectangle and returns a linked list whose storage belongs to
 * the auto-free pool. Sprite names and editor labels of block kinds come from a table indexed by
 * block type.
 */
#include "model/LevelModel.h"

#include <algorithm>
#include <cstdio>

#include "framework/AutoFreePool.h"
#include "model/CollisionInternal.h"

namespace {

struct BlockTypeInfo {
    const char* spriteName;
    const char* label;
};

// Indexed directly by the BlockType value, so the entries must stay in enum order; entry 0 has no
// sprite and an empty label.
const BlockTypeInfo blockTypeInfo[BLOCK_TYPE_COUNT] = {
    {nullptr, ""},
    {"stoneblock", "Stone block"},
    {"blueblock", "Blue sponge"},
    {"yellowblock", "Yellow sponge"},
    {"crumblingblock", "Crumbling block"},
    {"switchableblock", "Switchable block"},
    {"deadlyblock", "Deadly block"},
    {"movingblock", "Moving block"},
    {"woodblock", "Floating block"},
    {"phasingblock", "Phasing block"},
    {"lockedblock", "Locked block"},
    {"ladder", "Ladder"},
    {"switch", "Switch"},
    {"boulder", "Pushable block"},
    {"trampoline", "Trampoline"},
    {"teleport", "Teleport"},
    {"fireblock", "Fire"},
    {"iceblock", "Ice block"},
    {"sandblock", "Sand block"},
    {"stickyblock", "Sticky block"},
    {"fallingblock", "Falling block"},
};

// The storage behind one block-reference list; the pool owns it as a whole.
struct BlockRefList {
    // One allocation per query with room for BLOCK_REF_COUNT_MAX entries, which link to each other
    // through next.
    BlockRef entries[BLOCK_REF_COUNT_MAX];
};

} // namespace

LevelModel::LevelModel() {
    // Every slot gets its column and row from its index: slot 33 is column 1, row 1.
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        blocks[slot].tileX = slot % LEVEL_WIDTH;
        blocks[slot].tileY = slot / LEVEL_WIDTH;
    }
    // Slots 928 to 959 form row 29, the bottom row, which becomes the stone floor.
    for (int32_t slot = BLOCK_COUNT - LEVEL_WIDTH; slot < BLOCK_COUNT; slot++) {
        blocks[slot].type = BLOCK_TYPE_STONE;
    }
}

bool operator==(const LevelModel& a, const LevelModel& b) {
    // Every block and powerup record is compared, used or not, so levels with the same powerups
    // but different unused records compare unequal, and a NaN water level makes a level unequal
    // even to itself.
    return a.playerStartX == b.playerStartX && a.playerStartY == b.playerStartY &&
           std::equal(a.blocks, a.blocks + BLOCK_COUNT, b.blocks) && a.powerupCount == b.powerupCount &&
           std::equal(a.powerups, a.powerups + MAX_POWERUPS, b.powerups) && a.waterLevel == b.waterLevel &&
           a.waterSpeed == b.waterSpeed && a.reserved == b.reserved && a.waterTileRow == b.waterTileRow;
}

int32_t LevelModel_waterTileRow(float waterLevel) {
    // Multiplying by 0.0625 divides by the 16-pixel tile size: -100 gives -6.25, truncated to -6.
    return truncToInt32(waterLevel * 0.0625f);
}

void LevelModel_setWaterLevel(LevelModel& level, float waterLevel) {
    level.waterLevel = waterLevel;
    level.waterTileRow = LevelModel_waterTileRow(waterLevel);
}

std::unique_ptr<LevelModel> LevelModel_create() {
    return std::make_unique<LevelModel>();
}

bool LevelModel_init(LevelModel& level) {
    // Assigns a freshly constructed level, so every field, all blocks and powerups included,
    // returns to its default.
    level = LevelModel();
    return true;
}

std::unique_ptr<LevelModel> LevelModel_copy(const LevelModel& level) {
    return std::make_unique<LevelModel>(level);
}

bool LevelModel_initCopy(LevelModel& storage, const LevelModel& level) {
    storage = level;
    return true;
}

void LevelModel_switchBlocks(LevelModel& level, int32_t switchID) {
    for (Block& block : level.blocks) {
        if (block.type != BLOCK_TYPE_SWITCHABLE) {
            continue;
        }
        // std::find stops at the first match, so an ID listed several times still toggles the
        // block once.
        if (std::find(block.switchIDs, block.switchIDs + SWITCH_ID_COUNT, switchID) !=
            block.switchIDs + SWITCH_ID_COUNT) {
            block.on = !block.on;
        }
    }
}

int32_t LevelModel_getPowerupByLocation(const LevelModel& level, int32_t tileX, int32_t tileY) {
    // Clamped so a powerupCount above MAX_POWERUPS never reads past the array.
    uint32_t count = std::min<uint32_t>(level.powerupCount, MAX_POWERUPS);
    for (uint32_t index = 0; index < count; index++) {
        if (level.powerups[index].tileX == tileX && level.powerups[index].tileY == tileY) {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

void LevelModel_removePowerupAtIndex(LevelModel& level, int32_t index) {
    uint32_t count = std::min<uint32_t>(level.powerupCount, MAX_POWERUPS);
    if (index < 0 || static_cast<uint32_t>(index) >= count) {
        return;
    }
    // Later records shift down one place; the old last record stays in the array past the new
    // count, which operator== still sees.
    std::copy(level.powerups + index + 1, level.powerups + count, level.powerups + index);
    level.powerupCount = count - 1;
}

BlockRef* LevelModel_getBlockRefsOccupyingTilePosition(const LevelModel& level, int32_t tileX,
                                                       int32_t tileY) {
    // Computed in double so that no tile coordinate or block position can overflow the comparison.
    const double tileLeft = static_cast<double>(TILE_SIZE) * tileX;
    const double tileTop = static_cast<double>(TILE_SIZE) * tileY;
    const double tileRight = tileLeft + TILE_SIZE;
    const double tileBottom = tileTop + TILE_SIZE;

    BlockRefList* list = nullptr;
    int32_t count = 0;
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const Block& block = level.blocks[slot];
        // Only free-moving kinds are checked; blocks that stay in their slot never appear in the
        // list.
        if (!BlockType_isFreeMoving(block.type)) {
            continue;
        }
        // The block's rectangle reaches 8 pixels on each side of its centre.
        const double left = static_cast<double>(block.x) - HALF_TILE_SIZE;
        const double top = static_cast<double>(block.y) - HALF_TILE_SIZE;
        // Strict comparisons leave out blocks that only touch the tile: a block centred at x = 24
        // spans 16 to 32, so it overlaps column 1 but not column 0, whose right edge is 16.
        if (!(left < tileRight && left + TILE_SIZE > tileLeft && top < tileBottom &&
              top + TILE_SIZE > tileTop)) {
            continue;
        }
        // Allocated only on the first hit, so a query with no match allocates nothing and answers
        // nullptr.
        if (list == nullptr) {
            list = AutoFreePool_add(std::make_unique<BlockRefList>());
        }
        BlockRef& entry = list->entries[count];
        entry.tileX = slot % LEVEL_WIDTH;
        entry.tileY = slot / LEVEL_WIDTH;
        entry.next = nullptr;
        // Each new entry is linked from the previous one; the last keeps next as nullptr and ends
        // the list.
        if (count > 0) {
            list->entries[count - 1].next = &entry;
        }
        count++;
        // After the 16th entry the scan stops, so later overlapping blocks in slot order are left
        // out.
        if (count >= BLOCK_REF_COUNT_MAX) {
            std::fputs("Warning: blockRefCount >= BLOCK_REF_COUNT_MAX!\n", stdout);
            break;
        }
    }
    return list == nullptr ? nullptr : &list->entries[0];
}

int32_t getPowerupPointValue(int32_t type) {
    switch (type) {
    case POWERUP_TYPE_KEY:
        return 10;
    case POWERUP_TYPE_HEART:
        return 50;
    case POWERUP_TYPE_GEM:
        return 200;
    default:
        return 0;
    }
}

const char* BlockType_spriteName(int32_t type) {
    // Out-of-range values are refused before the table is indexed.
    return type >= 0 && type < BLOCK_TYPE_COUNT ? blockTypeInfo[type].spriteName : nullptr;
}

const char* BlockType_label(int32_t type) {
    return type >= 0 && type < BLOCK_TYPE_COUNT ? blockTypeInfo[type].label : nullptr;
}

const char* PowerupType_spriteName(int32_t type) {
    switch (type) {
    case POWERUP_TYPE_KEY:
        return "key";
    case POWERUP_TYPE_HEART:
        return "heart";
    case POWERUP_TYPE_GEM:
        return "gem";
    default:
        return nullptr;
    }
}

const char* Direction_label(int32_t direction) {
    static const char* const labels[] = {"LEFT", "RIGHT", "UP", "DOWN"};
    // Indexed by the Direction value, 0 for LEFT up to 3 for DOWN.
    return direction >= 0 && direction < 4 ? labels[direction] : nullptr;
}
