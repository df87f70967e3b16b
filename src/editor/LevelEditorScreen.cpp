/*
 * Runs the level editor screen and the helpers the other editor files share. The constructor and
 * LevelEditorScreen_create set up the inspector, GL buffers and resource references, and the
 * destructor releases them. activate registers the event table and copies the selected level set,
 * unless the editor is coming back from a test, when the copy, level and history are kept.
 * deactivate unregisters the table and drops the copy unless a test is starting. An edit runs as
 * beginChange, the change itself, then commitChange, which records into the history, marks the
 * work unsaved, drops any check and reapplies the menu's enabling rule.
 */
#include "editor/LevelEditorScreen.h"

#include "editor/LevelEditorScreenInternal.h"
#include "framework/ResourceManager.h"
#include "framework/ScreenManager.h"
#include "graphics/GLBitmapFont.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "input/InputBindings.h"
#include "platform/Shell.h"
#include "session/GameSession.h"
#include "ui/StreamDraw.h"

namespace {

constexpr const char* FONT_NAME = "pixelfont.json";
constexpr const char* TEXTURE_NAME = "sprites.json";
constexpr const char* ATLAS_NAME = "sprite_atlas.json";

// Text is added only with a font, since LevelEditorScreen_addText dereferences it.
void buildSidebar(StreamDrawPass& pass, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    LevelEditorPalette_add(screen, pass);
    if (screen.font != nullptr) {
        LevelEditorMenu_addText(screen, pass);
        LevelEditorConfirmation_addText(screen, pass);
    }
}

bool draw(Atom, void*, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    // Polling before drawing keeps the check line current in the frame being drawn.
    LevelEditorScreen_pollCheck(screen);
    MenuScreen_beginDraw();
    glDisable(GL_BLEND);
    if (screen.levelView != nullptr) {
        LevelEditorView_draw(*screen.levelView);
    }
    glLoadIdentity();
    // A projection in canvas pixels with y growing downward, which the inspector and the sidebar
    // coordinates rely on.
    glOrtho(0.0, LEVEL_EDITOR_CANVAS_WIDTH, LEVEL_EDITOR_CANVAS_HEIGHT, 0.0, -1.0, 1.0);
    LevelEditorInspectorView_draw(*screen.inspectorView);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    StreamDraw_draw(screen.vertexBufferID, screen.indexBufferID, buildSidebar, &screen);
    glDisable(GL_BLEND);
    return true;
}

// activate registers this same table and deactivate unregisters it, so each registration has its
// matching removal.
constexpr EventRegistration registrations[] = {
    {"mouse_down", LevelEditorMouse_down},
    {"mouse_up", LevelEditorMouse_up},
    {"mouse_dragged", LevelEditorMouse_dragged},
    {"key_down", LevelEditorInput_keyDown},
    {"key_up", LevelEditorInput_keyUp},
    {"gamepad_button_down", LevelEditorInput_gamepadButtonDown},
    {"gamepad_button_up", LevelEditorInput_gamepadButtonUp},
    {"gamepad_axis_move", LevelEditorInput_gamepadAxisMove},
    {"draw", draw},
    {"confirm_quit", LevelEditorInput_confirmQuit},
};

} // namespace

// The inspector built here has no GL buffers or font, so a screen without a resource manager still
// has one to answer the mouse. Stone starts as the inspected template.
LevelEditorScreen::LevelEditorScreen(GameSession& session)
    : gameSession(&session), inspectorView(std::make_unique<LevelEditorInspectorView>(
                                 this, LEVEL_EDITOR_INSPECTOR_LEFT, LEVEL_EDITOR_INSPECTOR_TOP)),
      inputController(InputBindings_createController(session.inputMap.get())) {
    initBlockToPlace(blockTemplate, BLOCK_TYPE_STONE);
    inspectorView->inspectedSlot = INSPECTOR_SLOT_TEMPLATE;
}

LevelEditorScreen::~LevelEditorScreen() {
    // Stops a running check before the screen it reports to goes away.
    LevelEditorScreen_dropCheck(*this);
    if (vertexBufferID != 0) {
        glDeleteBuffers(1, &vertexBufferID);
    }
    if (indexBufferID != 0) {
        glDeleteBuffers(1, &indexBufferID);
    }
    // Only resources that were actually referenced are released, under the same type and name used
    // to reference them.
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
    // These calls need the GL context to be current.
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
        auto inspector = LevelEditorInspectorView_create(screen.get(), resources, LEVEL_EDITOR_INSPECTOR_LEFT,
                                                         LEVEL_EDITOR_INSPECTOR_TOP);
        // Set again because the new drawing view replaces the non-drawing one that already
        // inspected the template.
        inspector->inspectedSlot = INSPECTOR_SLOT_TEMPLATE;
        screen->inspectorView = std::move(inspector);
    }
    return screen;
}

void LevelEditorScreen::activate() {
    EventDispatcher_registerAll(screenManager->eventDispatcher, registrations, this);
    EventDispatcher_registerForEvent(inputController->eventDispatcher,
                                     Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN),
                                     LevelEditorInput_actionDown, this);
    GameSession& session = *gameSession;
    session.testLevelSet.reset(); // a test play, if there was one, is over
    // Returning from a test keeps the copy, the shown level and the history as they were.
    if (session.testingLevel && editedLevelSet != nullptr) {
        // Back from a test: the same copy, level and state.
        session.testingLevel = false;
    } else {
        session.testingLevel = false;
        editedLevelSet.reset();
        if (const LevelSetModel* selected = GameSession_selectedLevelSet(session)) {
            editedLevelSet = LevelSetModel_copy(*selected);
        }
        currentLevelIndex = 0;
        // The level view is created only when its resources and the font exist; draw skips it
        // otherwise.
        if (session.resourceManager != nullptr && font != nullptr) {
            levelView = LevelEditorView_create(this, *session.resourceManager);
        }
        LevelEditorScreen_clearInspectorUnlessTemplate(*this);
        LevelEditorHistory_clear(history);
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
                                       Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN),
                                       LevelEditorInput_actionDown, this);
    // A drag cut short by leaving changes nothing: the stroke's preview is dropped, and whatever a water
    // or inspector drag changed so far is recorded.
    if (drag != LEVEL_EDITOR_DRAG_NONE && drag != LEVEL_EDITOR_DRAG_STROKE) {
        LevelEditorScreen_commitChange(*this, dragChange, 1);
    }
    strokeActive = false;
    drag = LEVEL_EDITOR_DRAG_NONE;
    // Clears any inspector drag flag left by a drag cut short.
    LevelEditorInspectorView_mouseUp(*inspectorView);
    // Leaving stops a running check; a test keeps a found solution, which the test cannot change.
    LevelEditorScreen_pollCheck(*this);
    // A finished check is kept only while a test is starting, and a running check is always
    // stopped.
    if (check.state == LEVEL_EDITOR_CHECK_RUNNING || !gameSession->testingLevel) {
        LevelEditorScreen_dropCheck(*this);
    }
    if (gameSession->testingLevel) {
        return; // the copy and the view stay for the return from the test
    }
    // The inspector may show a block of the copy that goes now.
    LevelEditorScreen_clearInspectorUnlessTemplate(*this);
    editedLevelSet.reset();
    levelView.reset();
    LevelEditorHistory_clear(history);
}

LevelModel* LevelEditorScreen_currentLevel(LevelEditorScreen& screen) {
    if (screen.editedLevelSet == nullptr || screen.currentLevelIndex >= screen.editedLevelSet->levelCount) {
        return nullptr;
    }
    return screen.editedLevelSet->levels[screen.currentLevelIndex].get();
}

uint32_t LevelEditorScreen_levelCount(const LevelEditorScreen& screen) {
    return screen.editedLevelSet != nullptr ? screen.editedLevelSet->levelCount : 0;
}

bool LevelEditorScreen_isDragActive(const LevelEditorScreen& screen) {
    return screen.drag != LEVEL_EDITOR_DRAG_NONE;
}

// Either the template or a slot of the shown level. INSPECTOR_SLOT_NONE fails the slot >= 0 test,
// so it gives null.
Block* LevelEditorScreen_inspectedBlock(LevelEditorScreen& screen) {
    const int32_t slot = screen.inspectorView->inspectedSlot;
    if (slot == INSPECTOR_SLOT_TEMPLATE) {
        return &screen.blockTemplate;
    }
    LevelModel* level = LevelEditorScreen_currentLevel(screen);
    return level != nullptr && slot >= 0 && slot < BLOCK_COUNT ? &level->blocks[slot] : nullptr;
}

LevelEditorChange LevelEditorScreen_beginChange(LevelEditorScreen& screen, uint32_t levelIndex,
                                                uint32_t levelCount) {
    if (screen.editedLevelSet == nullptr) {
        return LevelEditorChange{};
    }
    // The current index is passed along with the range so the history can show the right level on
    // undo.
    return LevelEditorChange_begin(*screen.editedLevelSet, levelIndex, levelCount, screen.currentLevelIndex);
}

bool LevelEditorScreen_commitChange(LevelEditorScreen& screen, const LevelEditorChange& change,
                                    uint32_t afterCount) {
    if (screen.editedLevelSet == nullptr ||
        !LevelEditorHistory_record(screen.history, *screen.editedLevelSet, change, afterCount,
                                   screen.currentLevelIndex)) {
        return false;
    }
    // These follow only a change the history accepted. The check's answer is now outdated, and
    // Save, Revert and Add may change state.
    screen.gameSession->unsavedEditorChanges = true;
    LevelEditorScreen_dropCheck(screen);
    LevelEditorMenu_applyEnablingRule(screen);
    Shell_redisplay();
    return true;
}

void LevelEditorScreen_pollCheck(LevelEditorScreen& screen) {
    if (LevelEditorCheck_poll(screen.check)) {
        Shell_redisplay();
    }
    // The repeating timer is cancelled as soon as the check stops running.
    if (screen.check.state != LEVEL_EDITOR_CHECK_RUNNING && screen.checkTimerSet) {
        Shell_cancelTimer(screen.checkTimer);
        screen.checkTimerSet = false;
    }
}

void LevelEditorScreen_dropCheck(LevelEditorScreen& screen) {
    if (screen.check.state == LEVEL_EDITOR_CHECK_NONE) {
        return;
    }
    // Polling after the cancel clears the timer too.
    LevelEditorCheck_cancel(screen.check);
    LevelEditorScreen_pollCheck(screen);
    Shell_redisplay();
}

void LevelEditorScreen_checkTimerFired(unsigned int, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    LevelEditorScreen_pollCheck(screen);
    Shell_redisplay();
}

namespace {

// Refused while a question is open or a drag runs. Undo and redo return the level to show, and the
// work is marked unsaved even after an undo back to the saved state.
bool stepHistory(LevelEditorScreen& screen, bool forward) {
    if (screen.editedLevelSet == nullptr || screen.confirmation != LEVEL_EDITOR_CONFIRMATION_NONE ||
        LevelEditorScreen_isDragActive(screen)) {
        return false;
    }
    const std::optional<uint32_t> shown =
        forward ? LevelEditorHistory_redo(screen.history, *screen.editedLevelSet)
                : LevelEditorHistory_undo(screen.history, *screen.editedLevelSet);
    if (!shown) {
        return false;
    }
    screen.currentLevelIndex = *shown;
    LevelEditorScreen_dropCheck(screen);
    LevelEditorScreen_clearInspectorUnlessTemplate(screen);
    screen.gameSession->unsavedEditorChanges = true;
    LevelEditorMenu_applyEnablingRule(screen);
    Shell_redisplay();
    return true;
}

} // namespace

bool LevelEditorScreen_undo(LevelEditorScreen& screen) {
    return stepHistory(screen, false);
}

bool LevelEditorScreen_redo(LevelEditorScreen& screen) {
    return stepHistory(screen, true);
}

void LevelEditorScreen_clearInspectorUnlessTemplate(LevelEditorScreen& screen) {
    // An inspected template survives; only level slots are cleared.
    if (screen.inspectorView->inspectedSlot != INSPECTOR_SLOT_TEMPLATE) {
        screen.inspectorView->inspectedSlot = INSPECTOR_SLOT_NONE;
    }
}

float LevelEditorScreen_textWidth(const LevelEditorScreen& screen, const char* text, float em) {
    // Gives 0 without a font, which LevelEditorMenu_press then treats as text of no width.
    return screen.font != nullptr ? MenuScreen_textWidth(*screen.font, text, em) : 0.0f;
}

void LevelEditorScreen_addText(LevelEditorScreen& screen, StreamDrawPass& pass, const char* text, float em,
                               float x, float y, float originX, float originY, MenuColour colour) {
    MenuScreen_addText(pass, *screen.font, text, em, x, y, originX, originY, colour);
}

void LevelEditorScreen_transition(LevelEditorScreen& screen, const char* name) {
    // Releasing these actions keeps a press made here from counting as held on the next screen.
    InputController_releaseAction(*screen.inputController, Atom_fromString("jump"));
    InputController_releaseAction(*screen.inputController, Atom_fromString("action"));
    if (screen.screenManager != nullptr) {
        ScreenManager_transition(*screen.screenManager, name);
    }
    Shell_redisplay();
}
