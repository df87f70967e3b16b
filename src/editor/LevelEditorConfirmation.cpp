// The editor's five questions: a veil over the screen, the question, and its options line.
#include "editor/LevelEditorScreenInternal.h"

#include "model/LevelSetModel.h"
#include "platform/Shell.h"
#include "session/GameSession.h"
#include "ui/MenuChoiceLine.h"
#include "ui/StreamDraw.h"

namespace {

// Clicks count only between this y and CONFIRMATION_OPTIONS_HEIGHT below it.
constexpr float CONFIRMATION_Y = 240.0f;
constexpr float CONFIRMATION_OPTIONS_HEIGHT = 32.0f;

// Indexed by the confirmation value; entry 0 stands for NONE.
const char* const confirmationQuestions[] = {
    "",
    "Save changes?",
    "Save changes before quitting?",
    "Revert to last save?",
    "Delete level from set?",
    "Show the solution?",
};

// Only the two save questions offer CANCEL; every other question has YES and NO.
uint32_t optionCount(const LevelEditorScreen& screen) {
    return screen.confirmation == LEVEL_EDITOR_CONFIRMATION_SAVE ||
                   screen.confirmation == LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT
               ? 3
               : 2;
}

// The options line of the open confirmation, centred on the canvas: "YES | NO" (| "CANCEL").
MenuChoiceLine optionsLine(const LevelEditorScreen& screen) {
    return optionCount(screen) == 3
               ? MenuChoiceLine_layout(screen.font, MENU_EM_ITEM, 320.0f, nullptr, {"YES", "NO", "CANCEL"})
               : MenuChoiceLine_layout(screen.font, MENU_EM_ITEM, 320.0f, nullptr, {"YES", "NO"});
}

void deleteCurrentLevel(LevelEditorScreen& screen) {
    // Refuses to delete a set's only level, and does nothing without a set.
    if (screen.editedLevelSet == nullptr || screen.editedLevelSet->levelCount <= 1) {
        return;
    }
    LevelEditorScreen_clearInspectorUnlessTemplate(screen);
    const LevelEditorChange change = LevelEditorScreen_beginChange(screen, screen.currentLevelIndex, 1);
    LevelSetModel_deleteLevelAtIndex(*screen.editedLevelSet, screen.currentLevelIndex);
    // Deleting the last level moves the cursor back one: with 5 levels, deleting index 4 leaves 4
    // levels and index 3.
    if (screen.currentLevelIndex >= screen.editedLevelSet->levelCount) {
        screen.currentLevelIndex--;
    }
    LevelEditorScreen_commitChange(screen, change, 0);
    LevelEditorMenu_applyEnablingRule(screen);
}

} // namespace

void LevelEditorConfirmation_open(LevelEditorScreen& screen, uint32_t confirmation, uint32_t choice) {
    screen.confirmation = confirmation;
    screen.confirmationChoice = choice;
    Shell_redisplay();
}

void LevelEditorConfirmation_choose(LevelEditorScreen& screen, uint32_t choice) {
    GameSession& session = *screen.gameSession;
    const uint32_t confirmation = screen.confirmation;
    // The question is closed before acting, so an action that opens another question is not undone
    // by this close.
    screen.confirmation = LEVEL_EDITOR_CONFIRMATION_NONE;
    Shell_redisplay();
    // Any choice not handled below, such as CANCEL, only closes the question.
    switch (confirmation) {
    case LEVEL_EDITOR_CONFIRMATION_SAVE:
        if (choice == LEVEL_EDITOR_CHOICE_YES) {
            // A failed save leaves the editor open with the question closed.
            if (LevelEditorMenu_save(screen)) {
                LevelEditorScreen_transition(screen, "back");
            }
        } else if (choice == LEVEL_EDITOR_CHOICE_NO) {
            session.unsavedEditorChanges = false; // the copy is dropped
            screen.saveFailed = false;
            LevelEditorScreen_transition(screen, "back");
        }
        break;
    case LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT:
        if (choice == LEVEL_EDITOR_CHOICE_YES) {
            if (LevelEditorMenu_save(screen)) {
                screen.exitProgram(0);
            }
        } else if (choice == LEVEL_EDITOR_CHOICE_NO) {
            screen.exitProgram(0);
        }
        break;
    case LEVEL_EDITOR_CONFIRMATION_REVERT:
        if (choice == LEVEL_EDITOR_CHOICE_YES) {
            LevelEditorMenu_revert(screen);
        }
        break;
    case LEVEL_EDITOR_CONFIRMATION_DELETE_LEVEL:
        if (choice == LEVEL_EDITOR_CHOICE_YES) {
            deleteCurrentLevel(screen);
        }
        break;
    case LEVEL_EDITOR_CONFIRMATION_SHOW_SOLUTION:
        // YES and NO both start the test; the choice is passed on as testLevel's flag.
        if (choice == LEVEL_EDITOR_CHOICE_YES || choice == LEVEL_EDITOR_CHOICE_NO) {
            LevelEditorMenu_testLevel(screen, choice == LEVEL_EDITOR_CHOICE_YES);
        }
        break;
    default:
        break;
    }
}

void LevelEditorConfirmation_step(LevelEditorScreen& screen, bool forward) {
    const uint32_t count = optionCount(screen);
    // Adding count - 1 is one step back modulo count: with three options, backward from 0 gives 2
    // and forward from 2 gives 0.
    screen.confirmationChoice = (screen.confirmationChoice + (forward ? 1 : count - 1)) % count;
    Shell_redisplay();
}

bool LevelEditorConfirmation_press(LevelEditorScreen& screen, const MouseEventData& mouse) {
    // Answers true even for clicks outside the options band, which otherwise do nothing.
    if (mouse.y < CONFIRMATION_Y || mouse.y > CONFIRMATION_Y + CONFIRMATION_OPTIONS_HEIGHT) {
        return true;
    }
    // Negative when x falls on no option.
    const int32_t choice = MenuChoiceLine_answerAt(optionsLine(screen), mouse.x);
    if (choice >= 0) {
        LevelEditorConfirmation_choose(screen, static_cast<uint32_t>(choice));
    }
    return true;
}

void LevelEditorConfirmation_addText(LevelEditorScreen& screen, StreamDrawPass& pass) {
    // Draws nothing when no question is open or the value is past the last question, which also
    // keeps the array index in range.
    if (screen.confirmation == LEVEL_EDITOR_CONFIRMATION_NONE ||
        screen.confirmation > LEVEL_EDITOR_CONFIRMATION_SHOW_SOLUTION) {
        return;
    }
    // The veil over everything drawn so far, then the question and its options on top.
    StreamDraw_setTexture(pass, 0);
    StreamDraw_addQuad(pass, 0.0f, 0.0f, LEVEL_EDITOR_CANVAS_WIDTH, LEVEL_EDITOR_CANVAS_HEIGHT, 0.0f, 0.0f,
                       0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.75f);
    LevelEditorScreen_addText(screen, pass, confirmationQuestions[screen.confirmation], MENU_EM_ITEM, 320.0f,
                              CONFIRMATION_Y, 0.5f, 0.0f, MENU_COLOUR_TEXT);
    MenuChoiceLine_add(pass, *screen.font, optionsLine(screen), CONFIRMATION_Y,
                       static_cast<int32_t>(screen.confirmationChoice));
}
