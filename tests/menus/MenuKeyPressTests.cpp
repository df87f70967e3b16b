// Every screen built on the shared menu pattern, driven by the same kind of table: one key press
// performs at most one menu action whatever the bindings, and a screen left with Space and come back to
// answers Space at once.

#include "menus/AboutScreen.h"
#include "menus/ControlsScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/ManageLevelsScreen.h"
#include "menus/SettingsScreen.h"

#include "MenuTestSupport.h"
#include "input/InputBindings.h"
#include "platform/KeyCodes.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// In a key list: follow "return" from the screen the last key led to back to the screen under test.
constexpr uint32_t COME_BACK = 0;

struct Rebinding {
    const char* action;
    uint32_t keyCode;
};

struct KeyPressCase {
    const char* what;
    uint32_t row;                      // highlighted before the first key
    std::vector<Rebinding> rebindings; // made in turn as the controls screen makes them
    std::vector<uint32_t> keys;        // each pressed and let go
    const char* expected;              // the transition followed last; "" stays; "exit": the game quit
    int32_t rowAfter;                  // the highlight afterwards; -1: not looked at
};

// X bound to "down", then to "action", which may share it: X stands for both, "down" first.
const std::vector<Rebinding> X_ON_DOWN_AND_ACTION = {{"down", KEYCODE_X}, {"action", KEYCODE_X}};

template <typename ScreenType> class MenuKeyPressTest : public MenuTest<ScreenType> {
  protected:
    using Base = MenuTest<ScreenType>;
    // The screen's highlighted row, whatever its field is called.
    struct Row {
        void (*set)(ScreenType& screen, uint32_t row);
        uint32_t (*get)(const ScreenType& screen);
    };

    // Runs each case in a child process (a case may end the game) and checks where it ended from the
    // child's exit status: 0 for a quit, otherwise 10 + the index of the place + 16 × the row.
    void run(std::unique_ptr<ScreenType> (*create)(GameSession*), std::vector<const char*> transitions,
             Row row, const std::vector<KeyPressCase>& cases) {
        std::vector<std::string> places = {""};
        places.insert(places.end(), transitions.begin(), transitions.end());
        for (const KeyPressCase& c : cases) {
            SCOPED_TRACE(c.what);
            Base::setUpScreen(create, {});
            if (this->IsSkipped()) {
                return;
            }
            for (const char* name : transitions) {
                Base::elsewhere[name] = std::make_unique<Screen>();
                ScreenManager_addScreen(*Base::manager, Base::elsewhere[name].get());
                ScreenManager_addTransition(*Base::manager, Base::screen.get(), Base::elsewhere[name].get(),
                                            name);
                ScreenManager_addTransition(*Base::manager, Base::elsewhere[name].get(), Base::screen.get(),
                                            "return");
            }
            int expectedStatus = 0;
            if (std::string(c.expected) != "exit") {
                size_t place = 0;
                while (place < places.size() && places[place] != c.expected) {
                    place++;
                }
                ASSERT_LT(place, places.size()) << c.expected;
                expectedStatus = 10 + static_cast<int>(place) + 16 * (c.rowAfter < 0 ? 0 : c.rowAfter);
            }
            EXPECT_EXIT(
                {
                    row.set(*Base::screen, c.row);
                    for (const Rebinding& rebinding : c.rebindings) {
                        InputBindings_rebindKey(*Base::session->inputMap, Atom_fromString(rebinding.action),
                                                static_cast<int32_t>(rebinding.keyCode));
                    }
                    for (uint32_t key : c.keys) {
                        if (key == COME_BACK) {
                            ScreenManager_transition(*Base::manager, "return");
                        } else {
                            Base::press(key);
                        }
                    }
                    const std::string where = Base::where();
                    int status = 10;
                    for (size_t place = 0; place < places.size(); place++) {
                        status = places[place] == where ? 10 + static_cast<int>(place) : status;
                    }
                    _exit(status + 16 * (c.rowAfter < 0 ? 0 : static_cast<int>(row.get(*Base::screen))));
                },
                ::testing::ExitedWithCode(expectedStatus), "");
        }
    }
};

using MainMenuKeyPressTest = MenuKeyPressTest<MainMenuScreen>;
TEST_F(MainMenuKeyPressTest, OneActionPerKeyPress) {
    run(MainMenuScreen_create, {"start_game", "settings", "manage_levels", "about"},
        {[](MainMenuScreen& screen, uint32_t row) { screen.selectedItem = row; },
         [](const MainMenuScreen& screen) { return screen.selectedItem; }},
        {
            {"Space on SETTINGS", 1, {}, {KEYCODE_SPACE}, "settings", -1},
            {"Return on ABOUT", 3, {}, {KEYCODE_ENTER}, "about", -1},
            {"jump on Up: Up on PLAY only moves to EXIT", 0, {{"jump", KEYCODE_UP}}, {KEYCODE_UP}, "", 4},
            {"jump on Down: Down on ABOUT only moves to EXIT",
             3,
             {{"jump", KEYCODE_DOWN}},
             {KEYCODE_DOWN},
             "",
             4},
            {"Space, back, Space opens again",
             1,
             {},
             {KEYCODE_DOWN, KEYCODE_UP, KEYCODE_SPACE, COME_BACK, KEYCODE_SPACE},
             "settings",
             -1},
            {"Return on EXIT quits", 4, {}, {KEYCODE_ENTER}, "exit", -1},
            {"Escape quits", 0, {}, {KEYCODE_ESCAPE}, "exit", -1},
        });
}

using AboutKeyPressTest = MenuKeyPressTest<AboutScreen>;
TEST_F(AboutKeyPressTest, OneActionPerKeyPress) {
    run(AboutScreen_create, {"back"},
        {[](AboutScreen& screen, uint32_t row) { screen.selectedItem = row; },
         [](const AboutScreen& screen) { return screen.selectedItem; }},
        {
            {"Space on BACK", 1, {}, {KEYCODE_SPACE}, "back", -1},
            {"Space, back, Space leaves again", 1, {}, {KEYCODE_SPACE, COME_BACK, KEYCODE_SPACE}, "back", -1},
            {"X on down and action only moves", 0, X_ON_DOWN_AND_ACTION, {KEYCODE_X}, "", 1},
        });
}

using SettingsKeyPressTest = MenuKeyPressTest<SettingsScreen>;
TEST_F(SettingsKeyPressTest, OneActionPerKeyPress) {
    run(SettingsScreen_create, {"controls", "back", "back_to_game"},
        {[](SettingsScreen& screen, uint32_t row) { screen.selectedItem = row; },
         [](const SettingsScreen& screen) { return screen.selectedItem; }},
        {
            {"Space on CONTROLS", 0, {}, {KEYCODE_SPACE}, "controls", -1},
            {"Space, back, Space opens again",
             0,
             {},
             {KEYCODE_SPACE, COME_BACK, KEYCODE_SPACE},
             "controls",
             -1},
            {"X on down and action only moves", 0, X_ON_DOWN_AND_ACTION, {KEYCODE_X}, "", 1},
            {"Return on DONE", 7, {}, {KEYCODE_ENTER}, "back", -1},
        });
}

using ControlsKeyPressTest = MenuKeyPressTest<ControlsScreen>;
TEST_F(ControlsKeyPressTest, OneActionPerKeyPress) {
    run(ControlsScreen_create, {"back"},
        {[](ControlsScreen& screen, uint32_t row) { screen.selectedRow = row; },
         [](const ControlsScreen& screen) { return screen.selectedRow; }},
        {
            {"Space on DONE", CONTROLS_ROW_DONE, {}, {KEYCODE_SPACE}, "back", -1},
            {"Space, back, Space leaves again",
             CONTROLS_ROW_DONE,
             {},
             {KEYCODE_SPACE, COME_BACK, KEYCODE_SPACE},
             "back",
             -1},
            {"X on down and action only moves", 0, X_ON_DOWN_AND_ACTION, {KEYCODE_X}, "", 1},
        });
}

std::unique_ptr<ManageLevelsScreen> createManageLevels(GameSession* session) {
    return ManageLevelsScreen_create(*session);
}

using ManageLevelsKeyPressTest = MenuKeyPressTest<ManageLevelsScreen>;
TEST_F(ManageLevelsKeyPressTest, OneActionPerKeyPress) {
    run(createManageLevels, {"back"},
        {[](ManageLevelsScreen& screen, uint32_t row) { screen.selectedAction = static_cast<int32_t>(row); },
         [](const ManageLevelsScreen& screen) { return static_cast<uint32_t>(screen.selectedAction); }},
        {
            {"Space on DONE", MANAGE_LEVELS_DONE, {}, {KEYCODE_SPACE}, "back", -1},
            {"Space, back, Space leaves again",
             MANAGE_LEVELS_DONE,
             {},
             {KEYCODE_SPACE, COME_BACK, KEYCODE_SPACE},
             "back",
             -1},
            {"X on down and action only moves", MANAGE_LEVELS_NEW, X_ON_DOWN_AND_ACTION, {KEYCODE_X}, "", -1},
        });
}

} // namespace
