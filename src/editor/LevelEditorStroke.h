#pragma once

#include "model/LevelModel.h"

#include <cstdint>

// The level editor's painting: tools, palette values, and the stroke that a press in the level area
// starts. A stroke paints into a preview of the level's blocks and powerups; the level itself takes the
// preview only when the stroke ends, so that the cross tool's rectangle can still grow and shrink.

enum LevelEditorTool : int32_t {
    LEVEL_EDITOR_TOOL_PENCIL = 100,
    LEVEL_EDITOR_TOOL_CROSS = 101,
    LEVEL_EDITOR_TOOL_ERASER = 102,
    LEVEL_EDITOR_TOOL_ARROW = 103,
};

// Palette values above the block kinds (1 to 20).
enum LevelEditorPaletteValue : int32_t {
    LEVEL_EDITOR_PALETTE_KEY = 21,
    LEVEL_EDITOR_PALETTE_HEART = 22,
    LEVEL_EDITOR_PALETTE_GEM = 23,
    LEVEL_EDITOR_PALETTE_PLAYER_START = 24,
};

constexpr int32_t LEVEL_EDITOR_PALETTE_ROWS = 4;
constexpr int32_t LEVEL_EDITOR_PALETTE_COLUMNS = 7;
// The palette by row: block kinds, powerups and the player start, then one tool per row.
extern const int32_t toolLayout[LEVEL_EDITOR_PALETTE_ROWS][LEVEL_EDITOR_PALETTE_COLUMNS];
// Palette values 1 to 20 are block kinds.
bool LevelEditor_isBlockKind(int32_t value);
// The atlas sprite a palette value is shown with; nullptr for a value that is not in the palette.
const char* LevelEditor_paletteSpriteName(int32_t value);

struct LevelEditorStroke {
    bool strokeActive = false;
    Block blockTemplate; // what the pencil and cross place; all zero while a stroke erases blocks
    bool strokeErasesPowerups = false;
    uint32_t lastStrokeCell = 0; // row * LEVEL_WIDTH + column; the cross tool's start cell
    Block previewBlocks[BLOCK_COUNT];
    uint32_t previewPowerupCount = 0;
    Powerup previewPowerups[MAX_POWERUPS];
    bool tooManyPowerups = false; // a stroke tried to add a powerup beyond MAX_POWERUPS
};

// The block the pencil places for a kind: the kind, every other field zero, and the few fields that a
// usable block of that kind needs (a switch ID of 1, a speed of one pixel per tick, ...).
void initBlockToPlace(Block& block, int32_t kind);

// The cell under a canvas point of the level area, each coordinate limited to the grid.
uint32_t LevelEditor_cellAtPoint(float x, float y);

// A press in the level area with any tool but the arrow: the preview takes the level, the stroke decides
// whether it erases, and the stroke is applied at the cell.
void LevelEditorStroke_begin(LevelEditorStroke& stroke, LevelModel& level, int32_t tool, int32_t paletteValue,
                             uint32_t cell);
// The stroke reaches another cell: the pencil and eraser paint the straight line from the last cell, the
// cross redoes its rectangle from the start cell, the player start moves there.
void applyDrag(LevelEditorStroke& stroke, LevelModel& level, int32_t tool, int32_t paletteValue,
               uint32_t cell);
// The level takes the preview; an erasing stroke's template gets the palette kind's defaults back.
void LevelEditorStroke_end(LevelEditorStroke& stroke, LevelModel& level, int32_t paletteValue);
