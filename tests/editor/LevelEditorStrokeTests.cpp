// Painting in the level editor: the four tools, the preview, powerups and the player start, on a real
// level model and without GL.
#include "editor/LevelEditorStroke.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Turns a grid position into the row-major index used by the blocks and preview arrays; for
// example, cell(3, 5) is 3 + 5 * LEVEL_WIDTH.
uint32_t cell(int32_t column, int32_t row) {
    return static_cast<uint32_t>(column + LEVEL_WIDTH * row);
}

// Every test gets a new level model and a new stroke, so no painted cells, powerups or flags carry
// over from one test to the next.
class Stroke : public ::testing::Test {
  protected:
    std::unique_ptr<LevelModel> level = LevelModel_create();
    std::unique_ptr<LevelEditorStroke> stroke = std::make_unique<LevelEditorStroke>();

    // Starts the block template as stone, matching the stone value the first pencil test passes as
    // the palette value.
    void SetUp() override { initBlockToPlace(stroke->blockTemplate, BLOCK_TYPE_STONE); }

    // Starts a stroke at a cell, with the tool and palette value that stay fixed until release.
    void press(int32_t tool, int32_t value, uint32_t at) {
        LevelEditorStroke_begin(*stroke, *level, tool, value, at);
    }
    // Drag events carry only the newest cell, so the stroke must fill in any cells skipped between
    // events.
    void drag(int32_t tool, int32_t value, uint32_t at) { applyDrag(*stroke, *level, tool, value, at); }
    // Release takes no cell: it commits whatever the stroke has gathered since the press.
    void release(int32_t value) { LevelEditorStroke_end(*stroke, *level, value); }
    int32_t typeAt(int32_t column, int32_t row) const { return level->blocks[cell(column, row)].type; }
    // Reads the preview buffer, which shows the stroke's pending result before release writes it
    // to the level.
    int32_t previewTypeAt(int32_t column, int32_t row) const {
        return stroke->previewBlocks[cell(column, row)].type;
    }
};

TEST_F(Stroke, PencilClickPlacesThenErasesAndTheWholeStrokeErases) {
    press(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_STONE, cell(3, 5));
    // Block changes are held back until release, unlike the player start later, which moves on
    // press.
    EXPECT_EQ(level->blocks[cell(3, 5)].type, BLOCK_TYPE_NONE) << "the level changes only on release";
    release(BLOCK_TYPE_STONE);
    const Block& placed = level->blocks[cell(3, 5)];
    EXPECT_EQ(placed.type, BLOCK_TYPE_STONE);
    EXPECT_EQ(placed.tileX, 3);
    EXPECT_EQ(placed.tileY, 5);

    // Stone at (4, 5) too, then a stroke that starts on stone erases everything it crosses.
    press(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_STONE, cell(4, 5));
    release(BLOCK_TYPE_STONE);
    press(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_STONE, cell(3, 5));
    // Pressing on a cell that already holds the palette's block turns the template into an empty
    // block, so the whole stroke erases instead of paints.
    EXPECT_EQ(stroke->blockTemplate.type, BLOCK_TYPE_NONE);
    drag(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_STONE, cell(4, 5));
    drag(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_STONE, cell(5, 5)); // empty: stays empty
    release(BLOCK_TYPE_STONE);
    EXPECT_EQ(typeAt(3, 5), BLOCK_TYPE_NONE);
    EXPECT_EQ(typeAt(4, 5), BLOCK_TYPE_NONE);
    EXPECT_EQ(typeAt(5, 5), BLOCK_TYPE_NONE);
    // Once the erasing stroke ends, initBlockToPlace rebuilds the template from the palette value.
    EXPECT_EQ(stroke->blockTemplate.type, BLOCK_TYPE_STONE)
        << "the template comes back after an erasing stroke";
    // Row 29 of a new level is stone, and the erasing stroke never crossed it.
    EXPECT_EQ(typeAt(0, 29), BLOCK_TYPE_STONE) << "the floor is untouched";
}

TEST_F(Stroke, FastStrokeFillsEveryCellOfTheLine) {
    initBlockToPlace(stroke->blockTemplate, BLOCK_TYPE_LADDER);
    press(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_LADDER, cell(0, 10));
    // A jump from column 0 to column 5 in one event must still fill columns 1 to 4.
    drag(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_LADDER, cell(5, 10)); // one drag event across six cells
    release(BLOCK_TYPE_LADDER);
    for (int32_t column = 0; column <= 5; column++) {
        EXPECT_EQ(typeAt(column, 10), BLOCK_TYPE_LADDER) << "column " << column;
    }
    EXPECT_EQ(typeAt(6, 10), BLOCK_TYPE_NONE);

    // A diagonal line: 4 columns over 2 rows rounds halves away from zero.
    initBlockToPlace(stroke->blockTemplate, BLOCK_TYPE_SAND);
    press(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_SAND, cell(10, 0));
    drag(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_SAND, cell(14, 2));
    release(BLOCK_TYPE_SAND);
    // Traced: from (10, 0) to (14, 2) the row is 2 * i / 4, so i = 1 gives 0.5, which rounds to 1,
    // and i = 3 gives 1.5, which rounds to 2.
    const int32_t expectedRows[] = {0, 1, 1, 2, 2}; // rows at t = 0, 1/4, 1/2, 3/4, 1: 0, 0.5, 1, 1.5, 2
    for (int32_t i = 0; i <= 4; i++) {
        EXPECT_EQ(typeAt(10 + i, expectedRows[i]), BLOCK_TYPE_SAND) << "column " << 10 + i;
    }
}

TEST_F(Stroke, CrossRectangleGrowsAndShrinksAndOnlyTheLastIsKept) {
    // The cross tool makes a rectangle with corners at the press cell and the current drag cell,
    // and rebuilds it in the preview on each drag.
    press(LEVEL_EDITOR_TOOL_CROSS, BLOCK_TYPE_STONE, cell(2, 2));
    drag(LEVEL_EDITOR_TOOL_CROSS, BLOCK_TYPE_STONE, cell(6, 6));
    EXPECT_EQ(previewTypeAt(6, 6), BLOCK_TYPE_STONE);
    EXPECT_EQ(previewTypeAt(4, 4), BLOCK_TYPE_STONE);
    // Corners (2, 2) and (3, 1) cover columns 2 to 3 and rows 1 to 2. The earlier cells out to (6,
    // 6) must leave the preview.
    drag(LEVEL_EDITOR_TOOL_CROSS, BLOCK_TYPE_STONE, cell(3, 1)); // shrinks and flips upwards
    EXPECT_EQ(previewTypeAt(6, 6), BLOCK_TYPE_NONE);
    EXPECT_EQ(previewTypeAt(4, 4), BLOCK_TYPE_NONE);
    EXPECT_EQ(stroke->lastStrokeCell, cell(2, 2)) << "the cross keeps its start";
    release(BLOCK_TYPE_STONE);
    int32_t stones = 0;
    // Rows 0 to 28 only, so the stone floor in row 29 is not counted.
    for (int32_t row = 0; row < 29; row++) {
        for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
            stones += typeAt(column, row) == BLOCK_TYPE_STONE;
        }
    }
    EXPECT_EQ(stones, 4); // columns 2 to 3, rows 1 to 2
    EXPECT_EQ(typeAt(2, 1), BLOCK_TYPE_STONE);
    EXPECT_EQ(typeAt(3, 2), BLOCK_TYPE_STONE);
}

TEST_F(Stroke, FreeMovingBlocksGetTheirCellCentreAndKindDefaults) {
    initBlockToPlace(stroke->blockTemplate, BLOCK_TYPE_MOVING);
    press(LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_MOVING, cell(7, 3));
    release(BLOCK_TYPE_MOVING);
    const Block& block = level->blocks[cell(7, 3)];
    // Free-moving blocks get pixel coordinates at the cell centre with 16-pixel cells: 16 * 7 + 8
    // = 120 and 16 * 3 + 8 = 56.
    EXPECT_EQ(block.x, 16.0f * 7 + 8);
    EXPECT_EQ(block.y, 16.0f * 3 + 8);
    EXPECT_EQ(block.direction, DIRECTION_RIGHT);
    EXPECT_EQ(block.speed, 0x10000);

    struct Case {
        int32_t kind;
        Block expected;
    };
    // Each expected block is a default Block with only its kind's fields set, so any field that
    // initBlockToPlace leaves stale fails the comparison.
    Block switchable;
    switchable.type = BLOCK_TYPE_SWITCHABLE;
    switchable.switchIDs[0] = 1;
    switchable.on = true;
    Block phasing;
    phasing.type = BLOCK_TYPE_PHASING;
    phasing.onPeriod = 1;
    phasing.offPeriod = 1;
    phasing.initiallyOn = true;
    Block switchBlock;
    switchBlock.type = BLOCK_TYPE_SWITCH;
    switchBlock.switchID = 1;
    Block teleport;
    teleport.type = BLOCK_TYPE_TELEPORT;
    teleport.teleportID = 1;
    Block ice;
    ice.type = BLOCK_TYPE_ICE;
    for (const Case& c : {Case{BLOCK_TYPE_SWITCHABLE, switchable}, Case{BLOCK_TYPE_PHASING, phasing},
                          Case{BLOCK_TYPE_SWITCH, switchBlock}, Case{BLOCK_TYPE_TELEPORT, teleport},
                          Case{BLOCK_TYPE_ICE, ice}}) {
        Block block;
        // Sets a field that no kind's defaults touch, to show that initBlockToPlace clears it and
        // does not just overwrite some fields.
        block.countdown = 99; // everything else is reset
        initBlockToPlace(block, c.kind);
        EXPECT_EQ(block, c.expected) << "kind " << c.kind;
    }
}

TEST_F(Stroke, PowerupsArePlacedChangedErasedAndLimitedToForty) {
    // Palette values for powerups go to the level's powerup list, not the blocks array, and each
    // keeps its tile coordinates.
    press(LEVEL_EDITOR_TOOL_PENCIL, LEVEL_EDITOR_PALETTE_KEY, cell(1, 1));
    release(LEVEL_EDITOR_PALETTE_KEY);
    ASSERT_EQ(level->powerupCount, 1u);
    EXPECT_EQ(level->powerups[0], (Powerup{POWERUP_TYPE_KEY, 1, 1}));

    // A heart over the key changes its kind; a heart over the heart erases it.
    press(LEVEL_EDITOR_TOOL_PENCIL, LEVEL_EDITOR_PALETTE_HEART, cell(1, 1));
    release(LEVEL_EDITOR_PALETTE_HEART);
    ASSERT_EQ(level->powerupCount, 1u);
    EXPECT_EQ(level->powerups[0].type, POWERUP_TYPE_HEART);
    press(LEVEL_EDITOR_TOOL_PENCIL, LEVEL_EDITOR_PALETTE_HEART, cell(1, 1));
    release(LEVEL_EDITOR_PALETTE_HEART);
    EXPECT_EQ(level->powerupCount, 0u);

    // Forty keys fill the level; the 41st adds nothing and says so.
    press(LEVEL_EDITOR_TOOL_CROSS, LEVEL_EDITOR_PALETTE_KEY, cell(0, 0));
    drag(LEVEL_EDITOR_TOOL_CROSS, LEVEL_EDITOR_PALETTE_KEY, cell(19, 1));
    release(LEVEL_EDITOR_PALETTE_KEY);
    ASSERT_EQ(level->powerupCount, 40u);
    EXPECT_FALSE(stroke->tooManyPowerups);
    // A 41st placement leaves the count alone and sets tooManyPowerups. The lookup below confirms
    // nothing was stored at (5, 5).
    press(LEVEL_EDITOR_TOOL_PENCIL, LEVEL_EDITOR_PALETTE_KEY, cell(5, 5));
    release(LEVEL_EDITOR_PALETTE_KEY);
    EXPECT_EQ(level->powerupCount, 40u);
    EXPECT_TRUE(stroke->tooManyPowerups);
    EXPECT_EQ(LevelModel_getPowerupByLocation(*level, 5, 5), -1);

    // The eraser removes whatever kind lies there, keeping the others in order.
    stroke->tooManyPowerups = false;
    // The palette holds a gem, but the eraser still removes the keys at columns 0 to 2, going from
    // 40 to 37. The key at (3, 0) moves to the front, so the order is kept.
    press(LEVEL_EDITOR_TOOL_ERASER, LEVEL_EDITOR_PALETTE_GEM, cell(0, 0));
    drag(LEVEL_EDITOR_TOOL_ERASER, LEVEL_EDITOR_PALETTE_GEM, cell(2, 0));
    release(LEVEL_EDITOR_PALETTE_GEM);
    EXPECT_EQ(level->powerupCount, 37u);
    EXPECT_EQ(level->powerups[0], (Powerup{POWERUP_TYPE_KEY, 3, 0}));
}

TEST_F(Stroke, EraserClearsAnyBlockAndPlayerStartMovesDirectly) {
    initBlockToPlace(stroke->blockTemplate, BLOCK_TYPE_LADDER);
    // The eraser ignores the palette kind and clears the stone floor cells it crosses.
    press(LEVEL_EDITOR_TOOL_ERASER, BLOCK_TYPE_LADDER, cell(0, 29));
    drag(LEVEL_EDITOR_TOOL_ERASER, BLOCK_TYPE_LADDER, cell(3, 29));
    release(BLOCK_TYPE_LADDER);
    for (int32_t column = 0; column <= 3; column++) {
        EXPECT_EQ(typeAt(column, 29), BLOCK_TYPE_NONE);
    }
    EXPECT_EQ(typeAt(4, 29), BLOCK_TYPE_STONE);
    EXPECT_EQ(stroke->blockTemplate.type, BLOCK_TYPE_LADDER) << "the palette kind's defaults after erasing";

    // The player start is written to the level on press and follows each drag, without waiting for
    // release.
    press(LEVEL_EDITOR_TOOL_PENCIL, LEVEL_EDITOR_PALETTE_PLAYER_START, cell(9, 4));
    EXPECT_EQ(level->playerStartX, 9);
    drag(LEVEL_EDITOR_TOOL_PENCIL, LEVEL_EDITOR_PALETTE_PLAYER_START, cell(11, 6));
    release(LEVEL_EDITOR_PALETTE_PLAYER_START);
    EXPECT_EQ(level->playerStartX, 11);
    EXPECT_EQ(level->playerStartY, 6);
}

TEST(LevelEditorCells, PointsOutsideTheGridAreLimitedToIt) {
    // Points are divided by the 16-pixel cell size and clamped to the grid. Negative points land
    // on (0, 0), and 512 or more lands on the last column.
    EXPECT_EQ(LevelEditor_cellAtPoint(-40.0f, -3.0f), cell(0, 0));
    EXPECT_EQ(LevelEditor_cellAtPoint(511.9f, 479.9f), cell(31, 29));
    EXPECT_EQ(LevelEditor_cellAtPoint(512.0f, 900.0f), cell(31, 29));
    // 31.9 / 16 is about 1.99, which truncates to row 1, so a point on a cell's lower edge stays
    // in that cell.
    EXPECT_EQ(LevelEditor_cellAtPoint(16.0f, 31.9f), cell(1, 1));
}

TEST(LevelEditorPalette, EveryValueHasASprite) {
    // Walks every palette value in toolLayout, so a new palette entry without a sprite name fails
    // here.
    for (const auto& row : toolLayout) {
        for (int32_t value : row) {
            EXPECT_NE(LevelEditor_paletteSpriteName(value), nullptr) << value;
        }
    }
    EXPECT_STREQ(LevelEditor_paletteSpriteName(LEVEL_EDITOR_PALETTE_PLAYER_START), "player_front");
    EXPECT_STREQ(LevelEditor_paletteSpriteName(BLOCK_TYPE_PUSHABLE), "boulder");
    // A value with no sprite gives nullptr rather than a name.
    EXPECT_EQ(LevelEditor_paletteSpriteName(0), nullptr);
}

} // namespace
