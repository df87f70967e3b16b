// The editor's mouse: a press goes to the open question, the menu, the palette, the sidebar's inspector
// and water lines, or the level area; drags and releases continue what the press started.
#include "editor/LevelEditorScreenInternal.h"

#include "platform/Shell.h"
#include "session/GameSession.h"

#include <cmath>

namespace {

// The level a drag changes: the one shown when it started (the level line does not move during a drag).
LevelModel* draggedLevel(LevelEditorScreen& screen) {
    // The level is looked up by the index kept in dragChange, not by the shown level. It is null
    // once the copy is gone or the index is out of range, and then the drag handlers do nothing.
    LevelSetModel* set = screen.editedLevelSet.get();
    const uint32_t index = screen.dragChange.levelIndex;
    return set != nullptr && index < set->levelCount ? set->levels[index].get() : nullptr;
}

// The one-level snapshot is taken before anything is edited, so the release can record exactly
// what the drag changed.
void startDrag(LevelEditorScreen& screen, uint32_t drag) {
    screen.drag = drag;
    screen.dragChange = LevelEditorScreen_beginChange(screen, screen.currentLevelIndex, 1);
}

// The inspector strip is tested before the level check, so the template can be edited while no
// level exists.
bool pressSidebar(LevelEditorScreen& screen, const MouseEventData& mouse) {
    LevelModel* level = LevelEditorScreen_currentLevel(screen);
    const float inspectorTop = static_cast<float>(screen.inspectorView->top);
    if (mouse.y >= inspectorTop && mouse.y <= inspectorTop + LEVEL_EDITOR_INSPECTOR_HEIGHT) {
        // A click edits at once and a press starts a drag; either way the release ends the change.
        startDrag(screen, LEVEL_EDITOR_DRAG_INSPECTOR);
        const bool handled = LevelEditorInspectorView_mouseDown(*screen.inspectorView, mouse);
        if (handled) {
            Shell_redisplay();
        }
        return handled;
    }
    if (level == nullptr) {
        return false;
    }
    if (mouse.y >= LEVEL_EDITOR_WATER_LEVEL_TOP && mouse.y < LEVEL_EDITOR_WATER_SPEED_TOP) {
        startDrag(screen, LEVEL_EDITOR_DRAG_WATER_LEVEL);
        screen.dragAnchorX = std::round(mouse.windowX);
        // The anchor holds window y plus the current level, so a later level equals anchor minus
        // pointer y. For example, level 100 pressed at y 300 gives anchor 400, and dragging up to
        // y 290 gives 110.
        screen.dragAnchorY = static_cast<float>(std::round(mouse.windowY) + level->waterLevel);
    } else if (mouse.y >= LEVEL_EDITOR_WATER_SPEED_TOP && mouse.y < LEVEL_EDITOR_WATER_SPEED_BOTTOM) {
        startDrag(screen, LEVEL_EDITOR_DRAG_WATER_SPEED);
        screen.dragAnchorX = std::round(mouse.windowX);
        // The same scheme in pixel steps: the current speed is turned into pixels, so each pixel
        // of upward drag adds LEVEL_EDITOR_WATER_SPEED_PER_PIXEL.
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
    // Any press in the level area clears both sidebar warnings, even when no level is shown.
    screen.tooManyPowerups = false;
    screen.saveFailed = false;
    if (level == nullptr) {
        return false;
    }
    const uint32_t cell = LevelEditor_cellAtPoint(mouse.x, mouse.y);
    // The arrow tool picks a block. Its kind becomes the palette value, a copy becomes the
    // template, and the inspector shows the level's block by slot. A press on empty space inspects
    // nothing.
    if (screen.selectedTool == LEVEL_EDITOR_TOOL_ARROW) {
        const Block& block = level->blocks[cell];
        if (block.type != BLOCK_TYPE_NONE) {
            screen.selectedPaletteValue = block.type;
            screen.blockTemplate = block; // the pencil now places copies of it
            screen.inspectorView->inspectedSlot = static_cast<int32_t>(cell);
        } else {
            screen.inspectorView->inspectedSlot = INSPECTOR_SLOT_NONE;
        }
    } else {
        // Other tools start a stroke drag, which takes its snapshot before the stroke's first cell
        // is applied.
        startDrag(screen, LEVEL_EDITOR_DRAG_STROKE);
        LevelEditorStroke_begin(screen, *level, screen.selectedTool, screen.selectedPaletteValue, cell);
    }
    Shell_redisplay();
    return true;
}

} // namespace

// The order of the tests settles overlapping regions. An open question takes every press; then the
// menu, which spans the sidebar below its top; then the palette, which has no right-edge test;
// then the rest of the sidebar; then the level area up to the sidebar's left edge.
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

// Each drag kind continues what its press began, always on the level where the drag started.
bool LevelEditorMouse_dragged(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    const auto& mouse = *static_cast<const MouseEventData*>(eventData);
    LevelModel* level = draggedLevel(screen);
    if (level == nullptr) {
        return false;
    }
    switch (screen.drag) {
    case LEVEL_EDITOR_DRAG_STROKE:
        applyDrag(screen, *level, screen.selectedTool, screen.selectedPaletteValue,
                  LevelEditor_cellAtPoint(mouse.x, mouse.y));
        break;
    case LEVEL_EDITOR_DRAG_WATER_LEVEL:
        LevelModel_setWaterLevel(*level, static_cast<float>(std::round(screen.dragAnchorY - mouse.windowY)));
        break;
    case LEVEL_EDITOR_DRAG_WATER_SPEED:
        // Speed is set directly from whole pixels moved, multiplied by
        // LEVEL_EDITOR_WATER_SPEED_PER_PIXEL, while the water level goes through
        // LevelModel_setWaterLevel.
        level->waterSpeed = static_cast<float>(std::round(screen.dragAnchorY - mouse.windowY) *
                                               LEVEL_EDITOR_WATER_SPEED_PER_PIXEL);
        break;
    case LEVEL_EDITOR_DRAG_INSPECTOR:
        // The inspector's own answer decides whether this counts as handled.
        return LevelEditorInspectorView_mouseDragged(*screen.inspectorView, mouse);
    default:
        return false;
    }
    Shell_redisplay();
    return true;
}

// A release is handled only when a drag is active. A stroke is finished before the drag is cleared
// and its change committed.
bool LevelEditorMouse_up(Atom, void*, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    const uint32_t drag = screen.drag;
    if (drag == LEVEL_EDITOR_DRAG_NONE) {
        return false;
    }
    if (drag == LEVEL_EDITOR_DRAG_STROKE) {
        if (LevelModel* level = draggedLevel(screen)) {
            LevelEditorStroke_end(screen, *level, screen.selectedPaletteValue);
        }
        screen.strokeActive = false;
    } else if (drag == LEVEL_EDITOR_DRAG_INSPECTOR) {
        LevelEditorInspectorView_mouseUp(*screen.inspectorView);
    }
    screen.drag = LEVEL_EDITOR_DRAG_NONE;
    // Edits of the template leave the level as it was, and commit nothing.
    LevelEditorScreen_commitChange(screen, screen.dragChange, 1);
    // Reset so that a stale snapshot is never committed by a later release or by deactivate.
    screen.dragChange = LevelEditorChange{};
    Shell_redisplay();
    return true;
}
