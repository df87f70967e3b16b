// The palette at the sidebar's top: four rows of block kinds, powerups, the player start and the tools.
#include "editor/LevelEditorScreenInternal.h"

#include "graphics/GLTextureAtlas.h"
#include "platform/Shell.h"
#include "ui/StreamDraw.h"

#include <algorithm>
#include <cmath>

namespace {

// Cells are 16 pixels on an 18-pixel pitch, which leaves a 2-pixel gap that the highlight frames
// fill.
constexpr float PALETTE_LEFT = 514.0f;
constexpr float PALETTE_TOP = 2.0f;
constexpr float PALETTE_PITCH = 18.0f;
constexpr float PALETTE_CELL = 16.0f;

// Finds the cells of the selected palette value and tool, with -1 meaning none is shown. Each
// found cell gets a quad 2 pixels larger on every side in its shade, and then a white quad of cell
// size over it. Only a 2-pixel frame remains, and the sprites are drawn over the white afterwards.
void addHighlights(LevelEditorScreen& screen, StreamDrawPass& pass) {
    StreamDraw_setTexture(pass, 0);
    float paletteX = -1.0f, paletteY = -1.0f, toolX = -1.0f, toolY = -1.0f;
    for (int32_t row = 0; row < LEVEL_EDITOR_PALETTE_ROWS; row++) {
        for (int32_t column = 0; column < LEVEL_EDITOR_PALETTE_COLUMNS; column++) {
            const float x = PALETTE_LEFT + PALETTE_PITCH * column;
            const float y = PALETTE_TOP + PALETTE_PITCH * row;
            if (toolLayout[row][column] == screen.selectedPaletteValue) {
                paletteX = x;
                paletteY = y;
            }
            if (toolLayout[row][column] == screen.selectedTool) {
                toolX = x;
                toolY = y;
            }
        }
    }
    const bool placing =
        screen.selectedTool == LEVEL_EDITOR_TOOL_PENCIL || screen.selectedTool == LEVEL_EDITOR_TOOL_CROSS;
    // The palette frame's shade is 0 for Pencil and Cross, the tools that place the palette value,
    // and 0.75 for the others. The tool frame always uses 0.
    const float paletteShade = placing ? 0.0f : 0.75f;
    const struct {
        float x, y, shade;
    } frames[2] = {{paletteX, paletteY, paletteShade}, {toolX, toolY, 0.0f}};
    for (const auto& frame : frames) {
        if (frame.x >= 0.0f) {
            StreamDraw_addQuad(pass, frame.x - 2.0f, frame.y - 2.0f, frame.x + PALETTE_CELL + 2.0f,
                               frame.y + PALETTE_CELL + 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, frame.shade,
                               frame.shade, 1.0f, 1.0f);
        }
    }
    for (const auto& frame : frames) {
        if (frame.x >= 0.0f) {
            StreamDraw_addQuad(pass, frame.x, frame.y, frame.x + PALETTE_CELL, frame.y + PALETTE_CELL, 0.0f,
                               0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}

// Without an atlas the palette shows only its highlights.
void addSprites(LevelEditorScreen& screen, StreamDrawPass& pass) {
    if (screen.spriteAtlas == nullptr) {
        return;
    }
    for (int32_t row = 0; row < LEVEL_EDITOR_PALETTE_ROWS; row++) {
        for (int32_t column = 0; column < LEVEL_EDITOR_PALETTE_COLUMNS; column++) {
            StreamDraw_addSprite(pass, *screen.spriteAtlas,
                                 LevelEditor_paletteSpriteName(toolLayout[row][column]),
                                 PALETTE_LEFT + PALETTE_PITCH * column, PALETTE_TOP + PALETTE_PITCH * row,
                                 0.0f, 1.0f, PALETTE_CELL, -PALETTE_CELL, 1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}

} // namespace

// The column is the floor of (x - 513) / 18, and the row is worked out likewise from y - 1. Both
// are clamped, so presses past an edge pick the edge cell. For example, x 550 gives 37 / 18 =
// 2.05, which is column 2.
bool LevelEditorPalette_press(LevelEditorScreen& screen, const MouseEventData& mouse) {
    const int32_t column = std::clamp(static_cast<int32_t>(std::floor((mouse.x - 513.0f) / PALETTE_PITCH)), 0,
                                      LEVEL_EDITOR_PALETTE_COLUMNS - 1);
    const int32_t row = std::clamp(static_cast<int32_t>(std::floor((mouse.y - 1.0f) / PALETTE_PITCH)), 0,
                                   LEVEL_EDITOR_PALETTE_ROWS - 1);
    const int32_t value = toolLayout[row][column];
    LevelEditorInspectorView& inspector = *screen.inspectorView;
    // Choosing Pencil or Cross never replaces an inspected level block. Only when nothing is
    // inspected and the palette holds a block kind does a fresh template become the inspected
    // block.
    if (value == LEVEL_EDITOR_TOOL_PENCIL || value == LEVEL_EDITOR_TOOL_CROSS) {
        if (inspector.inspectedSlot == INSPECTOR_SLOT_NONE &&
            LevelEditor_isBlockKind(screen.selectedPaletteValue)) {
            initBlockToPlace(screen.blockTemplate, screen.selectedPaletteValue);
            inspector.inspectedSlot = INSPECTOR_SLOT_TEMPLATE;
        }
        screen.selectedTool = value;
    } else if (value == LEVEL_EDITOR_TOOL_ERASER || value == LEVEL_EDITOR_TOOL_ARROW) {
        screen.selectedTool = value;
    } else {
        // Any other cell selects a value. Block kinds reset the template and inspect it, while
        // other values, such as powerups or the player start, leave nothing inspected.
        screen.selectedPaletteValue = value;
        if (LevelEditor_isBlockKind(value)) {
            initBlockToPlace(screen.blockTemplate, value);
            inspector.inspectedSlot = INSPECTOR_SLOT_TEMPLATE;
        } else {
            inspector.inspectedSlot = INSPECTOR_SLOT_NONE;
        }
    }
    Shell_redisplay();
    return true;
}

void LevelEditorPalette_add(LevelEditorScreen& screen, StreamDrawPass& pass) {
    addHighlights(screen, pass);
    addSprites(screen, pass);
}
