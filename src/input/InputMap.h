#pragma once

#include "framework/Atom.h"
#include "framework/VarnObject.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SerializationContext;
struct DeserializationContext;

// Which keyboard keys, modifier keys, gamepad buttons and gamepad axes stand for which named action.
// A binding is an (action, input) pair stored at most once (binding a null action does nothing); one action
// may have many inputs and one input may serve many actions. Vectors keep binding order, and removals keep
// the order of the rest.

struct KeyBinding {
    Atom action;
    int32_t keyCode; // the shell's key code (USB HID usage)
};

struct KeyModifierBinding {
    Atom action;
    uint32_t modifiers; // mask of the shell's KEY_MODIFIER_ bits
};

struct ButtonBinding {
    Atom action;
    int32_t buttonID;
};

// The axis triggers the action when it reaches triggerThreshold and releases it when it falls back past
// releaseThreshold; the side of the axis is the sign of the thresholds (see InputController).
struct AxisBinding {
    Atom action;
    int32_t axisID;
    float triggerThreshold;
    float releaseThreshold;
};

// The button and axis bindings of one gamepad model.
struct GamepadMap {
    uint32_t vendorID;  // USB vendor
    uint32_t productID; // USB product
    std::vector<ButtonBinding> buttonBindings;
    std::vector<AxisBinding> axisBindings;
};

struct InputMap : VarnObject {
    std::vector<KeyBinding> keyboardBindings;
    std::vector<KeyModifierBinding> keyModifierBindings;
    // One per device model, found by the first entry with equal IDs. Never removed once created, even
    // when they become empty.
    std::vector<GamepadMap> gamepadMaps;
};

// The version written by InputMap_serialize; any other version is rejected when reading.
constexpr int16_t INPUT_MAP_FORMAT_VERSION = 3;

std::unique_ptr<InputMap> InputMap_create();

// Writes the structure "input_map": "format_version", "keyboard_bindings" and "gamepad_maps" (each with
// "vendor_id", "product_id", the dictionary "button_bindings" of action name to button and the array
// "axis_bindings"). Modifier bindings are not saved.
void InputMap_serialize(const InputMap& map, SerializationContext& context);
// A new map read from the context, or nullptr when the data is of another format version or the
// context reports an error.
std::unique_ptr<InputMap> InputMap_deserialize(DeserializationContext& context);
// Reads into the given map (replacing all of its bindings, modifier bindings left empty) and answers
// true; on failure the map is left unchanged and the answer is false.
bool InputMap_loadSerializedData(InputMap& map, DeserializationContext& context);

// The first gamepad map of the device model, or nullptr.
GamepadMap* InputMap_gamepadMapForDevice(InputMap& map, uint32_t vendorID, uint32_t productID);
const GamepadMap* InputMap_gamepadMapForDevice(const InputMap& map, uint32_t vendorID, uint32_t productID);

void InputMap_bindKey(InputMap& map, Atom action, int32_t keyCode);
void InputMap_bindKeyModifier(InputMap& map, Atom action, uint32_t modifiers);
// The device's map is created at the end of gamepadMaps when there is none yet.
void InputMap_bindButton(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID, int32_t buttonID);
// Binding an existing pair again replaces its thresholds.
void InputMap_bindAxis(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID, int32_t axisID,
                       float triggerThreshold, float releaseThreshold);

void InputMap_unbindKey(InputMap& map, Atom action, int32_t keyCode);
void InputMap_unbindKeyModifier(InputMap& map, Atom action, uint32_t modifiers);
void InputMap_unbindButton(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                           int32_t buttonID);
void InputMap_unbindAxis(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID, int32_t axisID);

void InputMap_unbindAllKeysForAction(InputMap& map, Atom action);
void InputMap_unbindAllKeyModifiersForAction(InputMap& map, Atom action);
// From every gamepad map.
void InputMap_unbindAllButtonsForAction(InputMap& map, Atom action);
void InputMap_unbindAllAxesForAction(InputMap& map, Atom action);
void InputMap_unbindAllButtonsOnDeviceForAction(InputMap& map, uint32_t vendorID, uint32_t productID,
                                                Atom action);
void InputMap_unbindAllAxesOnDeviceForAction(InputMap& map, uint32_t vendorID, uint32_t productID,
                                             Atom action);

void InputMap_unbindAllActionsForKey(InputMap& map, int32_t keyCode);
void InputMap_unbindAllActionsForKeyModifier(InputMap& map, uint32_t modifiers);
void InputMap_unbindAllActionsForButton(InputMap& map, uint32_t vendorID, uint32_t productID,
                                        int32_t buttonID);
// Removes the device's bindings of that axis on one side: those whose (triggerThreshold > 0) equals
// positive.
void InputMap_unbindAllActionsForAxis(InputMap& map, uint32_t vendorID, uint32_t productID, int32_t axisID,
                                      bool positive);

bool InputMap_isKeyBound(const InputMap& map, Atom action, int32_t keyCode);
bool InputMap_isKeyModifierBound(const InputMap& map, Atom action, uint32_t modifiers);
// True when the pair exists in any gamepad map of the device.
bool InputMap_isButtonBound(const InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                            int32_t buttonID);
bool InputMap_isAxisBound(const InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                          int32_t axisID);
