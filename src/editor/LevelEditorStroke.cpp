/*
 * Turns presses and drags in the level area into edits. LevelEditorStroke_begin copies the level
 * into the stroke's preview, decides whether the stroke erases, and paints the first cell. Each
 * applyDrag then paints into that preview, and LevelEditorStroke_end copies the preview back into
 * the level. The calls must come in that order, begin once, applyDrag any number of times, then
 * end, because only begin sets strokeActive and only end hands the preview to the level. The
 * stroke's template, erase flag and last cell are the state these calls share.
 */
#include "editor/LevelEditorStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Row-major, four rows of seven: five block kinds, then a powerup or the player start, then one
// tool in the last column.
const int32_t toolLayout[LEVEL_EDITOR_PALETTE_ROWS][LEVEL_EDITOR_PALETTE_COLUMNS] = {
    {BLOCK_TYPE_STONE, BLOCK_TYPE_LADDER, BLOCK_TYPE_BLUE_SPONGE, BLOCK_TYPE_YELLOW_SPONGE, BLOCK_TYPE_LOCKED,
     LEVEL_EDITOR_PALETTE_KEY, LEVEL_EDITOR_TOOL_PENCIL},
    {BLOCK_TYPE_DEADLY, BLOCK_TYPE_TELEPORT, BLOCK_TYPE_SWITCH, BLOCK_TYPE_SWITCHABLE, BLOCK_TYPE_CRUMBLING,
     LEVEL_EDITOR_PALETTE_HEART, LEVEL_EDITOR_TOOL_CROSS},
    {BLOCK_TYPE_FALLING, BLOCK_TYPE_PUSHABLE, BLOCK_TYPE_FLOATING, BLOCK_TYPE_ICE, BLOCK_TYPE_FIRE,
     LEVEL_EDITOR_PALETTE_GEM, LEVEL_EDITOR_TOOL_ERASER},
    {BLOCK_TYPE_MOVING, BLOCK_TYPE_PHASING, BLOCK_TYPE_TRAMPOLINE, BLOCK_TYPE_SAND, BLOCK_TYPE_STICKY,
     LEVEL_EDITOR_PALETTE_PLAYER_START, LEVEL_EDITOR_TOOL_ARROW},
};

namespace {

// Only key, heart and gem count; the player start value right above them is excluded.
bool isPowerupValue(int32_t value) {
    return value >= LEVEL_EDITOR_PALETTE_KEY && value <= LEVEL_EDITOR_PALETTE_GEM;
}

// Maps a palette value onto the powerup types in the same order, so heart gives POWERUP_TYPE_KEY +
// 1 and gem gives POWERUP_TYPE_KEY + 2.
int32_t powerupKind(int32_t paletteValue) {
    return paletteValue - LEVEL_EDITOR_PALETTE_KEY + POWERUP_TYPE_KEY;
}

int32_t cellColumn(uint32_t cell) {
    return static_cast<int32_t>(cell % LEVEL_WIDTH);
}

int32_t cellRow(uint32_t cell) {
    return static_cast<int32_t>(cell / LEVEL_WIDTH);
}

// Drops whatever the stroke painted so far; the count is capped at MAX_POWERUPS so the loops over
// previewPowerups never read past the array.
void restorePreview(LevelEditorStroke& stroke, const LevelModel& level) {
    std::copy(std::begin(level.blocks), std::end(level.blocks), stroke.previewBlocks);
    stroke.previewPowerupCount = std::min<uint32_t>(level.powerupCount, MAX_POWERUPS);
    std::copy(std::begin(level.powerups), std::end(level.powerups), stroke.previewPowerups);
}

// While a stroke erases blocks the template is all zero, so this writes an empty block; otherwise
// free-moving kinds also get their pixel position at the centre of the cell.
void paintBlock(LevelEditorStroke& stroke, int32_t column, int32_t row) {
    Block& block = stroke.previewBlocks[column + LEVEL_WIDTH * row];
    block = stroke.blockTemplate;
    block.tileX = column;
    block.tileY = row;
    if (BlockType_isFreeMoving(block.type)) {
        block.x = static_cast<float>(TILE_SIZE * column + TILE_SIZE / 2);
        block.y = static_cast<float>(TILE_SIZE * row + TILE_SIZE / 2);
    }
}

// Linear search of the live powerups; -1 when the cell holds none.
int32_t previewPowerupAt(const LevelEditorStroke& stroke, int32_t column, int32_t row) {
    for (uint32_t i = 0; i < stroke.previewPowerupCount; i++) {
        if (stroke.previewPowerups[i].tileX == column && stroke.previewPowerups[i].tileY == row) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// An existing powerup at the cell is removed by shifting the later ones down, which keeps the list
// contiguous, or is retyped. A new one is appended unless the list is full, which only sets
// tooManyPowerups.
void paintPowerup(LevelEditorStroke& stroke, int32_t kind, int32_t column, int32_t row) {
    int32_t index = previewPowerupAt(stroke, column, row);
    if (index >= 0) {
        if (stroke.strokeErasesPowerups) {
            std::copy(stroke.previewPowerups + index + 1, stroke.previewPowerups + stroke.previewPowerupCount,
                      stroke.previewPowerups + index);
            stroke.previewPowerupCount--;
            stroke.previewPowerups[stroke.previewPowerupCount] = Powerup{};
        } else {
            stroke.previewPowerups[index].type = kind;
        }
        return;
    }
    if (stroke.strokeErasesPowerups) {
        return;
    }
    if (stroke.previewPowerupCount >= static_cast<uint32_t>(MAX_POWERUPS)) {
        stroke.tooManyPowerups = true;
        return;
    }
    stroke.previewPowerups[stroke.previewPowerupCount++] = Powerup{kind, column, row};
}

// Values that are neither a block kind nor a powerup, such as the player start or a tool, paint
// nothing here.
void paintCell(LevelEditorStroke& stroke, int32_t paletteValue, int32_t column, int32_t row) {
    if (LevelEditor_isBlockKind(paletteValue)) {
        paintBlock(stroke, column, row);
    } else if (isPowerupValue(paletteValue)) {
        paintPowerup(stroke, powerupKind(paletteValue), column, row);
    }
}

// Every cell of the straight line between two cells, both included: n + 1 evenly spaced points, n being
// the longer of the two distances, each rounded to the nearest cell.
void paintLine(LevelEditorStroke& stroke, int32_t paletteValue, uint32_t fromCell, uint32_t toCell) {
    const int32_t column0 = cellColumn(fromCell);
    const int32_t row0 = cellRow(fromCell);
    const int32_t deltaColumn = cellColumn(toCell) - column0;
    const int32_t deltaRow = cellRow(toCell) - row0;
    const int32_t n = std::max(std::abs(deltaColumn), std::abs(deltaRow));
    // A zero-length line paints its one cell; returning early also avoids dividing by zero below.
    if (n == 0) {
        paintCell(stroke, paletteValue, column0, row0);
        return;
    }
    // Example from column 0 row 0 to column 3 row 1: n is 3, so t is 0, 1/3, 2/3 and 1, the rows
    // round to 0, 0, 1 and 1, and the cells painted are (0,0), (1,0), (2,1) and (3,1).
    for (int32_t i = 0; i <= n; i++) {
        const double t = static_cast<double>(i) / n;
        const auto column = static_cast<int32_t>(std::round(column0 + t * deltaColumn));
        const auto row = static_cast<int32_t>(std::round(row0 + t * deltaRow));
        paintCell(stroke, paletteValue, column, row);
    }
}

// Both corners are included, and either corner may be the upper left one.
void paintRectangle(LevelEditorStroke& stroke, int32_t paletteValue, uint32_t cornerA, uint32_t cornerB) {
    const int32_t columnMin = std::min(cellColumn(cornerA), cellColumn(cornerB));
    const int32_t columnMax = std::max(cellColumn(cornerA), cellColumn(cornerB));
    const int32_t rowMin = std::min(cellRow(cornerA), cellRow(cornerB));
    const int32_t rowMax = std::max(cellRow(cornerA), cellRow(cornerB));
    for (int32_t row = rowMin; row <= rowMax; row++) {
        for (int32_t column = columnMin; column <= columnMax; column++) {
            paintCell(stroke, paletteValue, column, row);
        }
    }
}

} // namespace

bool LevelEditor_isBlockKind(int32_t value) {
    return value >= BLOCK_TYPE_STONE && value <= BLOCK_TYPE_FALLING;
}

// Block kinds take their sprite from BlockType_spriteName; any other value outside the switch gets
// nullptr.
const char* LevelEditor_paletteSpriteName(int32_t value) {
    switch (value) {
    case LEVEL_EDITOR_PALETTE_KEY:
        return "key";
    case LEVEL_EDITOR_PALETTE_HEART:
        return "heart";
    case LEVEL_EDITOR_PALETTE_GEM:
        return "gem";
    case LEVEL_EDITOR_PALETTE_PLAYER_START:
        return "player_front";
    case LEVEL_EDITOR_TOOL_PENCIL:
        return "pencil";
    case LEVEL_EDITOR_TOOL_CROSS:
        return "cross";
    case LEVEL_EDITOR_TOOL_ERASER:
        return "eraser";
    case LEVEL_EDITOR_TOOL_ARROW:
        return "arrow";
    default:
        return LevelEditor_isBlockKind(value) ? BlockType_spriteName(value) : nullptr;
    }
}

void initBlockToPlace(Block& block, int32_t kind) {
    // Resetting the whole block first keeps no field of the previously selected kind.
    block = Block{};
    block.type = kind;
    switch (kind) {
    case BLOCK_TYPE_SWITCHABLE:
        block.switchIDs[0] = 1;
        block.on = true;
        break;
    case BLOCK_TYPE_MOVING:
        block.direction = DIRECTION_RIGHT;
        block.speed = 0x10000;
        break;
    case BLOCK_TYPE_PHASING:
        block.initialDelay = 0;
        block.onPeriod = 1;
        block.offPeriod = 1;
        block.initiallyOn = true;
        break;
    case BLOCK_TYPE_SWITCH:
        block.switchID = 1;
        break;
    case BLOCK_TYPE_TELEPORT:
        block.teleportID = 1;
        break;
    default:
        break;
    }
}

// Floor before clamp, so a point left of or above the grid, such as x = -5, lands in the border
// cell, column 0.
uint32_t LevelEditor_cellAtPoint(float x, float y) {
    const auto column = static_cast<int32_t>(std::clamp(std::floor(x / TILE_SIZE), 0.0f, LEVEL_WIDTH - 1.0f));
    const auto row = static_cast<int32_t>(std::clamp(std::floor(y / TILE_SIZE), 0.0f, LEVEL_HEIGHT - 1.0f));
    return static_cast<uint32_t>(column + LEVEL_WIDTH * row);
}

void LevelEditorStroke_begin(LevelEditorStroke& stroke, LevelModel& level, int32_t tool, int32_t paletteValue,
                             uint32_t cell) {
    // Setting the last cell to the pressed cell first makes the first applyDrag a zero-length
    // line, so it paints just that cell.
    stroke.lastStrokeCell = cell;
    stroke.strokeActive = true;
    // The preview must hold the level before the erase decisions below, since they read it.
    restorePreview(stroke, level);
    if (LevelEditor_isBlockKind(paletteValue)) {
        // Pressing on a block of the selected kind takes it away again, and so does the rest of the stroke.
        if (tool == LEVEL_EDITOR_TOOL_ERASER || stroke.previewBlocks[cell].type == paletteValue) {
            stroke.blockTemplate = Block{};
        }
    } else if (isPowerupValue(paletteValue)) {
        int32_t index = previewPowerupAt(stroke, cellColumn(cell), cellRow(cell));
        // The eraser always erases; with another tool, a press on the same kind erases and anything else
        // places (or changes a powerup to the selected kind).
        stroke.strokeErasesPowerups =
            tool == LEVEL_EDITOR_TOOL_ERASER ||
            (index >= 0 && stroke.previewPowerups[index].type == powerupKind(paletteValue));
    }
    applyDrag(stroke, level, tool, paletteValue, cell);
}

void applyDrag(LevelEditorStroke& stroke, LevelModel& level, int32_t tool, int32_t paletteValue,
               uint32_t cell) {
    // A drag without a begun stroke, or a cell index outside the grid, changes nothing.
    if (!stroke.strokeActive || cell >= static_cast<uint32_t>(BLOCK_COUNT)) {
        return;
    }
    // The player start goes straight into the level, not into the preview, and the last cell is
    // left unchanged.
    if (paletteValue == LEVEL_EDITOR_PALETTE_PLAYER_START) {
        level.playerStartX = cellColumn(cell);
        level.playerStartY = cellRow(cell);
        return;
    }
    if (tool == LEVEL_EDITOR_TOOL_CROSS) {
        // The cross keeps its start cell and repaints the whole rectangle each time, so it can
        // shrink as well as grow.
        restorePreview(stroke, level);
        paintRectangle(stroke, paletteValue, stroke.lastStrokeCell, cell);
        return;
    }
    paintLine(stroke, paletteValue, stroke.lastStrokeCell, cell);
    // Pencil and eraser chain their segments, so a fast drag leaves no gaps between the cells it
    // reaches.
    stroke.lastStrokeCell = cell;
}

void LevelEditorStroke_end(LevelEditorStroke& stroke, LevelModel& level, int32_t paletteValue) {
    if (!stroke.strokeActive) {
        return;
    }
    // The whole preview replaces the level's blocks and powerups, including slots past the new
    // count.
    std::copy(std::begin(stroke.previewBlocks), std::end(stroke.previewBlocks), level.blocks);
    level.powerupCount = stroke.previewPowerupCount;
    std::copy(std::begin(stroke.previewPowerups), std::end(stroke.previewPowerups), level.powerups);
    stroke.strokeActive = false;
    // An erasing stroke left the template zeroed; it gets the palette kind's defaults back so the
    // next stroke places blocks again.
    if (stroke.blockTemplate.type == BLOCK_TYPE_NONE && LevelEditor_isBlockKind(paletteValue)) {
        initBlockToPlace(stroke.blockTemplate, paletteValue);
    }
}
