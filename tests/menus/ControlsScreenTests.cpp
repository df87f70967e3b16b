/*
 * Tests the controls screen: seven action rows followed by DEFAULTS and DONE, rebinding an action
 * by key, pad button or pad axis, and saving the bindings to preferences when the screen is left.
 * ControlsTest drives the screen with MenuTest's key, click and draw helpers; its rebind helper
 * selects a row, presses Return to start waiting, then presses the new key. ControlsGamepadTest
 * adds a fake gamepad system holding one device with Xbox ids and tears the gamepad layer down
 * before the base fixture. Bindings are read back as the text the screen shows for each action.
 */
#include "menus/ControlsScreen.h"

#include "MenuTestSupport.h"
#include "input/FakeGamepadSystem.h"
#include "input/Gamepad.h"
#include "input/InputBindings.h"
#include "platform/KeyCodes.h"

namespace {

class ControlsTest : public MenuTest<ControlsScreen> {
  protected:
    void SetUp() override { setUpScreen(ControlsScreen_create, {"back"}); }

    // Returns the comma-separated text the screen shows for an action in the session's input map;
    // it is empty when nothing is bound.
    std::string controls(const char* action) {
        return ControlsScreen_controlString(*session->inputMap, Atom_fromString(action));
    }
    // Chooses the row and presses the key, as a player rebinding it would.
    void rebind(uint32_t row, uint32_t keyCode) {
        screen->selectedRow = row;
        press(KEYCODE_ENTER);
        ASSERT_TRUE(screen->waitingForInput);
        // The key must be reported as handled, and waiting must be over once it is pressed.
        EXPECT_TRUE(keyDown(keyCode));
        keyUp(keyCode);
        EXPECT_FALSE(screen->waitingForInput);
    }
};

TEST_F(ControlsTest, DefaultRowsShowUpArrowOnUpAndActionInTheirLayout) {
    draw();
    // One label and one value per action row (14 texts), then DEFAULTS and DONE.
    ASSERT_EQ(texts.size(), 16u);
    const char* labels[] = {"Left: ", "Right: ", "Down: ", "Up: ", "Jump: ", "Action: ", "Pause: "};
    const char* strings[] = {"Left Arrow", "Right Arrow", "Down Arrow", "Up Arrow", "Space", "Up Arrow", "P"};
    const float column = texts[0].x;
    for (int row = 0; row < 7; row++) {
        const StreamDrawTextItem& label = texts[2 * row];
        const StreamDrawTextItem& value = texts[2 * row + 1];
        EXPECT_EQ(label.text, labels[row]);
        EXPECT_EQ(value.text, strings[row]);
        // Rows start at y 198 and are 32 apart, so the Pause row (row 6) is at 390.
        EXPECT_EQ(label.y, 198.0f + 32.0f * row);
        EXPECT_EQ(label.x, column);
        EXPECT_EQ(value.x, column);
        EXPECT_EQ(label.relativeOriginX, 1.0f);
        EXPECT_EQ(value.relativeOriginX, 0.0f);
        // Row 0 is selected when the screen opens, so only its value is highlighted.
        EXPECT_TRUE(sameColour(value, row == 0 ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT)) << row;
    }
    // The block of labels and strings is centred on the canvas.
    const float labelWidth = MenuScreen_textWidth(*screen->font, "Action: ", -32.0f);
    const float valueWidth = MenuScreen_textWidth(*screen->font, "Right Arrow", -32.0f);
    // Labels end at the column (origin 1) and values start there (origin 0); the widest label and
    // the widest value are centred as one block, so the column is labelWidth + (640 - labelWidth -
    // valueWidth) / 2.
    EXPECT_FLOAT_EQ(column, labelWidth + (640.0f - labelWidth - valueWidth) / 2.0f);
    EXPECT_EQ(texts[14].text, "DEFAULTS");
    EXPECT_EQ(texts[14].y, 422.0f);
    EXPECT_EQ(texts[15].text, "DONE");
    EXPECT_EQ(texts[15].y, 454.0f);

    press(KEYCODE_ENTER);
    draw();
    // Return on row 0 starts waiting, and both of that row's texts turn to the active colour.
    EXPECT_TRUE(sameColour(texts[0], MENU_COLOUR_ACTIVE)) << "the row waits for input in red";
    EXPECT_TRUE(sameColour(texts[1], MENU_COLOUR_ACTIVE));
}

TEST_F(ControlsTest, RebindingAKeyTakesItFromOtherActionsExceptTheSharedUpAndAction) {
    // W is bound to "left" as well, so the rebinding below has a key to take from another action.
    InputMap_bindKey(*session->inputMap, Atom_fromString("left"), KEYCODE_W);
    // Row 4 is "jump": its keys are replaced by W alone, and W leaves "left".
    rebind(4, KEYCODE_W);
    EXPECT_EQ(controls("jump"), "W");
    EXPECT_EQ(controls("left"), "Left Arrow") << "W left the other action";

    // Row 3 is "up"; Space leaves "jump", and "jump" keeps only W.
    rebind(3, KEYCODE_SPACE); // "up" takes Space from "jump"
    EXPECT_EQ(controls("up"), "Space");
    EXPECT_EQ(controls("jump"), "W");

    SetUp();
    // "up" and "action" share Up Arrow by default; rebinding "up" to it leaves "action" bound.
    rebind(3, KEYCODE_UP); // "up" to the key "action" uses: it stays on "action"
    EXPECT_EQ(controls("up"), "Up Arrow");
    EXPECT_EQ(controls("action"), "Up Arrow");
    // Any other action that takes Up Arrow removes it from both "up" and "action", leaving them
    // empty.
    rebind(0, KEYCODE_UP); // "left" to it: gone from "action" and "up"
    EXPECT_EQ(controls("left"), "Up Arrow");
    EXPECT_EQ(controls("action"), "");
    EXPECT_EQ(controls("up"), "");

    SetUp();
    InputMap_bindKey(*session->inputMap, Atom_fromString("down"), KEYCODE_X);
    // Rebinding "action" does not take X from "down"; "action" drops Up Arrow, but "up" keeps it.
    rebind(5, KEYCODE_X); // "action" to a key of "down": "down" keeps it
    EXPECT_EQ(controls("action"), "X");
    EXPECT_EQ(controls("down"), "Down Arrow, X");
    EXPECT_EQ(controls("up"), "Up Arrow");
}

TEST_F(ControlsTest, EscapeWhileWaitingOnlyStopsWaiting) {
    // A copy of the keyboard bindings, compared key by key after Escape.
    const std::vector<KeyBinding> before = session->inputMap->keyboardBindings;
    screen->selectedRow = 2;
    press(KEYCODE_ENTER);
    EXPECT_TRUE(keyDown(KEYCODE_ESCAPE));
    EXPECT_FALSE(screen->waitingForInput);
    EXPECT_EQ(where(), "");
    ASSERT_EQ(session->inputMap->keyboardBindings.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_EQ(session->inputMap->keyboardBindings[i].keyCode, before[i].keyCode);
    }
    // A repeated Return is unhandled and does not start waiting.
    EXPECT_FALSE(keyDown(KEYCODE_ENTER, true)) << "a repeat neither starts waiting";
    EXPECT_FALSE(screen->waitingForInput);
}

TEST_F(ControlsTest, AnUnknownKeyCodeIsBoundAndShownAsUnknown) {
    // Key code 200 has no name but is still bound to "pause" (row 6).
    rebind(6, 200);
    EXPECT_EQ(controls("pause"), "[unknown]");
}

TEST_F(ControlsTest, ALongListIsCutAt127Characters) {
    // "pause" keeps its default P and gains A up to code 103, which makes its text longer than the
    // limit.
    for (int32_t key = KEYCODE_A; key <= 103; key++) {
        InputMap_bindKey(*session->inputMap, Atom_fromString("pause"), key);
    }
    const std::string cut = controls("pause");
    EXPECT_EQ(cut.size(), CONTROLS_STRING_MAX);
    EXPECT_EQ(cut.substr(0, 9), "P, A, B, ");
    // The screen draws the shortened text, not the full list.
    ASSERT_NE(drawnText(cut), nullptr) << "drawn as cut";
}

TEST_F(ControlsTest, LeavingSavesTheBindings) {
    // Two ways out: Escape on an action row, and Return on DONE.
    const struct {
        uint32_t key;
        uint32_t row;
    } ways[] = {{KEYCODE_ESCAPE, 0}, {KEYCODE_ENTER, CONTROLS_ROW_DONE}};
    for (const auto& way : ways) {
        SetUp();
        // A boolean is stored first, so the hash table found afterwards can only come from the
        // save made on leaving.
        Preferences_set(*session->preferences, "input_map", valueCreateBoolean(false));
        screen->selectedRow = way.row;
        press(way.key);
        EXPECT_EQ(where(), "back");
        EXPECT_TRUE(preferencesWritten());
        const DataValue* stored = Preferences_get(*session->preferences, "input_map");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->type, DATA_TYPE_HASH_TABLE);
    }
    SetUp();
    // The action input leaves and saves, even though Return on row 0 would start waiting instead.
    InputController_triggerAction(*screen->inputController, Atom_fromString("action"));
    EXPECT_EQ(where(), "back");
    EXPECT_TRUE(preferencesWritten());
}

TEST_F(ControlsTest, MouseRowsSelectAndWaitOrLeave) {
    // y 181 is above the first row, so nothing is selected and waiting does not start.
    EXPECT_FALSE(click(320, 181));
    EXPECT_FALSE(screen->waitingForInput);
    // A click on an action row selects that row and starts waiting at once; Escape then stops
    // waiting before the next click.
    click(320, 300);
    EXPECT_EQ(screen->selectedRow, 3u);
    EXPECT_TRUE(screen->waitingForInput);
    press(KEYCODE_ESCAPE);
    click(320, 405);
    EXPECT_EQ(screen->selectedRow, 6u) << "the last action row stretches to 406";
    press(KEYCODE_ESCAPE);
    // y 438 still selects DEFAULTS without leaving, while y 439 falls on DONE, which leaves and
    // saves.
    click(320, 438);
    EXPECT_EQ(where(), "") << "the DEFAULTS row reaches 438";
    EXPECT_EQ(screen->selectedRow, CONTROLS_ROW_DEFAULTS);
    click(320, 439);
    EXPECT_EQ(where(), "back");
    EXPECT_TRUE(preferencesWritten());
}

TEST_F(ControlsTest, ConfirmQuitStepsBackOnlyOnTheWayToTheEditor) {
    session->testingLevel = true;
    session->settingsFromGame = true;
    // Unhandled while the editor has no unsaved changes, even when testing a level from settings
    // opened in game.
    EXPECT_FALSE(dispatch("confirm_quit", nullptr));
    session->unsavedEditorChanges = true;
    EXPECT_TRUE(dispatch("confirm_quit", nullptr));
    EXPECT_EQ(where(), "back");
    EXPECT_TRUE(preferencesWritten());
}

// A rebinding can leave an action without any key ("jump" on Up Arrow takes it from "up" and "action");
// "DEFAULTS" puts every built-in binding back, keys and gamepads, and saves them at once.
TEST_F(ControlsTest, DefaultsRestoreTheBuiltInBindingsAndSaveThem) {
    // Three ways of choosing DEFAULTS; SCOPED_TRACE names the one that fails.
    const char* const ways[] = {"Up to DEFAULTS from DONE, then Space",
                                "Down to DEFAULTS from Pause, then Return", "a click on its row"};
    for (int way = 0; way < 3; way++) {
        SCOPED_TRACE(ways[way]);
        SetUp();
        // "jump" takes Up Arrow, leaving "up" and "action" without keys; "pause" also loses its
        // pad buttons and "left" gains A.
        rebind(4, KEYCODE_UP);
        InputMap_unbindAllButtonsForAction(*session->inputMap, Atom_fromString("pause"));
        InputMap_bindKey(*session->inputMap, Atom_fromString("left"), KEYCODE_A);
        ASSERT_EQ(controls("up"), "");
        ASSERT_EQ(controls("action"), "");
        if (way == 0) {
            screen->selectedRow = CONTROLS_ROW_DONE;
            // Up moves from DONE to DEFAULTS, and Space chooses it.
            press(KEYCODE_UP);
            press(KEYCODE_SPACE);
        } else if (way == 1) {
            // Down moves from Pause (row 6) to DEFAULTS, and Return chooses it.
            screen->selectedRow = 6;
            press(KEYCODE_DOWN);
            press(KEYCODE_ENTER);
        } else {
            // y 420 lies in the DEFAULTS row.
            click(320, 420);
        }
        EXPECT_EQ(where(), "");
        EXPECT_EQ(screen->selectedRow, CONTROLS_ROW_DEFAULTS);
        EXPECT_FALSE(screen->waitingForInput);
        const char* defaults[] = {"Left Arrow", "Right Arrow", "Down Arrow", "Up Arrow",
                                  "Space",      "Up Arrow",    "P"};
        for (uint32_t row = 0; row < CONTROLS_ACTION_COUNT; row++) {
            EXPECT_EQ(ControlsScreen_controlString(*session->inputMap, InputBindings_actionIDs()[row]),
                      defaults[row]);
        }
        // The pad binding removed above (button 7 on "pause") comes back with the defaults.
        EXPECT_TRUE(InputMap_isButtonBound(*session->inputMap, Atom_fromString("pause"), XBOX_VENDOR,
                                           XBOX_PRODUCT, 7));
        EXPECT_TRUE(preferencesWritten()) << "saved at once";
        EXPECT_NE(Preferences_get(*session->preferences, "input_map"), nullptr);
        // The screen stays open with DEFAULTS highlighted.
        EXPECT_TRUE(sameColour(*drawnText("DEFAULTS"), MENU_COLOUR_HIGHLIGHT));
    }
}

// Describes a fake device with the Xbox vendor and product ids, for the fake gamepad system.
FakeDeviceDescription xboxPad() {
    FakeDeviceDescription description;
    description.vendor = XBOX_VENDOR;
    description.product = XBOX_PRODUCT;
    description.modificationTime = 2000;
    description.statusChangeTime = 2000;
    return description;
}

class ControlsGamepadTest : public ControlsTest {
  protected:
    FakeGamepadSystem fake;
    // The device that the gamepadButton and gamepadAxis helpers send input from; SetUp gives it
    // the Xbox ids.
    GamepadDevice pad;

    void SetUp() override {
        ControlsTest::SetUp();
        pad.vendorID = XBOX_VENDOR;
        pad.productID = XBOX_PRODUCT;
    }
    void TearDown() override {
        // The gamepad layer is shut down while the fake system is still set, and only then
        // cleared.
        Gamepad_shutdown();
        Gamepad_setSystem(nullptr);
        ControlsTest::TearDown();
    }
    void connect() {
        Gamepad_setSystem(&fake);
        // The device is added before Gamepad_init so that init finds it.
        fake.addDevice("event0", xboxPad());
        Gamepad_init();
        ASSERT_EQ(Gamepad_numDevices(), 1u);
    }
};

TEST_F(ControlsGamepadTest, ConnectedPadsListTheirButtonsAndAxesUntilUnplugged) {
    EXPECT_EQ(controls("jump"), "Space") << "no pad connected";
    connect();
    // With the pad connected, its default bindings for this model are listed after the keys.
    EXPECT_EQ(controls("jump"), "Space, Button 0");
    EXPECT_EQ(controls("left"), "Left Arrow, Axis 0 -");
    EXPECT_EQ(controls("right"), "Right Arrow, Axis 0 +");

    // Unplugged: the layer lets the device go (its reading thread is joined, so no waiting on a clock).
    Gamepad_shutdown();
    ASSERT_EQ(Gamepad_numDevices(), 0u);
    EXPECT_EQ(controls("jump"), "Space");
    EXPECT_EQ(controls("left"), "Left Arrow");
    // The detach notice is handled by the screen.
    EXPECT_TRUE(dispatch("gamepad_detach", nullptr));
    // Plugged back in, its controls are listed again.
    Gamepad_init();
    ASSERT_EQ(Gamepad_numDevices(), 1u);
    EXPECT_EQ(controls("jump"), "Space, Button 0");
}

TEST_F(ControlsGamepadTest, AButtonWhileWaitingTakesOverTheActionOnThatPad) {
    connect();
    screen->selectedRow = 4; // jump, on button 0 by default
    press(KEYCODE_ENTER);
    // Button 2 replaces jump's pad binding on this pad and leaves "action", which keeps only Up
    // Arrow.
    EXPECT_TRUE(gamepadButton(pad, 2, true)); // the "action" button
    EXPECT_FALSE(screen->waitingForInput);
    EXPECT_EQ(controls("jump"), "Space, Button 2");
    EXPECT_EQ(controls("action"), "Up Arrow") << "button 2 left the other action";
    gamepadButton(pad, 2, false);

    screen->selectedRow = 0; // left, on the stick's negative side by default
    press(KEYCODE_ENTER);
    EXPECT_TRUE(gamepadButton(pad, 0, true));
    // Button 0 replaces the stick axis that "left" had on this pad.
    EXPECT_EQ(controls("left"), "Left Arrow, Button 0") << "the axis of the action on that pad is gone";
}

// The pad's Back button cancels waiting as Escape does; on a model whose Back button is not known, every
// button is a control to bind.
TEST_F(ControlsGamepadTest, BackCancelsWaitingOnAKnownPad) {
    connect();
    const std::string before = controls("jump");
    screen->selectedRow = 4;
    press(KEYCODE_ENTER);
    // Button 6 on this model cancels waiting; no binding changes and the screen stays open.
    EXPECT_TRUE(gamepadButton(pad, 6, true)); // Back on the Xbox 360 controller
    gamepadButton(pad, 6, false);
    EXPECT_FALSE(screen->waitingForInput);
    EXPECT_EQ(controls("jump"), before);
    EXPECT_EQ(where(), "");

    GamepadDevice other;
    other.vendorID = 0x1234;
    other.productID = 0x5678;
    press(KEYCODE_ENTER);
    // On a pad with unknown ids, button 6 is bound to "jump" for those ids instead.
    EXPECT_TRUE(gamepadButton(other, 6, true));
    EXPECT_FALSE(screen->waitingForInput);
    EXPECT_TRUE(InputMap_isButtonBound(*session->inputMap, Atom_fromString("jump"), 0x1234, 0x5678, 6));
}

TEST_F(ControlsGamepadTest, OnlyAnAxisCrossingHalfWayWhileWaitingIsBound) {
    connect();
    screen->selectedRow = 5; // action
    press(KEYCODE_ENTER);
    // The helper gets the new value and then the previous one; a move only counts when it crosses
    // 0.5 from below.
    EXPECT_FALSE(gamepadAxis(pad, 3, 0.9f, 0.7f)) << "already past half way";
    EXPECT_FALSE(gamepadAxis(pad, 3, 0.4f, 0.1f)) << "not yet half way";
    EXPECT_TRUE(screen->waitingForInput);
    EXPECT_TRUE(gamepadAxis(pad, 3, 0.8f, 0.2f));
    EXPECT_FALSE(screen->waitingForInput);
    EXPECT_EQ(controls("action"), "Up Arrow, Axis 3 +");
    const GamepadMap* map = InputMap_gamepadMapForDevice(*session->inputMap, XBOX_VENDOR, XBOX_PRODUCT);
    ASSERT_NE(map, nullptr);
    const AxisBinding& binding = map->axisBindings.back();
    // The new axis binding triggers at 0.5 and releases at 0.375.
    EXPECT_EQ(binding.triggerThreshold, 0.5f);
    EXPECT_EQ(binding.releaseThreshold, 0.375f);

    screen->selectedRow = 2; // down takes the negative side of axis 0 from "left"
    press(KEYCODE_ENTER);
    // Moving from 0 to -0.6 binds the negative side of axis 0 to "down", taking it from "left"
    // while "right" keeps the positive side.
    EXPECT_TRUE(gamepadAxis(pad, 0, -0.6f, 0.0f));
    EXPECT_EQ(controls("down"), "Down Arrow, Axis 0 -");
    EXPECT_EQ(controls("left"), "Left Arrow");
    EXPECT_EQ(controls("right"), "Right Arrow, Axis 0 +");
}

TEST_F(ControlsGamepadTest, WhileBrowsingPadInputDrivesTheMenu) {
    // While not waiting, the left stick pushed down moves the selection from row 0 to row 1, and
    // button 0 then starts waiting as Return does.
    EXPECT_TRUE(gamepadAxis(pad, 1, 0.6f, 0.0f)); // the left stick down
    EXPECT_EQ(screen->selectedRow, 1u);
    EXPECT_TRUE(gamepadButton(pad, 0, true));
    EXPECT_TRUE(screen->waitingForInput);
}

} // namespace
