#include "menus/ControlsScreen.h"

#include "input/Gamepad.h"
#include "input/InputMap.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "session/GameSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

Atom actionIDs[CONTROLS_ACTION_COUNT] = {};

namespace {

constexpr uint32_t ROW_DONE = 7;
const char* const rowLabels[CONTROLS_ACTION_COUNT] = {
    "Left: ", "Right: ", "Down: ", "Up: ", "Jump: ", "Action: ", "Pause: "};
constexpr const char* LONGEST_LABEL = "Action: ";

constexpr float FIRST_ROW_Y = 198.0f;
constexpr float ROW_HEIGHT = 32.0f;
constexpr float DONE_Y = 454.0f;
constexpr float CANVAS_WIDTH = 640.0f;
// Mouse rows: the seven actions from 182 to below 406, "DONE" strictly between 438 and 470.
constexpr float ROWS_TOP = 182.0f;
constexpr float ROWS_BOTTOM = 406.0f;
constexpr float DONE_TOP = 438.0f;
constexpr float DONE_BOTTOM = 470.0f;

// An axis counts as pushed when it crosses this magnitude while waiting for input.
constexpr float AXIS_PUSH = 0.5f;
constexpr float AXIS_TRIGGER = 0.5f;
constexpr float AXIS_RELEASE = 0.375f;

// Key codes 4 to 103; nullptr entries are "[unknown]".
const char* const keyNames[] = {"A",
                                "B",
                                "C",
                                "D",
                                "E",
                                "F",
                                "G",
                                "H",
                                "I",
                                "J",
                                "K",
                                "L",
                                "M",
                                "N",
                                "O",
                                "P",
                                "Q",
                                "R",
                                "S",
                                "T",
                                "U",
                                "V",
                                "W",
                                "X",
                                "Y",
                                "Z",
                                "1",
                                "2",
                                "3",
                                "4",
                                "5",
                                "6",
                                "7",
                                "8",
                                "9",
                                "0",
                                "Enter",
                                "Esc",
                                "Backspace",
                                "Tab",
                                "Space",
                                "-",
                                "=",
                                "[",
                                "]",
                                "\\",
                                nullptr,
                                ";",
                                "'",
                                "`",
                                ",",
                                ".",
                                "/",
                                nullptr,
                                "F1",
                                "F2",
                                "F3",
                                "F4",
                                "F5",
                                "F6",
                                "F7",
                                "F8",
                                "F9",
                                "F10",
                                "F11",
                                "F12",
                                "Print Screen",
                                "Scroll Lock",
                                "Pause",
                                "Ins",
                                "Home",
                                "Pg Up",
                                "Delete",
                                "End",
                                "Pg Dn",
                                "Right Arrow",
                                "Left Arrow",
                                "Down Arrow",
                                "Up Arrow",
                                "Num Lock",
                                "Keypad /",
                                "Keypad *",
                                "Keypad -",
                                "Keypad +",
                                "Keypad Enter",
                                "Keypad 1",
                                "Keypad 2",
                                "Keypad 3",
                                "Keypad 4",
                                "Keypad 5",
                                "Keypad 6",
                                "Keypad 7",
                                "Keypad 8",
                                "Keypad 9",
                                "Keypad 0",
                                "Keypad .",
                                nullptr,
                                nullptr,
                                nullptr,
                                "Keypad ="};
constexpr int32_t FIRST_NAMED_KEY = KEYCODE_A;
constexpr int32_t LAST_NAMED_KEY =
    FIRST_NAMED_KEY + static_cast<int32_t>(sizeof keyNames / sizeof keyNames[0]) - 1;
static_assert(LAST_NAMED_KEY == 103, "the key-name table ends at Keypad =");

// Appends one formatted item with its separator, keeping the whole within the limit.
void appendItem(std::string& out, const char* item) {
    std::string piece = out.empty() ? std::string(item) : ", " + std::string(item);
    out.append(piece, 0, CONTROLS_STRING_MAX - std::min(out.size(), CONTROLS_STRING_MAX));
}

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
    return actionIDs[screen.selectedRow];
}

void finishRebinding(ControlsScreen& screen) {
    screen.waitingForInput = false;
    Shell_redisplay();
}

void leave(ControlsScreen& screen, std::initializer_list<const char*> release) {
    GameSession_saveControlBindings(*screen.gameSession);
    MenuScreen_transition(screen, "back", release);
}

// Clears the device's buttons and axes of the selected action before a gamepad rebinding.
void unbindDeviceControls(ControlsScreen& screen, const GamepadDevice& device) {
    InputMap& map = *screen.gameSession->inputMap;
    InputMap_unbindAllButtonsOnDeviceForAction(map, device.vendorID, device.productID,
                                               selectedAction(screen));
    InputMap_unbindAllAxesOnDeviceForAction(map, device.vendorID, device.productID, selectedAction(screen));
}

} // namespace

const char* ControlsScreen_keyName(int32_t keyCode) {
    if (keyCode < FIRST_NAMED_KEY || keyCode > LAST_NAMED_KEY ||
        keyNames[keyCode - FIRST_NAMED_KEY] == nullptr) {
        return "[unknown]";
    }
    return keyNames[keyCode - FIRST_NAMED_KEY];
}

std::string ControlsScreen_controlString(const InputMap& map, Atom action) {
    std::string out;
    char item[64];
    for (const KeyBinding& binding : map.keyboardBindings) {
        if (binding.action == action) {
            appendItem(out, ControlsScreen_keyName(binding.keyCode));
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
                snprintf(item, sizeof item, "Axis %u %s", static_cast<unsigned int>(binding.axisID),
                         binding.triggerThreshold < 0.0f ? "-" : "+");
                appendItem(out, item);
            }
        }
    }
    return out;
}

void ControlsScreen_rebindKey(InputMap& map, Atom action, int32_t keyCode) {
    const Atom down = Atom_fromString("down");
    const Atom up = Atom_fromString("up");
    const Atom actionAction = Atom_fromString("action");
    // "action" may share its key with "down" and "up" (the default has Up Arrow on both "up" and "action").
    for (Atom other : actionIDs) {
        const bool sharedWithAction = (action == down || action == up) && other == actionAction;
        const bool sharedWithMoves = action == actionAction && (other == down || other == up);
        if (!sharedWithAction && !sharedWithMoves) {
            InputMap_unbindKey(map, other, keyCode);
        }
    }
    InputMap_unbindAllKeysForAction(map, action);
    InputMap_bindKey(map, action, keyCode);
}

ControlsScreen::ControlsScreen(GameSession* session)
    : MenuScreen(session, MENU_VERTICAL_FIXED_KEYS, {"gamepad_attach", "gamepad_detach", "confirm_quit"}) {
    if (actionIDs[0] == nullptr) {
        for (uint32_t i = 0; i < CONTROLS_ACTION_COUNT; i++) {
            actionIDs[i] = Atom_fromString(MENU_ACTIONS[i]);
        }
    }
}

std::unique_ptr<ControlsScreen> ControlsScreen_create(GameSession* session) {
    return std::make_unique<ControlsScreen>(session);
}

bool ControlsScreen::actionDown(Atom action) {
    if (waitingForInput) {
        return false;
    }
    if (action == Atom_fromString("up")) {
        selectedRow = (selectedRow + ROW_DONE) % (ROW_DONE + 1);
        Shell_redisplay();
    } else if (action == Atom_fromString("down")) {
        selectedRow = (selectedRow + 1) % (ROW_DONE + 1);
        Shell_redisplay();
    } else if (action == Atom_fromString("jump")) {
        if (selectedRow == ROW_DONE) {
            leave(*this, {"jump", "action"});
        } else {
            waitingForInput = true;
            Shell_redisplay();
        }
    } else if (action == Atom_fromString("action")) {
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
    for (uint32_t row = 0; row < CONTROLS_ACTION_COUNT; row++) {
        strings[row] = ControlsScreen_controlString(map, actionIDs[row]);
        valueWidth = std::max(valueWidth, MenuScreen_textWidth(*font, strings[row].c_str(), MENU_EM_ITEM));
    }
    // The labels end at one column line and the strings start there; the block is centred when it fits.
    const float column = labelWidth + valueWidth <= CANVAS_WIDTH
                             ? labelWidth + (CANVAS_WIDTH - labelWidth - valueWidth) / 2.0f
                             : labelWidth;
    const MenuColour selected = waitingForInput ? MENU_COLOUR_ACTIVE : MENU_COLOUR_HIGHLIGHT;
    for (uint32_t row = 0; row < CONTROLS_ACTION_COUNT; row++) {
        const MenuColour colour = row == selectedRow ? selected : MENU_COLOUR_TEXT;
        const float y = FIRST_ROW_Y + ROW_HEIGHT * row;
        MenuScreen_addText(pass, *font, rowLabels[row], MENU_EM_ITEM, column, y, 1.0f, 0.5f, colour);
        MenuScreen_addText(pass, *font, strings[row].c_str(), MENU_EM_ITEM, column, y, 0.0f, 0.5f, colour);
    }
    MenuScreen_addText(pass, *font, "DONE", MENU_EM_ITEM, CANVAS_WIDTH / 2.0f, DONE_Y, 0.5f, 0.5f,
                       selectedRow == ROW_DONE ? selected : MENU_COLOUR_TEXT);
}

bool ControlsScreen::mouseDown(const MouseEventData& mouse) {
    if (mouse.y >= ROWS_TOP && mouse.y < ROWS_BOTTOM) {
        const float row = std::floor((mouse.y - ROWS_TOP) / ROW_HEIGHT);
        selectedRow = std::min(static_cast<uint32_t>(row), CONTROLS_ACTION_COUNT - 1);
        waitingForInput = true;
        Shell_redisplay();
    } else if (mouse.y > DONE_TOP && mouse.y < DONE_BOTTOM) {
        selectedRow = ROW_DONE;
        waitingForInput = false;
        leave(*this, {"jump", "action"});
    }
    return false;
}

bool ControlsScreen::keyDown(const KeyEventData& key) {
    if (key.isRepeat) {
        return false;
    }
    if (!waitingForInput) {
        return MenuScreen::keyDown(key);
    }
    if (key.keyCode != KEYCODE_ESCAPE) {
        ControlsScreen_rebindKey(*gameSession->inputMap, selectedAction(*this),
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
    if (!waitingForInput || event.device == nullptr) {
        return MenuScreen::gamepadButtonDown(event);
    }
    const GamepadDevice& device = *event.device;
    InputMap& map = *gameSession->inputMap;
    const int32_t button = static_cast<int32_t>(event.buttonID);
    unbindDeviceControls(*this, device);
    InputMap_unbindAllActionsForButton(map, device.vendorID, device.productID, button);
    InputMap_bindButton(map, selectedAction(*this), device.vendorID, device.productID, button);
    finishRebinding(*this);
    return true;
}

bool ControlsScreen::gamepadAxisMoved(const GamepadAxisEventData& event) {
    if (!waitingForInput || event.device == nullptr) {
        return MenuScreen::gamepadAxisMoved(event);
    }
    // Only a push across half way counts: an axis already past it, or resting near the centre, is ignored.
    if (!(std::fabs(event.value) > AXIS_PUSH && std::fabs(event.lastValue) < AXIS_PUSH)) {
        return false;
    }
    const GamepadDevice& device = *event.device;
    InputMap& map = *gameSession->inputMap;
    const int32_t axis = static_cast<int32_t>(event.axisID);
    const bool positive = event.value > 0.0f;
    unbindDeviceControls(*this, device);
    InputMap_unbindAllActionsForAxis(map, device.vendorID, device.productID, axis, positive);
    InputMap_bindAxis(map, selectedAction(*this), device.vendorID, device.productID, axis,
                      positive ? AXIS_TRIGGER : -AXIS_TRIGGER, positive ? AXIS_RELEASE : -AXIS_RELEASE);
    finishRebinding(*this);
    return true;
}

bool ControlsScreen::otherEvent(Atom eventID, void*) {
    if (eventID == Atom_fromString("gamepad_attach") || eventID == Atom_fromString("gamepad_detach")) {
        Shell_redisplay();
        return true;
    }
    const GameSession& session = *gameSession;
    if (eventID == Atom_fromString("confirm_quit") && session.testingLevel && session.settingsFromGame &&
        session.unsavedEditorChanges) {
        waitingForInput = false;
        leave(*this, {});
        return true;
    }
    return false;
}
