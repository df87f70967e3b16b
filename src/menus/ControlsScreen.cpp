/*
 * Shows each of the seven actions with everything bound to it, lets the player pick an action's
 * row and rebinds it to the next key, gamepad button or axis push, and offers "DEFAULTS" and
 * "DONE" below. Two fields carry the state: selectedRow, moved by actions and the mouse, and
 * waitingForInput, which actionDown and mouseDown set on an action row and which the key, button
 * and axis handlers then end with one rebind or a cancel. While waiting, actionDown refuses every
 * action. Every way out goes through leave, which saves the bindings before the back transition.
 */
#include "menus/ControlsScreen.h"

#include "input/Gamepad.h"
#include "input/InputBindings.h"
#include "input/InputMap.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "session/GameSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const rowLabels[CONTROLS_ACTION_COUNT] = {
    "Left: ", "Right: ", "Down: ", "Up: ", "Jump: ", "Action: ", "Pause: "};
// Measured in buildText as the width of the label column; every label ends on the same column
// line.
constexpr const char* LONGEST_LABEL = "Action: ";
// Seven actions plus "DEFAULTS" and "DONE": nine rows, 0 to 8.
constexpr uint32_t ROW_COUNT = CONTROLS_ROW_DONE + 1;

// Row r is centred at 198 + 32r, the middle of its mouse band from 182 + 32r; action 6 sits at 390
// in the band 374 to 406.
constexpr float FIRST_ROW_Y = 198.0f;
constexpr float ROW_HEIGHT = 32.0f;
constexpr float DEFAULTS_Y = 422.0f;
constexpr float DONE_Y = 454.0f;
constexpr float CANVAS_WIDTH = 640.0f;
// Mouse rows: the seven actions from 182 to below 406, "DEFAULTS" from 406 to 438, "DONE" strictly
// between 438 and 470.
constexpr float ROWS_TOP = 182.0f;
constexpr float ROWS_BOTTOM = 406.0f;
constexpr float DONE_TOP = 438.0f;
constexpr float DONE_BOTTOM = 470.0f;

// Appends one formatted item with its separator, keeping the whole within the limit.
void appendItem(std::string& out, const char* item) {
    std::string piece = out.empty() ? std::string(item) : ", " + std::string(item);
    // Once out holds CONTROLS_STRING_MAX characters nothing more is added. Example: with 120
    // characters, ", Button 12" (11 characters) adds only its first 7, for 127.
    out.append(piece, 0, CONTROLS_STRING_MAX - std::min(out.size(), CONTROLS_STRING_MAX));
}

// Matches by vendor and product ID, so any connected pad of that model counts; null devices are
// skipped.
bool gamepadConnected(uint32_t vendorID, uint32_t productID) {
    const unsigned int count = Gamepad_numDevices();
    for (unsigned int i = 0; i < count; i++) {
        const GamepadDevice* device = Gamepad_deviceAtIndex(i);
        if (device != nullptr && device->vendorID == vendorID && device->productID == productID) {
            return true;
        }
    }
    return false;
}

Atom selectedAction(const ControlsScreen& screen) {
    // Only reached while waitingForInput, which is set only on rows 0 to 6, so the index stays
    // within the seven action IDs.
    return InputBindings_actionIDs()[screen.selectedRow];
}

void finishRebinding(ControlsScreen& screen) {
    screen.waitingForInput = false;
    Shell_redisplay();
}

void leave(ControlsScreen& screen, std::initializer_list<const char*> release) {
    // Saving comes before the transition, on every way out of the screen.
    GameSession_saveControlBindings(*screen.gameSession);
    MenuScreen_transition(screen, "back", release);
}

void restoreDefaults(ControlsScreen& screen) {
    // The selection moves to "DEFAULTS" so a mouse press on it highlights the row too.
    screen.selectedRow = CONTROLS_ROW_DEFAULTS;
    GameSession_restoreDefaultBindings(*screen.gameSession);
    Shell_redisplay();
}

} // namespace

std::string ControlsScreen_controlString(const InputMap& map, Atom action) {
    std::string out;
    char item[64];
    // Keys come first, in the map's order, then each connected model's buttons and then its axes.
    for (const KeyBinding& binding : map.keyboardBindings) {
        if (binding.action == action) {
            appendItem(out, InputBindings_keyName(binding.keyCode));
        }
    }
    for (const GamepadMap& gamepad : map.gamepadMaps) {
        if (!gamepadConnected(gamepad.vendorID, gamepad.productID)) {
            continue;
        }
        for (const ButtonBinding& binding : gamepad.buttonBindings) {
            if (binding.action == action) {
                snprintf(item, sizeof item, "Button %u", static_cast<unsigned int>(binding.buttonID));
                appendItem(out, item);
            }
        }
        for (const AxisBinding& binding : gamepad.axisBindings) {
            if (binding.action == action) {
                // A negative trigger threshold shows as "-", anything else, zero included, as "+".
                snprintf(item, sizeof item, "Axis %u %s", static_cast<unsigned int>(binding.axisID),
                         binding.triggerThreshold < 0.0f ? "-" : "+");
                appendItem(out, item);
            }
        }
    }
    return out;
}

ControlsScreen::ControlsScreen(GameSession* session)
    : MenuScreen(session, MENU_VERTICAL_FIXED_KEYS, {"gamepad_attach", "gamepad_detach", "confirm_quit"}) {}

std::unique_ptr<ControlsScreen> ControlsScreen_create(GameSession* session) {
    return std::make_unique<ControlsScreen>(session);
}

bool ControlsScreen::actionDown(Atom action) {
    if (waitingForInput) {
        // While a rebind waits, no action is taken, so the raw key, button and axis handlers
        // decide.
        return false;
    }
    if (action == Atom_fromString("up")) {
        // Adding ROW_COUNT before subtracting keeps the unsigned value from wrapping: from row 0,
        // (0 + 9 - 1) % 9 = 8, "DONE".
        selectedRow = (selectedRow + ROW_COUNT - 1) % ROW_COUNT;
        Shell_redisplay();
    } else if (action == Atom_fromString("down")) {
        selectedRow = (selectedRow + 1) % ROW_COUNT;
        Shell_redisplay();
    } else if (action == Atom_fromString("jump")) {
        if (selectedRow == CONTROLS_ROW_DONE) {
            leave(*this, {"jump", "action"});
        } else if (selectedRow == CONTROLS_ROW_DEFAULTS) {
            restoreDefaults(*this);
        } else {
            // Rows 0 to 6 start a rebind that the next raw input completes.
            waitingForInput = true;
            Shell_redisplay();
        }
    } else if (action == Atom_fromString("action")) {
        // Leaves from any row, releasing only "action".
        leave(*this, {"action"});
    } else {
        return false;
    }
    return true;
}

void ControlsScreen::buildText(StreamDrawPass& pass) {
    const InputMap& map = *gameSession->inputMap;
    std::string strings[CONTROLS_ACTION_COUNT];
    const float labelWidth = MenuScreen_textWidth(*font, LONGEST_LABEL, MENU_EM_ITEM);
    float valueWidth = 0.0f;
    // valueWidth ends as the widest of the seven strings; e.g. labels 100 wide and strings 300
    // wide fit in 640, so column = 100 + (640 - 400) / 2 = 220 and the block runs from 120 to 520.
    for (uint32_t row = 0; row < CONTROLS_ACTION_COUNT; row++) {
        strings[row] = ControlsScreen_controlString(map, InputBindings_actionIDs()[row]);
        valueWidth = std::max(valueWidth, MenuScreen_textWidth(*font, strings[row].c_str(), MENU_EM_ITEM));
    }
    // The labels end at one column line and the strings start there; the block is centred when it fits.
    const float column = labelWidth + valueWidth <= CANVAS_WIDTH
                             ? labelWidth + (CANVAS_WIDTH - labelWidth - valueWidth) / 2.0f
                             : labelWidth;
    // The chosen row switches to the active colour while it waits for input.
    const MenuColour selected = waitingForInput ? MENU_COLOUR_ACTIVE : MENU_COLOUR_HIGHLIGHT;
    for (uint32_t row = 0; row < CONTROLS_ACTION_COUNT; row++) {
        const MenuColour colour = row == selectedRow ? selected : MENU_COLOUR_TEXT;
        const float y = FIRST_ROW_Y + ROW_HEIGHT * row;
        // Labels are anchored at their right end on the column line and strings at their left end,
        // so the two meet there.
        MenuScreen_addText(pass, *font, rowLabels[row], MENU_EM_ITEM, column, y, 1.0f, 0.5f, colour);
        MenuScreen_addText(pass, *font, strings[row].c_str(), MENU_EM_ITEM, column, y, 0.0f, 0.5f, colour);
    }
    MenuScreen_addText(pass, *font, "DEFAULTS", MENU_EM_ITEM, CANVAS_WIDTH / 2.0f, DEFAULTS_Y, 0.5f, 0.5f,
                       selectedRow == CONTROLS_ROW_DEFAULTS ? selected : MENU_COLOUR_TEXT);
    MenuScreen_addText(pass, *font, "DONE", MENU_EM_ITEM, CANVAS_WIDTH / 2.0f, DONE_Y, 0.5f, 0.5f,
                       selectedRow == CONTROLS_ROW_DONE ? selected : MENU_COLOUR_TEXT);
}

bool ControlsScreen::mouseDown(const MouseEventData& mouse) {
    if (mouse.y >= ROWS_TOP && mouse.y < ROWS_BOTTOM) {
        const float row = std::floor((mouse.y - ROWS_TOP) / ROW_HEIGHT);
        // y below 406 keeps the quotient under 7; the min still holds the row at 6 at most.
        selectedRow = std::min(static_cast<uint32_t>(row), CONTROLS_ACTION_COUNT - 1);
        // A press on an action row selects it and starts a rebind at once.
        waitingForInput = true;
        Shell_redisplay();
    } else if (mouse.y >= ROWS_BOTTOM && mouse.y <= DONE_TOP) {
        waitingForInput = false;
        restoreDefaults(*this);
    } else if (mouse.y > DONE_TOP && mouse.y < DONE_BOTTOM) {
        selectedRow = CONTROLS_ROW_DONE;
        waitingForInput = false;
        leave(*this, {"jump", "action"});
    }
    // Every press is reported unhandled, whatever it did.
    return false;
}

bool ControlsScreen::keyDown(const KeyEventData& key) {
    // Repeats never rebind and never reach the base handler.
    if (key.isRepeat) {
        return false;
    }
    if (!waitingForInput) {
        // While browsing, keys go to the base screen's key handling.
        return MenuScreen::keyDown(key);
    }
    // Escape cancels: the wait ends with no binding changed.
    if (key.keyCode != KEYCODE_ESCAPE) {
        InputBindings_rebindKey(*gameSession->inputMap, selectedAction(*this),
                                static_cast<int32_t>(key.keyCode));
    }
    finishRebinding(*this);
    return true;
}

bool ControlsScreen::fixedKeyDown(uint32_t) {
    leave(*this, {"action"}); // Escape while browsing
    return true;
}

bool ControlsScreen::gamepadButtonDown(const GamepadButtonEventData& event) {
    // With no device there is no vendor and product to bind to, so the base handler takes the
    // press.
    if (!waitingForInput || event.device == nullptr) {
        return MenuScreen::gamepadButtonDown(event);
    }
    const GamepadDevice& device = *event.device;
    // The pad's Back button cancels, as Escape does on the keyboard.
    if (!GameSession_isGamepadBackButton(device.vendorID, device.productID, event.buttonID)) {
        InputBindings_rebindButton(*gameSession->inputMap, selectedAction(*this), device.vendorID,
                                   device.productID, static_cast<int32_t>(event.buttonID));
    }
    finishRebinding(*this);
    return true;
}

bool ControlsScreen::gamepadAxisMoved(const GamepadAxisEventData& event) {
    if (!waitingForInput || event.device == nullptr) {
        return MenuScreen::gamepadAxisMoved(event);
    }
    // Only a push across half way counts: an axis already past it, or resting near the centre, is ignored.
    if (!InputBindings_isAxisPush(event.value, event.lastValue)) {
        // The motion is left unhandled and the rebind stays open.
        return false;
    }
    const GamepadDevice& device = *event.device;
    InputBindings_rebindAxis(*gameSession->inputMap, selectedAction(*this), device.vendorID, device.productID,
                             static_cast<int32_t>(event.axisID), event.value);
    finishRebinding(*this);
    return true;
}

bool ControlsScreen::otherEvent(Atom eventID, void*) {
    if (eventID == Atom_fromString("gamepad_attach") || eventID == Atom_fromString("gamepad_detach")) {
        // Buttons and axes show only for connected models, so a pad coming or going changes the
        // strings.
        Shell_redisplay();
        return true;
    }
    const GameSession& session = *gameSession;
    // Only while testing a level, with settings opened from the game and unsaved editor changes,
    // does a quit request end any wait and leave, saving the bindings with no actions released.
    if (eventID == Atom_fromString("confirm_quit") && session.testingLevel && session.settingsFromGame &&
        session.unsavedEditorChanges) {
        waitingForInput = false;
        leave(*this, {});
        return true;
    }
    // Any other event, or a quit request outside those conditions, is left unhandled.
    return false;
}
