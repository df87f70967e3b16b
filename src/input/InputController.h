#pragma once

#include "framework/Atom.h"
#include "framework/EventDispatcher.h"
#include "framework/VarnObject.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

struct InputMap;

// The events an InputController dispatches on its eventDispatcher. The event data is the action atom
// itself (cast to void*), not a pointer to it.
constexpr const char* INPUT_CONTROLLER_EVENT_ACTION_DOWN = "INPUT_CONTROLLER_EVENT_ACTION_DOWN";
constexpr const char* INPUT_CONTROLLER_EVENT_ACTION_UP = "INPUT_CONTROLLER_EVENT_ACTION_UP";

struct InputControllerAction {
    Atom action;
    bool triggered;
};

// Turns one screen's raw key, modifier and gamepad input into action down and up events through an
// InputMap. An action gives exactly one down event however many of its inputs are held, and one up
// event at the first release of any of them. Main thread only.
struct InputController : VarnObject {
    EventDispatcher eventDispatcher;
    InputMap* inputMap = nullptr; // not owned; may be null
    uint32_t lastModifiers = 0;   // the modifier mask last reported
    std::vector<InputControllerAction> actions;

    // Only the named actions are reported; bindings of any other action are ignored. A null name ends
    // the list early.
    InputController(InputMap* map, std::initializer_list<const char*> actionNames);

    // Called for every binding that matches; by default InputController_triggerAction and
    // InputController_releaseAction.
    virtual bool triggerAction(Atom action);
    virtual bool releaseAction(Atom action);
};

std::unique_ptr<InputController> InputController_create(InputMap* map,
                                                        std::initializer_list<const char*> actionNames);

// False for an action the controller does not know; otherwise true, with a down (up) event only when the
// action was not yet triggered (was triggered).
bool InputController_triggerAction(InputController& controller, Atom action);
bool InputController_releaseAction(InputController& controller, Atom action);

// Each answers true when at least one trigger or release answered true.
bool InputController_keyDown(InputController& controller, uint32_t keyCode);
bool InputController_keyUp(InputController& controller, uint32_t keyCode);
// Triggers the actions of modifier bindings whose bits have just been set, releases those whose bits
// have just been cleared; always answers false.
bool InputController_keyModifiersChanged(InputController& controller, uint32_t modifiers);
bool InputController_gamepadButtonDown(InputController& controller, uint32_t vendorID, uint32_t productID,
                                       uint32_t buttonID);
bool InputController_gamepadButtonUp(InputController& controller, uint32_t vendorID, uint32_t productID,
                                     uint32_t buttonID);
// With hysteresis: an axis binding triggers when the axis reaches its trigger threshold and releases when
// it falls back past its release threshold, on the side the thresholds give.
bool InputController_gamepadAxisMoved(InputController& controller, uint32_t vendorID, uint32_t productID,
                                      uint32_t axisID, float value, float lastValue);

// Every action becomes not triggered and lastModifiers 0, without events.
void InputController_reset(InputController& controller);
// Releases every triggered action, with its up event, then resets: what a screen does when the window
// loses the keyboard, whose key-ups then go elsewhere.
void InputController_releaseAll(InputController& controller);
