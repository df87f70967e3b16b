/*
 * Lets the player create, edit, delete, rename, duplicate, import and export level sets held by
 * the game session, from a column of actions on the left and the list of sets on the right.
 * Choosing an action either acts at once (new, import, done) or starts a choice of a set in the
 * list, after which a delete asks for confirmation and a rename first collects typed text. The
 * flags choosingLevelSet, renaming and confirmingDelete, with selectedAction and chosenLevelSet,
 * are shared by the keyboard, mouse and drawing paths and always change together through the
 * helpers below.
 */
#include "menus/ManageLevelsScreen.h"

#include "input/InputController.h"
#include "model/LevelFileIO.h"
#include "model/LevelSetModel.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "session/GameSession.h"
#include "ui/MenuChoiceLine.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t PATH_BUFFER_SIZE = 4096;
constexpr float ACTION_X = 160.0f;
// Example: action 2 spans y 176 to 208, and its text is centred at 112 + 16 + 64 = 192.
constexpr float ACTION_TOP = 112.0f; // action v spans ACTION_TOP + 32 v to 32 more
constexpr float ACTION_ROW = 32.0f;
constexpr float LIST_X = 480.0f;
constexpr float LIST_TOP = 4.0f;
// A list press maps to row floor((y - 4) / 16); the row after the last set holds CANCEL or the
// delete confirmation.
constexpr float LIST_ROW = 16.0f;
constexpr float LIST_LEFT_EDGE = 360.0f; // presses left of it belong to the actions

const char* const actionTexts[MANAGE_LEVELS_ACTION_COUNT] = {
    "NEW", "EDIT", "DELETE", "RENAME", "DUPLICATE", "IMPORT", "EXPORT", "DONE",
};
constexpr const char* CONFIRM_PREFIX = "Confirm delete? ";

uint32_t setCount(const ManageLevelsScreen& screen) {
    return screen.gameSession->levelSetCount;
}

// Built-in sets fill the first indices, so an index is an imported set only between the built-in
// count and the set count.
bool isImported(const ManageLevelsScreen& screen, uint32_t index) {
    return index >= GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT && index < setCount(screen);
}

// Answers an empty name for an index past the list or a slot with no set.
const char* setName(const ManageLevelsScreen& screen, uint32_t index) {
    const LevelSetModel* set =
        index < setCount(screen) ? screen.gameSession->levelSets[index].get() : nullptr;
    return set != nullptr ? set->name.c_str() : "";
}

// Cuts the text to the message limit, echoes it to stderr and beeps.
void setMessage(ManageLevelsScreen& screen, const std::string& text) {
    screen.message = text.substr(0, MANAGE_LEVELS_MESSAGE_MAX);
    std::fprintf(stderr, "%s\n", screen.message.c_str());
    Shell_systemBeep();
}

void releaseAction(ManageLevelsScreen& screen, const char* action) {
    InputController_releaseAction(*screen.inputController, Atom_fromString(action));
}

// Leaves selectedAction and chosenLevelSet as they are, so the next choice can start on the same
// set.
void endChoosing(ManageLevelsScreen& screen) {
    screen.choosingLevelSet = false;
    screen.renaming = false;
    screen.confirmingDelete = false;
}

// Skipped during a rename or a confirmation, and for a selection pushed off the list by the mouse.
// The loop always ends, because DONE is always enabled.
void applyEnablingRule(ManageLevelsScreen& screen) {
    if (screen.renaming || screen.confirmingDelete || screen.selectedAction < 0 ||
        screen.selectedAction >= MANAGE_LEVELS_ACTION_COUNT) {
        return;
    }
    while (!ManageLevelsScreen_isActionEnabled(screen, screen.selectedAction)) {
        screen.selectedAction = (screen.selectedAction + 1) % MANAGE_LEVELS_ACTION_COUNT; // "DONE" stops it
    }
}

// Takes the set into the session (which writes its file); a set the session refuses is dropped, and
// when its file could not be written the screen says so with a beep.
void addLevelSet(ManageLevelsScreen& screen, std::unique_ptr<LevelSetModel> set) {
    std::string failure;
    if (!GameSession_addLevelSet(*screen.gameSession, set, &failure) && !failure.empty()) {
        setMessage(screen, failure);
    }
    // The set count has just changed, which can disable the selected action, such as NEW once the
    // maximum is reached.
    applyEnablingRule(screen);
}

void importLevelSet(ManageLevelsScreen& screen) {
    char path[PATH_BUFFER_SIZE];
    if (Shell_openFileDialog(nullptr, path, sizeof path)) {
        std::unique_ptr<LevelSetModel> set = LevelFileIO_createLevelSetFromFile(path, nullptr);
        if (set != nullptr) {
            screen.message.clear();
            addLevelSet(screen, std::move(set));
        } else {
            setMessage(screen, std::string("Error: Couldn't load ") + path + " as a level file");
        }
    }
    // The dialog took the key release.
    releaseAction(screen, "jump");
}

void exportLevelSet(ManageLevelsScreen& screen, uint32_t index) {
    // The caller passes an index below the set count; a cancelled save dialog writes nothing and
    // shows no message.
    const LevelSetModel* set = screen.gameSession->levelSets[index].get();
    char path[PATH_BUFFER_SIZE];
    if (set != nullptr && Shell_saveFileDialog(nullptr, set->name.c_str(), path, sizeof path) &&
        !LevelFileIO_writeLevelSetToFile(*set, path)) {
        setMessage(screen, "Error: Couldn't save " + set->name + " to " + path);
    }
    endChoosing(screen);
    releaseAction(screen, "jump");
}

void startChoosing(ManageLevelsScreen& screen, uint32_t first) {
    screen.chosenLevelSet = first;
    screen.choosingLevelSet = true;
    screen.message.clear();
}

// Ignored while a set is being chosen or when the action is disabled; selectedAction records the
// action so that chooseLevelSet knows what the chosen set is for.
void performAction(ManageLevelsScreen& screen, int32_t action) {
    if (screen.choosingLevelSet || !ManageLevelsScreen_isActionEnabled(screen, action)) {
        return;
    }
    screen.selectedAction = action;
    switch (action) {
    case MANAGE_LEVELS_NEW: {
        // A new set starts with one empty level at index 0.
        auto set = LevelSetModel_create("untitled.lvl");
        LevelSetModel_addLevelAtIndex(*set, LevelModel_create(), 0);
        addLevelSet(screen, std::move(set));
        break;
    }
    case MANAGE_LEVELS_EDIT:
    case MANAGE_LEVELS_DELETE:
    case MANAGE_LEVELS_RENAME:
    case MANAGE_LEVELS_EXPORT:
        // These actions take imported sets only; being enabled means at least one exists, so the
        // first imported index is a valid start when the last choice was not an imported set.
        startChoosing(screen, isImported(screen, screen.chosenLevelSet)
                                  ? screen.chosenLevelSet
                                  : GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT);
        break;
    case MANAGE_LEVELS_DUPLICATE:
        // Built-in sets can be copied, so the choice may start on any set, falling back to index
        // 0.
        startChoosing(screen, screen.chosenLevelSet < setCount(screen) ? screen.chosenLevelSet : 0);
        break;
    case MANAGE_LEVELS_IMPORT:
        importLevelSet(screen);
        break;
    case MANAGE_LEVELS_DONE:
        screen.message.clear();
        MenuScreen_transition(screen, "back", {"jump", "action"});
        break;
    default:
        break;
    }
    Shell_redisplay();
}

// An index past CANCEL is ignored, and CANCEL itself, at index count, only ends the choice.
void chooseLevelSet(ManageLevelsScreen& screen, uint32_t index) {
    GameSession& session = *screen.gameSession;
    if (index > setCount(screen)) {
        return;
    }
    if (index == setCount(screen)) {
        endChoosing(screen);
        Shell_redisplay();
        return;
    }
    // A rename ends on the set being renamed, whichever row ends it.
    if (!screen.renaming) {
        screen.chosenLevelSet = index;
    }
    index = screen.chosenLevelSet;
    switch (screen.selectedAction) {
    case MANAGE_LEVELS_EDIT:
        screen.message.clear();
        // The edit screen works on the session's selected set.
        session.selectedLevelSetIndex = index;
        MenuScreen_transition(screen, "edit_level", {"jump"});
        break;
    case MANAGE_LEVELS_DELETE:
        screen.confirmingDelete = true;
        // The confirmation starts on NO.
        screen.deleteConfirmYes = false;
        break;
    case MANAGE_LEVELS_RENAME:
        // The first call loads the current name into the buffer and waits for typing; the next
        // call, from Return or a press on a row, commits it.
        if (!screen.renaming) {
            screen.nameBuffer = std::string(setName(screen, index)).substr(0, MANAGE_LEVELS_NAME_MAX);
            screen.renaming = true;
            break;
        }
        // An empty name leaves the set's name unchanged, yet the rename still ends.
        if (!screen.nameBuffer.empty() && session.levelSets[index] != nullptr) {
            session.levelSets[index]->name = screen.nameBuffer;
            GameSession_levelSetNameUpdated(session, index);
        }
        endChoosing(screen);
        break;
    case MANAGE_LEVELS_DUPLICATE:
        // Ending the choice first lets addLevelSet's enabling rule act, since that rule is skipped
        // while renaming or confirming.
        endChoosing(screen);
        if (session.levelSets[index] != nullptr) {
            addLevelSet(screen, LevelSetModel_copy(*session.levelSets[index]));
        }
        break;
    case MANAGE_LEVELS_EXPORT:
        exportLevelSet(screen, index);
        break;
    default:
        break;
    }
    Shell_redisplay();
}

void answerDelete(ManageLevelsScreen& screen, bool yes) {
    if (yes) {
        GameSession_deleteLevelSet(*screen.gameSession, screen.chosenLevelSet);
    }
    endChoosing(screen);
    // A delete can leave only built-in sets, which disables EDIT, DELETE, RENAME and EXPORT; the
    // selection then moves forward to the next enabled action.
    applyEnablingRule(screen);
    Shell_redisplay();
}

// Next (step 1) or previous entry of the set list that the selected action may choose, "CANCEL" included.
void stepChoice(ManageLevelsScreen& screen, uint32_t step) {
    const uint32_t entries = setCount(screen) + 1;
    for (uint32_t i = 0; i < entries; i++) {
        screen.chosenLevelSet = (screen.chosenLevelSet + step) % entries;
        if (ManageLevelsScreen_isEligible(screen, screen.chosenLevelSet)) {
            break;
        }
    }
}

void stepAction(ManageLevelsScreen& screen, int32_t step) {
    int32_t action = screen.selectedAction;
    for (int32_t i = 0; i < MANAGE_LEVELS_ACTION_COUNT; i++) {
        // The double modulo keeps negative steps in range: from 0 with step -1, (-1 % 8 + 8) % 8 =
        // 7.
        action = ((action + step) % MANAGE_LEVELS_ACTION_COUNT + MANAGE_LEVELS_ACTION_COUNT) %
                 MANAGE_LEVELS_ACTION_COUNT;
        if (ManageLevelsScreen_isActionEnabled(screen, action)) {
            break;
        }
    }
    screen.selectedAction = action;
}

// The "Confirm delete? YES | NO" line, centred on the list.
MenuChoiceLine confirmLine(const ManageLevelsScreen& screen) {
    // Needs the font, which mouseDown checks before calling it.
    return MenuChoiceLine_layout(screen.font, MENU_EM_SMALL, LIST_X, CONFIRM_PREFIX, {"YES", "NO"});
}

// Accepts a band of 16 units around the last row's text at 16 * (count + 1): with 3 sets, y from
// 60 to 76.
bool onLastRow(const ManageLevelsScreen& screen, float y) {
    const float row = LIST_ROW * static_cast<float>(setCount(screen));
    return y >= row + 12.0f && y <= row + 28.0f;
}

} // namespace

ManageLevelsScreen::ManageLevelsScreen(GameSession* session) : MenuScreen(session, MENU_FIXED_KEYS) {}

std::unique_ptr<ManageLevelsScreen> ManageLevelsScreen_create(GameSession& session) {
    return std::make_unique<ManageLevelsScreen>(&session);
}

void ManageLevelsScreen::activate() {
    // A choice left open, for example by EDIT before it moved to the edit screen, is closed on
    // every return to this screen.
    endChoosing(*this);
    MenuScreen::activate();
}

// NEW, DUPLICATE and IMPORT need room for one more set; EDIT, DELETE, RENAME and EXPORT need an
// imported set; any other value, such as an off-list mouse selection, is disabled.
bool ManageLevelsScreen_isActionEnabled(const ManageLevelsScreen& screen, int32_t action) {
    const uint32_t count = setCount(screen);
    switch (action) {
    case MANAGE_LEVELS_NEW:
    case MANAGE_LEVELS_DUPLICATE:
    case MANAGE_LEVELS_IMPORT:
        return count < GAME_SESSION_MAX_LEVEL_SETS;
    case MANAGE_LEVELS_EDIT:
    case MANAGE_LEVELS_DELETE:
    case MANAGE_LEVELS_RENAME:
    case MANAGE_LEVELS_EXPORT:
        return count > GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT;
    case MANAGE_LEVELS_DONE:
        return true;
    default:
        return false;
    }
}

bool ManageLevelsScreen_isEligible(const ManageLevelsScreen& screen, uint32_t index) {
    if (index == setCount(screen)) {
        return true; // "CANCEL"
    }
    if (index > setCount(screen)) {
        return false;
    }
    // Only DUPLICATE accepts built-in sets; it still needs a set in the slot.
    if (screen.selectedAction == MANAGE_LEVELS_DUPLICATE) {
        return screen.gameSession->levelSets[index] != nullptr;
    }
    return isImported(screen, index);
}

bool ManageLevelsScreen::actionDown(Atom action) {
    const bool isAction = action == Atom_fromString("action");
    // Left and right only switch YES and NO while confirming; otherwise they are consumed and do
    // nothing.
    if (action == Atom_fromString("left") || action == Atom_fromString("right")) {
        if (confirmingDelete) {
            deleteConfirmYes = !deleteConfirmYes;
            Shell_redisplay();
        }
    } else if (action == Atom_fromString("down") || action == Atom_fromString("up")) {
        const bool down = action == Atom_fromString("down");
        // The selection stays fixed during a rename or a confirmation, but the key is still
        // consumed.
        if (renaming || confirmingDelete) {
            return true;
        }
        if (choosingLevelSet) {
            stepChoice(*this, down ? 1 : setCount(*this));
        } else {
            stepAction(*this, down ? 1 : -1);
        }
        Shell_redisplay();
    } else if (action == Atom_fromString("jump")) {
        if (!choosingLevelSet) {
            performAction(*this, selectedAction);
        } else if (confirmingDelete) {
            answerDelete(*this, deleteConfirmYes);
        } else {
            chooseLevelSet(*this, chosenLevelSet);
        }
    } else if (isAction) {
        // Cancels the whole choice, including a rename, whose typed name is then dropped, or a
        // confirmation; with no choice open it leaves the screen.
        if (choosingLevelSet) {
            endChoosing(*this);
            Shell_redisplay();
        } else {
            performAction(*this, MANAGE_LEVELS_DONE);
        }
    } else {
        return false;
    }
    return true;
}

bool ManageLevelsScreen::keyDown(const KeyEventData& key) {
    if (renaming) {
        // Typing edits the name; repeats count, so a held key keeps typing or erasing.
        if (key.keyCode == KEYCODE_BACKSPACE) {
            if (!nameBuffer.empty()) {
                nameBuffer.pop_back();
                Shell_redisplay();
            }
            return false;
        }
        if (key.keyCode == KEYCODE_ENTER) {
            // Return commits the name through the same "jump" path as the controller.
            InputController_triggerAction(*inputController, Atom_fromString("jump"));
            return true;
        }
        if (key.keyCode == KEYCODE_ESCAPE) {
            // Escape abandons the rename and leaves the old name.
            return actionDown(Atom_fromString("action"));
        }
        // Only printable ASCII is taken, up to the name limit; extra characters are dropped.
        if (key.charCode >= 32 && key.charCode <= 126) {
            if (nameBuffer.size() < MANAGE_LEVELS_NAME_MAX) {
                nameBuffer.push_back(static_cast<char>(key.charCode));
                Shell_redisplay();
            }
            return false;
        }
        if (key.keyCode == KEYCODE_LEFT || key.keyCode == KEYCODE_RIGHT || key.keyCode == KEYCODE_UP ||
            key.keyCode == KEYCODE_DOWN) {
            // Arrows go to the base handler; while renaming, the action handlers above consume
            // them without effect.
            return MenuScreen::keyDown(key);
        }
        return false;
    }
    return MenuScreen::keyDown(key);
}

// Other fixed keys are consumed with no effect.
bool ManageLevelsScreen::fixedKeyDown(uint32_t keyCode) {
    // Escape, the only fixed key without an action, acts as "action" without holding it.
    return keyCode == KEYCODE_ESCAPE ? actionDown(Atom_fromString("action")) : true;
}

bool ManageLevelsScreen::mouseDown(const MouseEventData& mouse) {
    const uint32_t count = setCount(*this);
    // While confirming, only a press on the YES or NO word of the last row counts; answer 0 is
    // YES.
    if (confirmingDelete) {
        if (onLastRow(*this, mouse.y) && font != nullptr) {
            const int32_t answer = MenuChoiceLine_answerAt(confirmLine(*this), mouse.x);
            if (answer >= 0) {
                answerDelete(*this, answer == 0);
            }
        }
        return false;
    }
    if (choosingLevelSet) {
        // A press left of the list or on the CANCEL row cancels, even during a rename.
        if (mouse.x < LIST_LEFT_EDGE || onLastRow(*this, mouse.y)) {
            endChoosing(*this);
            Shell_redisplay();
        } else if (mouse.y >= LIST_TOP && mouse.y < LIST_TOP + LIST_ROW * static_cast<float>(count)) {
            const auto index = static_cast<uint32_t>(std::floor((mouse.y - LIST_TOP) / LIST_ROW));
            // During a rename any row ends it as Return does: the typed name goes to the set being
            // renamed, never to the pressed one.
            if (renaming || ManageLevelsScreen_isEligible(*this, index)) {
                chooseLevelSet(*this, renaming ? chosenLevelSet : index);
            }
        }
        return false;
    }
    if (mouse.x < LIST_LEFT_EDGE && mouse.y >= ACTION_TOP) {
        // Example: y = 200 gives floor(88 / 32) = 2, DELETE; y at or below 368 lands past the
        // eight actions.
        const auto action = static_cast<int32_t>(std::floor((mouse.y - ACTION_TOP) / ACTION_ROW));
        if (action >= MANAGE_LEVELS_ACTION_COUNT) {
            selectedAction = action; // off the list: nothing highlighted until up or down
            Shell_redisplay();
        } else {
            performAction(*this, action);
        }
    }
    return false;
}

void ManageLevelsScreen::buildText(StreamDrawPass& pass) {
    const uint32_t count = setCount(*this);
    for (int32_t action = 0; action < MANAGE_LEVELS_ACTION_COUNT; action++) {
        MenuColour colour = MENU_COLOUR_TEXT;
        // While a set is being chosen, the action column greys out except for the action in
        // progress.
        if (choosingLevelSet) {
            colour = action == selectedAction ? MENU_COLOUR_ACTIVE : MENU_COLOUR_DISABLED;
        } else if (action == selectedAction) {
            colour = MENU_COLOUR_HIGHLIGHT;
        } else if (!ManageLevelsScreen_isActionEnabled(*this, action)) {
            colour = MENU_COLOUR_DISABLED;
        }
        MenuScreen_addText(pass, *font, actionTexts[action], MENU_EM_ITEM, ACTION_X,
                           ACTION_TOP + ACTION_ROW / 2.0f + ACTION_ROW * static_cast<float>(action), 0.5f,
                           0.5f, colour);
    }
    for (uint32_t i = 0; i < count; i++) {
        // Set names are greyed out except while a set is being chosen.
        MenuColour colour = MENU_COLOUR_DISABLED;
        const char* text = setName(*this, i);
        if (choosingLevelSet) {
            if (i == chosenLevelSet) {
                colour = renaming || confirmingDelete ? MENU_COLOUR_ACTIVE : MENU_COLOUR_HIGHLIGHT;
                if (renaming) {
                    // The row being renamed shows the typed text instead of the stored name.
                    text = nameBuffer.c_str();
                }
            } else {
                colour = ManageLevelsScreen_isEligible(*this, i) ? MENU_COLOUR_TEXT : MENU_COLOUR_DISABLED;
            }
        }
        MenuScreen_addText(pass, *font, text, MENU_EM_SMALL, LIST_X,
                           LIST_TOP + LIST_ROW * static_cast<float>(i), 0.5f, 1.0f, colour);
    }
    const float lastRow = LIST_ROW * static_cast<float>(count + 1);
    if (choosingLevelSet && confirmingDelete) {
        // Index 0 of the choice line is YES.
        MenuChoiceLine_add(pass, *font, confirmLine(*this), lastRow, deleteConfirmYes ? 0 : 1);
    } else if (choosingLevelSet && !renaming) {
        // No CANCEL row is drawn during a rename; Escape or a press left of the list cancels it.
        MenuScreen_addText(pass, *font, "CANCEL", MENU_EM_SMALL, LIST_X, lastRow, 0.5f, 1.0f,
                           chosenLevelSet == count ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT);
    }
    if (!message.empty()) {
        // The last message stays at the bottom left until an action, import or choice clears it.
        MenuScreen_addText(pass, *font, message.c_str(), MENU_EM_SMALL, 4.0f, 476.0f, 0.0f, 0.0f,
                           MENU_COLOUR_ACTIVE);
    }
}
