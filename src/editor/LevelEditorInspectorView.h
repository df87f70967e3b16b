#pragma once

#include "framework/VarnObject.h"
#include "model/LevelModel.h"
#include "platform/ScreenEvents.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GLBitmapFont;
struct LevelEditorScreen;
struct ResourceManager;

// The sidebar panel that shows one block's kind and its editable properties: a click toggles or cycles a
// property, a press and vertical drag changes a number (one step per 8 window pixels, whatever the
// canvas scale). It edits in place the block it is told to show: the editor's template or a block of the
// level, named by its slot so that a level replaced by an undo leaves nothing dangling.

// The property ranges the inspector allows.
constexpr int32_t INSPECTOR_SWITCH_ID_MAX = SWITCHABLE_ID_MAX;
constexpr int32_t INSPECTOR_PERIOD_MAX = 30;
constexpr int32_t INSPECTOR_SPEED_MAX = MOVING_SPEED_MAX; // 3.875 pixels per tick in 16.16

// Values of inspectedSlot besides the slots 0 to 959 of the editor's current level.
constexpr int32_t INSPECTOR_SLOT_NONE = -1;
constexpr int32_t INSPECTOR_SLOT_TEMPLATE = -2;

struct LevelEditorInspectorView : VarnObject {
    LevelEditorScreen* editorScreen = nullptr;  // not owned
    ResourceManager* resourceManager = nullptr; // not owned; null for a view that never draws
    GLBitmapFont* font = nullptr;               // "pixelfont.json", referenced while resourceManager is set
    GLuint vertexBufferID = 0;
    GLuint indexBufferID = 0;
    bool draggingValue = false; // a switchable block's switch ID, or the ID of a switch or teleport
    bool draggingDelay = false;
    bool draggingOnPeriod = false;
    bool draggingOffPeriod = false;
    bool draggingSpeed = false;
    int32_t draggedSwitchIndex = 0;
    float dragAnchorX = 0.0f; // window pixels
    float dragAnchorY = 0.0f;
    int32_t left = 0;
    int32_t top = 0;
    int32_t inspectedSlot = INSPECTOR_SLOT_NONE;

    // A view without GL buffers or font: it answers the mouse but draws nothing.
    LevelEditorInspectorView(LevelEditorScreen* editorScreen, int32_t left, int32_t top);
    ~LevelEditorInspectorView() override;
    LevelEditorInspectorView(const LevelEditorInspectorView&) = delete;
    LevelEditorInspectorView& operator=(const LevelEditorInspectorView&) = delete;
};

// The drawing view: references the font and makes its two buffers (needs the GL context current).
std::unique_ptr<LevelEditorInspectorView> LevelEditorInspectorView_create(LevelEditorScreen* editorScreen,
                                                                          ResourceManager& resourceManager,
                                                                          int32_t left, int32_t top);

// The title the inspector gives a kind: its label, "" for no block, "[unknown]" for a value that is no
// kind.
const char* LevelEditorInspectorView_title(int32_t kind);

// Draws the inspected block's title and properties into the current projection; nothing when no block
// is inspected.
void LevelEditorInspectorView_draw(LevelEditorInspectorView& view);
// What the draw adds, in order: for the screens that share one buffer and for tests.
struct StreamDrawPass;
void LevelEditorInspectorView_addText(LevelEditorInspectorView& view, StreamDrawPass& pass);

// Each answers true when it handled the event; a handled event requests a redraw.
bool LevelEditorInspectorView_mouseDown(LevelEditorInspectorView& view, const MouseEventData& event);
bool LevelEditorInspectorView_mouseDragged(LevelEditorInspectorView& view, const MouseEventData& event);
bool LevelEditorInspectorView_mouseUp(LevelEditorInspectorView& view);
// True while any of the five drags is active.
bool LevelEditorInspectorView_isDragging(const LevelEditorInspectorView& view);
