#pragma once

#include "editor/LevelEditorCheck.h"
#include "editor/LevelEditorHistory.h"
#include "editor/LevelEditorInspectorView.h"
#include "editor/LevelEditorStroke.h"
#include "editor/LevelEditorView.h"
#include "framework/Screen.h"
#include "input/InputController.h"
#include "model/LevelSetModel.h"
#include "platform/Shell.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>

struct GameSession;
struct GLBitmapFont;
struct GLTexture;
struct GLTextureAtlas;

// The level editor: edits a private copy of the session's selected level set. The level area on the
// left takes strokes of the four tools; the sidebar holds the palette, the inspector, the water level
// and speed, and the menu (browse and reorder levels, add, delete, test, check, save, revert, done).
// Unsaved work is guarded by confirmations, also when the window is closed.

enum LevelEditorMenuItem : uint32_t {
    LEVEL_EDITOR_ITEM_LEVEL = 0,
    LEVEL_EDITOR_ITEM_ADD_LEVEL = 1,
    LEVEL_EDITOR_ITEM_DELETE_LEVEL = 2,
    LEVEL_EDITOR_ITEM_TEST_LEVEL = 3,
    LEVEL_EDITOR_ITEM_CHECK_LEVEL = 4,
    LEVEL_EDITOR_ITEM_SAVE = 5,
    LEVEL_EDITOR_ITEM_REVERT = 6,
    LEVEL_EDITOR_ITEM_DONE = 7,
    LEVEL_EDITOR_ITEM_COUNT = 8,
};

enum LevelEditorConfirmation : uint32_t {
    LEVEL_EDITOR_CONFIRMATION_NONE = 0,
    LEVEL_EDITOR_CONFIRMATION_SAVE = 1,          // "Save changes?"
    LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT = 2, // "Save changes before quitting?"
    LEVEL_EDITOR_CONFIRMATION_REVERT = 3,        // "Revert to last save?"
    LEVEL_EDITOR_CONFIRMATION_DELETE_LEVEL = 4,  // "Delete level from set?"
    LEVEL_EDITOR_CONFIRMATION_SHOW_SOLUTION = 5, // "Show the solution?", before a test after a check
};

enum LevelEditorChoice : uint32_t {
    LEVEL_EDITOR_CHOICE_YES = 0,
    LEVEL_EDITOR_CHOICE_NO = 1,
    LEVEL_EDITOR_CHOICE_CANCEL = 2,
};

// What the mouse holds: a press in the level area or in one of the sidebar's dragging areas, until the
// release. Menu presses, menu actions and going back wait while anything is held.
enum LevelEditorDrag : uint32_t {
    LEVEL_EDITOR_DRAG_NONE = 0,
    LEVEL_EDITOR_DRAG_STROKE = 1,
    LEVEL_EDITOR_DRAG_WATER_LEVEL = 2,
    LEVEL_EDITOR_DRAG_WATER_SPEED = 3,
    LEVEL_EDITOR_DRAG_INSPECTOR = 4,
};

// The stroke's fields (template, preview, the powerup limit flag) are the screen's own through the base.
struct LevelEditorScreen : Screen, LevelEditorStroke {
    GameSession* gameSession = nullptr;                      // not owned
    std::unique_ptr<LevelEditorView> levelView;              // while active (and during a test)
    std::unique_ptr<LevelEditorInspectorView> inspectorView; // at (512, 80)
    std::unique_ptr<LevelSetModel> editedLevelSet;           // the private copy
    std::unique_ptr<InputController> inputController;
    GLuint vertexBufferID = 0;
    GLuint indexBufferID = 0;
    GLTexture* spriteTexture = nullptr;    // "sprites.json"
    GLTextureAtlas* spriteAtlas = nullptr; // "sprite_atlas.json"
    GLBitmapFont* font = nullptr;          // "pixelfont.json"
    // How the screen ends the program after "Save changes before quitting?"; a test gives its own.
    void (*exitProgram)(int status) = Shell_endProgram;
    uint32_t selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
    uint32_t currentLevelIndex = 0;
    uint32_t confirmationChoice = LEVEL_EDITOR_CHOICE_YES;
    int32_t selectedTool = LEVEL_EDITOR_TOOL_PENCIL;
    int32_t selectedPaletteValue = BLOCK_TYPE_STONE;
    bool reorderMode = false;
    uint32_t drag = LEVEL_EDITOR_DRAG_NONE;
    // The change a drag makes, open from the press to the release.
    LevelEditorChange dragChange;
    float dragAnchorX = 0.0f; // window pixels
    float dragAnchorY = 0.0f;
    uint32_t confirmation = LEVEL_EDITOR_CONFIRMATION_NONE;
    // The last save could not write the file: the sidebar says so until a save succeeds or the level
    // area is pressed.
    bool saveFailed = false;
    // Every change since the editor was entered or reverted, for undo and redo; saving keeps it.
    LevelEditorHistory history;
    // The solvability check of the current level, and the timer that redraws its line while it runs.
    LevelEditorCheck check;
    unsigned int checkTimer = 0;
    bool checkTimerSet = false;

    explicit LevelEditorScreen(GameSession& session);
    ~LevelEditorScreen() override;
    LevelEditorScreen(const LevelEditorScreen&) = delete;
    LevelEditorScreen& operator=(const LevelEditorScreen&) = delete;

    void activate() override;
    void deactivate() override;
};

// Needs the GL context current: the screen makes its buffers and references its three resources.
std::unique_ptr<LevelEditorScreen> LevelEditorScreen_create(GameSession& session);

// The level shown and edited, or nullptr while no set is being edited.
LevelModel* LevelEditorScreen_currentLevel(LevelEditorScreen& screen);
bool LevelEditorScreen_isMenuItemEnabled(const LevelEditorScreen& screen, uint32_t item);
// Ctrl+Z and Ctrl+Y: step the edited set back or forward through its history and show the level the
// step changes; answers false when there is nothing to undo or redo, or while a drag or a question holds
// the screen.
bool LevelEditorScreen_undo(LevelEditorScreen& screen);
bool LevelEditorScreen_redo(LevelEditorScreen& screen);
// The block the inspector shows and edits: the template, a block of the current level, or nullptr.
Block* LevelEditorScreen_inspectedBlock(LevelEditorScreen& screen);

// Takes the answer of a finished check (the draw handler and the check's timer do so too), and cancels a
// running check or forgets an answer when the level it was for changes.
void LevelEditorScreen_pollCheck(LevelEditorScreen& screen);
void LevelEditorScreen_dropCheck(LevelEditorScreen& screen);
