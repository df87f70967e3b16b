/*
 * Shows and edits the properties of the block the editor screen inspects, as text lines in a small
 * canvas panel placed at left and top. The same offsets serve drawing and hit-testing: text lines
 * at y 24, 40, 56 and 72 are the rows rowAt finds, and switch ID cells sit at SWITCH_IDS_TOP in
 * lines of six. A mouse press on a row either toggles or cycles a value at once, or sets one
 * dragging flag and an anchor. Later drag events turn the vertical distance from that anchor into
 * the value, and mouse up clears the flag. The font and GL buffers come from
 * LevelEditorInspectorView_create and are released in the destructor.
 */
#include "editor/LevelEditorInspectorView.h"

#include "editor/LevelEditorScreen.h"

#include "graphics/GLBitmapFont.h"
#include "framework/ResourceManager.h"
#include "platform/Shell.h"
#include "ui/StreamDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* FONT_NAME = "pixelfont.json";
constexpr float TEXT_EM = -16.0f; // negated: the canvas runs y down
constexpr int32_t ROW_HEIGHT = 16;
constexpr int32_t FIRST_ROW = 24;      // below the title
constexpr int32_t SWITCH_IDS_TOP = 56; // the two lines of switch IDs, below "Switch IDs:"
constexpr int32_t SWITCH_CELL_WIDTH = 20;
constexpr int32_t SWITCH_IDS_PER_LINE = 6;
// A drag changes IDs and periods by one for each 8 pixels of vertical movement; speed uses 64
// pixels per unit, that is one eighth per 8 pixels.
constexpr float PIXELS_PER_STEP = 8.0f;

// Rounding to the nearest integer, halves away from zero, as every drag rule uses it.
double roundHalfAway(double value) {
    // For example, 2.5 gives 3 and -2.5 gives -3.
    return std::round(value);
}

// Which property row (1 to 4) holds the canvas y; where two rows share a bound the earlier one wins.
int32_t rowAt(const LevelEditorInspectorView& view, float y) {
    // Row r spans canvas y from top + 24 + 16(r - 1) to 16 more, both ends included, so y = top +
    // 40 lies on rows 1 and 2 and is answered as row 1. Answers 0 outside all four rows.
    for (int32_t row = 1; row <= 4; row++) {
        const float rowTop = static_cast<float>(view.top + FIRST_ROW + ROW_HEIGHT * (row - 1));
        if (y >= rowTop && y <= rowTop + ROW_HEIGHT) {
            return row;
        }
    }
    return 0;
}

int32_t switchCellAt(const LevelEditorInspectorView& view, float x, float y) {
    // Cell i sits at column i % 6 and line i / 6, each cell 20 wide and 16 high, starting from
    // left + 4; on a shared edge the lower index wins. Answers -1 when no cell holds the point.
    for (int32_t i = 0; i < SWITCH_ID_COUNT; i++) {
        const float cellLeft =
            static_cast<float>(view.left + 4 + SWITCH_CELL_WIDTH * (i % SWITCH_IDS_PER_LINE));
        const float cellTop =
            static_cast<float>(view.top + SWITCH_IDS_TOP + ROW_HEIGHT * (i / SWITCH_IDS_PER_LINE));
        if (x >= cellLeft && x <= cellLeft + SWITCH_CELL_WIDTH && y >= cellTop && y <= cellTop + ROW_HEIGHT) {
            return i;
        }
    }
    return -1;
}

void startDrag(LevelEditorInspectorView& view, bool& flag, const MouseEventData& event, double value,
               double pixelsPerUnit) {
    // The anchor sits pixelsPerUnit * value below the press in window y, so at the press the drag
    // distance equals the current value in pixels. The value changes only once the mouse moves: a
    // switch ID of 3 gives an anchor 24 pixels lower, and moving up 8 more pixels makes the
    // distance 32 and the ID 4.
    flag = true;
    view.dragAnchorX = static_cast<float>(roundHalfAway(event.windowX));
    view.dragAnchorY = static_cast<float>(roundHalfAway(event.windowY) + pixelsPerUnit * value);
}

int32_t idFromDrag(double d, int32_t minimum) {
    // Rounds the distance to whole steps, so 13 pixels (1.625 steps) gives 2, then clamps the
    // result to minimum through INSPECTOR_SWITCH_ID_MAX.
    return std::clamp(static_cast<int32_t>(std::trunc(roundHalfAway(d / PIXELS_PER_STEP))), minimum,
                      INSPECTOR_SWITCH_ID_MAX);
}

int32_t periodFromDrag(double d) {
    // Rounds the pixels first and then truncates the steps, so 13 and 15 pixels give 1 and 16
    // gives 2. The result is clamped to 0 through INSPECTOR_PERIOD_MAX.
    return std::clamp(static_cast<int32_t>(std::trunc(roundHalfAway(d) / PIXELS_PER_STEP)), 0,
                      INSPECTOR_PERIOD_MAX);
}

int32_t speedFromDrag(double d) {
    // Speed moves in eighths: 20 pixels is 2.5 steps, rounded to 3, giving 0.375. Negative results
    // give 0, and anything above INSPECTOR_SPEED_MAX gives that maximum, compared as doubles
    // before conversion.
    const double s = roundHalfAway(d / PIXELS_PER_STEP) / 8.0;
    if (s < 0.0) {
        return 0;
    }
    if (s > Fixed_toDouble(INSPECTOR_SPEED_MAX)) {
        return INSPECTOR_SPEED_MAX;
    }
    return Fixed_fromDouble(s);
}

void addLine(LevelEditorInspectorView& view, StreamDrawPass& pass, const char* text, int32_t x, int32_t y,
             bool red) {
    // Positions are relative to the panel; callers pass red for the value currently being dragged.
    StreamDraw_addText(pass, *view.font, text, TEXT_EM, static_cast<float>(view.left + x),
                       static_cast<float>(view.top + y), 0.0f, 1.0f, red ? 1.0f : 0.0f, 0.0f, 0.0f, 1.0f);
}

Block* inspected(const LevelEditorInspectorView& view) {
    // With no editor screen nothing is inspected, so every entry point returns early.
    return view.editorScreen != nullptr ? LevelEditorScreen_inspectedBlock(*view.editorScreen) : nullptr;
}

void buildText(StreamDrawPass& pass, void* context) {
    LevelEditorInspectorView_addText(*static_cast<LevelEditorInspectorView*>(context), pass);
}

} // namespace

LevelEditorInspectorView::LevelEditorInspectorView(LevelEditorScreen* editorScreen, int32_t left, int32_t top)
    : editorScreen(editorScreen), left(left), top(top) {}

LevelEditorInspectorView::~LevelEditorInspectorView() {
    // Buffers are deleted only when they hold a nonzero name, and the font is released only when
    // it was referenced through a resource manager, so a view built by the constructor alone
    // releases nothing.
    if (vertexBufferID != 0) {
        glDeleteBuffers(1, &vertexBufferID);
    }
    if (indexBufferID != 0) {
        glDeleteBuffers(1, &indexBufferID);
    }
    if (resourceManager != nullptr && font != nullptr) {
        ResourceManager_releaseResource(*resourceManager, "bitmap_font", FONT_NAME);
    }
}

std::unique_ptr<LevelEditorInspectorView> LevelEditorInspectorView_create(LevelEditorScreen* editorScreen,
                                                                          ResourceManager& resourceManager,
                                                                          int32_t left, int32_t top) {
    // The constructor only stores the screen and position; the font reference and both buffers are
    // made here, and the view owns them.
    auto view = std::make_unique<LevelEditorInspectorView>(editorScreen, left, top);
    view->resourceManager = &resourceManager;
    view->font = ResourceManager_referenceResourceAs<GLBitmapFont>(resourceManager, "bitmap_font", FONT_NAME);
    glGenBuffers(1, &view->vertexBufferID);
    glGenBuffers(1, &view->indexBufferID);
    return view;
}

const char* LevelEditorInspectorView_title(int32_t kind) {
    const char* label = BlockType_label(kind);
    // Falls back to a fixed label for a type that BlockType_label does not know.
    return label != nullptr ? label : "[unknown]";
}

void LevelEditorInspectorView_addText(LevelEditorInspectorView& view, StreamDrawPass& pass) {
    const Block* block = inspected(view);
    if (block == nullptr || view.font == nullptr) {
        return;
    }
    // The title goes on the top line at x + 64. Each value line below it is formatted into a
    // 32-byte buffer, which snprintf cuts short when the text is longer.
    StreamDraw_addText(pass, *view.font, LevelEditorInspectorView_title(block->type), TEXT_EM,
                       static_cast<float>(view.left + 64), static_cast<float>(view.top), 0.5f, 1.0f, 0.0f,
                       0.0f, 0.0f, 1.0f);
    char text[32];
    switch (block->type) {
    case BLOCK_TYPE_SWITCHABLE:
        std::snprintf(text, sizeof text, "Initially on: %s", block->on ? "YES" : "NO");
        addLine(view, pass, text, 4, 24, false);
        addLine(view, pass, "Switch IDs:", 4, 40, false);
        // Switch IDs are laid out with the same column and line arithmetic that switchCellAt
        // hit-tests with, and only the cell being dragged is drawn red.
        for (int32_t i = 0; i < SWITCH_ID_COUNT; i++) {
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned int>(block->switchIDs[i]));
            addLine(view, pass, text, 4 + SWITCH_CELL_WIDTH * (i % SWITCH_IDS_PER_LINE),
                    SWITCH_IDS_TOP + ROW_HEIGHT * (i / SWITCH_IDS_PER_LINE),
                    view.draggingValue && view.draggedSwitchIndex == i);
        }
        break;
    case BLOCK_TYPE_MOVING: {
        const char* direction = Direction_label(block->direction);
        std::snprintf(text, sizeof text, "Direction: %s", direction != nullptr ? direction : "?");
        addLine(view, pass, text, 4, 24, false);
        std::snprintf(text, sizeof text, "Speed: %.3f", Fixed_toDouble(block->speed));
        addLine(view, pass, text, 4, 40, view.draggingSpeed);
        break;
    }
    case BLOCK_TYPE_PHASING:
        std::snprintf(text, sizeof text, "Initially on: %s", block->initiallyOn ? "YES" : "NO");
        addLine(view, pass, text, 4, 24, false);
        std::snprintf(text, sizeof text, "Initial delay: %d", block->initialDelay);
        addLine(view, pass, text, 4, 40, view.draggingDelay);
        std::snprintf(text, sizeof text, "On period: %d", block->onPeriod);
        addLine(view, pass, text, 4, 56, view.draggingOnPeriod);
        std::snprintf(text, sizeof text, "Off period: %d", block->offPeriod);
        addLine(view, pass, text, 4, 72, view.draggingOffPeriod);
        break;
    case BLOCK_TYPE_SWITCH:
        std::snprintf(text, sizeof text, "Switch ID: %u", static_cast<unsigned int>(block->switchID));
        addLine(view, pass, text, 4, 24, view.draggingValue);
        break;
    case BLOCK_TYPE_TELEPORT:
        std::snprintf(text, sizeof text, "Teleport ID: %u", static_cast<unsigned int>(block->teleportID));
        addLine(view, pass, text, 4, 24, view.draggingValue);
        break;
    default:
        break;
    }
}

void LevelEditorInspectorView_draw(LevelEditorInspectorView& view) {
    if (inspected(view) == nullptr || view.font == nullptr || view.vertexBufferID == 0) {
        return;
    }
    // Blending is on only while the text is streamed, so the glyphs' alpha blends over the panel,
    // and it is switched off again for whatever draws next.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    StreamDraw_draw(view.vertexBufferID, view.indexBufferID, buildText, &view);
    glDisable(GL_BLEND);
}

bool LevelEditorInspectorView_mouseDown(LevelEditorInspectorView& view, const MouseEventData& event) {
    Block* block = inspected(view);
    if (block == nullptr) {
        return false;
    }
    // Rows are found from the canvas coordinates event.x and event.y, while drags measure window
    // coordinates against startDrag's anchor.
    const int32_t row = rowAt(view, event.y);
    bool handled = false;
    switch (block->type) {
    case BLOCK_TYPE_SWITCHABLE:
        if (row == 1) {
            block->on = !block->on;
            handled = true;
        } else if (event.y >= view.top + SWITCH_IDS_TOP &&
                   event.y <= view.top + SWITCH_IDS_TOP + 2 * ROW_HEIGHT) {
            // The y check spans both lines of switch IDs. A press there that misses every cell is
            // not handled, and neither is a press on row 2.
            const int32_t cell = switchCellAt(view, event.x, event.y);
            if (cell >= 0) {
                view.draggedSwitchIndex = cell;
                startDrag(view, view.draggingValue, event, block->switchIDs[cell], PIXELS_PER_STEP);
                handled = true;
            }
        }
        break;
    case BLOCK_TYPE_MOVING:
        if (row == 1) {
            // Direction cycles through four values, wrapping back to 0 after 3.
            block->direction = (block->direction + 1) % 4;
            handled = true;
        } else if (row == 2) {
            // Speed uses 8 * PIXELS_PER_STEP per unit to match speedFromDrag's eighths: a speed of
            // 0.5 puts 32 pixels of distance at the press, which speedFromDrag turns back into
            // 0.5.
            startDrag(view, view.draggingSpeed, event, Fixed_toDouble(block->speed), 8.0 * PIXELS_PER_STEP);
            handled = true;
        }
        break;
    case BLOCK_TYPE_PHASING:
        if (row == 1) {
            block->initiallyOn = !block->initiallyOn;
            handled = true;
        } else if (row == 2) {
            startDrag(view, view.draggingDelay, event, block->initialDelay, PIXELS_PER_STEP);
            handled = true;
        } else if (row == 3) {
            startDrag(view, view.draggingOnPeriod, event, block->onPeriod, PIXELS_PER_STEP);
            handled = true;
        } else if (row == 4) {
            startDrag(view, view.draggingOffPeriod, event, block->offPeriod, PIXELS_PER_STEP);
            handled = true;
        }
        break;
    case BLOCK_TYPE_SWITCH:
    case BLOCK_TYPE_TELEPORT:
        if (row == 1) {
            // Switch and teleport blocks share the one value row and the draggingValue flag; the
            // block's type picks which ID seeds the drag.
            startDrag(view, view.draggingValue, event,
                      block->type == BLOCK_TYPE_SWITCH ? block->switchID : block->teleportID,
                      PIXELS_PER_STEP);
            handled = true;
        }
        break;
    default:
        break;
    }
    if (handled) {
        Shell_redisplay();
    }
    return handled;
}

bool LevelEditorInspectorView_mouseDragged(LevelEditorInspectorView& view, const MouseEventData& event) {
    Block* block = inspected(view);
    if (block == nullptr) {
        return false;
    }
    // Window y runs down, so moving the mouse up grows d. Each block type reads only its own
    // dragging flags, so a flag set for another type changes nothing here.
    const double d = static_cast<double>(view.dragAnchorY) - event.windowY; // up is positive
    bool handled = false;
    switch (block->type) {
    case BLOCK_TYPE_SWITCHABLE:
        // draggedSwitchIndex is checked again because it is kept on the view between events.
        if (view.draggingValue && view.draggedSwitchIndex >= 0 && view.draggedSwitchIndex < SWITCH_ID_COUNT) {
            block->switchIDs[view.draggedSwitchIndex] = idFromDrag(d, 0);
            handled = true;
        }
        break;
    case BLOCK_TYPE_SWITCH:
        if (view.draggingValue) {
            // Switch and teleport IDs have a floor of 1, while switchable IDs can go down to 0.
            block->switchID = idFromDrag(d, 1);
            handled = true;
        }
        break;
    case BLOCK_TYPE_TELEPORT:
        if (view.draggingValue) {
            block->teleportID = idFromDrag(d, 1);
            handled = true;
        }
        break;
    case BLOCK_TYPE_PHASING:
        // Only the first set flag is applied, in the order delay, on period, off period.
        if (view.draggingDelay) {
            block->initialDelay = periodFromDrag(d);
            handled = true;
        } else if (view.draggingOnPeriod) {
            block->onPeriod = periodFromDrag(d);
            handled = true;
        } else if (view.draggingOffPeriod) {
            block->offPeriod = periodFromDrag(d);
            handled = true;
        }
        break;
    case BLOCK_TYPE_MOVING:
        if (view.draggingSpeed) {
            block->speed = speedFromDrag(d);
            handled = true;
        }
        break;
    default:
        break;
    }
    if (handled) {
        Shell_redisplay();
    }
    return handled;
}

bool LevelEditorInspectorView_mouseUp(LevelEditorInspectorView& view) {
    // Clears the first set flag it finds, in this order, redraws so its red highlight goes, and
    // answers true; with no drag active it answers false.
    bool* flags[] = {&view.draggingValue, &view.draggingDelay, &view.draggingOnPeriod,
                     &view.draggingOffPeriod, &view.draggingSpeed};
    for (bool* flag : flags) {
        if (*flag) {
            *flag = false;
            Shell_redisplay();
            return true;
        }
    }
    return false;
}

bool LevelEditorInspectorView_isDragging(const LevelEditorInspectorView& view) {
    return view.draggingValue || view.draggingDelay || view.draggingOnPeriod || view.draggingOffPeriod ||
           view.draggingSpeed;
}
