/*
 * Maps the game's seven actions onto InputMap bindings: it interns their atoms, names keys, and
 * applies the rules for rebinding an action to a key, a gamepad button or one side of an axis.
 * Each rebind first clears conflicting bindings through InputMap's unbind calls and only then adds
 * the new binding, so the old ones never survive beside it.
 */
#include "input/InputBindings.h"

#include "input/InputController.h"
#include "input/InputMap.h"
#include "platform/KeyCodes.h"

#include <cmath>

const char* const INPUT_ACTION_NAMES[INPUT_ACTION_COUNT] = {"left", "right",  "down", "up",
                                                            "jump", "action", "pause"};

namespace {

// Key codes 4 to 103; nullptr entries are "[unknown]".
// clang-format off
const char* const KEY_NAMES[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "Enter", "Esc", "Backspace", "Tab", "Space", "-", "=", "[", "]", "\\", nullptr,
    ";", "'", "`", ",", ".", "/", nullptr,
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Print Screen", "Scroll Lock", "Pause", "Ins", "Home", "Pg Up", "Delete", "End", "Pg Dn",
    "Right Arrow", "Left Arrow", "Down Arrow", "Up Arrow",
    "Num Lock", "Keypad /", "Keypad *", "Keypad -", "Keypad +", "Keypad Enter",
    "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5", "Keypad 6", "Keypad 7", "Keypad 8",
    "Keypad 9", "Keypad 0", "Keypad .",
    nullptr, nullptr, nullptr, "Keypad =",
};
// clang-format on
constexpr int32_t FIRST_NAMED_KEY = KEYCODE_A;
// Derived from the table's size, so LAST_NAMED_KEY moves with the table; the assert below catches
// an entry added or dropped by mistake.
constexpr int32_t LAST_NAMED_KEY = FIRST_NAMED_KEY + static_cast<int32_t>(std::size(KEY_NAMES)) - 1;
static_assert(LAST_NAMED_KEY == 103, "the key-name table ends at Keypad =");

void unbindDeviceControls(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID) {
    InputMap_unbindAllButtonsOnDeviceForAction(map, vendorID, productID, action);
    InputMap_unbindAllAxesOnDeviceForAction(map, vendorID, productID, action);
}

} // namespace

const Atom* InputBindings_actionIDs() {
    // A function-local static is constructed once, on the first call, and C++ runs that
    // constructor only once even if several threads make the first call together.
    static const struct Table {
        Atom ids[INPUT_ACTION_COUNT];
        Table() {
            for (uint32_t i = 0; i < INPUT_ACTION_COUNT; i++) {
                ids[i] = Atom_fromString(INPUT_ACTION_NAMES[i]);
            }
        }
    } table;
    return table.ids;
}

std::unique_ptr<InputController> InputBindings_createController(InputMap* map) {
    const char* const* names = INPUT_ACTION_NAMES;
    // The seven names are written out by hand in INPUT_ACTION_NAMES order, so this list must
    // change whenever INPUT_ACTION_COUNT does.
    return InputController_create(map,
                                  {names[0], names[1], names[2], names[3], names[4], names[5], names[6]});
}

void InputBindings_bindAxisSide(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                                int32_t axisID, bool positive) {
    // The sign flips both thresholds: on the negative side the trigger is -0.5 and the release
    // -0.375.
    const float sign = positive ? 1.0f : -1.0f;
    InputMap_bindAxis(map, action, vendorID, productID, axisID, sign * INPUT_AXIS_TRIGGER_THRESHOLD,
                      sign * INPUT_AXIS_RELEASE_THRESHOLD);
}

const char* InputBindings_keyName(int32_t keyCode) {
    // A code inside the range whose slot is nullptr also falls through to "[unknown]".
    if (keyCode < FIRST_NAMED_KEY || keyCode > LAST_NAMED_KEY ||
        KEY_NAMES[keyCode - FIRST_NAMED_KEY] == nullptr) {
        return "[unknown]";
    }
    return KEY_NAMES[keyCode - FIRST_NAMED_KEY];
}

void InputBindings_rebindKey(InputMap& map, Atom action, int32_t keyCode) {
    const Atom down = Atom_fromString("down");
    const Atom up = Atom_fromString("up");
    const Atom actionAction = Atom_fromString("action");
    const Atom* ids = InputBindings_actionIDs();
    // "action" may share its key with "down" and "up" (the default has Up Arrow on both "up" and "action").
    for (uint32_t i = 0; i < INPUT_ACTION_COUNT; i++) {
        const Atom other = ids[i];
        // Example: rebinding "up" leaves an "action" binding on the same key in place, and
        // rebinding "action" leaves "down" and "up" on it. Every other action loses the key,
        // including this action itself, which gets it back below.
        const bool sharedWithAction = (action == down || action == up) && other == actionAction;
        const bool sharedWithMoves = action == actionAction && (other == down || other == up);
        if (!sharedWithAction && !sharedWithMoves) {
            InputMap_unbindKey(map, other, keyCode);
        }
    }
    InputMap_unbindAllKeysForAction(map, action);
    InputMap_bindKey(map, action, keyCode);
}

void InputBindings_rebindButton(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                                int32_t buttonID) {
    unbindDeviceControls(map, action, vendorID, productID);
    InputMap_unbindAllActionsForButton(map, vendorID, productID, buttonID);
    InputMap_bindButton(map, action, vendorID, productID, buttonID);
}

bool InputBindings_isAxisPush(float value, float lastValue) {
    // Example: lastValue 0.3 to value 0.7 is a push; 0.7 to 0.9 is not, because lastValue is
    // already past 0.5, and a lastValue of exactly 0.5 is not one either.
    return std::fabs(value) > INPUT_AXIS_TRIGGER_THRESHOLD &&
           std::fabs(lastValue) < INPUT_AXIS_TRIGGER_THRESHOLD;
}

void InputBindings_rebindAxis(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                              int32_t axisID, float value) {
    // A value of exactly zero picks the negative side.
    const bool positive = value > 0.0f;
    unbindDeviceControls(map, action, vendorID, productID);
    InputMap_unbindAllActionsForAxis(map, vendorID, productID, axisID, positive);
    InputBindings_bindAxisSide(map, action, vendorID, productID, axisID, positive);
}
