// The editor's menu in the sidebar's lower part: the level line, the seven items, and what they do.
#include "editor/LevelEditorScreenInternal.h"

#include "platform/Shell.h"
#include "session/GameSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Indexed by LEVEL_EDITOR_ITEM_* values, so the order must match them. The level line's entry
// stays null because LevelEditorMenu_addText formats that line itself; every other entry is
// printed through "%s".
const char* const menuTexts[LEVEL_EDITOR_ITEM_COUNT] = {
    nullptr, "ADD LEVEL", "DELETE LEVEL", "TEST LEVEL", "CHECK LEVEL", "SAVE", "REVERT", "DONE",
};

// Used by both the Done item and LevelEditorMenu_goBack, and it takes one step per call. With
// reorder mode on, it only ends that mode, even when changes are unsaved. Otherwise unsaved
// changes open the save question with Yes preselected, and only a clean editor leaves through the
// "back" transition.
void goBackFromMenu(LevelEditorScreen& screen) {
    if (screen.reorderMode) {
        screen.reorderMode = false;
    } else if (screen.gameSession->unsavedEditorChanges) {
        LevelEditorConfirmation_open(screen, LEVEL_EDITOR_CONFIRMATION_SAVE, LEVEL_EDITOR_CHOICE_YES);
    } else {
        LevelEditorScreen_transition(screen, "back");
    }
}

} // namespace

// The level count comes from the edited copy and is 0 when there is none. Delete needs more than
// one level, so deleting can never empty a set. Add stops at MAX_LEVELS_PER_SET. Save and Revert
// depend only on the session's unsaved flag. Any value outside the item range counts as disabled.
bool LevelEditorScreen_isMenuItemEnabled(const LevelEditorScreen& screen, uint32_t item) {
    const uint32_t count = LevelEditorScreen_levelCount(screen);
    switch (item) {
    case LEVEL_EDITOR_ITEM_LEVEL:
    case LEVEL_EDITOR_ITEM_TEST_LEVEL:
    case LEVEL_EDITOR_ITEM_CHECK_LEVEL:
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

// Moves the selection forward, wrapping round, until it rests on an enabled item, and tries each
// item at most once. For example, right after a save the selection is on Save; Save and Revert are
// now disabled, so it lands on Done. The level line, Test, Check and Done are always enabled, so
// the loop always finds an item.
void LevelEditorMenu_applyEnablingRule(LevelEditorScreen& screen) {
    for (uint32_t step = 0; step < LEVEL_EDITOR_ITEM_COUNT; step++) {
        if (LevelEditorScreen_isMenuItemEnabled(screen, screen.selectedMenuItem)) {
            return;
        }
        screen.selectedMenuItem = (screen.selectedMenuItem + 1) % LEVEL_EDITOR_ITEM_COUNT;
    }
}

// Hands a copy of the edited set to the session, which writes its file. A failed write keeps the
// changes marked unsaved, beeps and says so in the sidebar: the player must not believe the work is safe.
bool LevelEditorMenu_save(LevelEditorScreen& screen) {
    GameSession& session = *screen.gameSession;
    // Without an edited copy there is nothing to save: it returns false with no beep and no
    // message.
    if (screen.editedLevelSet == nullptr) {
        return false;
    }
    // The session receives its own copy, so later edits do not reach the saved set until the next
    // save.
    if (!GameSession_replaceLevelSetAtIndex(session, session.selectedLevelSetIndex,
                                            LevelSetModel_copy(*screen.editedLevelSet))) {
        std::fprintf(stderr, "Error: Couldn't save %s\n", screen.editedLevelSet->name.c_str());
        Shell_systemBeep();
        screen.saveFailed = true;
        session.unsavedEditorChanges = true;
        Shell_redisplay();
        return false;
    }
    screen.saveFailed = false;
    session.unsavedEditorChanges = false;
    // This runs after the unsaved flag is cleared, so Save and Revert are already disabled and the
    // selection moves off them.
    LevelEditorMenu_applyEnablingRule(screen);
    Shell_redisplay();
    return true;
}

// Replaces the edited copy with a fresh copy of the session's selected set. If the session has
// none, the copy stays as it is, yet the flags and the history are still reset.
void LevelEditorMenu_revert(LevelEditorScreen& screen) {
    GameSession& session = *screen.gameSession;
    // The check's answer was for the level that is now being replaced.
    LevelEditorScreen_dropCheck(screen);
    // A level slot would otherwise show whatever block the reverted level holds at that slot. An
    // inspected template survives.
    LevelEditorScreen_clearInspectorUnlessTemplate(screen);
    const LevelSetModel* saved = GameSession_selectedLevelSet(session);
    if (saved != nullptr) {
        screen.editedLevelSet = LevelSetModel_copy(*saved);
    }
    // The level being edited stays in view; it may lie beyond the saved set, and then the set's last
    // level is shown.
    const uint32_t count = LevelEditorScreen_levelCount(screen);
    // For example, with 3 saved levels and level index 5 shown, index 2 is shown; an empty set
    // gives index 0.
    if (screen.currentLevelIndex >= count) {
        screen.currentLevelIndex = count > 0 ? count - 1 : 0;
    }
    // The undo history holds steps of the discarded edits, so nothing stays to undo after a
    // revert.
    LevelEditorHistory_clear(screen.history);
    session.unsavedEditorChanges = false;
    screen.saveFailed = false;
    LevelEditorMenu_applyEnablingRule(screen);
}

// A back press first closes an open question without choosing any answer. It is ignored while a
// drag runs. Otherwise it selects Done so the highlight shows what happened, and then acts like
// Done.
void LevelEditorMenu_goBack(LevelEditorScreen& screen) {
    if (screen.confirmation != LEVEL_EDITOR_CONFIRMATION_NONE) {
        screen.confirmation = LEVEL_EDITOR_CONFIRMATION_NONE;
        Shell_redisplay();
        return;
    }
    if (LevelEditorScreen_isDragActive(screen)) {
        return;
    }
    screen.selectedMenuItem = LEVEL_EDITOR_ITEM_DONE;
    Shell_redisplay();
    goBackFromMenu(screen);
}

void LevelEditorMenu_testLevel(LevelEditorScreen& screen, bool showSolution) {
    GameSession& session = *screen.gameSession;
    if (screen.editedLevelSet == nullptr) {
        return;
    }
    // Play gets a copy of its own: the editor's set stays the editor's.
    session.testLevelSet = LevelSetModel_copy(*screen.editedLevelSet);
    // Play starts at the level shown in the editor.
    session.activeLevelIndex = screen.currentLevelIndex;
    session.testingLevel = true;
    // This is reset before the check below, so a replay from an earlier test never carries into
    // this one.
    session.testSolution.reset();
    // The replay is attached only when asked for and when the check has found a solution; the
    // session gets its own Replay built from the check's.
    if (showSolution && screen.check.state == LEVEL_EDITOR_CHECK_SOLVED) {
        session.testSolution = std::make_unique<Replay>(screen.check.solution);
    }
    LevelEditorScreen_transition(screen, "test_level");
}

void LevelEditorMenu_checkLevel(LevelEditorScreen& screen) {
    const LevelModel* level = LevelEditorScreen_currentLevel(screen);
    if (level == nullptr) {
        return;
    }
    // Starts the check on the shown level, timed from now.
    LevelEditorCheck_start(screen.check, *level, Shell_getCurrentTime());
    // Only one repeating timer runs at a time. LevelEditorScreen_pollCheck cancels it and clears
    // the flag once the check stops running, so a later check sets a new one.
    if (!screen.checkTimerSet) {
        // Redraws the line every second it counts, and takes the answer within a quarter of a second.
        screen.checkTimer = Shell_setTimer(0.25, true, LevelEditorScreen_checkTimerFired, &screen);
        screen.checkTimerSet = true;
    }
    Shell_redisplay();
}

void LevelEditorMenu_perform(LevelEditorScreen& screen, uint32_t item) {
    // The selection is set first, so the highlight follows even items that only open a question.
    screen.selectedMenuItem = item;
    Shell_redisplay();
    switch (item) {
    case LEVEL_EDITOR_ITEM_LEVEL:
        screen.reorderMode = !screen.reorderMode;
        break;
    case LEVEL_EDITOR_ITEM_ADD_LEVEL: {
        // The change covers the new index with 0 levels before and 1 level after, so history
        // records one inserted level. If the insert fails, nothing is committed.
        const LevelEditorChange change =
            LevelEditorScreen_beginChange(screen, screen.currentLevelIndex + 1, 0);
        if (screen.editedLevelSet != nullptr &&
            LevelSetModel_addLevelAtIndex(*screen.editedLevelSet, LevelModel_create(),
                                          screen.currentLevelIndex + 1)) {
            screen.currentLevelIndex++;
            LevelEditorScreen_clearInspectorUnlessTemplate(screen);
            LevelEditorScreen_commitChange(screen, change, 1);
        }
        // Reaching MAX_LEVELS_PER_SET disables Add, and this moves the selection off it.
        LevelEditorMenu_applyEnablingRule(screen);
        break;
    }
    case LEVEL_EDITOR_ITEM_DELETE_LEVEL:
        // Destructive items open their question with No preselected.
        LevelEditorConfirmation_open(screen, LEVEL_EDITOR_CONFIRMATION_DELETE_LEVEL, LEVEL_EDITOR_CHOICE_NO);
        break;
    case LEVEL_EDITOR_ITEM_TEST_LEVEL:
        // Polling first lets a check that has just finished count as solved.
        LevelEditorScreen_pollCheck(screen);
        if (screen.check.state == LEVEL_EDITOR_CHECK_SOLVED) {
            LevelEditorConfirmation_open(screen, LEVEL_EDITOR_CONFIRMATION_SHOW_SOLUTION,
                                         LEVEL_EDITOR_CHOICE_YES);
        } else {
            LevelEditorMenu_testLevel(screen, false);
        }
        break;
    case LEVEL_EDITOR_ITEM_CHECK_LEVEL:
        LevelEditorMenu_checkLevel(screen);
        break;
    case LEVEL_EDITOR_ITEM_SAVE:
        LevelEditorMenu_save(screen);
        break;
    case LEVEL_EDITOR_ITEM_REVERT:
        LevelEditorConfirmation_open(screen, LEVEL_EDITOR_CONFIRMATION_REVERT, LEVEL_EDITOR_CHOICE_NO);
        break;
    case LEVEL_EDITOR_ITEM_DONE:
        goBackFromMenu(screen);
        break;
    default:
        break;
    }
}

// Only the level line browses, and never during a drag, because a drag's change is bound to the
// level shown when it started.
void LevelEditorMenu_stepLevel(LevelEditorScreen& screen, bool forward) {
    if (screen.selectedMenuItem != LEVEL_EDITOR_ITEM_LEVEL || screen.editedLevelSet == nullptr ||
        LevelEditorScreen_isDragActive(screen)) {
        return;
    }
    const uint32_t from = screen.currentLevelIndex;
    // Forward needs a next level and back needs index above 0. For example, with 3 levels and
    // index 2, a forward step returns here because 3 >= 3.
    if (forward ? from + 1 >= LevelEditorScreen_levelCount(screen) : from == 0) {
        return;
    }
    const uint32_t to = forward ? from + 1 : from - 1;
    // The check's answer was for the level shown.
    LevelEditorScreen_dropCheck(screen);
    if (screen.reorderMode) {
        // In reorder mode the change covers the two swapped levels, starting from the lower index.
        const LevelEditorChange change = LevelEditorScreen_beginChange(screen, std::min(from, to), 2);
        LevelSetModel_swapLevels(*screen.editedLevelSet, from, to);
        // This is set before the commit because LevelEditorScreen_commitChange records the index
        // shown after the change.
        screen.currentLevelIndex = to;
        LevelEditorScreen_commitChange(screen, change, 2);
    }
    screen.currentLevelIndex = to;
    LevelEditorScreen_clearInspectorUnlessTemplate(screen);
    Shell_redisplay();
}

// The step is added modulo the item count, so a step of LEVEL_EDITOR_ITEM_COUNT - 1 moves back one
// item. Disabled items are skipped, with each item tried at most once. It is ignored in reorder
// mode and during a drag.
void LevelEditorMenu_moveHighlight(LevelEditorScreen& screen, uint32_t step) {
    if (screen.reorderMode || LevelEditorScreen_isDragActive(screen)) {
        return;
    }
    for (uint32_t i = 0; i < LEVEL_EDITOR_ITEM_COUNT; i++) {
        screen.selectedMenuItem = (screen.selectedMenuItem + step) % LEVEL_EDITOR_ITEM_COUNT;
        if (LevelEditorScreen_isMenuItemEnabled(screen, screen.selectedMenuItem)) {
            break;
        }
    }
    Shell_redisplay();
}

bool LevelEditorMenu_press(LevelEditorScreen& screen, const MouseEventData& mouse) {
    // The row is the floor of the distance below the menu top divided by the row height.
    // LevelEditorMouse_down only sends presses at or below the menu top, and rows past the last
    // item fall out below.
    const auto item =
        static_cast<uint32_t>(std::floor((mouse.y - LEVEL_EDITOR_MENU_TOP) / LEVEL_EDITOR_MENU_ROW));
    if (item >= LEVEL_EDITOR_ITEM_COUNT) {
        return false;
    }
    // A press on any row other than the level line is consumed even when its item is disabled or a
    // drag runs, so it never reaches another handler.
    if (item != LEVEL_EDITOR_ITEM_LEVEL) {
        if (!LevelEditorScreen_isDragActive(screen) && LevelEditorScreen_isMenuItemEnabled(screen, item)) {
            LevelEditorMenu_perform(screen, item);
        }
        return true;
    }
    // The level line: its arrows browse, the words between them toggle reorder mode.
    char text[32];
    // The words are measured without the "< " and " >" that are drawn, so the arrows lie in the
    // margins on either side.
    std::snprintf(text, sizeof text, "Level %u/%u", screen.currentLevelIndex + 1,
                  LevelEditorScreen_levelCount(screen));
    // The margin is half the sidebar width that the words leave free. A press left of the words
    // steps back and a press right of them steps forward.
    const float margin =
        (LEVEL_EDITOR_SIDEBAR_WIDTH - LevelEditorScreen_textWidth(screen, text, MENU_EM_SMALL)) / 2.0f;
    if (mouse.x < LEVEL_EDITOR_SIDEBAR_LEFT + margin || mouse.x > LEVEL_EDITOR_CANVAS_WIDTH - margin) {
        // The level line is selected even during a drag, but LevelEditorMenu_stepLevel then
        // refuses the step.
        screen.selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
        LevelEditorMenu_stepLevel(screen, mouse.x > LEVEL_EDITOR_CANVAS_WIDTH - margin);
        Shell_redisplay();
    } else if (!LevelEditorScreen_isDragActive(screen)) {
        LevelEditorMenu_perform(screen, LEVEL_EDITOR_ITEM_LEVEL);
    }
    return true;
}

void LevelEditorMenu_addText(LevelEditorScreen& screen, StreamDrawPass& pass) {
    for (uint32_t item = 0; item < LEVEL_EDITOR_ITEM_COUNT; item++) {
        char text[32];
        // Only the level line carries the browse arrows and the position within the set.
        if (item == LEVEL_EDITOR_ITEM_LEVEL) {
            std::snprintf(text, sizeof text, "< Level %u/%u >", screen.currentLevelIndex + 1,
                          LevelEditorScreen_levelCount(screen));
        } else {
            std::snprintf(text, sizeof text, "%s", menuTexts[item]);
        }
        // A disabled item shows as disabled even when selected. The selected level line in reorder
        // mode takes the active colour instead of the highlight.
        MenuColour colour = MENU_COLOUR_TEXT;
        if (!LevelEditorScreen_isMenuItemEnabled(screen, item)) {
            colour = MENU_COLOUR_DISABLED;
        } else if (item == screen.selectedMenuItem) {
            colour = item == LEVEL_EDITOR_ITEM_LEVEL && screen.reorderMode ? MENU_COLOUR_ACTIVE
                                                                           : MENU_COLOUR_HIGHLIGHT;
        }
        // Each row is centred on the sidebar, 8 pixels below the row's top.
        LevelEditorScreen_addText(screen, pass, text, MENU_EM_SMALL, LEVEL_EDITOR_SIDEBAR_CENTRE,
                                  LEVEL_EDITOR_MENU_TOP + 8.0f + LEVEL_EDITOR_MENU_ROW * item, 0.5f, 0.5f,
                                  colour);
    }
    if (screen.saveFailed) {
        LevelEditorScreen_addText(screen, pass, "Couldn't save!", MENU_EM_SMALL, LEVEL_EDITOR_SIDEBAR_CENTRE,
                                  LEVEL_EDITOR_SAVE_MESSAGE_Y, 0.5f, 0.5f, MENU_COLOUR_ACTIVE);
    }
    const std::string checkLine = LevelEditorCheck_message(screen.check, Shell_getCurrentTime());
    // The powerup warning and the check line share one position, and the warning takes precedence.
    if (screen.tooManyPowerups) {
        LevelEditorScreen_addText(screen, pass, "Too many powerups", MENU_EM_SMALL,
                                  LEVEL_EDITOR_SIDEBAR_CENTRE, LEVEL_EDITOR_MESSAGE_Y, 0.5f, 0.5f,
                                  MENU_COLOUR_ACTIVE);
    } else if (!checkLine.empty()) {
        const MenuColour colour = screen.check.state == LEVEL_EDITOR_CHECK_SOLVED        ? MENU_COLOUR_GOOD
                                  : screen.check.state == LEVEL_EDITOR_CHECK_NO_SOLUTION ? MENU_COLOUR_ACTIVE
                                                                                         : MENU_COLOUR_TEXT;
        LevelEditorScreen_addText(screen, pass, checkLine.c_str(), MENU_EM_SMALL, LEVEL_EDITOR_SIDEBAR_CENTRE,
                                  LEVEL_EDITOR_MESSAGE_Y, 0.5f, 0.5f, colour);
    }
    // The water lines appear only while a level is shown. They are left-aligned at x 517 and
    // anchored at their bottom. Each takes the active colour while its drag runs; the level is
    // rounded to a whole number and the speed shown to three decimals.
    if (const LevelModel* level = LevelEditorScreen_currentLevel(screen)) {
        char text[32];
        std::snprintf(text, sizeof text, "WLvl: %.0f", level->waterLevel);
        LevelEditorScreen_addText(
            screen, pass, text, MENU_EM_SMALL, 517.0f, LEVEL_EDITOR_WATER_LEVEL_TOP, 0.0f, 1.0f,
            screen.drag == LEVEL_EDITOR_DRAG_WATER_LEVEL ? MENU_COLOUR_ACTIVE : MENU_COLOUR_TEXT);
        std::snprintf(text, sizeof text, "WSpd: %.3f", level->waterSpeed);
        LevelEditorScreen_addText(screen, pass, text, MENU_EM_SMALL, 517.0f, 280.0f, 0.0f, 1.0f,
                                  screen.drag == LEVEL_EDITOR_DRAG_WATER_SPEED ? MENU_COLOUR_ACTIVE
                                                                               : MENU_COLOUR_TEXT);
    }
}
