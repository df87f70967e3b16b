/*
 * Checks LevelModel through its free functions: a new level's defaults and re-initialisation, deep
 * copies, switch toggling, powerup lookup and removal, water-row arithmetic, point values and kind
 * names, and the search for free-moving blocks overlapping a tile. Blocks live in a flat array
 * indexed by column plus row times the level width. The tests place blocks by writing to that
 * array directly. The block-ref cases share the LevelModelRefs fixture, which builds a fresh level
 * for each case.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "framework/AutoFreePool.h"
#include "model/LevelModel.h"

namespace {

// Flat index of a tile's block: with 32 columns, (3, 2) is slot 3 + 32 * 2 = 67.
int32_t slotOf(int32_t column, int32_t row) {
    return column + LEVEL_WIDTH * row;
}

// A free-moving block of the given kind placed in slot (column, row) with its centre at (x, y).
void placeFreeBlock(LevelModel& level, int32_t type, int32_t column, int32_t row, float x, float y) {
    // Only the kind and centre are written; the slot keeps its own tileX and tileY, and those are
    // what the ref lookup later reports, whatever the position.
    Block& block = level.blocks[slotOf(column, row)];
    block.type = type;
    block.x = x;
    block.y = y;
}

// Walks the linked list the lookup returns and keeps each ref's tile coordinates in list order; an
// empty vector means no block overlaps.
std::vector<std::pair<int32_t, int32_t>> refsAt(const LevelModel& level, int32_t tileX, int32_t tileY) {
    std::vector<std::pair<int32_t, int32_t>> result;
    for (BlockRef* ref = LevelModel_getBlockRefsOccupyingTilePosition(level, tileX, tileY); ref != nullptr;
         ref = ref->next) {
        result.emplace_back(ref->tileX, ref->tileY);
    }
    return result;
}

class LevelModelRefs : public ::testing::Test {
  protected:
    // The tests never free the BlockRef lists they walk; emptying the AutoFreePool after each case
    // is their only cleanup.
    void TearDown() override { AutoFreePool_empty(); }
    std::unique_ptr<LevelModel> level = LevelModel_create();
};

} // namespace

TEST(LevelModel, NewLevelIsEmptyWithAStoneFloor) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    EXPECT_EQ(level->playerStartX, 16);
    EXPECT_EQ(level->playerStartY, 28);
    EXPECT_EQ(level->powerupCount, 0u);
    EXPECT_EQ(level->waterLevel, -100.0f);
    EXPECT_EQ(level->waterSpeed, 0.3f);
    EXPECT_EQ(level->reserved, 0);
    EXPECT_EQ(level->waterTileRow, -6);
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        Block expected;
        // Slots 928 and up are rows 29 onward at 32 per row, and these start as stone; every other
        // slot is empty, with tileX and tileY set to its column and row.
        expected.type = slot >= 928 ? BLOCK_TYPE_STONE : BLOCK_TYPE_NONE;
        expected.tileX = slot % 32;
        expected.tileY = slot / 32;
        ASSERT_EQ(level->blocks[slot], expected) << "slot " << slot;
    }
    for (const Powerup& powerup : level->powerups) {
        EXPECT_EQ(powerup, Powerup{});
    }

    // Re-initialising an edited level gives the same empty level.
    level->blocks[5].type = BLOCK_TYPE_LADDER;
    level->powerupCount = 2;
    level->waterLevel = 12.0f;
    // Init resets the level in place and reports success, so the edits above must vanish and the
    // level must match a fresh one field for field.
    EXPECT_TRUE(LevelModel_init(*level));
    EXPECT_EQ(*level, *LevelModel_create());
}

TEST(LevelModel, CopyIsEqualAndIndependent) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->blocks[100].type = BLOCK_TYPE_FLOATING;
    level->blocks[100].x = 33.5f;
    level->blocks[100].velocityY = -12;
    level->blocks[101].destroyed = true;
    level->powerups[39] = Powerup{POWERUP_TYPE_GEM, 3, 4}; // beyond powerupCount, copied all the same
    level->waterTileRow = 7;

    // The copy starts equal, but the writes below must not reach the original, so no arrays are
    // shared.
    std::unique_ptr<LevelModel> copy = LevelModel_copy(*level);
    EXPECT_EQ(*copy, *level);
    copy->blocks[100].x = 1.0f;
    copy->powerups[39].tileX = 9;
    EXPECT_EQ(level->blocks[100].x, 33.5f);
    EXPECT_EQ(level->powerups[39].tileX, 3);

    // initCopy fills storage the caller owns instead of allocating a new level.
    LevelModel storage;
    EXPECT_TRUE(LevelModel_initCopy(storage, *level));
    EXPECT_EQ(storage, *level);
}

TEST(LevelModel, SwitchBlocksTogglesEachListingBlockOnce) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    Block& twice = level->blocks[0]; // IDs 3, 3, then ten zeros
    twice.type = BLOCK_TYPE_SWITCHABLE;
    twice.switchIDs[0] = 3;
    twice.switchIDs[1] = 3;
    Block& other = level->blocks[1]; // lists every ID 1 to 12 except 3
    other.type = BLOCK_TYPE_SWITCHABLE;
    other.on = true;
    for (int32_t i = 0; i < SWITCH_ID_COUNT; i++) {
        other.switchIDs[i] = i + 1 == 3 ? 15 : i + 1;
    }
    Block& notSwitchable = level->blocks[2]; // holds a matching ID in a field it does not use
    notSwitchable.type = BLOCK_TYPE_SWITCH;
    notSwitchable.switchIDs[0] = 3;

    // ID 3 turns the first block on once, even though it lists 3 twice. The second block lists 15
    // where 3 would be, so it stays on. The SWITCH-type block is not toggled even though its first
    // ID matches.
    LevelModel_switchBlocks(*level, 3);
    EXPECT_TRUE(twice.on);
    EXPECT_TRUE(other.on);
    EXPECT_FALSE(notSwitchable.on);

    // The spare zero entries make ID 0 toggle a block as well.
    LevelModel_switchBlocks(*level, 0);
    EXPECT_FALSE(twice.on);
    EXPECT_TRUE(other.on);

    // 15 stands in the second block's list where 3 would be, so it toggles that block off.
    LevelModel_switchBlocks(*level, 15);
    EXPECT_FALSE(other.on);
}

TEST(LevelModel, PowerupLookupAndRemoval) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->powerups[0] = Powerup{POWERUP_TYPE_KEY, 1, 1};
    level->powerups[1] = Powerup{POWERUP_TYPE_HEART, 5, 6};
    level->powerups[2] = Powerup{POWERUP_TYPE_GEM, 5, 6};
    level->powerups[3] = Powerup{POWERUP_TYPE_GEM, 9, 9}; // not counted
    level->powerupCount = 3;

    // Entries 1 and 2 both sit at (5, 6), and the lookup returns the lower index. (6, 5) swaps the
    // coordinates and misses. (9, 9) is only in entry 3, past powerupCount, so it is not found.
    EXPECT_EQ(LevelModel_getPowerupByLocation(*level, 5, 6), 1);
    EXPECT_EQ(LevelModel_getPowerupByLocation(*level, 1, 1), 0);
    EXPECT_EQ(LevelModel_getPowerupByLocation(*level, 6, 5), -1);
    EXPECT_EQ(LevelModel_getPowerupByLocation(*level, 9, 9), -1);

    // Removing index 0 shifts the later entries down by one and lowers the count.
    LevelModel_removePowerupAtIndex(*level, 0);
    ASSERT_EQ(level->powerupCount, 2u);
    EXPECT_EQ(level->powerups[0], (Powerup{POWERUP_TYPE_HEART, 5, 6}));
    EXPECT_EQ(level->powerups[1], (Powerup{POWERUP_TYPE_GEM, 5, 6}));

    // Indexes outside the used entries change nothing.
    for (int32_t index : {-1, 2, 3, 40, 1000}) {
        LevelModel_removePowerupAtIndex(*level, index);
        EXPECT_EQ(level->powerupCount, 2u) << index;
    }
    // Removing index 1 and then index 0 empties the list, and the old location stops matching.
    LevelModel_removePowerupAtIndex(*level, 1);
    LevelModel_removePowerupAtIndex(*level, 0);
    EXPECT_EQ(level->powerupCount, 0u);
    EXPECT_EQ(LevelModel_getPowerupByLocation(*level, 5, 6), -1);
}

TEST(LevelModel, WaterTileRowTruncatesTheLevelOverSixteenTowardsZero) {
    // The row is the water level divided by 16, truncated toward zero. -100 / 16 = -6.25 gives -6,
    // not -7. 17179869184 / 16 = 1073741824 still fits an int32_t. 1.0e11 / 16 does not fit, and
    // like NaN it yields INT32_MIN.
    const std::pair<float, int32_t> cases[] = {
        {-100.0f, -6},
        {0.0f, 0},
        {15.99f, 0},
        {16.0f, 1},
        {-15.99f, 0},
        {-16.0f, -1},
        {-17.5f, -1},
        {480.0f, 30},
        {17179869184.0f, 1073741824},
        {1.0e11f, INT32_MIN},
        {std::nanf(""), INT32_MIN},
    };
    for (const auto& [waterLevel, row] : cases) {
        EXPECT_EQ(LevelModel_waterTileRow(waterLevel), row) << waterLevel;
    }
    // A new level's row matches its water level; setting the level moves the row with it.
    std::unique_ptr<LevelModel> level = LevelModel_create();
    EXPECT_EQ(level->waterTileRow, LevelModel_waterTileRow(level->waterLevel));
    // 200 / 16 = 12.5, so the stored row becomes 12.
    LevelModel_setWaterLevel(*level, 200.0f);
    EXPECT_EQ(level->waterLevel, 200.0f);
    EXPECT_EQ(level->waterTileRow, 12);
}

TEST(LevelModel, PowerupPointValues) {
    // Types 1, 2 and 3 are worth 10, 50 and 200 points; 0, 4 and -1 fall outside and are worth
    // nothing.
    const std::pair<int32_t, int32_t> cases[] = {{1, 10}, {2, 50}, {3, 200}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& [type, points] : cases) {
        EXPECT_EQ(getPowerupPointValue(type), points) << type;
    }
}

TEST(LevelModel, NamesOfKinds) {
    // NONE has no sprite name but still has a label. Kind 21 and kind -1 fall outside the tables
    // and give nullptr.
    EXPECT_EQ(BlockType_spriteName(BLOCK_TYPE_NONE), nullptr);
    EXPECT_STREQ(BlockType_label(BLOCK_TYPE_NONE), "");
    EXPECT_STREQ(BlockType_spriteName(BLOCK_TYPE_FLOATING), "woodblock");
    EXPECT_STREQ(BlockType_label(BLOCK_TYPE_FLOATING), "Floating block");
    EXPECT_STREQ(BlockType_spriteName(BLOCK_TYPE_PUSHABLE), "boulder");
    EXPECT_STREQ(BlockType_label(BLOCK_TYPE_FIRE), "Fire");
    EXPECT_STREQ(BlockType_spriteName(BLOCK_TYPE_FALLING), "fallingblock");
    EXPECT_EQ(BlockType_spriteName(21), nullptr);
    EXPECT_EQ(BlockType_label(-1), nullptr);
    for (int32_t type = 1; type < BLOCK_TYPE_COUNT; type++) {
        EXPECT_NE(BlockType_spriteName(type), nullptr) << type;
        EXPECT_GT(std::string(BlockType_label(type)).size(), 0u) << type;
    }
    EXPECT_STREQ(PowerupType_spriteName(POWERUP_TYPE_HEART), "heart");
    EXPECT_EQ(PowerupType_spriteName(4), nullptr);
    EXPECT_STREQ(Direction_label(DIRECTION_LEFT), "LEFT");
    EXPECT_STREQ(Direction_label(DIRECTION_DOWN), "DOWN");
    EXPECT_EQ(Direction_label(4), nullptr);
}

TEST_F(LevelModelRefs, OnlyFreeMovingBlocksThatReallyOverlapAreListed) {
    // Every kind at the centre of its own slot in row 5: only the five free-moving ones count.
    for (int32_t type = 1; type <= 22; type++) {
        // A centre of x = 16 * type + 8 and y = 88 puts each block in the middle of tile (type,
        // 5), since row 5 spans 80 to 96. Each block therefore overlaps only its own tile.
        placeFreeBlock(*level, type, type, 5, 16.0f * type + 8.0f, 88.0f);
    }
    for (int32_t type = 1; type <= 22; type++) {
        bool expected = type == 7 || type == 8 || type == 13 || type == 17 || type == 20;
        EXPECT_EQ(refsAt(*level, type, 5).size(), expected ? 1u : 0u) << "kind " << type;
    }
    // Slot 0 is empty after creation, so tile (0, 0) lists nothing.
    EXPECT_TRUE(refsAt(*level, 0, 0).empty());
}

TEST_F(LevelModelRefs, BoundaryAndTouchingEdges) {
    // Centred on the boundary between columns 3 and 4: in both, in neither neighbour.
    placeFreeBlock(*level, BLOCK_TYPE_FLOATING, 10, 2, 64.0f, 40.0f);
    using Refs = std::vector<std::pair<int32_t, int32_t>>;
    // A 16-wide block centred at x = 64 spans 56 to 72. That covers part of column 3 (48 to 64)
    // and part of column 4 (64 to 80). Column 5 only starts at 80.
    EXPECT_EQ(refsAt(*level, 3, 2), (Refs{{10, 2}}));
    EXPECT_EQ(refsAt(*level, 4, 2), (Refs{{10, 2}}));
    EXPECT_TRUE(refsAt(*level, 2, 2).empty()); // left edge x = 56 does not reach 48
    EXPECT_TRUE(refsAt(*level, 5, 2).empty());

    // Bottom edge exactly on the tile's top edge: touching only.
    placeFreeBlock(*level, BLOCK_TYPE_PUSHABLE, 20, 10, 200.0f, 152.0f); // spans y 144 to 160
    // The boulder spans y 144 to 160 and row 10 starts at 160, so a shared edge does not count.
    // Row 9, spanning 144 to 160, does count.
    EXPECT_TRUE(refsAt(*level, 12, 10).empty());
    EXPECT_EQ(refsAt(*level, 12, 9), (Refs{{20, 10}}));
    // A hair further down and it overlaps.
    level->blocks[slotOf(20, 10)].y = 152.001f;
    EXPECT_EQ(refsAt(*level, 12, 10), (Refs{{20, 10}}));

    // Several blocks in one tile come in slot order, from their slots rather than their positions.
    placeFreeBlock(*level, BLOCK_TYPE_MOVING, 1, 29, 300.0f, 300.0f);
    placeFreeBlock(*level, BLOCK_TYPE_ICE, 0, 0, 296.0f, 304.0f);
    placeFreeBlock(*level, BLOCK_TYPE_FALLING, 31, 3, 310.0f, 290.0f);
    // The slots are 0, 127 (31 + 3 * 32) and 929 (1 + 29 * 32). Tile 18 spans 288 to 304, and the
    // three blocks span 292 to 308, 288 to 304 and 302 to 318, so all three overlap it.
    EXPECT_EQ(refsAt(*level, 18, 18), (Refs{{0, 0}, {31, 3}, {1, 29}}));
}

TEST_F(LevelModelRefs, ListStopsAtSixteenWithAWarningOnStandardOutput) {
    for (int32_t i = 0; i < 20; i++) {
        // All twenty blocks centred at (100, 100) span 92 to 108, which overlaps tile 6 (96 to
        // 112).
        placeFreeBlock(*level, BLOCK_TYPE_FLOATING, i, 0, 100.0f, 100.0f);
    }
    testing::internal::CaptureStdout();
    std::vector<std::pair<int32_t, int32_t>> refs = refsAt(*level, 6, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: blockRefCount >= BLOCK_REF_COUNT_MAX!\n");
    // The list is cut at sixteen and keeps the lowest slots, 0 to 15.
    ASSERT_EQ(refs.size(), 16u);
    for (int32_t i = 0; i < 16; i++) {
        EXPECT_EQ(refs[i], std::make_pair(i, 0));
    }

    // Fifteen give no warning.
    for (int32_t i = 15; i < 20; i++) {
        // Clearing slots 15 to 19 leaves fifteen overlapping blocks, one under the cap.
        level->blocks[i].type = BLOCK_TYPE_NONE;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(refsAt(*level, 6, 6).size(), 15u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
