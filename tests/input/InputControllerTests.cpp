/*
 * Drives an InputController over a shared InputMap and checks which action-down and action-up
 * events it sends for keys, gamepad buttons, axes and modifier bits. The fixture owns the map and
 * a controller that watches seven action names, and SetUp registers one recorder for both event
 * kinds, which appends "down name" or "up name" to events using the action name in the event data.
 * Tests bind into the map, feed raw input, then drain the list with takeEvents, so each check sees
 * only events since the last drain. The return values show whether the controller counted an input
 * as handled.
 */
#include "input/InputController.h"
#include "input/InputMap.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Vendor and product ids pick which gamepad map a binding belongs to; tests also use other pairs
// to show that unbound devices are ignored.
constexpr uint32_t XBOX_VENDOR = 0x045e;
constexpr uint32_t XBOX_PRODUCT = 0x028e;

class InputControllerTest : public ::testing::Test {
  protected:
    InputMap map;
    // The controller reacts only to these names, so bindings to any other name, such as menu, are
    // ignored.
    InputController controller{&map, {"left", "right", "down", "up", "jump", "action", "pause"}};
    std::vector<std::string> events; // "down left", "up jump", ...

    void SetUp() override {
        // The fixture reaches the recorder through the context pointer rather than a capture.
        auto record = [](Atom eventID, void* eventData, void* context) {
            // Any event that is not action-down is recorded as up; only the two kinds are
            // registered, so no other ID arrives here.
            const char* kind =
                eventID == Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN) ? "down " : "up ";
            static_cast<InputControllerTest*>(context)->events.push_back(
                kind + std::string(static_cast<char*>(eventData)));
            return true;
        };
        EventDispatcher_registerForEvent(controller.eventDispatcher,
                                         Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN), record, this);
        EventDispatcher_registerForEvent(controller.eventDispatcher,
                                         Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_UP), record, this);
    }

    static Atom atom(const char* name) { return Atom_fromString(name); }

    // Swapping hands back everything recorded and leaves events empty, so the next check sees only
    // later events.
    std::vector<std::string> takeEvents() {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
};

using Events = std::vector<std::string>;

TEST_F(InputControllerTest, OneKeyBoundToTwoActionsTriggersBothInBindingOrder) {
    InputMap_bindKey(map, atom("up"), KEYCODE_UP);
    InputMap_bindKey(map, atom("action"), KEYCODE_UP);

    EXPECT_TRUE(InputController_keyDown(controller, KEYCODE_UP));
    // Events follow the order the bindings were added: up, then action.
    EXPECT_EQ(takeEvents(), (Events{"down up", "down action"}));
    EXPECT_TRUE(InputController_keyUp(controller, KEYCODE_UP));
    EXPECT_EQ(takeEvents(), (Events{"up up", "up action"}));
    // An unbound key is not handled and sends nothing.
    EXPECT_FALSE(InputController_keyDown(controller, KEYCODE_SPACE)); // unbound key
    EXPECT_TRUE(events.empty());
}

TEST_F(InputControllerTest, ActionHeldByTwoKeysGoesDownOnceAndUpAtTheFirstRelease) {
    InputMap_bindKey(map, atom("jump"), KEYCODE_SPACE);
    InputMap_bindKey(map, atom("jump"), KEYCODE_Z);

    EXPECT_TRUE(InputController_keyDown(controller, KEYCODE_SPACE));
    EXPECT_TRUE(InputController_keyDown(controller, KEYCODE_Z)); // known action already held: true, no event
    EXPECT_EQ(takeEvents(), Events{"down jump"});
    // Releasing either key releases the action, even though Space is still held.
    EXPECT_TRUE(InputController_keyUp(controller, KEYCODE_Z));
    EXPECT_EQ(takeEvents(), Events{"up jump"});
    EXPECT_TRUE(InputController_keyUp(controller, KEYCODE_SPACE)); // already released: true, no event
    EXPECT_TRUE(events.empty());
}

// menu has bindings but is not one of the controller's actions, so neither raw input nor trigger
// or release by name is handled.
TEST_F(InputControllerTest, BindingsOfOtherActionsAreIgnored) {
    InputMap_bindKey(map, atom("menu"), KEYCODE_SPACE);
    InputMap_bindButton(map, atom("menu"), XBOX_VENDOR, XBOX_PRODUCT, 3);

    EXPECT_FALSE(InputController_keyDown(controller, KEYCODE_SPACE));
    EXPECT_FALSE(InputController_gamepadButtonDown(controller, XBOX_VENDOR, XBOX_PRODUCT, 3));
    EXPECT_FALSE(InputController_triggerAction(controller, atom("menu")));
    EXPECT_FALSE(InputController_releaseAction(controller, atom("menu")));
    EXPECT_TRUE(events.empty());
}

TEST_F(InputControllerTest, WithoutMapOrBindingsNothingIsHandled) {
    // With a null map every kind of raw input returns false.
    InputController unmapped(nullptr, {"jump"});
    EXPECT_FALSE(InputController_keyDown(unmapped, KEYCODE_SPACE));
    EXPECT_FALSE(InputController_keyUp(unmapped, KEYCODE_SPACE));
    EXPECT_FALSE(InputController_gamepadButtonDown(unmapped, XBOX_VENDOR, XBOX_PRODUCT, 0));
    EXPECT_FALSE(InputController_gamepadAxisMoved(unmapped, XBOX_VENDOR, XBOX_PRODUCT, 0, 1.0f, 0.0f));
    EXPECT_FALSE(InputController_keyModifiersChanged(unmapped, 1));

    // A map for the device that has axes but no buttons.
    InputMap_bindAxis(map, atom("left"), XBOX_VENDOR, XBOX_PRODUCT, 0, -0.5f, -0.375f);
    // The axis binding gives the device a map, yet an unbound button on it and a key with no
    // keyboard binding are still unhandled.
    EXPECT_FALSE(InputController_gamepadButtonDown(controller, XBOX_VENDOR, XBOX_PRODUCT, 0));
    EXPECT_FALSE(InputController_keyDown(controller, KEYCODE_SPACE));
}

TEST_F(InputControllerTest, ButtonsActOnlyForTheirDevice) {
    InputMap_bindButton(map, atom("jump"), XBOX_VENDOR, XBOX_PRODUCT, 0);
    InputMap_bindButton(map, atom("action"), 0x054c, 0x05c4, 0);

    EXPECT_TRUE(InputController_gamepadButtonDown(controller, XBOX_VENDOR, XBOX_PRODUCT, 0));
    EXPECT_EQ(takeEvents(), Events{"down jump"});
    // An unbound device pair and an unbound button of the bound device both go unhandled.
    EXPECT_FALSE(InputController_gamepadButtonDown(controller, 0x1234, 0x5678, 0));
    EXPECT_FALSE(InputController_gamepadButtonDown(controller, XBOX_VENDOR, XBOX_PRODUCT, 1));
    EXPECT_TRUE(InputController_gamepadButtonUp(controller, XBOX_VENDOR, XBOX_PRODUCT, 0));
    EXPECT_EQ(takeEvents(), Events{"up jump"});
}

TEST_F(InputControllerTest, AxisTriggersAndReleasesWithHysteresis) {
    struct Case {
        float trigger;
        float release;
        std::vector<float> values;
        Events expected; // one entry per move, "" for no event
    };
    // In the first case 0.1 stays under the 0.5 trigger, 0.6 passes it and sends down, 0.4 is
    // still at or above the 0.375 release so the action stays held, and 0.3 falls under it and
    // sends up; the negative case mirrors this with the comparisons reversed.
    const std::vector<Case> cases = {
        {0.5f, 0.375f, {0.1f, 0.6f, 0.4f, 0.3f}, {"", "down jump", "", "up jump"}},
        {-0.5f, -0.375f, {-0.1f, -0.6f, -0.4f, -0.3f}, {"", "down jump", "", "up jump"}},
        // Exactly at the trigger threshold triggers; exactly at the release threshold holds on.
        {0.5f, 0.375f, {0.5f, 0.375f, 0.374f}, {"down jump", "", "up jump"}},
        // Passing straight from one side to the other.
        {0.5f, 0.375f, {1.0f, -1.0f, 1.0f}, {"down jump", "up jump", "down jump"}},
        // The other side of the axis never acts.
        {0.5f, 0.375f, {-1.0f, 0.0f, -1.0f}, {"", "", ""}},
        // Equal thresholds: the side is the sign of the trigger threshold, and 0 counts as negative.
        {0.5f, 0.5f, {0.6f, 0.4f}, {"down jump", "up jump"}},
        {-0.5f, -0.5f, {-0.6f, -0.4f}, {"down jump", "up jump"}},
        {0.0f, 0.0f, {0.2f, -0.2f, 0.2f}, {"", "down jump", "up jump"}},
    };
    for (size_t caseIndex = 0; caseIndex < cases.size(); caseIndex++) {
        const Case& entry = cases[caseIndex];
        InputMap axisMap;
        InputMap_bindAxis(axisMap, atom("jump"), XBOX_VENDOR, XBOX_PRODUCT, 1, entry.trigger, entry.release);
        // Pointing the controller at this case's map and resetting it clears what the previous
        // case left held, without sending events.
        controller.inputMap = &axisMap;
        InputController_reset(controller);
        // The last value starts at rest and then follows each move, as a real axis report would.
        float last = 0.0f;
        for (size_t move = 0; move < entry.values.size(); move++) {
            events.clear();
            bool handled = InputController_gamepadAxisMoved(controller, XBOX_VENDOR, XBOX_PRODUCT, 1,
                                                            entry.values[move], last);
            Events expected = entry.expected[move].empty() ? Events{} : Events{entry.expected[move]};
            EXPECT_EQ(events, expected) << "case " << caseIndex << ", move " << move;
            // The handled flag is checked only for moves that send an event; the test makes no
            // claim for the others.
            if (!expected.empty()) {
                EXPECT_TRUE(handled) << "case " << caseIndex << ", move " << move;
            }
            last = entry.values[move];
        }
        // Another axis of the same device does nothing.
        EXPECT_FALSE(InputController_gamepadAxisMoved(controller, XBOX_VENDOR, XBOX_PRODUCT, 0, 1.0f, 0.0f));
    }
}

TEST_F(InputControllerTest, OneAxisDrivesOppositeActionsOnItsTwoSides) {
    InputMap_bindAxis(map, atom("left"), XBOX_VENDOR, XBOX_PRODUCT, 0, -0.5f, -0.375f);
    InputMap_bindAxis(map, atom("right"), XBOX_VENDOR, XBOX_PRODUCT, 0, 0.5f, 0.375f);

    InputController_gamepadAxisMoved(controller, XBOX_VENDOR, XBOX_PRODUCT, 0, -1.0f, 0.0f);
    // Moving from -1 to 1 in one report both releases left and triggers right, in that order.
    InputController_gamepadAxisMoved(controller, XBOX_VENDOR, XBOX_PRODUCT, 0, 1.0f, -1.0f);
    InputController_gamepadAxisMoved(controller, XBOX_VENDOR, XBOX_PRODUCT, 0, 0.0f, 1.0f);
    EXPECT_EQ(takeEvents(), (Events{"down left", "up left", "down right", "up right"}));
}

TEST_F(InputControllerTest, ModifierBindingsFollowNewlySetAndClearedBits) {
    constexpr uint32_t SHIFT = 0x01;
    constexpr uint32_t CONTROL = 0x02;
    constexpr uint32_t ALT = 0x04;
    InputMap_bindKeyModifier(map, atom("jump"), SHIFT | CONTROL);
    InputMap_bindKeyModifier(map, atom("action"), ALT);

    // A modifier change returns false even when it sends events.
    EXPECT_FALSE(InputController_keyModifiersChanged(controller, SHIFT));
    EXPECT_EQ(takeEvents(), Events{"down jump"});
    EXPECT_FALSE(InputController_keyModifiersChanged(controller, SHIFT | CONTROL)); // still set: nothing new
    // SHIFT clears here, yet jump stays down while CONTROL, also in its mask, remains set; ALT is
    // newly set and triggers action.
    EXPECT_FALSE(InputController_keyModifiersChanged(controller, CONTROL | ALT));
    EXPECT_EQ(takeEvents(), Events{"down action"});
    EXPECT_FALSE(InputController_keyModifiersChanged(controller, 0));
    EXPECT_EQ(takeEvents(), (Events{"up jump", "up action"}));
    // The controller keeps the last modifier bits, which is how it tells newly set bits from ones
    // already held.
    EXPECT_EQ(controller.lastModifiers, 0u);
}

TEST_F(InputControllerTest, ResetReleasesEverythingWithoutEvents) {
    InputMap_bindKey(map, atom("jump"), KEYCODE_SPACE);
    InputMap_bindKeyModifier(map, atom("action"), 0x01);
    InputController_keyDown(controller, KEYCODE_SPACE);
    InputController_keyModifiersChanged(controller, 0x01);
    takeEvents();

    // Reset clears every triggered flag and the remembered modifiers without sending up events, so
    // the same inputs count as new afterwards.
    InputController_reset(controller);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(controller.lastModifiers, 0u);
    for (const InputControllerAction& entry : controller.actions) {
        EXPECT_FALSE(entry.triggered) << entry.action;
    }
    // The held inputs act afresh.
    InputController_keyDown(controller, KEYCODE_SPACE);
    InputController_keyModifiersChanged(controller, 0x01);
    EXPECT_EQ(takeEvents(), (Events{"down jump", "down action"}));
}

TEST_F(InputControllerTest, HandlerMayRebindWhileItsEventIsDispatched) {
    // The controls screen changes the map from its action handlers.
    for (int keyCode = 1; keyCode <= 8; keyCode++) {
        InputMap_bindKey(map, atom("jump"), 40);
        InputMap_bindKey(map, atom("pause"), keyCode);
    }
    InputMap_bindKey(map, atom("action"), 40);
    EventDispatcher_registerForEvent(
        controller.eventDispatcher, Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN),
        [](Atom, void*, void* context) {
            InputMap& inputMap = *static_cast<InputMap*>(context);
            InputMap_unbindAllActionsForKey(inputMap, 40);
            for (int keyCode = 100; keyCode < 200; keyCode++) {
                InputMap_bindKey(inputMap, Atom_fromString("left"), keyCode);
            }
            return true;
        },
        &map);
    // On the first down event the handler removes every binding of key 40 and adds a hundred more,
    // so the bindings change in the middle of dispatch; only the first jump is reported, and
    // action's binding, already gone, sends nothing.
    EXPECT_TRUE(InputController_keyDown(controller, 40));
    EXPECT_EQ(takeEvents(), Events{"down jump"});
}

// Overrides triggerAction to count calls, then defers to the base so events still go out.
struct CountingController : InputController {
    using InputController::InputController;
    int triggers = 0;
    bool triggerAction(Atom action) override {
        triggers++;
        return InputController::triggerAction(action);
    }
};

TEST_F(InputControllerTest, RawInputGoesThroughTheTriggerOperation) {
    CountingController counting(&map, {"jump"});
    InputMap_bindKey(map, atom("jump"), KEYCODE_SPACE);
    InputMap_bindButton(map, atom("jump"), XBOX_VENDOR, XBOX_PRODUCT, 0);
    InputController_keyDown(counting, KEYCODE_SPACE);
    InputController_gamepadButtonDown(counting, XBOX_VENDOR, XBOX_PRODUCT, 0);
    // The key press and the button press both reach the override, so raw input of either kind goes
    // through triggerAction.
    EXPECT_EQ(counting.triggers, 2);
}

} // namespace
