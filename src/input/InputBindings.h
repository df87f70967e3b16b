#pragma once

#include "framework/Atom.h"

#include <cstdint>
#include <memory>

struct InputController;
struct InputMap;

// What the game makes of an InputMap: its seven actions, the names of keys, and the rules by which a
// player rebinds an action to a key, a gamepad button or one side of a gamepad axis.

constexpr uint32_t INPUT_ACTION_COUNT = 7;
// The seven actions every screen's controller knows, in this order.
extern const char* const INPUT_ACTION_NAMES[INPUT_ACTION_COUNT];

// The seven actions as atoms, in the order of INPUT_ACTION_NAMES; interned on first use, so valid
// whoever asks first.
const Atom* InputBindings_actionIDs();

// A controller on the map for the seven actions.
std::unique_ptr<InputController> InputBindings_createController(InputMap* map);

// An axis half triggers at this distance from the centre and releases below the second one.
constexpr float INPUT_AXIS_TRIGGER_THRESHOLD = 0.5f;
constexpr float INPUT_AXIS_RELEASE_THRESHOLD = 0.375f;

// Binds one side of an axis (positive: values above zero) to the action with the thresholds above.
void InputBindings_bindAxisSide(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                                int32_t axisID, bool positive);

// The name shown for a key code; "[unknown]" for codes without a name.
const char* InputBindings_keyName(int32_t keyCode);

// Rebinding an action to a key: the key leaves every other action (except that "action" may share its
// key with "down" and "up"), the action loses its other keys, then gets this one.
void InputBindings_rebindKey(InputMap& map, Atom action, int32_t keyCode);
// Rebinding to a gamepad button: on that device the action loses its buttons and axes, the button leaves
// every other action, then serves this one.
void InputBindings_rebindButton(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                                int32_t buttonID);
// Whether an axis move counts as a push while waiting for a control: it crosses half way outwards.
bool InputBindings_isAxisPush(float value, float lastValue);
// Rebinding to the side of an axis the push went to: on that device the action loses its buttons and
// axes, that side of the axis leaves every action, then serves this one.
void InputBindings_rebindAxis(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                              int32_t axisID, float value);
