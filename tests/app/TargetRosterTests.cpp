/*
 * Checks that Target_addRoster puts the given screens into the manager in index order and adds
 * exactly the transitions in the table below. Each name found in the table is tried from every
 * screen, so a transition that is missing, leads to the wrong screen or works from the wrong
 * screen fails.
 */
#include "app/Target.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct RosterTest : ::testing::Test {
    // Plain screens owned by the fixture; only their addresses matter, and each test gets a fresh
    // manager.
    Screen screens[TARGET_SCREEN_COUNT];
    std::unique_ptr<ScreenManager> manager = ScreenManager_create();
    void SetUp() override {
        Screen* roster[TARGET_SCREEN_COUNT];
        for (int i = 0; i < TARGET_SCREEN_COUNT; i++) {
            roster[i] = &screens[i];
        }
        Target_addRoster(*manager, roster);
    }
};

struct Row {
    const char* name;
    TargetScreenIndex from;
    TargetScreenIndex to;
};

// The same name leads to different places from different screens, as "back" and "settings" show,
// so where a name leads depends on the current screen.
const Row table[] = {
    {"start_game", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_GAMEPLAY},
    {"settings", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_SETTINGS},
    {"manage_levels", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_LEVEL_SET_MANAGEMENT},
    {"about", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_ABOUT},
    {"game_over", TARGET_SCREEN_GAMEPLAY, TARGET_SCREEN_MAIN_MENU},
    {"level_test_ended", TARGET_SCREEN_GAMEPLAY, TARGET_SCREEN_LEVEL_EDITOR},
    {"settings", TARGET_SCREEN_GAMEPLAY, TARGET_SCREEN_SETTINGS},
    {"back", TARGET_SCREEN_SETTINGS, TARGET_SCREEN_MAIN_MENU},
    {"back_to_game", TARGET_SCREEN_SETTINGS, TARGET_SCREEN_GAMEPLAY},
    {"controls", TARGET_SCREEN_SETTINGS, TARGET_SCREEN_CONTROLS},
    {"back", TARGET_SCREEN_CONTROLS, TARGET_SCREEN_SETTINGS},
    {"back", TARGET_SCREEN_ABOUT, TARGET_SCREEN_MAIN_MENU},
    {"edit_level", TARGET_SCREEN_LEVEL_SET_MANAGEMENT, TARGET_SCREEN_LEVEL_EDITOR},
    {"back", TARGET_SCREEN_LEVEL_SET_MANAGEMENT, TARGET_SCREEN_MAIN_MENU},
    {"back", TARGET_SCREEN_LEVEL_EDITOR, TARGET_SCREEN_LEVEL_SET_MANAGEMENT},
    {"test_level", TARGET_SCREEN_LEVEL_EDITOR, TARGET_SCREEN_GAMEPLAY},
    {"choose_level", TARGET_SCREEN_MAIN_MENU, TARGET_SCREEN_LEVEL_SELECT},
    {"start_game", TARGET_SCREEN_LEVEL_SELECT, TARGET_SCREEN_GAMEPLAY},
    {"back", TARGET_SCREEN_LEVEL_SELECT, TARGET_SCREEN_MAIN_MENU},
};

TEST_F(RosterTest, ScreensAreListedInRosterOrder) {
    ASSERT_EQ(manager->screens.size(), static_cast<size_t>(TARGET_SCREEN_COUNT));
    for (int i = 0; i < TARGET_SCREEN_COUNT; i++) {
        EXPECT_EQ(manager->screens[i], &screens[i]);
    }
    // 19 is the number of rows in the table, so together with the next test no transition exists
    // beyond those listed.
    EXPECT_EQ(manager->transitions.size(), 19u);
}

TEST_F(RosterTest, EveryNameLeadsWhereTheTableSaysAndNowhereElse) {
    std::set<std::string> names;
    for (const Row& row : table) {
        names.insert(row.name);
    }
    for (int from = 0; from < TARGET_SCREEN_COUNT; from++) {
        for (const std::string& name : names) {
            // Each attempt starts from a reset screen so earlier transitions have no effect; a
            // name with no row from that screen must leave the screen unchanged.
            ScreenManager_setScreen(*manager, &screens[from]);
            ScreenManager_transition(*manager, name.c_str());
            Screen* expected = &screens[from];
            for (const Row& row : table) {
                if (row.from == from && name == row.name) {
                    expected = &screens[row.to];
                }
            }
            EXPECT_EQ(manager->currentScreen, expected) << "\"" << name << "\" from screen " << from;
        }
    }
}

} // namespace
