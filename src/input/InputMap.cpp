/*
 * Stores the action bindings for keys, modifier masks and gamepads, and writes them to and reads
 * them from a serialization context. Gamepad bindings are grouped in one GamepadMap per vendor and
 * product pair, which bindButton and bindAxis create on demand. Bind functions skip pairs already
 * present, and unbind functions remove every match with an order-preserving erase. Loading parses
 * into local vectors and only replaces the map's contents once the whole read succeeded, so a
 * failed read leaves the map as it was.
 */
#include "input/InputMap.h"

#include "data/SerializationContext.h"

#include <algorithm>
#include <utility>

namespace {

// Erase-remove idiom: the bindings that are kept retain their relative order.
template <class Binding, class Predicate>
void removeBindings(std::vector<Binding>& bindings, Predicate predicate) {
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(), predicate), bindings.end());
}

// The returned reference lives in gamepadMaps, so a later push_back onto that vector may
// invalidate it.
GamepadMap& gamepadMapCreatingIfAbsent(InputMap& map, uint32_t vendorID, uint32_t productID) {
    GamepadMap* gamepadMap = InputMap_gamepadMapForDevice(map, vendorID, productID);
    if (gamepadMap == nullptr) {
        map.gamepadMaps.push_back(GamepadMap{vendorID, productID, {}, {}});
        gamepadMap = &map.gamepadMaps.back();
    }
    return *gamepadMap;
}

// Both IDs must match exactly; there is no wildcard device.
bool isDevice(const GamepadMap& gamepadMap, uint32_t vendorID, uint32_t productID) {
    return gamepadMap.vendorID == vendorID && gamepadMap.productID == productID;
}

// Reads each element as an anonymous structure with the same fields that InputMap_serialize
// writes.
void readKeyboardBindings(DeserializationContext& context, std::vector<KeyBinding>& bindings) {
    size_t count = context.beginArray("keyboard_bindings");
    // Once the context has failed nothing more can be read; stopping early spares a long loop over a
    // damaged count.
    for (size_t index = 0; index < count && context.status == SERIALIZATION_ERROR_NONE; index++) {
        context.beginStructure(nullptr);
        KeyBinding binding;
        binding.action = Atom_fromString(context.readString("action"));
        binding.keyCode = context.readInt32("key_code");
        context.endStructure();
        bindings.push_back(binding);
    }
    context.endArray();
}

void readGamepadMap(DeserializationContext& context, GamepadMap& gamepadMap) {
    context.beginStructure(nullptr);
    // The 16-bit values read here widen into the 32-bit fields.
    gamepadMap.vendorID = context.readUInt16("vendor_id");
    gamepadMap.productID = context.readUInt16("product_id");

    // Each member's value is read under its own name, so a name that occurs twice yields the first
    // member's button both times.
    size_t buttonCount = context.beginDictionary("button_bindings");
    for (size_t index = 0; index < buttonCount && context.status == SERIALIZATION_ERROR_NONE; index++) {
        // The dictionary key is the action name; the button number is stored as that member's
        // value.
        const char* actionName = context.readNextDictionaryKey();
        ButtonBinding binding;
        binding.action = Atom_fromString(actionName);
        binding.buttonID = context.readInt32(actionName);
        gamepadMap.buttonBindings.push_back(binding);
    }
    context.endDictionary();

    // Axis bindings are an array rather than a dictionary, because one action may have several
    // axes.
    size_t axisCount = context.beginArray("axis_bindings");
    for (size_t index = 0; index < axisCount && context.status == SERIALIZATION_ERROR_NONE; index++) {
        context.beginStructure(nullptr);
        AxisBinding binding;
        binding.action = Atom_fromString(context.readString("action"));
        binding.axisID = context.readInt32("axis_id");
        binding.triggerThreshold = context.readFloat("trigger_threshold");
        binding.releaseThreshold = context.readFloat("release_threshold");
        context.endStructure();
        gamepadMap.axisBindings.push_back(binding);
    }
    context.endArray();
    context.endStructure();
}

} // namespace

std::unique_ptr<InputMap> InputMap_create() {
    return std::make_unique<InputMap>();
}

void InputMap_serialize(const InputMap& map, SerializationContext& context) {
    context.beginStructure("input_map");
    // Checked by InputMap_loadSerializedData before anything else is read.
    context.writeInt16("format_version", INPUT_MAP_FORMAT_VERSION);

    context.beginArray("keyboard_bindings");
    for (const KeyBinding& binding : map.keyboardBindings) {
        context.beginStructure(nullptr);
        context.writeString("action", binding.action);
        context.writeInt32("key_code", binding.keyCode);
        context.endStructure();
    }
    context.endArray();

    context.beginArray("gamepad_maps");
    for (const GamepadMap& gamepadMap : map.gamepadMaps) {
        context.beginStructure(nullptr);
        // USB identifiers are 16-bit numbers.
        context.writeUInt16("vendor_id", static_cast<uint16_t>(gamepadMap.vendorID));
        context.writeUInt16("product_id", static_cast<uint16_t>(gamepadMap.productID));
        context.beginDictionary("button_bindings");
        for (const ButtonBinding& binding : gamepadMap.buttonBindings) {
            // The action atom is used directly as the member name, mirroring the key read in
            // readGamepadMap.
            context.writeInt32(binding.action, binding.buttonID);
        }
        context.endDictionary();
        context.beginArray("axis_bindings");
        for (const AxisBinding& binding : gamepadMap.axisBindings) {
            context.beginStructure(nullptr);
            context.writeString("action", binding.action);
            context.writeInt32("axis_id", binding.axisID);
            context.writeFloat("trigger_threshold", binding.triggerThreshold);
            context.writeFloat("release_threshold", binding.releaseThreshold);
            context.endStructure();
        }
        context.endArray();
        context.endStructure();
    }
    context.endArray();

    context.endStructure();
}

// On a version mismatch it answers false at once, without reading the remaining members.
bool InputMap_loadSerializedData(InputMap& map, DeserializationContext& context) {
    context.beginStructure("input_map");
    int16_t formatVersion = context.readInt16("format_version");
    // The version is compared only when the read itself succeeded; a read error is caught by the
    // status check further down. For example, a file with version 2 is rejected here.
    if (context.status == SERIALIZATION_ERROR_NONE && formatVersion != INPUT_MAP_FORMAT_VERSION) {
        return false;
    }

    // Bindings are built in locals so that the map is untouched unless the whole read succeeds.
    std::vector<KeyBinding> keyboardBindings;
    readKeyboardBindings(context, keyboardBindings);

    std::vector<GamepadMap> gamepadMaps;
    size_t gamepadMapCount = context.beginArray("gamepad_maps");
    for (size_t index = 0; index < gamepadMapCount && context.status == SERIALIZATION_ERROR_NONE; index++) {
        GamepadMap gamepadMap{0, 0, {}, {}};
        // Each device's entry starts empty with IDs 0, and readGamepadMap fills it. Entries are
        // not merged, so the data may yield two maps for one device.
        readGamepadMap(context, gamepadMap);
        gamepadMaps.push_back(std::move(gamepadMap));
    }
    context.endArray();
    context.endStructure();

    // Catches any error raised by any read above, including ones that stopped a loop early.
    if (context.status != SERIALIZATION_ERROR_NONE) {
        return false;
    }
    map.keyboardBindings = std::move(keyboardBindings);
    // Modifier bindings are not part of the format, so loading always leaves them empty.
    map.keyModifierBindings.clear();
    map.gamepadMaps = std::move(gamepadMaps);
    return true;
}

// A fresh map is used so that a failed read returns nothing rather than a partly filled map.
std::unique_ptr<InputMap> InputMap_deserialize(DeserializationContext& context) {
    std::unique_ptr<InputMap> map = InputMap_create();
    if (!InputMap_loadSerializedData(*map, context)) {
        return nullptr;
    }
    return map;
}

// Returns the first match. Callers that bind or unbind buttons and axes act only on this entry.
GamepadMap* InputMap_gamepadMapForDevice(InputMap& map, uint32_t vendorID, uint32_t productID) {
    for (GamepadMap& gamepadMap : map.gamepadMaps) {
        if (isDevice(gamepadMap, vendorID, productID)) {
            return &gamepadMap;
        }
    }
    return nullptr;
}

// Same search as the non-const overload, for read-only callers such as InputController.
const GamepadMap* InputMap_gamepadMapForDevice(const InputMap& map, uint32_t vendorID, uint32_t productID) {
    for (const GamepadMap& gamepadMap : map.gamepadMaps) {
        if (isDevice(gamepadMap, vendorID, productID)) {
            return &gamepadMap;
        }
    }
    return nullptr;
}

// The duplicate check is a linear scan, so the pair is stored at most once.
void InputMap_bindKey(InputMap& map, Atom action, int32_t keyCode) {
    if (action == nullptr) {
        return;
    }
    if (!InputMap_isKeyBound(map, action, keyCode)) {
        map.keyboardBindings.push_back(KeyBinding{action, keyCode});
    }
}

void InputMap_bindKeyModifier(InputMap& map, Atom action, uint32_t modifiers) {
    if (action == nullptr) {
        return;
    }
    if (!InputMap_isKeyModifierBound(map, action, modifiers)) {
        map.keyModifierBindings.push_back(KeyModifierBinding{action, modifiers});
    }
}

void InputMap_bindButton(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                         int32_t buttonID) {
    if (action == nullptr) {
        return;
    }
    // The device's map is created before the duplicate check, so a repeated bind can still leave a
    // new, empty map behind.
    GamepadMap& gamepadMap = gamepadMapCreatingIfAbsent(map, vendorID, productID);
    for (const ButtonBinding& binding : gamepadMap.buttonBindings) {
        if (binding.action == action && binding.buttonID == buttonID) {
            return;
        }
    }
    gamepadMap.buttonBindings.push_back(ButtonBinding{action, buttonID});
}

void InputMap_bindAxis(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID, int32_t axisID,
                       float triggerThreshold, float releaseThreshold) {
    if (action == nullptr) {
        return;
    }
    GamepadMap& gamepadMap = gamepadMapCreatingIfAbsent(map, vendorID, productID);
    // The key is the (action, axis) pair, so one action keeps a single threshold setting per axis.
    for (AxisBinding& binding : gamepadMap.axisBindings) {
        if (binding.action == action && binding.axisID == axisID) {
            binding.triggerThreshold = triggerThreshold;
            binding.releaseThreshold = releaseThreshold;
            return;
        }
    }
    gamepadMap.axisBindings.push_back(AxisBinding{action, axisID, triggerThreshold, releaseThreshold});
}

// Unbinding removes every equal pair: a map read from a file may hold a pair more than once.

void InputMap_unbindKey(InputMap& map, Atom action, int32_t keyCode) {
    // A null action or an unknown key simply matches nothing.
    removeBindings(map.keyboardBindings, [&](const KeyBinding& binding) {
        return binding.action == action && binding.keyCode == keyCode;
    });
}

void InputMap_unbindKeyModifier(InputMap& map, Atom action, uint32_t modifiers) {
    removeBindings(map.keyModifierBindings, [&](const KeyModifierBinding& binding) {
        return binding.action == action && binding.modifiers == modifiers;
    });
}

void InputMap_unbindButton(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                           int32_t buttonID) {
    // A device without a map has nothing to remove, and no map is created for it.
    if (GamepadMap* gamepadMap = InputMap_gamepadMapForDevice(map, vendorID, productID)) {
        removeBindings(gamepadMap->buttonBindings, [&](const ButtonBinding& binding) {
            return binding.action == action && binding.buttonID == buttonID;
        });
    }
}

void InputMap_unbindAxis(InputMap& map, Atom action, uint32_t vendorID, uint32_t productID, int32_t axisID) {
    if (GamepadMap* gamepadMap = InputMap_gamepadMapForDevice(map, vendorID, productID)) {
        removeBindings(gamepadMap->axisBindings, [&](const AxisBinding& binding) {
            return binding.action == action && binding.axisID == axisID;
        });
    }
}

void InputMap_unbindAllKeysForAction(InputMap& map, Atom action) {
    removeBindings(map.keyboardBindings, [&](const KeyBinding& binding) { return binding.action == action; });
}

void InputMap_unbindAllKeyModifiersForAction(InputMap& map, Atom action) {
    removeBindings(map.keyModifierBindings,
                   [&](const KeyModifierBinding& binding) { return binding.action == action; });
}

void InputMap_unbindAllButtonsForAction(InputMap& map, Atom action) {
    // Covers every gamepad map, including a second entry for the same device.
    for (GamepadMap& gamepadMap : map.gamepadMaps) {
        removeBindings(gamepadMap.buttonBindings,
                       [&](const ButtonBinding& binding) { return binding.action == action; });
    }
}

void InputMap_unbindAllAxesForAction(InputMap& map, Atom action) {
    for (GamepadMap& gamepadMap : map.gamepadMaps) {
        removeBindings(gamepadMap.axisBindings,
                       [&](const AxisBinding& binding) { return binding.action == action; });
    }
}

void InputMap_unbindAllButtonsOnDeviceForAction(InputMap& map, uint32_t vendorID, uint32_t productID,
                                                Atom action) {
    if (GamepadMap* gamepadMap = InputMap_gamepadMapForDevice(map, vendorID, productID)) {
        removeBindings(gamepadMap->buttonBindings,
                       [&](const ButtonBinding& binding) { return binding.action == action; });
    }
}

void InputMap_unbindAllAxesOnDeviceForAction(InputMap& map, uint32_t vendorID, uint32_t productID,
                                             Atom action) {
    if (GamepadMap* gamepadMap = InputMap_gamepadMapForDevice(map, vendorID, productID)) {
        removeBindings(gamepadMap->axisBindings,
                       [&](const AxisBinding& binding) { return binding.action == action; });
    }
}

// Removes the key from every action that uses it, for example before rebinding that key to a new
// action.
void InputMap_unbindAllActionsForKey(InputMap& map, int32_t keyCode) {
    removeBindings(map.keyboardBindings,
                   [&](const KeyBinding& binding) { return binding.keyCode == keyCode; });
}

void InputMap_unbindAllActionsForKeyModifier(InputMap& map, uint32_t modifiers) {
    removeBindings(map.keyModifierBindings,
                   [&](const KeyModifierBinding& binding) { return binding.modifiers == modifiers; });
}

void InputMap_unbindAllActionsForButton(InputMap& map, uint32_t vendorID, uint32_t productID,
                                        int32_t buttonID) {
    if (GamepadMap* gamepadMap = InputMap_gamepadMapForDevice(map, vendorID, productID)) {
        removeBindings(gamepadMap->buttonBindings,
                       [&](const ButtonBinding& binding) { return binding.buttonID == buttonID; });
    }
}

void InputMap_unbindAllActionsForAxis(InputMap& map, uint32_t vendorID, uint32_t productID, int32_t axisID,
                                      bool positive) {
    if (GamepadMap* gamepadMap = InputMap_gamepadMapForDevice(map, vendorID, productID)) {
        removeBindings(gamepadMap->axisBindings, [&](const AxisBinding& binding) {
            // Example: with positive true, a binding with trigger 0.5 is removed and one with -0.5
            // is kept. A trigger of exactly 0 counts as the negative side.
            return binding.axisID == axisID && (binding.triggerThreshold > 0.0f) == positive;
        });
    }
}

// Compares the atom values themselves.
bool InputMap_isKeyBound(const InputMap& map, Atom action, int32_t keyCode) {
    return std::any_of(
        map.keyboardBindings.begin(), map.keyboardBindings.end(),
        [&](const KeyBinding& binding) { return binding.action == action && binding.keyCode == keyCode; });
}

bool InputMap_isKeyModifierBound(const InputMap& map, Atom action, uint32_t modifiers) {
    return std::any_of(map.keyModifierBindings.begin(), map.keyModifierBindings.end(),
                       [&](const KeyModifierBinding& binding) {
                           return binding.action == action && binding.modifiers == modifiers;
                       });
}

bool InputMap_isButtonBound(const InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                            int32_t buttonID) {
    // Unlike InputMap_gamepadMapForDevice, checks every entry with matching IDs, not only the
    // first.
    for (const GamepadMap& gamepadMap : map.gamepadMaps) {
        if (!isDevice(gamepadMap, vendorID, productID)) {
            continue;
        }
        for (const ButtonBinding& binding : gamepadMap.buttonBindings) {
            if (binding.action == action && binding.buttonID == buttonID) {
                return true;
            }
        }
    }
    return false;
}

bool InputMap_isAxisBound(const InputMap& map, Atom action, uint32_t vendorID, uint32_t productID,
                          int32_t axisID) {
    for (const GamepadMap& gamepadMap : map.gamepadMaps) {
        if (!isDevice(gamepadMap, vendorID, productID)) {
            continue;
        }
        for (const AxisBinding& binding : gamepadMap.axisBindings) {
            if (binding.action == action && binding.axisID == axisID) {
                return true;
            }
        }
    }
    return false;
}
