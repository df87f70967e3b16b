// The level editor screen in process: a real screen with its GL buffers and resources on an offscreen
// context, fed events through the screen manager as the game frame feeds them, checked on its state, its
// files, the beeps it asks for and what it draws.
#include "ScreenTestSupport.h"

#include "editor/LevelEditorScreen.h"
#include "model/LevelFileIO.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "platform/ShellInternal.h"
#include "solver/LevelSolver.h"

#include <sys/stat.h>

namespace {

// Counts calls of the editor's exit hook, so that quitting is seen without ending the test
// process; SetUp sets it back to 0.
int exitCalls = 0;
void countExit(int) {
    exitCalls++;
}

// Menu items sit in one column; item i is hit at y 350 + 16 i.
constexpr float MENU_X = 576.0f;
float menuY(uint32_t item) {
    return 350.0f + 16.0f * static_cast<float>(item);
}

class EditorScreen : public ScreenTest {
  public: // the change table's functions drive the fixture
    std::unique_ptr<LevelEditorScreen> editor;
    StandInScreen other;

    void SetUp() override {
        ScreenTest::SetUp();
        auto set = LevelSetModel_create("Mine");
        for (int i = 0; i < 5; i++) {
            auto level = LevelModel_create();
            // The water level, 0 to 4, tells the levels apart after they are reordered.
            level->waterLevel = static_cast<float>(i); // tells the levels apart
            LevelSetModel_addLevelAtIndex(*set, std::move(level), static_cast<uint32_t>(i));
        }
        ASSERT_TRUE(GameSession_addLevelSet(*session, set));
        // Selects the added set: it comes right after the built-in sets, and the tests read it as
        // session->levelSets[4].
        session->selectedLevelSetIndex = GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT;

        editor = LevelEditorScreen_create(*session);
        // Quitting runs countExit instead of ending the process.
        editor->exitProgram = countExit;
        ScreenManager_addScreen(*manager, editor.get());
        ScreenManager_addScreen(*manager, &other);
        ScreenManager_addTransition(*manager, editor.get(), &other, "back");
        ScreenManager_addTransition(*manager, editor.get(), &other, "test_level");
        ScreenManager_addTransition(*manager, &other, editor.get(), "level_test_ended");
        ScreenManager_setScreen(*manager, editor.get());
        exitCalls = 0;
    }

    // The file a save of "Mine" writes and the tests read back.
    std::string setPath() const { return supportPath() + "/Mine.lvl"; }
    // Sends a key down and a key up with Control held, and Shift too if asked.
    void control(uint32_t keyCode, bool shift = false) {
        KeyEventData data;
        data.keyCode = keyCode;
        data.modifiers = KEY_MODIFIER_CONTROL | (shift ? KEY_MODIFIER_SHIFT : 0u);
        dispatch("key_down", &data);
        dispatch("key_up", &data);
    }
    // Palette cells are 18 pixels apart from x 514 and y 2; the click lands 8 pixels in, near the
    // cell's middle.
    void pick(int32_t row, int32_t column) { click(514 + 18 * column + 8, 2 + 18 * row + 8); }
    std::unique_ptr<LevelSetModel> copy() const { return LevelSetModel_copy(*editor->editedLevelSet); }
    // Compares level counts, then each level in order.
    static bool same(const LevelSetModel& a, const LevelSetModel& b) {
        if (a.levelCount != b.levelCount) {
            return false;
        }
        for (uint32_t i = 0; i < a.levelCount; i++) {
            if (!(*a.levels[i] == *b.levels[i])) {
                return false;
            }
        }
        return true;
    }
    void click(float x, float y) {
        mouse("mouse_down", x, y);
        mouse("mouse_up", x, y);
    }
    // Dereferences the current level without a check, so it is used only while a set is edited.
    LevelModel& level() { return *LevelEditorScreen_currentLevel(*editor); }
};

// Level cells are 16 pixels square, so x 36, y 164 is column 2, row 10.
TEST_F(EditorScreen, PaintSaveAndTheFileHoldsTheRow) {
    ASSERT_NE(editor->editedLevelSet, nullptr);
    EXPECT_FALSE(LevelEditorScreen_isMenuItemEnabled(*editor, LEVEL_EDITOR_ITEM_SAVE));
    // Stone is selected at start; one drag across row 10 from column 2 to column 9.
    mouse("mouse_down", 2 * 16 + 4, 10 * 16 + 4);
    mouse("mouse_dragged", 9 * 16 + 4, 10 * 16 + 4);
    // During the drag the stroke is only a preview; the level changes at the release.
    EXPECT_EQ(level().blocks[2 + 32 * 10].type, BLOCK_TYPE_NONE) << "the preview holds the stroke";
    mouse("mouse_up", 9 * 16 + 4, 10 * 16 + 4);
    EXPECT_TRUE(session->unsavedEditorChanges);
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_SAVE));
    EXPECT_FALSE(session->unsavedEditorChanges);
    // Saving turns SAVE off, so the highlight may not stay on it.
    EXPECT_EQ(editor->selectedMenuItem, static_cast<uint32_t>(LEVEL_EDITOR_ITEM_DONE))
        << "SAVE is disabled now, the highlight moves on";
    auto saved = LevelFileIO_createLevelSetFromFile(setPath().c_str(), "Mine");
    ASSERT_NE(saved, nullptr);
    // Blocks are stored row by row, 32 to a row: column + 32 * row.
    for (int32_t column = 0; column < 32; column++) {
        EXPECT_EQ(saved->levels[0]->blocks[column + 32 * 10].type,
                  column >= 2 && column <= 9 ? BLOCK_TYPE_STONE : BLOCK_TYPE_NONE)
            << column;
    }
    // The session holds its own copy: further edits do not reach it.
    click(40, 40);
    EXPECT_EQ(session->levelSets[4]->levels[0]->blocks[2 + 32 * 2].type, BLOCK_TYPE_NONE);
}

// Levels are added at the front until the set holds 100, the count at which ADD LEVEL is disabled.
TEST_F(EditorScreen, AddLevelIsDisabledAtOneHundredAndSkipped) {
    while (editor->editedLevelSet->levelCount < 100) {
        LevelSetModel_addLevelAtIndex(*editor->editedLevelSet, LevelModel_create(), 0);
    }
    editor->selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
    // Down from the level line skips the disabled ADD LEVEL and lands on DELETE LEVEL; Up skips it
    // again.
    key(KEYCODE_DOWN);
    EXPECT_EQ(editor->selectedMenuItem, static_cast<uint32_t>(LEVEL_EDITOR_ITEM_DELETE_LEVEL));
    key(KEYCODE_UP);
    EXPECT_EQ(editor->selectedMenuItem, static_cast<uint32_t>(LEVEL_EDITOR_ITEM_LEVEL));
    // A click on the disabled item adds nothing.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_ADD_LEVEL));
    EXPECT_EQ(editor->editedLevelSet->levelCount, 100u);
    Drawn drawn = draw();
    const StreamDrawTextItem* add = drawn.text("ADD LEVEL");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->alpha, 0.5f) << "grey";

    // Delete one through its confirmation ("NO" is highlighted at first): ADD LEVEL comes back.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_DELETE_LEVEL));
    ASSERT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_DELETE_LEVEL));
    EXPECT_EQ(editor->confirmationChoice, static_cast<uint32_t>(LEVEL_EDITOR_CHOICE_NO));
    key(KEYCODE_LEFT);
    key(KEYCODE_ENTER);
    EXPECT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_NONE));
    EXPECT_EQ(editor->editedLevelSet->levelCount, 99u);
    EXPECT_TRUE(LevelEditorScreen_isMenuItemEnabled(*editor, LEVEL_EDITOR_ITEM_ADD_LEVEL));
    editor->selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
    key(KEYCODE_DOWN);
    EXPECT_EQ(editor->selectedMenuItem, static_cast<uint32_t>(LEVEL_EDITOR_ITEM_ADD_LEVEL));
}

TEST_F(EditorScreen, DoneWithUnsavedChangesAsksAndCancelStays) {
    // x 100, y 100 is cell (6, 6); several tests use this click as a change to be saved, dropped
    // or undone.
    click(100, 100);
    ASSERT_TRUE(session->unsavedEditorChanges);
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_DONE));
    ASSERT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_SAVE));
    EXPECT_EQ(editor->confirmationChoice, static_cast<uint32_t>(LEVEL_EDITOR_CHOICE_YES));
    Drawn drawn = draw();
    EXPECT_NE(drawn.text("Save changes?"), nullptr);
    const StreamDrawTextItem* cancel = drawn.text("CANCEL");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->red, 0.0f) << "not highlighted";

    // A click on "CANCEL", measured as drawn, closes the question and stays.
    click(cancel->x + 4.0f, 250.0f);
    EXPECT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_NONE));
    EXPECT_EQ(manager->currentScreen, editor.get());
    EXPECT_TRUE(session->unsavedEditorChanges);

    // Escape asks again; "NO" drops the copy and leaves.
    key(KEYCODE_ESCAPE);
    ASSERT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_SAVE));
    key(KEYCODE_RIGHT);
    key(KEYCODE_SPACE);
    EXPECT_EQ(manager->currentScreen, &other);
    EXPECT_FALSE(session->unsavedEditorChanges);
    EXPECT_EQ(editor->editedLevelSet, nullptr);
    auto saved = LevelFileIO_createLevelSetFromFile(setPath().c_str(), "Mine");
    ASSERT_NE(saved, nullptr);
    // The file still lacks the stone at (6, 6) that was never saved.
    EXPECT_EQ(saved->levels[0]->blocks[6 + 32 * 6].type, BLOCK_TYPE_NONE);
}

TEST_F(EditorScreen, ReorderModeCarriesLevelThreeToFour) {
    editor->currentLevelIndex = 2;
    // A click on the words of the level line toggles reorder mode rather than browsing.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_LEVEL)); // the words toggle reorder mode
    ASSERT_TRUE(editor->reorderMode);
    key(KEYCODE_DOWN); // ignored in reorder mode
    EXPECT_EQ(editor->selectedMenuItem, static_cast<uint32_t>(LEVEL_EDITOR_ITEM_LEVEL));
    // In reorder mode Right carries the shown level one place on; the water levels show the third
    // and fourth levels swapped.
    key(KEYCODE_RIGHT);
    EXPECT_EQ(editor->currentLevelIndex, 3u);
    EXPECT_EQ(editor->editedLevelSet->levels[3]->waterLevel, 2.0f) << "the third level moved to position 4";
    EXPECT_EQ(editor->editedLevelSet->levels[2]->waterLevel, 3.0f);
    EXPECT_TRUE(session->unsavedEditorChanges);
    Drawn drawn = draw();
    // The line reads 4 of 5 and is drawn red while in reorder mode.
    const StreamDrawTextItem* line = drawn.text("< Level 4/5 >");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->red, 1.0f);
    EXPECT_EQ(line->blue, 0.0f);
    // Escape ends reorder mode first; the right arrow then only browses.
    key(KEYCODE_ESCAPE);
    EXPECT_FALSE(editor->reorderMode);
    editor->selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
    // x 639 is the ">" end of the line: it browses to the fifth level without moving any level.
    click(639.0f, menuY(LEVEL_EDITOR_ITEM_LEVEL)); // the ">" end of the line
    EXPECT_EQ(editor->currentLevelIndex, 4u);
    EXPECT_EQ(editor->editedLevelSet->levels[4]->waterLevel, 4.0f);
}

// With nothing to save, a window close opens no question.
TEST_F(EditorScreen, SecondWindowCloseBeeps) {
    EXPECT_FALSE(dispatch("confirm_quit", nullptr));
    EXPECT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_NONE))
        << "nothing to save";
    session->unsavedEditorChanges = true;
    const unsigned int beeps = Shell_systemBeepCount();
    // The first close with unsaved changes asks save-and-quit with YES chosen, and does not beep.
    EXPECT_FALSE(dispatch("confirm_quit", nullptr));
    ASSERT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_SAVE_AND_QUIT));
    EXPECT_EQ(editor->confirmationChoice, static_cast<uint32_t>(LEVEL_EDITOR_CHOICE_YES));
    EXPECT_EQ(Shell_systemBeepCount(), beeps);
    // A close while that question is open only beeps, once, and ends nothing.
    EXPECT_FALSE(dispatch("confirm_quit", nullptr));
    EXPECT_EQ(Shell_systemBeepCount(), beeps + 1);
    EXPECT_EQ(exitCalls, 0);
    key(KEYCODE_ENTER); // "YES": saves, then ends the program
    EXPECT_EQ(exitCalls, 1);
    EXPECT_FALSE(session->unsavedEditorChanges);
}

TEST_F(EditorScreen, WaterDragsFollowTheWindowPixels) {
    level().waterLevel = 0.0f;
    level().waterSpeed = 0.0f;
    // The last argument is the window y; the water level follows window pixels one for one: 600 to
    // 550 is 50 up, so 50.
    EXPECT_TRUE(mouse("mouse_down", 530, 265, 600));
    mouse("mouse_dragged", 530, 240, 550);
    EXPECT_EQ(level().waterLevel, 50.0f);
    key(KEYCODE_ESCAPE); // ignored during a drag
    EXPECT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_NONE));
    mouse("mouse_up", 530, 240, 550);
    EXPECT_TRUE(mouse("mouse_down", 530, 285, 300));
    // 10 window pixels up gives a water speed of 0.05, so 0.005 per pixel.
    mouse("mouse_dragged", 530, 280, 290);
    EXPECT_FLOAT_EQ(level().waterSpeed, 0.05f);
    Drawn drawn = draw();
    const StreamDrawTextItem* speed = drawn.text("WSpd: 0.050");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->red, 1.0f) << "red while dragged";
    mouse("mouse_up", 530, 280, 290);
    EXPECT_NE(draw().text("WLvl: 50"), nullptr);
    EXPECT_TRUE(session->unsavedEditorChanges);
}

TEST_F(EditorScreen, InspectorEditsThePlacedBlockAndMarksTheChange) {
    // Pick the switch from the palette (row 1, column 2), place one, and save.
    click(514 + 18 * 2 + 8, 2 + 18 * 1 + 8);
    ASSERT_EQ(editor->selectedPaletteValue, BLOCK_TYPE_SWITCH);
    ASSERT_EQ(editor->inspectorView->inspectedSlot, INSPECTOR_SLOT_TEMPLATE);
    // Editing the template is not a change of the level.
    mouse("mouse_down", 530, 80 + 30, 300);
    // 16 window pixels up is two steps, so the template's switch ID becomes 3; the template is not
    // the level, so nothing is unsaved.
    mouse("mouse_dragged", 530, 80 + 30, 284);
    mouse("mouse_up", 530, 80 + 30, 284);
    EXPECT_EQ(editor->blockTemplate.switchID, 3);
    EXPECT_FALSE(session->unsavedEditorChanges);
    // Cell (12, 12) gets a switch that copies the template's ID 3.
    click(200, 200);
    EXPECT_EQ(level().blocks[12 + 32 * 12].switchID, 3);
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_SAVE));
    ASSERT_FALSE(session->unsavedEditorChanges);

    // The arrow picks the placed block; the inspector then edits it in place.
    click(514 + 18 * 6 + 8, 2 + 18 * 3 + 8);
    ASSERT_EQ(editor->selectedTool, LEVEL_EDITOR_TOOL_ARROW);
    click(200, 200);
    ASSERT_EQ(LevelEditorScreen_inspectedBlock(*editor), &level().blocks[12 + 32 * 12]);
    EXPECT_FALSE(session->unsavedEditorChanges) << "picking is no change";
    mouse("mouse_down", 530, 80 + 30, 300);
    // 40 pixels up is five steps, so the placed block's ID goes from 3 to 8, and that is a change
    // of the level.
    mouse("mouse_dragged", 530, 80 + 30, 260);
    mouse("mouse_up", 530, 80 + 30, 260);
    EXPECT_EQ(level().blocks[12 + 32 * 12].switchID, 8);
    EXPECT_TRUE(session->unsavedEditorChanges);
    Drawn drawn = draw();
    EXPECT_NE(drawn.text("Switch ID: 8"), nullptr);
    EXPECT_NE(drawn.text("Switch"), nullptr);
}

TEST_F(EditorScreen, UnknownKindDrawsAsStoneUprightWithUnknownTitle) {
    // Kind 25 is unknown; its tile position is set so that it is drawn at (5, 7).
    level().blocks[5 + 32 * 7].type = 25;
    level().blocks[5 + 32 * 7].tileX = 5;
    level().blocks[5 + 32 * 7].tileY = 7;
    click(514 + 18 * 6 + 8, 2 + 18 * 3 + 8); // arrow
    click(5 * 16 + 8, 7 * 16 + 8);
    Drawn drawn = draw();
    EXPECT_NE(drawn.text("[unknown]"), nullptr);
    bool found = false;
    for (const auto& sprite : drawn.sprites) {
        // Drawn from its bottom edge with a negative height: upright on the y-down canvas.
        if (sprite.x == 80.0f && sprite.y == 128.0f) {
            found = true;
            EXPECT_EQ(sprite.key, "stoneblock");
            EXPECT_EQ(sprite.height, -16.0f);
        }
    }
    EXPECT_TRUE(found);
    // Pixels: the level area shows the background, the sidebar is white.
    std::vector<uint8_t> sidebar = gl->pixel(600, 200);
    EXPECT_EQ(sidebar[0], 255);
    EXPECT_EQ(sidebar[2], 255);
    std::vector<uint8_t> background = gl->pixel(256, 300);
    EXPECT_NEAR(background[0], 222, 3);
    EXPECT_NEAR(background[2], 224, 3);
}

TEST_F(EditorScreen, TooManyPowerupsShowsUntilTheNextPress) {
    // Row 0, column 5 of the palette is the key.
    click(514 + 18 * 5 + 8, 2 + 8); // key
    for (int i = 0; i < MAX_POWERUPS; i++) {
        level().powerups[i] = Powerup{POWERUP_TYPE_KEY, i % 32, i / 32};
    }
    level().powerupCount = MAX_POWERUPS;
    // With every powerup slot taken, the click at (300, 300) sets the flag and shows the message
    // instead of placing a key.
    click(300, 300);
    EXPECT_TRUE(editor->tooManyPowerups);
    EXPECT_NE(draw().text("Too many powerups"), nullptr);
    // Powerup 0 is a key at cell (0, 0); the press there removes it, which clears the message and
    // the count drops by one.
    click(0, 0); // erases the key there; the message goes
    EXPECT_FALSE(editor->tooManyPowerups);
    EXPECT_EQ(level().powerupCount, static_cast<uint32_t>(MAX_POWERUPS - 1));
}

TEST_F(EditorScreen, AFailedSaveKeepsTheWorkAndStays) {
    click(100, 100);
    // A folder where the file should be: no write can succeed.
    ASSERT_EQ(unlink(setPath().c_str()), 0);
    ASSERT_EQ(mkdir(setPath().c_str(), 0700), 0);
    const unsigned int beeps = Shell_systemBeepCount();
    testing::internal::CaptureStderr();
    // The failed save prints an error, beeps once, keeps the changes unsaved and shows a red line.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_SAVE));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: "), std::string::npos);
    EXPECT_EQ(Shell_systemBeepCount(), beeps + 1);
    EXPECT_TRUE(session->unsavedEditorChanges);
    const StreamDrawTextItem* error = nullptr;
    Drawn drawn = draw();
    error = drawn.text("Couldn't save!");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->red, 1.0f);

    // "YES" in "Save changes?" does not leave, and the quit question does not end the program.
    testing::internal::CaptureStderr();
    // YES in the save question tries to save again, fails, and stays in the editor.
    key(KEYCODE_ESCAPE);
    key(KEYCODE_ENTER);
    EXPECT_EQ(manager->currentScreen, editor.get());
    // YES in the quit question also fails to save, so the exit hook is not called.
    dispatch("confirm_quit", nullptr);
    key(KEYCODE_ENTER);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCalls, 0);
    EXPECT_TRUE(session->unsavedEditorChanges);

    // Once the file can be written again, saving works and the line goes.
    ASSERT_EQ(rmdir(setPath().c_str()), 0);
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_SAVE));
    EXPECT_FALSE(session->unsavedEditorChanges);
    EXPECT_EQ(draw().text("Couldn't save!"), nullptr);
}

TEST_F(EditorScreen, RevertShowsALevelOfTheRevertedSet) {
    // The session's level index is left at 7, past the end of this set.
    session->activeLevelIndex = 7; // left over from playing a longer set
    editor->currentLevelIndex = 4;
    // Adding a level shows the new sixth level, past the end of the saved set.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_ADD_LEVEL));
    ASSERT_EQ(editor->editedLevelSet->levelCount, 6u);
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_REVERT));
    ASSERT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_REVERT));
    Drawn drawn = draw();
    const StreamDrawTextItem* yes = drawn.text("YES");
    ASSERT_NE(yes, nullptr);
    // The click uses YES at its drawn x, so the revert happens and the set is back to 5 levels.
    click(yes->x + 2.0f, 260.0f);
    EXPECT_EQ(editor->editedLevelSet->levelCount, 5u);
    // Index 4, the last of the five, is shown.
    EXPECT_EQ(editor->currentLevelIndex, 4u);
    EXPECT_FALSE(session->unsavedEditorChanges);
    ASSERT_NE(LevelEditorScreen_currentLevel(*editor), nullptr);
}

TEST_F(EditorScreen, TestPlayReturnsToTheSameCopyAndLevel) {
    editor->currentLevelIndex = 3;
    // Cell (6, 6) of level 3 becomes stone before the test play starts.
    click(100, 100);
    LevelSetModel* copy = editor->editedLevelSet.get();
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_TEST_LEVEL));
    EXPECT_EQ(manager->currentScreen, &other);
    EXPECT_TRUE(session->testingLevel);
    // Play gets a copy of its own, with the change that is not saved yet.
    const LevelSetModel* played = GameSession_activeLevelSet(*session);
    ASSERT_NE(played, nullptr);
    EXPECT_NE(played, copy);
    EXPECT_EQ(played, session->testLevelSet.get());
    EXPECT_EQ(played->levelCount, copy->levelCount);
    EXPECT_EQ(played->levels[3]->blocks[6 + 32 * 6].type, BLOCK_TYPE_STONE);
    EXPECT_EQ(session->activeLevelIndex, 3u);
    // At the end of the test play the session's copy goes, and the editor shows its own copy
    // again, at the same level.
    ScreenManager_transition(*manager, "level_test_ended");
    EXPECT_EQ(manager->currentScreen, editor.get());
    EXPECT_FALSE(session->testingLevel);
    EXPECT_EQ(session->testLevelSet, nullptr) << "the test's copy goes when the test ends";
    EXPECT_EQ(editor->editedLevelSet.get(), copy);
    EXPECT_EQ(editor->currentLevelIndex, 3u);
    EXPECT_TRUE(session->unsavedEditorChanges);
    EXPECT_EQ(level().blocks[6 + 32 * 6].type, BLOCK_TYPE_STONE);

    // A second test, then leaving the editor from it: play names the saved set, never the dropped copies
    // (under AddressSanitizer a read of either fails here).
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_TEST_LEVEL));
    ASSERT_EQ(manager->currentScreen, &other);
    ScreenManager_transition(*manager, "level_test_ended");
    key(KEYCODE_ESCAPE);
    key(KEYCODE_RIGHT);
    key(KEYCODE_ENTER); // "NO"
    ASSERT_EQ(manager->currentScreen, &other);
    EXPECT_EQ(editor->editedLevelSet, nullptr);
    EXPECT_EQ(session->testLevelSet, nullptr);
    // Play's active set is the saved set at index 4, without the stone at (6, 6).
    const LevelSetModel* active = GameSession_activeLevelSet(*session);
    ASSERT_EQ(active, session->levelSets[4].get());
    EXPECT_EQ(active->levels[3]->blocks[6 + 32 * 6].type, BLOCK_TYPE_NONE) << "the change was not saved";
}

// CHECK LEVEL counts in the sidebar, then answers in green or red; a change, undo or leaving drops the
// answer or stops the search; after a solved check TEST LEVEL offers the solution.
TEST_F(EditorScreen, CheckLevelAnswersAndAnyChangeDropsTheAnswer) {
    // Finds the first drawn text that starts with the prefix: rfind from position 0 can match only
    // there.
    auto textStarting = [](const Drawn& drawn, const std::string& prefix) -> const StreamDrawTextItem* {
        for (const StreamDrawTextItem& item : drawn.texts) {
            if (item.text.rfind(prefix, 0) == 0) {
                return &item;
            }
        }
        return nullptr;
    };
    // A ladder up column 20 of the shown level, as in the check tests, so the check finds a
    // solution.
    LevelModel& shown = level();
    LevelModel_setWaterLevel(shown, -100.0f);
    shown.waterSpeed = 0.05f;
    for (int32_t row = 0; row < LEVEL_HEIGHT - 1; row++) {
        shown.blocks[20 + LEVEL_WIDTH * row].type = BLOCK_TYPE_LADDER;
    }
    const std::unique_ptr<LevelSetModel> before = copy();
    EXPECT_EQ(textStarting(draw(), "Checking"), nullptr);

    // While the check runs, a timer keeps the sidebar updated, and the count is not red.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_CHECK_LEVEL));
    ASSERT_EQ(editor->check.state, LEVEL_EDITOR_CHECK_RUNNING);
    EXPECT_TRUE(editor->checkTimerSet);
    const StreamDrawTextItem* counting = textStarting(draw(), "Checking... ");
    ASSERT_NE(counting, nullptr);
    EXPECT_EQ(counting->red, 0.0f);
    // Waits for the search to end, so the next draw shows the answer in green and the timer is
    // stopped.
    LevelEditorCheck_wait(editor->check);
    Drawn drawn = draw();
    const StreamDrawTextItem* solvable = textStarting(drawn, "Solvable in ");
    ASSERT_NE(solvable, nullptr);
    EXPECT_EQ(solvable->red, 0.0f);
    EXPECT_GT(solvable->green, 0.5f);
    EXPECT_FALSE(editor->checkTimerSet);
    // The check changed nothing in the set and marked nothing unsaved.
    EXPECT_TRUE(same(*copy(), *before));
    EXPECT_FALSE(session->unsavedEditorChanges);

    // TEST LEVEL asks first; YES hands the solution to the test, which keeps the answer.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_TEST_LEVEL));
    EXPECT_EQ(editor->confirmation, static_cast<uint32_t>(LEVEL_EDITOR_CONFIRMATION_SHOW_SOLUTION));
    EXPECT_NE(draw().text("Show the solution?"), nullptr);
    // Enter chooses YES: the test play gets the solution, shown equal to the check's own by their
    // replay texts.
    key(KEYCODE_ENTER);
    ASSERT_EQ(manager->currentScreen, &other);
    ASSERT_NE(session->testSolution, nullptr);
    EXPECT_EQ(LevelSolver_replayText(*session->testSolution, ""),
              LevelSolver_replayText(editor->check.solution, ""));
    ScreenManager_transition(*manager, "level_test_ended");
    EXPECT_EQ(editor->check.state, LEVEL_EDITOR_CHECK_SOLVED);
    // NO tests without it.
    session->testSolution.reset();
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_TEST_LEVEL));
    key(KEYCODE_RIGHT);
    key(KEYCODE_ENTER);
    ASSERT_EQ(manager->currentScreen, &other);
    EXPECT_EQ(session->testSolution, nullptr);
    ScreenManager_transition(*manager, "level_test_ended");

    // A stone ceiling across row 10, drawn with the pencil: the change drops the answer at once.
    mouse("mouse_down", 8.0f, 168.0f);
    EXPECT_EQ(editor->check.state, LEVEL_EDITOR_CHECK_SOLVED) << "a stroke changes the level at its end";
    mouse("mouse_dragged", 504.0f, 168.0f);
    mouse("mouse_up", 504.0f, 168.0f);
    EXPECT_EQ(editor->check.state, LEVEL_EDITOR_CHECK_NONE);
    EXPECT_EQ(textStarting(draw(), "Solvable"), nullptr);
    // The row of stone shuts the ladder off, so the new check answers in red.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_CHECK_LEVEL));
    LevelEditorCheck_wait(editor->check);
    const StreamDrawTextItem* none = draw().text("No solution found");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->red, 1.0f);
    // After a failed check, TEST LEVEL tests at once.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_TEST_LEVEL));
    ASSERT_EQ(manager->currentScreen, &other);
    ScreenManager_transition(*manager, "level_test_ended");

    // Undo, browsing to another level and leaving each drop it too; a running check stops.
    control(KEYCODE_Z);
    EXPECT_EQ(editor->check.state, LEVEL_EDITOR_CHECK_NONE);
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_CHECK_LEVEL));
    editor->selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
    key(KEYCODE_RIGHT);
    EXPECT_EQ(editor->currentLevelIndex, 1u);
    EXPECT_EQ(editor->check.state, LEVEL_EDITOR_CHECK_NONE);
    EXPECT_FALSE(editor->check.thread.joinable());
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_CHECK_LEVEL));
    EXPECT_EQ(editor->check.state, LEVEL_EDITOR_CHECK_RUNNING);
    // Leaving the editor stops a running check, joins its thread and stops its timer.
    ScreenManager_transition(*manager, "back");
    EXPECT_EQ(editor->check.state, LEVEL_EDITOR_CHECK_NONE);
    EXPECT_FALSE(editor->check.thread.joinable());
    EXPECT_FALSE(editor->checkTimerSet);
}

// Every kind of change is one step: Ctrl+Z puts the set back as it was and shows the level the step
// changed, Ctrl+Y (and Ctrl+Shift+Z) brings the change back; both mark the set unsaved.
TEST_F(EditorScreen, EachKindOfChangeIsOneStepBackAndForward) {
    // Each case makes one kind of change to level 1; shownAfterUndo is the level undo must show.
    struct Case {
        const char* name;
        uint32_t shownAfterUndo;
        void (*change)(EditorScreen&);
    };
    const Case cases[] = {
        {"pencil stroke", 1,
         [](EditorScreen& t) {
             // One stroke with two moves: row 10 from column 2 to 9, then on to row 14; it counts
             // as one step.
             t.mouse("mouse_down", 2 * 16 + 4, 10 * 16 + 4);
             t.mouse("mouse_dragged", 9 * 16 + 4, 10 * 16 + 4);
             t.mouse("mouse_dragged", 9 * 16 + 4, 14 * 16 + 4);
             t.mouse("mouse_up", 9 * 16 + 4, 14 * 16 + 4);
         }},
        {"cross rectangle", 1,
         [](EditorScreen& t) {
             // The two moves, out to (300, 300) and back to (200, 200), still count as one step;
             // picking row 0, column 6 afterwards sets the tool back for the cases after it.
             t.pick(1, 6);
             t.mouse("mouse_down", 40, 40);
             t.mouse("mouse_dragged", 300, 300);
             t.mouse("mouse_dragged", 200, 200);
             t.mouse("mouse_up", 200, 200);
             t.pick(0, 6);
         }},
        {"eraser stroke", 1,
         [](EditorScreen& t) {
             t.pick(2, 6);
             // The eraser runs along row 29, y 468, from x 4 to 300.
             t.mouse("mouse_down", 4, 29 * 16 + 4);
             t.mouse("mouse_dragged", 300, 29 * 16 + 4);
             t.mouse("mouse_up", 300, 29 * 16 + 4);
             t.pick(0, 6);
         }},
        {"start position", 1,
         [](EditorScreen& t) {
             // Row 3, column 5 of the palette moves the start position, dragged from (100, 100) to
             // (150, 120).
             t.pick(3, 5);
             t.mouse("mouse_down", 100, 100);
             t.mouse("mouse_dragged", 150, 120);
             t.mouse("mouse_up", 150, 120);
             t.pick(0, 0);
         }},
        {"inspector drag", 1,
         [](EditorScreen& t) {
             // The slot is cleared and given a teleport, so that the arrow picks it; the
             // inspector's two drags make one step.
             t.level().blocks[12 + 32 * 12] = Block{};
             initBlockToPlace(t.level().blocks[12 + 32 * 12], BLOCK_TYPE_TELEPORT);
             t.pick(3, 6); // arrow
             t.click(200, 200);
             t.mouse("mouse_down", 530, 80 + 30, 300);
             t.mouse("mouse_dragged", 530, 80 + 30, 280);
             t.mouse("mouse_dragged", 530, 80 + 30, 260);
             t.mouse("mouse_up", 530, 80 + 30, 260);
             t.pick(0, 6);
         }},
        {"water level drag", 1,
         [](EditorScreen& t) {
             // Two moves of one water drag make one step.
             t.mouse("mouse_down", 530, 265, 600);
             t.mouse("mouse_dragged", 530, 240, 580);
             t.mouse("mouse_dragged", 530, 240, 550);
             t.mouse("mouse_up", 530, 240, 550);
         }},
        {"water speed drag", 1,
         [](EditorScreen& t) {
             t.mouse("mouse_down", 530, 285, 300);
             t.mouse("mouse_dragged", 530, 280, 290);
             t.mouse("mouse_up", 530, 280, 290);
         }},
        {"add level", 1, [](EditorScreen& t) { t.click(MENU_X, menuY(LEVEL_EDITOR_ITEM_ADD_LEVEL)); }},
        {"delete level", 1,
         [](EditorScreen& t) {
             t.click(MENU_X, menuY(LEVEL_EDITOR_ITEM_DELETE_LEVEL));
             t.key(KEYCODE_LEFT);
             t.key(KEYCODE_ENTER);
         }},
        {"reorder", 1,
         [](EditorScreen& t) {
             // Reorder mode moves level 1 one place on; Escape ends the mode.
             t.click(MENU_X, menuY(LEVEL_EDITOR_ITEM_LEVEL));
             t.key(KEYCODE_RIGHT);
             t.key(KEYCODE_ESCAPE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty history and a fresh copy of the saved set.
        LevelEditorHistory_clear(editor->history);
        editor->editedLevelSet = LevelSetModel_copy(*session->levelSets[4]);
        // A level with a block in every kind's way, shown second.
        initBlockToPlace(editor->editedLevelSet->levels[1]->blocks[12 + 32 * 12], BLOCK_TYPE_TELEPORT);
        editor->currentLevelIndex = 1;
        editor->selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
        session->unsavedEditorChanges = false;
        const auto before = copy();
        c.change(*this);
        const auto after = copy();
        ASSERT_FALSE(same(*before, *after)) << "the change changed nothing";
        EXPECT_TRUE(session->unsavedEditorChanges);

        // Shows the last level first, so that undo's return to level 1 can be seen.
        editor->currentLevelIndex = editor->editedLevelSet->levelCount - 1; // look elsewhere first
        session->unsavedEditorChanges = false;
        control(KEYCODE_Z);
        EXPECT_TRUE(same(*editor->editedLevelSet, *before)) << "undo";
        EXPECT_EQ(editor->currentLevelIndex, c.shownAfterUndo);
        EXPECT_TRUE(session->unsavedEditorChanges);
        // Each case's change makes exactly one step, so a second undo finds nothing.
        EXPECT_FALSE(LevelEditorScreen_undo(*editor)) << "one step only";

        session->unsavedEditorChanges = false;
        control(KEYCODE_Y);
        EXPECT_TRUE(same(*editor->editedLevelSet, *after)) << "redo";
        EXPECT_TRUE(session->unsavedEditorChanges);
        control(KEYCODE_Z);
        // Ctrl+Z, then Ctrl+Shift+Z, must land on the state after the change again.
        control(KEYCODE_Z, true);
        EXPECT_TRUE(same(*editor->editedLevelSet, *after)) << "Ctrl+Shift+Z redoes as well";
        EXPECT_FALSE(LevelEditorScreen_redo(*editor));
    }
}

// Each click i fills cell (i mod 32, i / 32), and states[k] is the set after k clicks.
TEST_F(EditorScreen, OneHundredStepsBackAndANewChangeDropsTheRedoSteps) {
    // 105 one-cell strokes: the first five fall out of the history.
    std::vector<std::unique_ptr<LevelSetModel>> states;
    states.push_back(copy());
    for (int32_t i = 0; i < 105; i++) {
        click(static_cast<float>(16 * (i % 32) + 4), static_cast<float>(16 * (i / 32) + 4));
        states.push_back(copy());
    }
    for (int32_t i = 0; i < 100; i++) {
        ASSERT_TRUE(LevelEditorScreen_undo(*editor)) << i;
    }
    // Only 100 steps remain, so 100 undos reach states[5] and a 101st fails.
    EXPECT_FALSE(LevelEditorScreen_undo(*editor));
    EXPECT_TRUE(same(*editor->editedLevelSet, *states[5]));
    for (int32_t i = 0; i < 3; i++) {
        ASSERT_TRUE(LevelEditorScreen_redo(*editor));
    }
    EXPECT_TRUE(same(*editor->editedLevelSet, *states[8]));
    // A new change after undoing: what was undone cannot come back.
    click(300, 300);
    EXPECT_FALSE(LevelEditorScreen_redo(*editor));
    EXPECT_EQ(level().blocks[18 + 32 * 18].type, BLOCK_TYPE_STONE);
    ASSERT_TRUE(LevelEditorScreen_undo(*editor));
    EXPECT_TRUE(same(*editor->editedLevelSet, *states[8]));
}

TEST_F(EditorScreen, SaveKeepsTheHistoryRevertAndLeavingEmptyIt) {
    click(100, 100);
    // Ctrl+S saves without going through the menu.
    control(KEYCODE_S);
    EXPECT_FALSE(session->unsavedEditorChanges) << "Ctrl+S saves";
    auto saved = LevelFileIO_createLevelSetFromFile(setPath().c_str(), "Mine");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->levels[0]->blocks[6 + 32 * 6].type, BLOCK_TYPE_STONE);
    // Still one step back after saving; the set is unsaved again and SAVE is offered.
    control(KEYCODE_Z);
    EXPECT_EQ(level().blocks[6 + 32 * 6].type, BLOCK_TYPE_NONE);
    EXPECT_TRUE(session->unsavedEditorChanges);
    EXPECT_TRUE(LevelEditorScreen_isMenuItemEnabled(*editor, LEVEL_EDITOR_ITEM_SAVE));

    // REVERT goes back to the saved set and forgets every step.
    control(KEYCODE_Y);
    // Redo the stone at (6, 6), add one at (12, 12), then revert: Left moves the choice to YES.
    click(200, 200);
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_REVERT));
    key(KEYCODE_LEFT);
    key(KEYCODE_ENTER);
    // Back to the saved set: (6, 6) is stone, (12, 12) is empty, and there is nothing to undo or
    // redo.
    EXPECT_EQ(level().blocks[6 + 32 * 6].type, BLOCK_TYPE_STONE);
    EXPECT_EQ(level().blocks[12 + 32 * 12].type, BLOCK_TYPE_NONE);
    EXPECT_FALSE(LevelEditorScreen_undo(*editor));
    EXPECT_FALSE(LevelEditorScreen_redo(*editor));

    // Leaving the editor forgets the steps too: a new visit has nothing to undo.
    click(100, 100);
    // Escape asks to save, Right moves to NO, Enter leaves; coming back shows nothing to undo.
    key(KEYCODE_ESCAPE);
    key(KEYCODE_RIGHT);
    key(KEYCODE_ENTER); // "NO": leave without saving
    ASSERT_EQ(manager->currentScreen, &other);
    ScreenManager_setScreen(*manager, editor.get());
    EXPECT_FALSE(LevelEditorScreen_undo(*editor));
}

TEST_F(EditorScreen, UndoWaitsForDragsAndQuestions) {
    click(100, 100);
    // A stroke is held down at cell (12, 12) while Ctrl+Z is pressed; undo waits, and the stone at
    // (6, 6) stays.
    mouse("mouse_down", 200, 200);
    control(KEYCODE_Z);
    EXPECT_EQ(level().blocks[6 + 32 * 6].type, BLOCK_TYPE_STONE) << "not during a stroke";
    mouse("mouse_up", 200, 200);
    // The revert question is open, so Ctrl+Z again does nothing, and the stroke at (12, 12) stays.
    click(MENU_X, menuY(LEVEL_EDITOR_ITEM_REVERT));
    control(KEYCODE_Z);
    EXPECT_EQ(level().blocks[12 + 32 * 12].type, BLOCK_TYPE_STONE) << "not while a question is open";
    // With the question closed, Ctrl+Z undoes the last stroke, at (12, 12).
    key(KEYCODE_ESCAPE);
    control(KEYCODE_Z);
    EXPECT_EQ(level().blocks[12 + 32 * 12].type, BLOCK_TYPE_NONE);
}

TEST_F(EditorScreen, AWaterDragKeepsTheRowLevelInStep) {
    // Dragged from 0: up 50 window pixels, down 300, up 480; the row level follows every time, in the
    // edited level and in the saved set that play reads.
    const std::pair<float, float> cases[] = {{-50.0f, 50.0f}, {300.0f, -300.0f}, {-480.0f, 480.0f}};
    // Each drag starts from 0 at window y 600, and dy window pixels change the level by -dy: -50
    // gives 50, +300 gives -300, -480 gives 480.
    for (const auto& [dy, expected] : cases) {
        LevelModel_setWaterLevel(level(), 0.0f);
        mouse("mouse_down", 530, 265, 600);
        mouse("mouse_dragged", 530, 240, 600 + dy);
        ASSERT_EQ(level().waterLevel, expected);
        // The tile row must match the water level already during the drag, not only after the
        // release.
        EXPECT_EQ(level().waterTileRow, LevelModel_waterTileRow(expected)) << "during the drag";
        mouse("mouse_up", 530, 240, 600 + dy);
        // The saved set that play reads gets the matching tile row too.
        click(MENU_X, menuY(LEVEL_EDITOR_ITEM_SAVE));
        const LevelModel& saved = *session->levelSets[4]->levels[0];
        EXPECT_EQ(saved.waterLevel, expected);
        EXPECT_EQ(saved.waterTileRow, LevelModel_waterTileRow(expected));
    }
}

TEST_F(EditorScreen, RevertShowsTheEditedLevelWithinTheRevertedSet) {
    struct Case {
        uint32_t played; // the session's level, from play elsewhere
        uint32_t edited; // the level shown before the revert
        bool addLevel;   // an unsaved level makes the set longer than the saved one
        uint32_t shown;
    };
    // For example, with 7 played and 1 edited, level 1 is shown after the revert; with a sixth
    // level added, the last of the five saved levels, index 4, is shown.
    const Case cases[] = {{0, 3, false, 3}, {7, 1, false, 1}, {2, 4, true, 4}, {0, 4, true, 4}};
    for (const Case& c : cases) {
        session->activeLevelIndex = c.played;
        editor->currentLevelIndex = c.edited;
        // A change at (6, 6), so the revert has something to undo.
        click(100, 100);
        if (c.addLevel) {
            click(MENU_X, menuY(LEVEL_EDITOR_ITEM_ADD_LEVEL)); // shows the new sixth level
        }
        click(MENU_X, menuY(LEVEL_EDITOR_ITEM_REVERT));
        key(KEYCODE_LEFT);
        key(KEYCODE_ENTER);
        EXPECT_EQ(editor->editedLevelSet->levelCount, 5u);
        // The level shown is the one edited, kept within the saved set's five levels; the
        // session's played index is not used.
        EXPECT_EQ(editor->currentLevelIndex, c.shown) << c.played << " " << c.edited;
        EXPECT_FALSE(session->unsavedEditorChanges);
    }
}

TEST_F(EditorScreen, LeftOrRightDuringAStrokeLeavesTheNeighbourUntouched) {
    editor->currentLevelIndex = 2;
    editor->selectedMenuItem = LEVEL_EDITOR_ITEM_LEVEL;
    const auto before = copy();
    for (uint32_t arrow : {KEYCODE_RIGHT, KEYCODE_LEFT}) {
        // The press starts a stroke on level 2; the arrow key comes while it is held.
        mouse("mouse_down", 2 * 16 + 4, 5 * 16 + 4);
        key(arrow);
        // The level line does not browse until the stroke is released, so the stroke ends on the
        // level where it began.
        EXPECT_EQ(editor->currentLevelIndex, 2u) << "the level line waits for the release";
        mouse("mouse_dragged", 9 * 16 + 4, 5 * 16 + 4);
        mouse("mouse_up", 9 * 16 + 4, 5 * 16 + 4);
        EXPECT_EQ(editor->currentLevelIndex, 2u);
    }
    // Levels 1 and 3 are unchanged by either stroke.
    for (uint32_t i : {1u, 3u}) {
        EXPECT_TRUE(*editor->editedLevelSet->levels[i] == *before->levels[i]) << i;
    }
    // The second stroke along the same row turns it back to empty.
    EXPECT_EQ(editor->editedLevelSet->levels[2]->blocks[9 + 32 * 5].type, BLOCK_TYPE_NONE)
        << "the second stroke erased the row again";
}

TEST_F(EditorScreen, PowerupsAreDrawnUpright) {
    // A key at cell (5, 7) and a gem at (0, 0).
    level().powerups[0] = Powerup{POWERUP_TYPE_KEY, 5, 7};
    level().powerups[1] = Powerup{POWERUP_TYPE_GEM, 0, 0};
    level().powerupCount = 2;
    Drawn drawn = draw();
    int found = 0;
    for (const auto& sprite : drawn.sprites) {
        // x below 512 keeps only sprites in the level area, leaving out the palette's key and gem.
        if ((sprite.key == "key" || sprite.key == "gem") && sprite.x < 512.0f) { // not the palette's
            found++;
            const float column = sprite.key == "key" ? 5.0f : 0.0f;
            const float row = sprite.key == "key" ? 7.0f : 0.0f;
            // From the cell's bottom edge with a negative height: upright on the y-down canvas.
            EXPECT_EQ(sprite.x, 16.0f * column) << sprite.key;
            // Each is drawn from its cell's bottom edge: the key at y 16 × 8 = 128, the gem at 16.
            EXPECT_EQ(sprite.y, 16.0f * (row + 1.0f)) << sprite.key;
            EXPECT_EQ(sprite.height, -16.0f) << sprite.key;
        }
    }
    EXPECT_EQ(found, 2);
}

} // namespace
