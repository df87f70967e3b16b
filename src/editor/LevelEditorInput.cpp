// The editor's keys, gamepad and controller actions, and the window-close question.
#include "editor/LevelEditorScreenInternal.h"

#include "input/InputController.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "session/GameSession.h"

#include <iterator>

namespace {

// Turns an action name into its Atom on every call; incoming actions are Atoms and are compared by
// equality.
Atom action(const char* name) {
    return Atom_fromString(name);
}

// The editing shortcuts, with Control held: Z undoes (with Shift, redoes), Y redoes, S saves. Held keys
// repeat undo and redo, not saving. Answers whether the key was one of them.
bool shortcutDown(LevelEditorScreen& screen, const KeyEventData& key) {
    // Only Control without Alt makes a shortcut; Shift chooses between undo and redo on Z and is
    // ignored on Y and S.
    if ((key.modifiers & KEY_MODIFIER_CONTROL) == 0 || (key.modifiers & KEY_MODIFIER_ALT) != 0) {
        return false;
    }
    const bool shift = (key.modifiers & KEY_MODIFIER_SHIFT) != 0;
    if (key.keyCode == KEYCODE_Z && !shift) {
        LevelEditorScreen_undo(screen);
    } else if (key.keyCode == KEYCODE_Y || (key.keyCode == KEYCODE_Z && shift)) {
        LevelEditorScreen_redo(screen);
    } else if (key.keyCode == KEYCODE_S) {
        // Saving waits for a fresh press with no confirmation open and no drag in progress, and
        // goes through the menu's Save item as if it had been chosen; a blocked save still counts
        // as handled.
        if (!key.isRepeat && screen.confirmation == LEVEL_EDITOR_CONFIRMATION_NONE &&
            !LevelEditorScreen_isDragActive(screen) &&
            LevelEditorScreen_isMenuItemEnabled(screen, LEVEL_EDITOR_ITEM_SAVE)) {
            LevelEditorMenu_perform(screen, LEVEL_EDITOR_ITEM_SAVE);
        }
    } else {
        return false;
    }
    return true;
}

} // namespace

bool LevelEditorInput_actionDown(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    // The event data carries the action's Atom itself, not a pointer to it.
    const auto actionName = static_cast<Atom>(eventData);
    // While a confirmation is open, up and down do nothing, and left, right and jump work on its
    // choice instead of the menu; action goes back either way.
    const bool confirming = screen.confirmation != LEVEL_EDITOR_CONFIRMATION_NONE;
    if (actionName == action("up")) {
        if (!confirming) {
            LevelEditorMenu_moveHighlight(screen, LEVEL_EDITOR_ITEM_COUNT - 1);
        }
    } else if (actionName == action("down")) {
        if (!confirming) {
            LevelEditorMenu_moveHighlight(screen, 1);
        }
    } else if (actionName == action("left") || actionName == action("right")) {
        const bool forward = actionName == action("right");
        if (confirming) {
            LevelEditorConfirmation_step(screen, forward);
        } else {
            LevelEditorMenu_stepLevel(screen, forward);
        }
    } else if (actionName == action("jump")) {
        // Outside a confirmation, jump performs the highlighted item only when no drag is active
        // and the item is enabled, the same checks the Save shortcut makes.
        if (confirming) {
            LevelEditorConfirmation_choose(screen, screen.confirmationChoice);
        } else if (!LevelEditorScreen_isDragActive(screen) &&
                   LevelEditorScreen_isMenuItemEnabled(screen, screen.selectedMenuItem)) {
            LevelEditorMenu_perform(screen, screen.selectedMenuItem);
        }
    } else if (actionName == action("action")) {
        LevelEditorMenu_goBack(screen);
    } else {
        // Any other action answers false; the handled ones answer true even when the state kept
        // them from doing anything.
        return false;
    }
    return true;
}

bool LevelEditorInput_keyDown(Atom, void* eventData, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    const auto& key = *static_cast<const KeyEventData*>(eventData);
    // Control with Z, Y or S is handled here before the menu keys see it.
    if (shortcutDown(screen, key)) {
        return true;
    }
    const MenuFixedKey* escape = nullptr;
    // When MenuScreen_keyDown sets escape, the editor goes back in its menu and the key counts as
    // handled, whatever handled says.
    const bool handled = MenuScreen_keyDown(*screen.inputController, MENU_FIXED_KEYS,
                                            std::size(MENU_FIXED_KEYS), false, key, &escape);
    if (escape != nullptr) {
        LevelEditorMenu_goBack(screen);
        return true;
    }
    return handled;
}

bool LevelEditorInput_keyUp(Atom, void* eventData, void* context) {
    // Releases and gamepad events go straight to the menu handlers with the screen's input
    // controller, without the editor's shortcuts.
    return MenuScreen_keyUp(*LevelEditorScreen_of(context).inputController, MENU_FIXED_KEYS,
                            std::size(MENU_FIXED_KEYS), *static_cast<const KeyEventData*>(eventData));
}

bool LevelEditorInput_gamepadButtonDown(Atom, void* eventData, void* context) {
    return MenuScreen_gamepadButtonDown(*LevelEditorScreen_of(context).inputController,
                                        *static_cast<const GamepadButtonEventData*>(eventData));
}

bool LevelEditorInput_gamepadButtonUp(Atom, void* eventData, void* context) {
    return MenuScreen_gamepadButtonUp(*LevelEditorScreen_of(context).inputController,
                                      *static_cast<const GamepadButtonEventData*>(eventData));
}

bool LevelEditorInput_gamepadAxisMove(Atom, void* eventData, void* context) {
    return MenuScreen_gamepadAxisMoved(*LevelEditorScreen_of(context).inputController,
                                       *static_cast<const GamepadAxisEventData*>(eventData));
}

// Answers false in every case. With unsaved editor changes it also opens the save-and-quit
// question with Yes preselected, or beeps when that question is already open.
bool LevelEditorInput_confirmQuit(Atom, void*, void* context) {
    LevelEditorScreen& screen = LevelEditorScreen_of(context);
    if (!screen.gameSession->unsavedEditorChanges) {
        return false;
    }
    if (screen.confirmation == LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT) {
        Shell_systemBeep();
    } else {
        LevelEditorConfirmation_open(screen, LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT,
                                     LEVEL_EDITOR_CHOICE_YES);
    }
    return false;
}
