// The editor's mouse: a press goes to the open question, the menu, the palette, the sidebar's inspector
// and water lines, or the level area; drags and releases continue what the press started.
#include "editor/LevelEditorScreenInternal.h"

#include "platform/Shell.h"
#include "session/GameSession.h"

#include <cmath>

namespace {

// The inspector edits a block in place; only edits of a block in the level are unsaved changes, not
// edits of the template.
bool inspectorEdit(LevelEditorScreen& screen, bool (*edit)(LevelEditorInspectorView&, const MouseEventData&),
                   const MouseEventData& mouse) {
    LevelEditorInspectorView& inspector = *screen.inspectorView;
    Block* block = inspector.inspectedBlock;
    const Block before = block != nullptr ? *block : Block{};
    const bool handled = edit(inspector, mouse);
    if (block != nullptr && block != &screen.blockTemplate && !(*block == before)) {
        screen.gameSession->unsavedEditorChanges = true;
    }
    return handled;
}

bool pressSidebar(LevelEditorScreen& screen, const MouseEventData& mouse) {
    LevelModel* level = LevelEditorScreen_currentLevel(screen);
    const float inspectorTop = static_cast<float>(screen.inspectorView->top);
    if (mouse.y >= inspectorTop && mouse.y <= inspectorTop + LEVEL_EDITOR_INSPECTOR_HEIGHT) {
        screen.draggingInspector = true;
        const bool handled = inspectorEdit(screen, LevelEditorInspectorView_mouseDown, mouse);
        if (handled) {
            Shell_redisplay();
        }
        return handled;
    }
    if (level == nullptr) {
        return false;
    }
    if (mouse.y >= LEVEL_EDITOR_WATER_LEVEL_TOP && mouse.y < LEVEL_EDITOR_WATER_SPEED_TOP) {
        screen.draggingWaterLevel = true;
        screen.dragAnchorX = std::round(mouse.windowX);
        screen.dragAnchorY = static_cast<float>(std::round(mouse.windowY) + level->waterLevel);
    } else if (mouse.y >= LEVEL_EDITOR_WATER_SPEED_TOP && mouse.y < LEVEL_EDITOR_WATER_SPEED_BOTTOM) {
        screen.draggingWaterSpeed = true;
        screen.dragAnchorX = std::round(mouse.windowX);
        screen.dragAnchorY = static_cast<float>(std::round(mouse.windowY) +
                                                level->waterSpeed / LEVEL_EDITOR_WATER_SPEED_PER_PIXEL);
    } else {
        return false;
    }
    Shell_redisplay();
    return true;
}

bool pressLevelArea(LevelEditorScreen& screen, const MouseEventData& mouse) {
    LevelModel* level = LevelEditorScreen_currentLevel(screen);
    screen.tooManyPowerups = false;
    screen.saveFailed = false;
    if (level == nullptr) {
        return false;
    }
    const uint32_t cell = LevelEditor_cellAtPoint(mouse.x, mouse.y);
    if (screen.selectedTool == LEVEL_EDITOR_TOOL_ARROW) {
        Block& block = level->blocks[cell];
        if (block.type != BLOCK_TYPE_NONE) {
            screen.selectedPaletteValue = block.type;
            screen.blockTemplate = block; // the pencil now places copies of it
            screen.inspectorView->inspectedBlock = &block;
        } else {
            screen.inspectorView->inspectedBlock = nullptr;
        }
    } else {
        LevelEditorStroke_begin(screen, *level, screen.selectedTool, screen.selectedPaletteValue, cell);
        screen.gameSession->unsavedEditorChanges = true;
    }
    Shell_redisplay();
    return true;
}

} // namespace

bool LevelEditorMouse_down(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    const auto& mouse = *static_cast<const MouseEventData*>(eventData);
    if (screen.confirmation != LEVEL_EDITOR_CONFIRMATION_NONE) {
        return LevelEditorConfirmation_press(screen, mouse);
    }
    if (LevelEditorScreen_isDragActive(screen)) {
        return false; // a second button during a drag
    }
    const bool inSidebar = mouse.x >= LEVEL_EDITOR_SIDEBAR_LEFT && mouse.x <= LEVEL_EDITOR_CANVAS_WIDTH;
    if (inSidebar && mouse.y >= LEVEL_EDITOR_MENU_TOP) {
        return LevelEditorMenu_press(screen, mouse);
    }
    if (mouse.x >= LEVEL_EDITOR_SIDEBAR_LEFT && mouse.y <= LEVEL_EDITOR_PALETTE_BOTTOM) {
        return LevelEditorPalette_press(screen, mouse);
    }
    if (inSidebar) {
        return pressSidebar(screen, mouse);
    }
    if (mouse.x <= LEVEL_EDITOR_SIDEBAR_LEFT) {
        return pressLevelArea(screen, mouse);
    }
    return false;
}

bool LevelEditorMouse_dragged(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    const auto& mouse = *static_cast<const MouseEventData*>(eventData);
    LevelModel* level = LevelEditorScreen_currentLevel(screen);
    if (level == nullptr) {
        return false;
    }
    if (screen.strokeActive) {
        applyDrag(screen, *level, screen.selectedTool, screen.selectedPaletteValue,
                  LevelEditor_cellAtPoint(mouse.x, mouse.y));
    } else if (screen.draggingWaterLevel) {
        level->waterLevel = static_cast<float>(std::round(screen.dragAnchorY - mouse.windowY));
        screen.gameSession->unsavedEditorChanges = true;
    } else if (screen.draggingWaterSpeed) {
        level->waterSpeed = static_cast<float>(std::round(screen.dragAnchorY - mouse.windowY) *
                                               LEVEL_EDITOR_WATER_SPEED_PER_PIXEL);
        screen.gameSession->unsavedEditorChanges = true;
    } else if (screen.draggingInspector) {
        return inspectorEdit(screen, LevelEditorInspectorView_mouseDragged, mouse);
    } else {
        return false;
    }
    Shell_redisplay();
    return true;
}

bool LevelEditorMouse_up(Atom, void*, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    if (screen.strokeActive) {
        LevelModel* level = LevelEditorScreen_currentLevel(screen);
        if (level != nullptr) {
            LevelEditorStroke_end(screen, *level, screen.selectedPaletteValue);
        }
        screen.strokeActive = false;
        Shell_redisplay();
        return true;
    }
    if (screen.draggingWaterLevel || screen.draggingWaterSpeed) {
        screen.draggingWaterLevel = false;
        screen.draggingWaterSpeed = false;
        Shell_redisplay();
        return true;
    }
    if (screen.draggingInspector) {
        LevelEditorInspectorView_mouseUp(*screen.inspectorView);
        screen.draggingInspector = false;
        Shell_redisplay();
        return true;
    }
    return false;
}
