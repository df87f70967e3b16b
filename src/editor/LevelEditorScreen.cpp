#include "editor/LevelEditorScreen.h"

#include "framework/Atom.h"
#include "framework/ScreenManager.h"
#include "graphics/GLBitmapFont.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "input/InputBindings.h"
#include "framework/ResourceManager.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenEvents.h"
#include "platform/Shell.h"
#include "session/GameSession.h"
#include "ui/MenuScreen.h"
#include "ui/StreamDraw.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* FONT_NAME = "pixelfont.json";
constexpr const char* TEXTURE_NAME = "sprites.json";
constexpr const char* ATLAS_NAME = "sprite_atlas.json";

constexpr float SIDEBAR_LEFT = LEVEL_PIXEL_WIDTH; // 512
constexpr float CANVAS_WIDTH = 640.0f;
constexpr float CANVAS_HEIGHT = 480.0f;
constexpr float SIDEBAR_CENTRE = 576.0f;
constexpr float SIDEBAR_WIDTH = CANVAS_WIDTH - SIDEBAR_LEFT;

constexpr float MENU_TOP = 358.0f; // item i spans MENU_TOP + 16 i to 16 more, centred on 366 + 16 i
constexpr float MENU_ROW = 16.0f;

constexpr float PALETTE_LEFT = 514.0f;
constexpr float PALETTE_TOP = 2.0f;
constexpr float PALETTE_PITCH = 18.0f;
constexpr float PALETTE_CELL = 16.0f;
constexpr float PALETTE_BOTTOM = 74.0f;

constexpr int32_t INSPECTOR_LEFT = 512;
constexpr int32_t INSPECTOR_TOP = 80;
constexpr float INSPECTOR_HEIGHT = 88.0f;

constexpr float WATER_LEVEL_TOP = 260.0f;
constexpr float WATER_SPEED_TOP = 278.0f;
constexpr float WATER_SPEED_BOTTOM = 296.0f;
constexpr double WATER_SPEED_PER_PIXEL = 0.005;

constexpr float CONFIRMATION_Y = 240.0f;
constexpr float CONFIRMATION_OPTIONS_HEIGHT = 32.0f;

const char* const menuTexts[LEVEL_EDITOR_ITEM_COUNT] = {
    nullptr, "ADD LEVEL", "DELETE LEVEL", "TEST LEVEL", "SAVE", "REVERT", "DONE",
};

const char* const confirmationQuestions[] = {
    "", "Save changes?", "Save changes before quitting?", "Revert to last save?", "Delete level from set?",
};

[[noreturn]] void exitProcess(int status) {
    std::fflush(nullptr);
    _exit(status);
}

Atom action(const char* name) {
    return Atom_fromString(name);
}

LevelEditorScreen& screenOf(void* context) {
    return *static_cast<LevelEditorScreen*>(context);
}

uint32_t levelCount(const LevelEditorScreen& screen) {
    return screen.editedLevelSet != nullptr ? screen.editedLevelSet->levelCount : 0;
}

bool isBlockKind(int32_t value) {
    return value >= BLOCK_TYPE_STONE && value <= BLOCK_TYPE_FALLING;
}

bool dragActive(const LevelEditorScreen& screen) {
    return screen.draggingWaterLevel || screen.draggingWaterSpeed || screen.draggingInspector ||
           screen.strokeActive;
}

uint32_t optionCount(const LevelEditorScreen& screen) {
    return screen.confirmation == LEVEL_EDITOR_CONFIRMATION_SAVE ||
                   screen.confirmation == LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT
               ? 3
               : 2;
}

float measure(const LevelEditorScreen& screen, const char* text, float em) {
    return screen.font != nullptr ? MenuScreen_textWidth(*screen.font, text, em) : 0.0f;
}

// The options line of the open confirmation, piece by piece: "YES", " | ", "NO" (, " | ", "CANCEL"),
// centred on the canvas as one measured line.
struct ConfirmationPiece {
    const char* text;
    float x;
    float width;
    int32_t choice; // -1 for a separator
};

int32_t confirmationPieces(const LevelEditorScreen& screen, ConfirmationPiece (&pieces)[5]) {
    const bool threeOptions = optionCount(screen) == 3;
    const char* line = threeOptions ? "YES | NO | CANCEL" : "YES | NO";
    const ConfirmationPiece all[5] = {{"YES", 0, 0, LEVEL_EDITOR_CHOICE_YES},
                                      {" | ", 0, 0, -1},
                                      {"NO", 0, 0, LEVEL_EDITOR_CHOICE_NO},
                                      {" | ", 0, 0, -1},
                                      {"CANCEL", 0, 0, LEVEL_EDITOR_CHOICE_CANCEL}};
    const int32_t count = threeOptions ? 5 : 3;
    float x = 320.0f - measure(screen, line, MENU_EM_ITEM) / 2.0f;
    for (int32_t i = 0; i < count; i++) {
        pieces[i] = all[i];
        pieces[i].x = x;
        pieces[i].width = measure(screen, all[i].text, MENU_EM_ITEM);
        x += pieces[i].width;
    }
    return count;
}

void redisplay() {
    Shell_redisplay();
}

void releaseJumpAndAction(LevelEditorScreen& screen) {
    InputController_releaseAction(*screen.inputController, action("jump"));
    InputController_releaseAction(*screen.inputController, action("action"));
}

void transition(LevelEditorScreen& screen, const char* name) {
    releaseJumpAndAction(screen);
    if (screen.screenManager != nullptr) {
        ScreenManager_transition(*screen.screenManager, name);
    }
    redisplay();
}

void clearInspectorUnlessTemplate(LevelEditorScreen& screen) {
    if (screen.inspectorView->inspectedBlock != &screen.blockTemplate) {
        screen.inspectorView->inspectedBlock = nullptr;
    }
}

void applyEnablingRule(LevelEditorScreen& screen) {
    for (uint32_t step = 0; step < LEVEL_EDITOR_ITEM_COUNT; step++) {
        if (LevelEditorScreen_isMenuItemEnabled(screen, screen.selectedMenuItem)) {
            return;
        }
        screen.selectedMenuItem = (screen.selectedMenuItem + 1) % LEVEL_EDITOR_ITEM_COUNT;
    }
}

void openConfirmation(LevelEditorScreen& screen, uint32_t confirmation, uint32_t choice) {
    screen.confirmation = confirmation;
    screen.confirmationChoice = choice;
    redisplay();
}

// Hands a copy of the edited set to the session, which writes its file. A failed write keeps the
// changes marked unsaved, beeps and says so in the sidebar: the player must not believe the work is safe.
bool save(LevelEditorScreen& screen) {
    GameSession& session = *screen.gameSession;
    if (screen.editedLevelSet == nullptr) {
        return false;
    }
    if (!GameSession_replaceLevelSetAtIndex(session, session.selectedLevelSetIndex,
                                            LevelSetModel_copy(*screen.editedLevelSet))) {
        std::fprintf(stderr, "Error: Couldn't save %s\n", screen.editedLevelSet->name.c_str());
        Shell_systemBeep();
        screen.saveFailed = true;
        session.unsavedEditorChanges = true;
        redisplay();
        return false;
    }
    screen.saveFailed = false;
    session.unsavedEditorChanges = false;
    applyEnablingRule(screen);
    redisplay();
    return true;
}

void revert(LevelEditorScreen& screen) {
    GameSession& session = *screen.gameSession;
    clearInspectorUnlessTemplate(screen);
    const LevelSetModel* saved = session.selectedLevelSetIndex < session.levelSetCount
                                     ? session.levelSets[session.selectedLevelSetIndex].get()
                                     : nullptr;
    if (saved != nullptr) {
        screen.editedLevelSet = LevelSetModel_copy(*saved);
    }
    // The session's level is the one last started by a test or by play; it may lie beyond a set that has
    // since lost levels, and then the set's last level is shown.
    const uint32_t count = levelCount(screen);
    screen.currentLevelIndex =
        session.activeLevelIndex < count ? session.activeLevelIndex : (count > 0 ? count - 1 : 0);
    session.unsavedEditorChanges = false;
    screen.saveFailed = false;
    applyEnablingRule(screen);
}

void goBackFromMenu(LevelEditorScreen& screen) {
    if (screen.reorderMode) {
        screen.reorderMode = false;
    } else if (screen.gameSession->unsavedEditorChanges) {
        openConfirmation(screen, LEVEL_EDITOR_CONFIRMATION_SAVE, LEVEL_EDITOR_CHOICE_YES);
    } else {
        transition(screen, "back");
    }
}

void goBack(LevelEditorScreen& screen) {
    if (screen.confirmation != LEVEL_EDITOR_CONFIRMATION_NONE) {
        screen.confirmation = LEVEL_EDITOR_CONFIRMATION_NONE;
        redisplay();
        return;
    }
    if (dragActive(screen)) {
        return;
    }
    screen.selectedMenuItem = LEVEL_EDITOR_ITEM_DONE;
    redisplay();
    goBackFromMenu(screen);
}

void performMenuItem(LevelEditorScreen& screen, uint32_t item) {
    GameSession& session = *screen.gameSession;
    screen.selectedMenuItem = item;
    redisplay();
    switch (item) {
    case LEVEL_EDITOR_ITEM_LEVEL:
        screen.reorderMode = !screen.reorderMode;
        break;
    case LEVEL_EDITOR_ITEM_ADD_LEVEL:
        if (screen.editedLevelSet != nullptr &&
            LevelSetModel_addLevelAtIndex(*screen.editedLevelSet, LevelModel_create(),
                                          screen.currentLevelIndex + 1)) {
            session.unsavedEditorChanges = true;
            screen.currentLevelIndex++;
            clearInspectorUnlessTemplate(screen);
        }
        applyEnablingRule(screen);
        break;
    case LEVEL_EDITOR_ITEM_DELETE_LEVEL:
        openConfirmation(screen, LEVEL_EDITOR_CONFIRMATION_DELETE_LEVEL, LEVEL_EDITOR_CHOICE_NO);
        break;
    case LEVEL_EDITOR_ITEM_TEST_LEVEL:
        if (screen.editedLevelSet == nullptr) {
            break;
        }
        session.activeLevelSet = screen.editedLevelSet.get();
        session.activeLevelIndex = screen.currentLevelIndex;
        session.testingLevel = true;
        transition(screen, "test_level");
        break;
    case LEVEL_EDITOR_ITEM_SAVE:
        save(screen);
        break;
    case LEVEL_EDITOR_ITEM_REVERT:
        openConfirmation(screen, LEVEL_EDITOR_CONFIRMATION_REVERT, LEVEL_EDITOR_CHOICE_NO);
        break;
    case LEVEL_EDITOR_ITEM_DONE:
        goBackFromMenu(screen);
        break;
    default:
        break;
    }
}

void chooseOption(LevelEditorScreen& screen, uint32_t choice) {
    GameSession& session = *screen.gameSession;
    const uint32_t confirmation = screen.confirmation;
    screen.confirmation = LEVEL_EDITOR_CONFIRMATION_NONE;
    redisplay();
    switch (confirmation) {
    case LEVEL_EDITOR_CONFIRMATION_SAVE:
        if (choice == LEVEL_EDITOR_CHOICE_YES) {
            if (save(screen)) {
                transition(screen, "back");
            }
        } else if (choice == LEVEL_EDITOR_CHOICE_NO) {
            session.unsavedEditorChanges = false; // the copy is dropped
            screen.saveFailed = false;
            transition(screen, "back");
        }
        break;
    case LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT:
        if (choice == LEVEL_EDITOR_CHOICE_YES) {
            if (save(screen)) {
                LevelEditorScreen_exitProgram(0);
            }
        } else if (choice == LEVEL_EDITOR_CHOICE_NO) {
            LevelEditorScreen_exitProgram(0);
        }
        break;
    case LEVEL_EDITOR_CONFIRMATION_REVERT:
        if (choice == LEVEL_EDITOR_CHOICE_YES) {
            revert(screen);
        }
        break;
    case LEVEL_EDITOR_CONFIRMATION_DELETE_LEVEL:
        if (choice == LEVEL_EDITOR_CHOICE_YES && screen.editedLevelSet != nullptr &&
            screen.editedLevelSet->levelCount > 1) {
            clearInspectorUnlessTemplate(screen);
            LevelSetModel_deleteLevelAtIndex(*screen.editedLevelSet, screen.currentLevelIndex);
            session.unsavedEditorChanges = true;
            if (screen.currentLevelIndex >= screen.editedLevelSet->levelCount) {
                screen.currentLevelIndex--;
            }
            applyEnablingRule(screen);
        }
        break;
    default:
        break;
    }
}

// "left" and "right" on the level line: browse, or in reorder mode carry the level along.
void stepLevel(LevelEditorScreen& screen, bool forward) {
    if (screen.selectedMenuItem != LEVEL_EDITOR_ITEM_LEVEL || screen.editedLevelSet == nullptr ||
        dragActive(screen)) {
        return;
    }
    const uint32_t from = screen.currentLevelIndex;
    if (forward ? from + 1 >= levelCount(screen) : from == 0) {
        return;
    }
    const uint32_t to = forward ? from + 1 : from - 1;
    if (screen.reorderMode) {
        LevelSetModel_swapLevels(*screen.editedLevelSet, from, to);
        screen.gameSession->unsavedEditorChanges = true;
    }
    screen.currentLevelIndex = to;
    clearInspectorUnlessTemplate(screen);
    redisplay();
}

void moveHighlight(LevelEditorScreen& screen, uint32_t step) {
    if (screen.reorderMode || dragActive(screen)) {
        return;
    }
    for (uint32_t i = 0; i < LEVEL_EDITOR_ITEM_COUNT; i++) {
        screen.selectedMenuItem = (screen.selectedMenuItem + step) % LEVEL_EDITOR_ITEM_COUNT;
        if (LevelEditorScreen_isMenuItemEnabled(screen, screen.selectedMenuItem)) {
            break;
        }
    }
    redisplay();
}

bool actionDown(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = screenOf(context);
    const auto actionName = static_cast<Atom>(eventData);
    const bool confirming = screen.confirmation != LEVEL_EDITOR_CONFIRMATION_NONE;
    if (actionName == action("up")) {
        if (!confirming) {
            moveHighlight(screen, LEVEL_EDITOR_ITEM_COUNT - 1);
        }
    } else if (actionName == action("down")) {
        if (!confirming) {
            moveHighlight(screen, 1);
        }
    } else if (actionName == action("left") || actionName == action("right")) {
        const bool forward = actionName == action("right");
        if (confirming) {
            const uint32_t count = optionCount(screen);
            screen.confirmationChoice = (screen.confirmationChoice + (forward ? 1 : count - 1)) % count;
            redisplay();
        } else {
            stepLevel(screen, forward);
        }
    } else if (actionName == action("jump")) {
        if (confirming) {
            chooseOption(screen, screen.confirmationChoice);
        } else if (!dragActive(screen) &&
                   LevelEditorScreen_isMenuItemEnabled(screen, screen.selectedMenuItem)) {
            performMenuItem(screen, screen.selectedMenuItem);
        }
    } else if (actionName == action("action")) {
        goBack(screen);
    } else {
        return false;
    }
    return true;
}

bool keyDown(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = screenOf(context);
    const MenuFixedKey* escape = nullptr;
    const bool handled = MenuScreen_keyDown(*screen.inputController, MENU_FIXED_KEYS,
                                            *static_cast<const KeyEventData*>(eventData), &escape);
    if (escape != nullptr) {
        goBack(screen);
        return true;
    }
    return handled;
}

bool keyUp(Atom, void* eventData, void* context) {
    return MenuScreen_keyUp(*screenOf(context).inputController, MENU_FIXED_KEYS,
                            *static_cast<const KeyEventData*>(eventData));
}

bool gamepadButtonDown(Atom, void* eventData, void* context) {
    return MenuScreen_gamepadButtonDown(*screenOf(context).inputController,
                                        *static_cast<const GamepadButtonEventData*>(eventData));
}

bool gamepadButtonUp(Atom, void* eventData, void* context) {
    return MenuScreen_gamepadButtonUp(*screenOf(context).inputController,
                                      *static_cast<const GamepadButtonEventData*>(eventData));
}

bool gamepadAxisMove(Atom, void* eventData, void* context) {
    return MenuScreen_gamepadAxisMoved(*screenOf(context).inputController,
                                       *static_cast<const GamepadAxisEventData*>(eventData));
}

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

bool pressConfirmation(LevelEditorScreen& screen, const MouseEventData& mouse) {
    if (mouse.y < CONFIRMATION_Y || mouse.y > CONFIRMATION_Y + CONFIRMATION_OPTIONS_HEIGHT) {
        return true;
    }
    ConfirmationPiece pieces[5];
    const int32_t count = confirmationPieces(screen, pieces);
    for (int32_t i = 0; i < count; i++) {
        if (pieces[i].choice >= 0 && mouse.x >= pieces[i].x && mouse.x < pieces[i].x + pieces[i].width) {
            chooseOption(screen, static_cast<uint32_t>(pieces[i].choice));
            break;
        }
    }
    return true;
}

bool pressMenu(LevelEditorScreen& screen, const MouseEventData& mouse) {
    const auto item = static_cast<uint32_t>(std::floor((mouse.y - MENU_TOP) / MENU_ROW));
    if (item >= LEVEL_EDITOR_ITEM_COUNT) {
        return false;
    }
    if (item != LEVEL_EDITOR_ITEM_LEVEL) {
        if (!dragActive(screen) && LevelEditorScreen_isMenuItemEnabled(screen, item)) {
            performMenuItem(screen, item);
        }
        return true;
    }
    // The level line: its arrows browse, the words between them toggle reorder mode.
    char text[32];
    std::snprintf(text, sizeof text, "Level %u/%u", screen.currentLevelIndex + 1, levelCount(screen));
    const float margin = (SIDEBAR_WIDTH - measure(screen, text, MENU_EM_SMALL)) / 2.0f;
    if (mouse.x < SIDEBAR_LEFT + margin || mouse.x > CANVAS_WIDTH - margin) {
        screen.selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
        stepLevel(screen, mouse.x > CANVAS_WIDTH - margin);
        redisplay();
    } else if (!dragActive(screen)) {
        performMenuItem(screen, LEVEL_EDITOR_ITEM_LEVEL);
    }
    return true;
}

bool pressPalette(LevelEditorScreen& screen, const MouseEventData& mouse) {
    const int32_t column = std::clamp(static_cast<int32_t>(std::floor((mouse.x - 513.0f) / PALETTE_PITCH)), 0,
                                      LEVEL_EDITOR_PALETTE_COLUMNS - 1);
    const int32_t row = std::clamp(static_cast<int32_t>(std::floor((mouse.y - 1.0f) / PALETTE_PITCH)), 0,
                                   LEVEL_EDITOR_PALETTE_ROWS - 1);
    const int32_t value = toolLayout[row][column];
    LevelEditorInspectorView& inspector = *screen.inspectorView;
    if (value == LEVEL_EDITOR_TOOL_PENCIL || value == LEVEL_EDITOR_TOOL_CROSS) {
        if (inspector.inspectedBlock == nullptr && isBlockKind(screen.selectedPaletteValue)) {
            initBlockToPlace(screen.blockTemplate, screen.selectedPaletteValue);
            inspector.inspectedBlock = &screen.blockTemplate;
        }
        screen.selectedTool = value;
    } else if (value == LEVEL_EDITOR_TOOL_ERASER || value == LEVEL_EDITOR_TOOL_ARROW) {
        screen.selectedTool = value;
    } else {
        screen.selectedPaletteValue = value;
        if (isBlockKind(value)) {
            initBlockToPlace(screen.blockTemplate, value);
            inspector.inspectedBlock = &screen.blockTemplate;
        } else {
            inspector.inspectedBlock = nullptr;
        }
    }
    redisplay();
    return true;
}

bool pressSidebar(LevelEditorScreen& screen, const MouseEventData& mouse) {
    LevelModel* level = LevelEditorScreen_currentLevel(screen);
    const float inspectorTop = static_cast<float>(screen.inspectorView->top);
    if (mouse.y >= inspectorTop && mouse.y <= inspectorTop + INSPECTOR_HEIGHT) {
        screen.draggingInspector = true;
        const bool handled = inspectorEdit(screen, LevelEditorInspectorView_mouseDown, mouse);
        if (handled) {
            redisplay();
        }
        return handled;
    }
    if (level == nullptr) {
        return false;
    }
    if (mouse.y >= WATER_LEVEL_TOP && mouse.y < WATER_SPEED_TOP) {
        screen.draggingWaterLevel = true;
        screen.dragAnchorX = std::round(mouse.windowX);
        screen.dragAnchorY = static_cast<float>(std::round(mouse.windowY) + level->waterLevel);
    } else if (mouse.y >= WATER_SPEED_TOP && mouse.y < WATER_SPEED_BOTTOM) {
        screen.draggingWaterSpeed = true;
        screen.dragAnchorX = std::round(mouse.windowX);
        screen.dragAnchorY =
            static_cast<float>(std::round(mouse.windowY) + level->waterSpeed / WATER_SPEED_PER_PIXEL);
    } else {
        return false;
    }
    redisplay();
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
    redisplay();
    return true;
}

bool mouseDown(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = screenOf(context);
    const auto& mouse = *static_cast<const MouseEventData*>(eventData);
    if (screen.confirmation != LEVEL_EDITOR_CONFIRMATION_NONE) {
        return pressConfirmation(screen, mouse);
    }
    if (dragActive(screen)) {
        return false; // a second button during a drag
    }
    const bool inSidebar = mouse.x >= SIDEBAR_LEFT && mouse.x <= CANVAS_WIDTH;
    if (inSidebar && mouse.y >= MENU_TOP) {
        return pressMenu(screen, mouse);
    }
    if (mouse.x >= SIDEBAR_LEFT && mouse.y <= PALETTE_BOTTOM) {
        return pressPalette(screen, mouse);
    }
    if (inSidebar) {
        return pressSidebar(screen, mouse);
    }
    if (mouse.x <= SIDEBAR_LEFT) {
        return pressLevelArea(screen, mouse);
    }
    return false;
}

bool mouseDragged(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = screenOf(context);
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
        level->waterSpeed =
            static_cast<float>(std::round(screen.dragAnchorY - mouse.windowY) * WATER_SPEED_PER_PIXEL);
        screen.gameSession->unsavedEditorChanges = true;
    } else if (screen.draggingInspector) {
        return inspectorEdit(screen, LevelEditorInspectorView_mouseDragged, mouse);
    } else {
        return false;
    }
    redisplay();
    return true;
}

bool mouseUp(Atom, void*, void* context) {
    LevelEditorScreen& screen = screenOf(context);
    if (screen.strokeActive) {
        LevelModel* level = LevelEditorScreen_currentLevel(screen);
        if (level != nullptr) {
            LevelEditorStroke_end(screen, *level, screen.selectedPaletteValue);
        }
        screen.strokeActive = false;
        redisplay();
        return true;
    }
    if (screen.draggingWaterLevel || screen.draggingWaterSpeed) {
        screen.draggingWaterLevel = false;
        screen.draggingWaterSpeed = false;
        redisplay();
        return true;
    }
    if (screen.draggingInspector) {
        LevelEditorInspectorView_mouseUp(*screen.inspectorView);
        screen.draggingInspector = false;
        redisplay();
        return true;
    }
    return false;
}

bool confirmQuit(Atom, void*, void* context) {
    LevelEditorScreen& screen = screenOf(context);
    if (!screen.gameSession->unsavedEditorChanges) {
        return false;
    }
    if (screen.confirmation == LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT) {
        Shell_systemBeep();
    } else {
        openConfirmation(screen, LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT, LEVEL_EDITOR_CHOICE_YES);
    }
    return false;
}

void addText(LevelEditorScreen& screen, StreamDrawPass& pass, const char* text, float em, float x, float y,
             float originX, float originY, MenuColour colour) {
    MenuScreen_addText(pass, *screen.font, text, em, x, y, originX, originY, colour);
}

void addPaletteHighlights(LevelEditorScreen& screen, StreamDrawPass& pass) {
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

void addPalette(LevelEditorScreen& screen, StreamDrawPass& pass) {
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

void addMenu(LevelEditorScreen& screen, StreamDrawPass& pass) {
    for (uint32_t item = 0; item < LEVEL_EDITOR_ITEM_COUNT; item++) {
        char text[32];
        if (item == LEVEL_EDITOR_ITEM_LEVEL) {
            std::snprintf(text, sizeof text, "< Level %u/%u >", screen.currentLevelIndex + 1,
                          levelCount(screen));
        } else {
            std::snprintf(text, sizeof text, "%s", menuTexts[item]);
        }
        MenuColour colour = MENU_COLOUR_TEXT;
        if (!LevelEditorScreen_isMenuItemEnabled(screen, item)) {
            colour = MENU_COLOUR_DISABLED;
        } else if (item == screen.selectedMenuItem) {
            colour = item == LEVEL_EDITOR_ITEM_LEVEL && screen.reorderMode ? MENU_COLOUR_ACTIVE
                                                                           : MENU_COLOUR_HIGHLIGHT;
        }
        addText(screen, pass, text, MENU_EM_SMALL, SIDEBAR_CENTRE, MENU_TOP + 8.0f + MENU_ROW * item, 0.5f,
                0.5f, colour);
    }
    if (screen.tooManyPowerups) {
        addText(screen, pass, "Too many powerups", MENU_EM_SMALL, SIDEBAR_CENTRE, 342.0f, 0.5f, 0.5f,
                MENU_COLOUR_ACTIVE);
    }
    if (screen.saveFailed) {
        addText(screen, pass, "Couldn't save!", MENU_EM_SMALL, SIDEBAR_CENTRE, 326.0f, 0.5f, 0.5f,
                MENU_COLOUR_ACTIVE);
    }
    if (const LevelModel* level = LevelEditorScreen_currentLevel(screen)) {
        char text[32];
        std::snprintf(text, sizeof text, "WLvl: %.0f", level->waterLevel);
        addText(screen, pass, text, MENU_EM_SMALL, 517.0f, WATER_LEVEL_TOP, 0.0f, 1.0f,
                screen.draggingWaterLevel ? MENU_COLOUR_ACTIVE : MENU_COLOUR_TEXT);
        std::snprintf(text, sizeof text, "WSpd: %.3f", level->waterSpeed);
        addText(screen, pass, text, MENU_EM_SMALL, 517.0f, 280.0f, 0.0f, 1.0f,
                screen.draggingWaterSpeed ? MENU_COLOUR_ACTIVE : MENU_COLOUR_TEXT);
    }
}

void addConfirmation(LevelEditorScreen& screen, StreamDrawPass& pass) {
    if (screen.confirmation == LEVEL_EDITOR_CONFIRMATION_NONE ||
        screen.confirmation > LEVEL_EDITOR_CONFIRMATION_DELETE_LEVEL) {
        return;
    }
    // The veil over everything drawn so far, then the question and its options on top.
    StreamDraw_setTexture(pass, 0);
    StreamDraw_addQuad(pass, 0.0f, 0.0f, CANVAS_WIDTH, CANVAS_HEIGHT, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                       1.0f, 0.75f);
    addText(screen, pass, confirmationQuestions[screen.confirmation], MENU_EM_ITEM, 320.0f, CONFIRMATION_Y,
            0.5f, 0.0f, MENU_COLOUR_TEXT);
    ConfirmationPiece pieces[5];
    const int32_t count = confirmationPieces(screen, pieces);
    for (int32_t i = 0; i < count; i++) {
        const bool highlighted = pieces[i].choice == static_cast<int32_t>(screen.confirmationChoice);
        addText(screen, pass, pieces[i].text, MENU_EM_ITEM, pieces[i].x, CONFIRMATION_Y, 0.0f, 1.0f,
                highlighted ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT);
    }
}

void buildSidebar(StreamDrawPass& pass, void* context) {
    LevelEditorScreen& screen = screenOf(context);
    addPaletteHighlights(screen, pass);
    addPalette(screen, pass);
    if (screen.font != nullptr) {
        addMenu(screen, pass);
        addConfirmation(screen, pass);
    }
}

bool draw(Atom, void*, void* context) {
    LevelEditorScreen& screen = screenOf(context);
    MenuScreen_beginDraw();
    glDisable(GL_BLEND);
    if (screen.levelView != nullptr) {
        LevelEditorView_draw(*screen.levelView);
    }
    glLoadIdentity();
    glOrtho(0.0, CANVAS_WIDTH, CANVAS_HEIGHT, 0.0, -1.0, 1.0);
    LevelEditorInspectorView_draw(*screen.inspectorView);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    StreamDraw_draw(screen.vertexBufferID, screen.indexBufferID, buildSidebar, &screen);
    glDisable(GL_BLEND);
    return true;
}

constexpr EventRegistration registrations[] = {
    {"mouse_down", mouseDown},
    {"mouse_up", mouseUp},
    {"mouse_dragged", mouseDragged},
    {"key_down", keyDown},
    {"key_up", keyUp},
    {"gamepad_button_down", gamepadButtonDown},
    {"gamepad_button_up", gamepadButtonUp},
    {"gamepad_axis_move", gamepadAxisMove},
    {"draw", draw},
    {"confirm_quit", confirmQuit},
};

} // namespace

void (*LevelEditorScreen_exitProgram)(int status) = exitProcess;

LevelEditorScreen::LevelEditorScreen(GameSession& session)
    : gameSession(&session),
      inspectorView(std::make_unique<LevelEditorInspectorView>(this, INSPECTOR_LEFT, INSPECTOR_TOP)),
      inputController(InputBindings_createController(session.inputMap.get())) {
    initBlockToPlace(blockTemplate, BLOCK_TYPE_STONE);
    inspectorView->inspectedBlock = &blockTemplate;
}

LevelEditorScreen::~LevelEditorScreen() {
    if (vertexBufferID != 0) {
        glDeleteBuffers(1, &vertexBufferID);
    }
    if (indexBufferID != 0) {
        glDeleteBuffers(1, &indexBufferID);
    }
    ResourceManager* resources = gameSession->resourceManager.get();
    if (resources != nullptr) {
        if (font != nullptr) {
            ResourceManager_releaseResource(*resources, "bitmap_font", FONT_NAME);
        }
        if (spriteTexture != nullptr) {
            ResourceManager_releaseResource(*resources, "texture", TEXTURE_NAME);
        }
        if (spriteAtlas != nullptr) {
            ResourceManager_releaseResource(*resources, "texture_atlas", ATLAS_NAME);
        }
    }
}

std::unique_ptr<LevelEditorScreen> LevelEditorScreen_create(GameSession& session) {
    auto screen = std::make_unique<LevelEditorScreen>(session);
    glGenBuffers(1, &screen->vertexBufferID);
    glGenBuffers(1, &screen->indexBufferID);
    if (session.resourceManager != nullptr) {
        ResourceManager& resources = *session.resourceManager;
        screen->font = ResourceManager_referenceResourceAs<GLBitmapFont>(resources, "bitmap_font", FONT_NAME);
        screen->spriteTexture =
            ResourceManager_referenceResourceAs<GLTexture>(resources, "texture", TEXTURE_NAME);
        screen->spriteAtlas =
            ResourceManager_referenceResourceAs<GLTextureAtlas>(resources, "texture_atlas", ATLAS_NAME);
        // The inspector draws with its own buffers and font reference.
        auto inspector =
            LevelEditorInspectorView_create(screen.get(), resources, INSPECTOR_LEFT, INSPECTOR_TOP);
        inspector->inspectedBlock = &screen->blockTemplate;
        screen->inspectorView = std::move(inspector);
    }
    return screen;
}

void LevelEditorScreen::activate() {
    EventDispatcher_registerAll(screenManager->eventDispatcher, registrations, this);
    EventDispatcher_registerForEvent(inputController->eventDispatcher,
                                     Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN), actionDown, this);
    GameSession& session = *gameSession;
    if (session.testingLevel && editedLevelSet != nullptr) {
        // Back from a test: the same copy, level and state.
        session.testingLevel = false;
    } else {
        session.testingLevel = false;
        editedLevelSet.reset();
        if (session.selectedLevelSetIndex < session.levelSetCount &&
            session.levelSets[session.selectedLevelSetIndex] != nullptr) {
            editedLevelSet = LevelSetModel_copy(*session.levelSets[session.selectedLevelSetIndex]);
        }
        currentLevelIndex = 0;
        if (session.resourceManager != nullptr && font != nullptr) {
            levelView = LevelEditorView_create(this, *session.resourceManager);
        }
        clearInspectorUnlessTemplate(*this);
        confirmation = LEVEL_EDITOR_CONFIRMATION_NONE;
        reorderMode = false;
        saveFailed = false;
    }
    Shell_redisplay();
    Shell_setCursorVisible(true);
}

void LevelEditorScreen::deactivate() {
    EventDispatcher_unregisterAll(screenManager->eventDispatcher, registrations, this);
    EventDispatcher_unregisterForEvent(inputController->eventDispatcher,
                                       Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN), actionDown, this);
    strokeActive = false;
    draggingWaterLevel = false;
    draggingWaterSpeed = false;
    draggingInspector = false;
    if (gameSession->testingLevel) {
        return; // the copy and the view stay for the return from the test
    }
    // The inspector may show a block of the copy that goes now.
    clearInspectorUnlessTemplate(*this);
    GameSession& session = *gameSession;
    if (session.activeLevelSet == editedLevelSet.get()) {
        session.activeLevelSet = session.selectedLevelSetIndex < session.levelSetCount
                                     ? session.levelSets[session.selectedLevelSetIndex].get()
                                     : nullptr;
    }
    editedLevelSet.reset();
    levelView.reset();
}

LevelModel* LevelEditorScreen_currentLevel(LevelEditorScreen& screen) {
    if (screen.editedLevelSet == nullptr || screen.currentLevelIndex >= screen.editedLevelSet->levelCount) {
        return nullptr;
    }
    return screen.editedLevelSet->levels[screen.currentLevelIndex].get();
}

bool LevelEditorScreen_isMenuItemEnabled(const LevelEditorScreen& screen, uint32_t item) {
    const uint32_t count = levelCount(screen);
    switch (item) {
    case LEVEL_EDITOR_ITEM_LEVEL:
    case LEVEL_EDITOR_ITEM_TEST_LEVEL:
    case LEVEL_EDITOR_ITEM_DONE:
        return true;
    case LEVEL_EDITOR_ITEM_ADD_LEVEL:
        return count < static_cast<uint32_t>(MAX_LEVELS_PER_SET);
    case LEVEL_EDITOR_ITEM_DELETE_LEVEL:
        return count > 1;
    case LEVEL_EDITOR_ITEM_SAVE:
    case LEVEL_EDITOR_ITEM_REVERT:
        return screen.gameSession->unsavedEditorChanges;
    default:
        return false;
    }
}
