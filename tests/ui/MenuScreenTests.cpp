#include "ui/MenuScreen.h"

#include "input/InputBindings.h"
#include "input/InputController.h"
#include "input/InputMap.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixed-key rule on its own, as the level editor's menu uses it: a controller on a map where Return
// is also bound to "pause" and B to "left".
class MenuKeyTest : public ::testing::Test {
  protected:
    std::unique_ptr<InputMap> map = InputMap_create();
    std::unique_ptr<InputController> controller;
    std::vector<std::string> events;
    const MenuFixedKey keys[2] = {{KEYCODE_ENTER, "jump"}, {KEYCODE_ESCAPE, nullptr}};

    static bool record(Atom eventID, void* eventData, void* context) {
        auto& events = *static_cast<std::vector<std::string>*>(context);
        events.push_back(
            std::string(eventID == Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN) ? "+" : "-") +
            static_cast<Atom>(eventData));
        return true;
    }

    void SetUp() override {
        InputMap_bindKey(*map, Atom_fromString("pause"), KEYCODE_ENTER);
        InputMap_bindKey(*map, Atom_fromString("left"), KEYCODE_B);
        controller = InputBindings_createController(map.get());
        for (const char* name : {INPUT_CONTROLLER_EVENT_ACTION_DOWN, INPUT_CONTROLLER_EVENT_ACTION_UP}) {
            EventDispatcher_registerForEvent(controller->eventDispatcher, Atom_fromString(name), record,
                                             &events);
        }
    }

    bool down(uint32_t keyCode, const MenuFixedKey** special = nullptr, bool isRepeat = false) {
        KeyEventData key;
        key.keyCode = keyCode;
        key.isRepeat = isRepeat;
        return MenuScreen_keyDown(*controller, keys, key, special);
    }
    bool up(uint32_t keyCode) {
        KeyEventData key;
        key.keyCode = keyCode;
        return MenuScreen_keyUp(*controller, keys, key);
    }
};

// A fixed key acts as its own action only, whatever else it is bound to; its release still reaches the
// controller, so that an action held through a binding of the key (from before the menu) is let go.
TEST_F(MenuKeyTest, FixedKeysTriggerOnlyTheirActionAndTheirReleaseReachesTheController) {
    EXPECT_TRUE(down(KEYCODE_ENTER));
    EXPECT_EQ(events, std::vector<std::string>{"+jump"}) << "Return is bound to pause as well";
    EXPECT_TRUE(up(KEYCODE_ENTER));
    EXPECT_EQ(events, (std::vector<std::string>{"+jump", "-jump"}));

    events.clear();
    InputController_triggerAction(*controller, Atom_fromString("pause")); // Return held before the menu
    EXPECT_TRUE(up(KEYCODE_ENTER));
    EXPECT_EQ(events, (std::vector<std::string>{"+pause", "-pause"}));
}

TEST_F(MenuKeyTest, RepeatsAreIgnoredAndOtherKeysGoToTheController) {
    EXPECT_FALSE(down(KEYCODE_ENTER, nullptr, true));
    EXPECT_FALSE(down(KEYCODE_B, nullptr, true));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(down(KEYCODE_B));
    EXPECT_TRUE(up(KEYCODE_B));
    EXPECT_EQ(events, (std::vector<std::string>{"+left", "-left"}));
    EXPECT_FALSE(down(KEYCODE_Z)) << "a key bound to nothing";
}

TEST_F(MenuKeyTest, AFixedKeyWithoutAnActionIsLeftToTheScreen) {
    const MenuFixedKey* special = nullptr;
    EXPECT_FALSE(down(KEYCODE_ESCAPE, &special));
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->keyCode, uint32_t(KEYCODE_ESCAPE));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(up(KEYCODE_ESCAPE)) << "its key-up goes to the controller, where it is bound to nothing";
    down(KEYCODE_ENTER, &special);
    EXPECT_EQ(special, nullptr);
}

TEST_F(MenuKeyTest, GamepadEventsWithoutADeviceAreNotHandled) {
    GamepadButtonEventData button;
    GamepadAxisEventData axis;
    EXPECT_FALSE(MenuScreen_gamepadButtonDown(*controller, button));
    EXPECT_FALSE(MenuScreen_gamepadButtonUp(*controller, button));
    EXPECT_FALSE(MenuScreen_gamepadAxisMoved(*controller, axis));
}

} // namespace
