/*
 * Checks the helpers that sit over the input map: the table that turns key codes into display
 * names, the fixed list of seven action atoms and the controller built from it, key rebinding that
 * takes a key away from other actions, the axis push test and axis rebinding. Each test builds its
 * own map or controller, so no state passes between tests. The rebinding cases fill a map with
 * InputMap_bindKey, rebind once, then read the map back through keysOf.
 */
#include "input/InputBindings.h"

#include "input/InputController.h"
#include "input/InputMap.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row pairs a code with the name the table must give; gaps between named ranges, such as 50,
// 57, 100, 102 and 104, and the negative code -1 must all come back as "[unknown]".
TEST(InputBindingsTest, KeyNamesFollowTheTable) {
    const struct {
        int32_t code;
        const char* name;
    } names[] = {{3, "[unknown]"},
                 {4, "A"},
                 {29, "Z"},
                 {30, "1"},
                 {39, "0"},
                 {44, "Space"},
                 {49, "\\"},
                 {50, "[unknown]"},
                 {51, ";"},
                 {57, "[unknown]"},
                 {58, "F1"},
                 {69, "F12"},
                 {70, "Print Screen"},
                 {78, "Pg Dn"},
                 {82, "Up Arrow"},
                 {88, "Keypad Enter"},
                 {89, "Keypad 1"},
                 {98, "Keypad 0"},
                 {99, "Keypad ."},
                 {100, "[unknown]"},
                 {102, "[unknown]"},
                 {103, "Keypad ="},
                 {104, "[unknown]"},
                 {-1, "[unknown]"}};
    for (const auto& entry : names) {
        // Streaming the code into the failure message shows which row failed.
        EXPECT_STREQ(InputBindings_keyName(entry.code), entry.name) << entry.code;
    }
}

TEST(InputBindingsTest, ActionIDsAreTheSevenActionsInOrder) {
    const Atom* ids = InputBindings_actionIDs();
    const char* expected[] = {"left", "right", "down", "up", "jump", "action", "pause"};
    for (uint32_t i = 0; i < INPUT_ACTION_COUNT; i++) {
        EXPECT_EQ(ids[i], Atom_fromString(expected[i])) << i;
    }
    // The controller is built with no map, since only its action list is compared here, entry by
    // entry, against the same atoms.
    auto controller = InputBindings_createController(nullptr);
    // ASSERT stops the test on a size mismatch, so the indexing loop below never reads past the
    // end of actions.
    ASSERT_EQ(controller->actions.size(), size_t{INPUT_ACTION_COUNT});
    for (uint32_t i = 0; i < INPUT_ACTION_COUNT; i++) {
        EXPECT_EQ(controller->actions[i].action, ids[i]);
    }
}

// The keys bound to each of the seven actions, in map order, as "action:key" items.
std::vector<std::string> keysOf(const InputMap& map) {
    std::vector<std::string> keys;
    for (const KeyBinding& binding : map.keyboardBindings) {
        keys.push_back(std::string(binding.action) + ":" + InputBindings_keyName(binding.keyCode));
    }
    return keys;
}

// Rebinding works wherever it is called from: no controls screen has been made in this program.
TEST(InputBindingsTest, RebindingAKeyTakesItFromOtherActionsExceptActionBesideDownAndUp) {
    struct Binding {
        const char* action;
        int32_t keyCode;
    };
    const struct {
        const char* what;
        std::vector<Binding> before;
        Binding rebinding;
        std::vector<std::string> after;
    } cases[] = {
        {"jump to W, which left has too",
         {{"left", KEYCODE_W}, {"left", KEYCODE_UP}, {"action", KEYCODE_UP}, {"jump", KEYCODE_SPACE}},
         {"jump", KEYCODE_W},
         {"left:Up Arrow", "action:Up Arrow", "jump:W"}},
        {"up to the key action uses: both keep it",
         {{"up", KEYCODE_SPACE}, {"action", KEYCODE_UP}, {"up", KEYCODE_UP}, {"jump", KEYCODE_SPACE}},
         {"up", KEYCODE_UP},
         {"action:Up Arrow", "jump:Space", "up:Up Arrow"}},
        {"left to the key of up and action: only left has it",
         {{"left", KEYCODE_W}, {"action", KEYCODE_UP}, {"up", KEYCODE_UP}, {"jump", KEYCODE_SPACE}},
         {"left", KEYCODE_UP},
         {"jump:Space", "left:Up Arrow"}},
        {"action to a key of down: down keeps it",
         {{"left", KEYCODE_UP}, {"down", KEYCODE_W}, {"action", KEYCODE_SPACE}},
         {"action", KEYCODE_W},
         {"left:Up Arrow", "down:W", "action:W"}},
    };
    // Each case starts from a fresh map, so one rebind never leaks into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InputMap map;
        for (const Binding& binding : c.before) {
            InputMap_bindKey(map, Atom_fromString(binding.action), binding.keyCode);
        }
        // In the first case, taking jump to W removes W from left, drops jump's old Space binding
        // and appends jump:W at the end; the second and fourth cases show action sharing a key
        // with up or down, while the third shows left still taking Up Arrow from both up and
        // action.
        InputBindings_rebindKey(map, Atom_fromString(c.rebinding.action), c.rebinding.keyCode);
        EXPECT_EQ(keysOf(map), c.after);
    }
}

TEST(InputBindingsTest, AnAxisPushCrossesHalfWayOutwards) {
    const struct {
        float value, lastValue;
        bool push;
    } moves[] = {{0.8f, 0.2f, true},  {-0.6f, 0.0f, true}, {0.9f, 0.7f, false},
                 {0.4f, 0.1f, false}, {0.5f, 0.0f, false}, {0.2f, 0.8f, false}};
    // The rows show that a push needs the value past half: 0.8 after 0.2 counts, 0.9 after 0.7 was
    // already past, 0.5 after 0.0 only reaches it, and 0.2 after 0.8 moves inward.
    for (const auto& move : moves) {
        EXPECT_EQ(InputBindings_isAxisPush(move.value, move.lastValue), move.push)
            << move.lastValue << " to " << move.value;
    }
    InputMap map;
    // Only the sign of -0.7 carries over: the stored thresholds are the negated constants, not
    // -0.7 itself.
    InputBindings_rebindAxis(map, Atom_fromString("down"), 1, 2, 3, -0.7f);
    ASSERT_EQ(map.gamepadMaps.size(), 1u);
    const AxisBinding& binding = map.gamepadMaps[0].axisBindings.at(0);
    EXPECT_EQ(binding.triggerThreshold, -INPUT_AXIS_TRIGGER_THRESHOLD);
    EXPECT_EQ(binding.releaseThreshold, -INPUT_AXIS_RELEASE_THRESHOLD);
}

} // namespace
