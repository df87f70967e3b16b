/*
 * Turns raw key, modifier-mask, gamepad-button and gamepad-axis reports into action down and up
 * events on the controller's eventDispatcher. Each input path looks up matching bindings in the
 * InputMap and calls the virtual triggerAction or releaseAction once per match. Those calls reach
 * InputController_triggerAction or InputController_releaseAction, which keep one triggered flag
 * per known action and dispatch only when that flag changes. lastModifiers holds the previous
 * modifier mask, so modifier changes can be detected as edges.
 */
#include "input/InputController.h"

#include "input/InputMap.h"

namespace {

// Linear scan that returns the first entry whose atom is equal. A name listed twice in the
// constructor gets a second entry that is never found.
InputControllerAction* findAction(InputController& controller, Atom action) {
    for (InputControllerAction& entry : controller.actions) {
        if (entry.action == action) {
            return &entry;
        }
    }
    return nullptr;
}

// The event name is turned into an atom on every dispatch. The action atom itself travels as the
// event data.
void dispatchAction(InputController& controller, const char* eventName, Atom action) {
    EventDispatcher_dispatchEvent(controller.eventDispatcher, Atom_fromString(eventName),
                                  const_cast<char*>(action));
}

} // namespace

InputController::InputController(InputMap* map, std::initializer_list<const char*> actionNames)
    : inputMap(map) {
    // Names after the first null are never read, so {"jump", nullptr, "fire"} registers only jump.
    for (const char* name : actionNames) {
        if (name == nullptr) {
            break;
        }
        // Every action starts released.
        actions.push_back(InputControllerAction{Atom_fromString(name), false});
    }
}

bool InputController::triggerAction(Atom action) {
    return InputController_triggerAction(*this, action);
}

bool InputController::releaseAction(Atom action) {
    return InputController_releaseAction(*this, action);
}

std::unique_ptr<InputController> InputController_create(InputMap* map,
                                                        std::initializer_list<const char*> actionNames) {
    return std::make_unique<InputController>(map, actionNames);
}

// Answers true for a known action even when it is already down. For example, with two keys bound
// to jump, the second key-down answers true but dispatches nothing.
bool InputController_triggerAction(InputController& controller, Atom action) {
    InputControllerAction* entry = findAction(controller, action);
    if (entry == nullptr) {
        return false;
    }
    if (!entry->triggered) {
        entry->triggered = true;
        dispatchAction(controller, INPUT_CONTROLLER_EVENT_ACTION_DOWN, action);
    }
    return true;
}

// The first release of any bound input sends the up event. Releasing a second held input then
// finds the flag clear and dispatches nothing.
bool InputController_releaseAction(InputController& controller, Atom action) {
    InputControllerAction* entry = findAction(controller, action);
    if (entry == nullptr) {
        return false;
    }
    if (entry->triggered) {
        entry->triggered = false;
        dispatchAction(controller, INPUT_CONTROLLER_EVENT_ACTION_UP, action);
    }
    return true;
}

// The binding lists are walked by index and re-read each time: a handler of the dispatched event may
// change the map (the controls screen rebinds from its handlers).

namespace {

// Calls the trigger (down) or release operation for the action of every binding the key matches.
bool keyChanged(InputController& controller, uint32_t keyCode, bool down) {
    bool handled = false;
    // The null check and the size are re-evaluated on every pass, so a handler that clears or
    // shrinks the list ends the loop instead of reading past the end.
    for (size_t index = 0;
         controller.inputMap != nullptr && index < controller.inputMap->keyboardBindings.size(); index++) {
        // Copied by value, so the binding stays usable even if a handler reallocates the vector
        // during the call below.
        const KeyBinding binding = controller.inputMap->keyboardBindings[index];
        if (binding.keyCode == static_cast<int32_t>(keyCode)) {
            // The compound assignment always evaluates the call, so every matching binding is
            // processed even after one has answered true.
            handled |=
                down ? controller.triggerAction(binding.action) : controller.releaseAction(binding.action);
        }
    }
    return handled;
}

} // namespace

bool InputController_keyDown(InputController& controller, uint32_t keyCode) {
    return keyChanged(controller, keyCode, true);
}

bool InputController_keyUp(InputController& controller, uint32_t keyCode) {
    return keyChanged(controller, keyCode, false);
}

bool InputController_keyModifiersChanged(InputController& controller, uint32_t modifiers) {
    // Taken before the loop so that every binding is compared against the same previous mask.
    const uint32_t lastModifiers = controller.lastModifiers;
    for (size_t index = 0;
         controller.inputMap != nullptr && index < controller.inputMap->keyModifierBindings.size(); index++) {
        const KeyModifierBinding binding = controller.inputMap->keyModifierBindings[index];
        // A binding counts as set when any of its bits is present. With mask 0b11, going from 0b01
        // to 0b10 leaves it set on both sides, so nothing is dispatched.
        const bool wasSet = (lastModifiers & binding.modifiers) != 0;
        const bool isSet = (modifiers & binding.modifiers) != 0;
        if (isSet && !wasSet) {
            controller.triggerAction(binding.action);
        } else if (wasSet && !isSet) {
            controller.releaseAction(binding.action);
        }
    }
    // Stored even when there is no map, so a map attached later compares against the current keys.
    controller.lastModifiers = modifiers;
    return false;
}

namespace {

// Null when the controller has no map or the map has no entry for this vendor and product pair.
const GamepadMap* deviceMap(const InputController& controller, uint32_t vendorID, uint32_t productID) {
    return controller.inputMap == nullptr
               ? nullptr
               : InputMap_gamepadMapForDevice(*controller.inputMap, vendorID, productID);
}

bool gamepadButtonChanged(InputController& controller, uint32_t vendorID, uint32_t productID,
                          uint32_t buttonID, bool down) {
    bool handled = false;
    // The exit condition sits inside the body because the device map pointer must be fetched fresh
    // before the bounds check on each pass.
    for (size_t index = 0;; index++) {
        // Looked up again on every pass: a handler may have changed the map.
        const GamepadMap* gamepadMap = deviceMap(controller, vendorID, productID);
        if (gamepadMap == nullptr || index >= gamepadMap->buttonBindings.size()) {
            break;
        }
        const ButtonBinding binding = gamepadMap->buttonBindings[index];
        if (binding.buttonID == static_cast<int32_t>(buttonID)) {
            handled |=
                down ? controller.triggerAction(binding.action) : controller.releaseAction(binding.action);
        }
    }
    return handled;
}

} // namespace

bool InputController_gamepadButtonDown(InputController& controller, uint32_t vendorID, uint32_t productID,
                                       uint32_t buttonID) {
    return gamepadButtonChanged(controller, vendorID, productID, buttonID, true);
}

bool InputController_gamepadButtonUp(InputController& controller, uint32_t vendorID, uint32_t productID,
                                     uint32_t buttonID) {
    return gamepadButtonChanged(controller, vendorID, productID, buttonID, false);
}

bool InputController_gamepadAxisMoved(InputController& controller, uint32_t vendorID, uint32_t productID,
                                      uint32_t axisID, float value, float lastValue) {
    bool handled = false;
    for (size_t index = 0;; index++) {
        // Fetched again on each pass, like the button path, because a handler may add or remove
        // gamepad maps.
        const GamepadMap* gamepadMap = deviceMap(controller, vendorID, productID);
        if (gamepadMap == nullptr || index >= gamepadMap->axisBindings.size()) {
            break;
        }
        const AxisBinding binding = gamepadMap->axisBindings[index];
        if (binding.axisID != static_cast<int32_t>(axisID)) {
            continue;
        }
        // Mirrored so that the trigger threshold always lies above the release threshold.
        float side;
        // Equal thresholds pick the side from their sign; a threshold of exactly zero falls on the
        // negative side.
        if (binding.triggerThreshold > binding.releaseThreshold) {
            side = 1.0f;
        } else if (binding.triggerThreshold < binding.releaseThreshold) {
            side = -1.0f;
        } else {
            side = binding.triggerThreshold > 0.0f ? 1.0f : -1.0f;
        }
        const float trigger = side * binding.triggerThreshold;
        const float release = side * binding.releaseThreshold;
        const float current = side * value;
        const float last = side * lastValue;
        // Example: trigger 0.5, release 0.3, side 1. A move from 0.4 to 0.6 triggers. A move from
        // 0.35 to 0.2 releases. A move from 0.6 to 0.4 does neither, because it stays inside the
        // band. With thresholds -0.5 and -0.3, side is -1 and a value of -0.6 mirrors to 0.6.
        if (trigger > last && current >= trigger) {
            handled |= controller.triggerAction(binding.action);
        } else if (last >= release && current < release) {
            handled |= controller.releaseAction(binding.action);
        }
    }
    return handled;
}

void InputController_reset(InputController& controller) {
    // Flags are cleared directly, so no up events are dispatched here.
    for (InputControllerAction& entry : controller.actions) {
        entry.triggered = false;
    }
    controller.lastModifiers = 0;
}

void InputController_releaseAll(InputController& controller) {
    // Goes through the virtual releaseAction, so subclasses see each release. Only actions
    // currently down produce an up event.
    for (size_t i = 0; i < controller.actions.size(); i++) {
        if (controller.actions[i].triggered) {
            controller.releaseAction(controller.actions[i].action);
        }
    }
    // Run afterwards so every flag ends false whatever an overridden releaseAction did, and so the
    // modifier baseline returns to 0.
    InputController_reset(controller);
}
