// The level set management screen in process: a real screen drawing into the menu tests' window, with a
// session of its own in a fresh home folder for every test, fed keys and presses through the screen
// manager. The file dialogs are driven end to end (tests/e2e/editor_e2e.py).
#include "MenuTestSupport.h"
#include "ScreenEventSupport.h"

#include "menus/ManageLevelsScreen.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "platform/ShellInternal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The action rows are 32 pixels apart from y 128. An action value of 2 gives 128 + 64 = 192.
float actionY(int32_t action) {
    return 128.0f + 32.0f * static_cast<float>(action);
}

// Owns the session and screen for one test. editor and mainMenu are bare screens that serve only
// as targets for edit_level and back, so the manager's current screen shows which transition
// fired.
class ManageLevels : public ::testing::Test, public ScreenEventDriver {
  protected:
    std::unique_ptr<GameSession> session;
    std::unique_ptr<ManageLevelsScreen> screen;
    Screen editor;
    Screen mainMenu;

    // Sets are made and deleted here, so every test starts from a session without preferences or sets of
    // its own.
    void SetUp() override {
        if (MenuTestEnvironment::session() == nullptr) {
            GTEST_SKIP() << "these tests need an X display and the built resource folder";
        }
        // Removes the whole config folder, so sets and preferences written by earlier tests are
        // gone before the session is built.
        std::system(("rm -rf '" + home() + "/.config'").c_str());
        session = createSessionWithBuiltInSets();
        screen = ManageLevelsScreen_create(*session);
        for (Screen* s : {static_cast<Screen*>(screen.get()), &editor, &mainMenu}) {
            ScreenManager_addScreen(*manager, s);
        }
        ScreenManager_addTransition(*manager, screen.get(), &editor, "edit_level");
        ScreenManager_addTransition(*manager, screen.get(), &mainMenu, "back");
        ScreenManager_setScreen(*manager, screen.get());
    }

    void TearDown() override { deactivateCurrent(); }

    static std::string home() { return std::getenv("HOME"); }
    static std::string supportPath() { return home() + "/.config/floodspireclassic"; }
    // A space is sent as KEYCODE_SPACE and every other character as KEYCODE_A together with the
    // character, so the text typed comes from the character.
    void type(const std::string& text) {
        for (char c : text) {
            key(c == ' ' ? KEYCODE_SPACE : KEYCODE_A, c);
        }
    }
    // Sends only a mouse-down, which is enough to act on a row.
    void click(float x, float y) { mouse("mouse_down", x, y); }
    Drawn draw() { return recordDraw(); }
    static bool fileExists(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
};

TEST_F(ManageLevels, OnlyBuiltInSetsDisableTheirActionsAndDownSkipsThem) {
    ASSERT_EQ(session->levelSetCount, 4u);
    // With only the four built-in sets, down from NEW jumps straight to DUPLICATE, skipping the
    // disabled actions. Up from NEW wraps to DONE.
    EXPECT_EQ(screen->selectedAction, MANAGE_LEVELS_NEW);
    key(KEYCODE_DOWN);
    EXPECT_EQ(screen->selectedAction, MANAGE_LEVELS_DUPLICATE);
    key(KEYCODE_UP);
    EXPECT_EQ(screen->selectedAction, MANAGE_LEVELS_NEW);
    key(KEYCODE_UP);
    EXPECT_EQ(screen->selectedAction, MANAGE_LEVELS_DONE);
    Drawn texts = draw();
    const StreamDrawTextItem* edit = texts.text("EDIT");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->alpha, 0.5f);
    click(100, actionY(MANAGE_LEVELS_EDIT)); // a disabled action does nothing
    EXPECT_FALSE(screen->choosingLevelSet);
}

TEST_F(ManageLevels, NewTwiceGivesTwoUntitledFiles) {
    key(KEYCODE_ENTER);
    // Return and a click each make a set. Both are named untitled.lvl, but the second file gets
    // the suffix -1 so it does not overwrite the first.
    click(100, actionY(MANAGE_LEVELS_NEW));
    ASSERT_EQ(session->levelSetCount, 6u);
    EXPECT_EQ(session->levelSets[4]->name, "untitled.lvl");
    EXPECT_EQ(session->levelSets[5]->name, "untitled.lvl");
    EXPECT_EQ(session->levelSets[5]->levelCount, 1u);
    EXPECT_TRUE(fileExists(supportPath() + "/untitled.lvl"));
    EXPECT_TRUE(fileExists(supportPath() + "/untitled-1.lvl"));
    Drawn texts = draw();
    const StreamDrawTextItem* edit = texts.text("EDIT");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->alpha, 1.0f) << "enabled now";
}

TEST_F(ManageLevels, ChoosingForEditSkipsBuiltInSetsThroughCancel) {
    key(KEYCODE_ENTER); // NEW
    key(KEYCODE_ENTER); // NEW
    // With two new sets at indexes 4 and 5, EDIT's choice starts on the first eligible set. Index
    // 6, one past the last set, is CANCEL.
    screen->selectedAction = MANAGE_LEVELS_EDIT;
    key(KEYCODE_ENTER);
    ASSERT_TRUE(screen->choosingLevelSet);
    EXPECT_EQ(screen->chosenLevelSet, 4u);
    key(KEYCODE_DOWN);
    EXPECT_EQ(screen->chosenLevelSet, 5u);
    key(KEYCODE_DOWN);
    EXPECT_EQ(screen->chosenLevelSet, 6u) << "CANCEL";
    Drawn texts = draw();
    const StreamDrawTextItem* cancel = texts.text("CANCEL");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->blue, 1.0f);
    EXPECT_EQ(cancel->y, 16.0f * 7);
    const StreamDrawTextItem* builtIn = texts.text(session->levelSets[0]->name);
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->alpha, 0.5f) << "not eligible";
    // Down from CANCEL wraps past the built-in sets 0 to 3 back to 4, and up from 4 wraps to
    // CANCEL.
    key(KEYCODE_DOWN);
    EXPECT_EQ(screen->chosenLevelSet, 4u) << "past the built-in sets";
    key(KEYCODE_UP);
    EXPECT_EQ(screen->chosenLevelSet, 6u);
    key(KEYCODE_UP);
    EXPECT_EQ(screen->chosenLevelSet, 5u);
    // Set rows are 16 pixels apart from y 4. Adding 8 clicks the middle of a row, so 4 + 16 × 4 +
    // 8 = 76 hits set 4.
    click(480, 4 + 16 * 1 + 8); // a built-in set: nothing
    EXPECT_TRUE(screen->choosingLevelSet);
    click(480, 4 + 16 * 4 + 8);
    EXPECT_EQ(manager->currentScreen, &editor);
    EXPECT_EQ(session->selectedLevelSetIndex, 4u);
    // Back on the screen, choosing starts afresh.
    ScreenManager_setScreen(*manager, screen.get());
    EXPECT_FALSE(screen->choosingLevelSet);
}

// Unlike EDIT, DUPLICATE may copy a built-in set, so its choice starts on set 0.
TEST_F(ManageLevels, DuplicateStartsOnTheFirstSetAndKeepsTheName) {
    screen->selectedAction = MANAGE_LEVELS_DUPLICATE;
    key(KEYCODE_ENTER);
    ASSERT_TRUE(screen->choosingLevelSet);
    EXPECT_EQ(screen->chosenLevelSet, 0u);
    key(KEYCODE_DOWN);
    // Space chooses the same way Return does. The copy of set 1 is appended as set 4.
    key(KEYCODE_SPACE);
    ASSERT_EQ(session->levelSetCount, 5u);
    EXPECT_EQ(session->levelSets[4]->name, session->levelSets[1]->name);
    EXPECT_FALSE(screen->choosingLevelSet);
}

TEST_F(ManageLevels, RenamingByTypingWithItsLimits) {
    key(KEYCODE_ENTER); // NEW
    screen->selectedAction = MANAGE_LEVELS_RENAME;
    key(KEYCODE_ENTER);
    key(KEYCODE_ENTER); // choose the new set: renaming starts with its name
    ASSERT_TRUE(screen->renaming);
    EXPECT_EQ(screen->nameBuffer, "untitled.lvl");
    // "untitled.lvl" has 12 characters, so twelve backspaces empty the buffer.
    for (int i = 0; i < 12; i++) {
        key(KEYCODE_BACKSPACE);
    }
    key(KEYCODE_BACKSPACE); // nothing left to erase
    EXPECT_EQ(screen->nameBuffer, "");
    key(KEYCODE_ENTER);
    // Return with an empty buffer ends both the rename and the choice, and keeps the set's name.
    EXPECT_FALSE(screen->renaming);
    EXPECT_FALSE(screen->choosingLevelSet);
    EXPECT_EQ(session->levelSets[4]->name, "untitled.lvl") << "an empty name keeps the old one";

    key(KEYCODE_ENTER);
    key(KEYCODE_ENTER);
    for (int i = 0; i < 12; i++) {
        key(KEYCODE_BACKSPACE);
    }
    type(std::string(62, 'x') + "yz"); // the 64th character does not fit
    // The buffer holds at most 63 characters: 62 x's and "y" fit, and "z" is dropped.
    EXPECT_EQ(screen->nameBuffer, std::string(62, 'x') + "y");
    Drawn texts = draw();
    const StreamDrawTextItem* edited = texts.text(screen->nameBuffer);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->red, 1.0f);
    // CANCEL is not drawn while a name is being edited.
    EXPECT_EQ(texts.text("CANCEL"), nullptr);
    key(KEYCODE_ESCAPE); // cancels the rename and the choice
    EXPECT_FALSE(screen->renaming);
    EXPECT_EQ(session->levelSets[4]->name, "untitled.lvl");

    key(KEYCODE_ENTER);
    key(KEYCODE_ENTER);
    // Four backspaces drop ".lvl", leaving "untitled" for " two" to follow.
    key(KEYCODE_BACKSPACE);
    key(KEYCODE_BACKSPACE);
    key(KEYCODE_BACKSPACE);
    key(KEYCODE_BACKSPACE);
    type(" two");
    key(KEYCODE_ENTER);
    EXPECT_EQ(session->levelSets[4]->name, "untitled two");
    // A session loaded afresh shows that the new name was written to the set's file.
    auto reloaded = createSessionWithBuiltInSets();
    ASSERT_EQ(reloaded->levelSetCount, 5u);
    EXPECT_EQ(reloaded->levelSets[4]->name, "untitled two");
}

TEST_F(ManageLevels, AClickElsewhereDuringARenameNeverRenamesAnotherSet) {
    key(KEYCODE_ENTER); // NEW
    key(KEYCODE_ENTER); // NEW
    screen->selectedAction = MANAGE_LEVELS_RENAME;
    key(KEYCODE_ENTER);
    key(KEYCODE_ENTER); // renaming the first of the two
    ASSERT_TRUE(screen->renaming);
    ASSERT_EQ(screen->chosenLevelSet, 4u);
    for (int i = 0; i < 12; i++) {
        key(KEYCODE_BACKSPACE);
    }
    type("Cave");
    // The typed name goes to the set being renamed, never to the clicked one.
    click(480, 4 + 16 * 5 + 8); // the other new set's row: ends the rename as Return does
    EXPECT_FALSE(screen->renaming);
    EXPECT_FALSE(screen->choosingLevelSet);
    EXPECT_EQ(session->levelSets[4]->name, "Cave");
    EXPECT_EQ(session->levelSets[5]->name, "untitled.lvl");

    // A click on a built-in set's row (not eligible for renaming) ends it the same way.
    key(KEYCODE_ENTER);
    key(KEYCODE_DOWN);
    key(KEYCODE_ENTER); // renaming the second
    ASSERT_EQ(screen->chosenLevelSet, 5u);
    type("!");
    click(480, 4 + 16 * 0 + 8);
    EXPECT_EQ(session->levelSets[0]->name, "Tutorial");
    EXPECT_EQ(session->levelSets[5]->name, "untitled.lvl!");
    EXPECT_EQ(session->levelSets[4]->name, "Cave");
}

TEST_F(ManageLevels, ASetWhoseFileCannotBeWrittenIsNotListed) {
    struct Case {
        const char* name;
        void (*breakStorage)(const std::string& support);
    };
    const Case cases[] = {
        // The support folder cannot be made: a file stands where it should be.
        {"support folder blocked",
         [](const std::string& support) {
             // Makes the folder, removes it, and leaves a plain file in its place, so it cannot be
             // created again.
             std::system(("mkdir -p '" + support + "' && rm -rf '" + support + "' && touch '" + support + "'")
                             .c_str());
         }},
        {"no home folder", [](const std::string&) { setenv("HOME", "", 1); }},
    };
    const std::string home = ManageLevels::home();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t action : {MANAGE_LEVELS_NEW, MANAGE_LEVELS_DUPLICATE}) {
            std::system(("rm -rf '" + home + "/.config'").c_str());
            // supportPath() is worked out here, before the second case empties HOME.
            c.breakStorage(supportPath());
            const unsigned int beeps = Shell_systemBeepCount();
            screen->selectedAction = action;
            key(KEYCODE_ENTER);
            if (action == MANAGE_LEVELS_DUPLICATE) {
                key(KEYCODE_ENTER); // the first built-in set
            }
            // HOME is restored before the checks, so supportPath and the next case see the real
            // folder.
            setenv("HOME", home.c_str(), 1);
            EXPECT_EQ(session->levelSetCount, 4u) << action;
            // Each failed save beeps exactly once and writes an error line in red, and no set is
            // added or imported.
            EXPECT_EQ(Shell_systemBeepCount(), beeps + 1) << action;
            EXPECT_EQ(screen->message.rfind("Error: Couldn't save ", 0), 0u) << screen->message;
            const StreamDrawTextItem* line = draw().text(screen->message);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->red, 1.0f);
            EXPECT_EQ(associativeArrayGetCount(*session->importedLevelSets), 0u);
        }
    }
    // Once the folder can be written again, NEW works; a listed set whose file went away keeps its
    // path, and the next set gets another.
    std::system(("rm -rf '" + home + "/.config'").c_str());
    screen->selectedAction = MANAGE_LEVELS_NEW;
    key(KEYCODE_ENTER);
    ASSERT_EQ(session->levelSetCount, 5u);
    // The listed set's file is deleted, but the set keeps its path. The next NEW must therefore
    // still pick untitled-1.lvl.
    ASSERT_EQ(unlink((supportPath() + "/untitled.lvl").c_str()), 0);
    key(KEYCODE_ENTER);
    ASSERT_EQ(session->levelSetCount, 6u);
    EXPECT_STREQ(valueGetString(associativeArrayGetValueAtIndex(*session->importedLevelSets, 1)),
                 (supportPath() + "/untitled-1.lvl").c_str());
}

TEST_F(ManageLevels, DeletingTheLastImportedSetMovesTheHighlightOn) {
    key(KEYCODE_ENTER); // NEW
    screen->selectedAction = MANAGE_LEVELS_DELETE;
    // The first Return chooses DELETE, and the second chooses the only imported set, opening the
    // confirmation with NO preselected.
    key(KEYCODE_ENTER);
    key(KEYCODE_ENTER);
    ASSERT_TRUE(screen->confirmingDelete);
    EXPECT_FALSE(screen->deleteConfirmYes);
    key(KEYCODE_ENTER); // "NO"
    EXPECT_EQ(session->levelSetCount, 5u);
    EXPECT_FALSE(screen->choosingLevelSet);

    key(KEYCODE_ENTER);
    key(KEYCODE_ENTER);
    Drawn texts = draw();
    const StreamDrawTextItem* yes = texts.text("YES");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->y, 16.0f * 6);
    // The click lands at 16 × 5 + 20 = 100, which is within the YES row drawn at y 96.
    click(yes->x + 3.0f, 16.0f * 5 + 20.0f);
    EXPECT_EQ(session->levelSetCount, 4u);
    EXPECT_FALSE(fileExists(supportPath() + "/untitled.lvl"));
    // With no imported set left, the actions that need one are disabled, so the highlight moves on
    // from DELETE to DUPLICATE.
    EXPECT_EQ(screen->selectedAction, MANAGE_LEVELS_DUPLICATE);
}

TEST_F(ManageLevels, DoneAndEscapeLeave) {
    // A click below DONE clears the highlight without leaving the screen.
    click(100, actionY(MANAGE_LEVELS_DONE) + 40.0f); // below "DONE": the highlight leaves the list
    EXPECT_EQ(manager->currentScreen, screen.get());
    Drawn texts = draw();
    for (const char* text : {"NEW", "DONE"}) {
        ASSERT_NE(texts.text(text), nullptr);
        EXPECT_NE(texts.text(text)->blue, 1.0f) << text << " is not highlighted";
    }
    key(KEYCODE_ESCAPE);
    EXPECT_EQ(manager->currentScreen, &mainMenu);
    ScreenManager_setScreen(*manager, screen.get());
    // A second Escape after returning must leave again, which shows the first press left no action
    // held down.
    key(KEYCODE_ESCAPE); // Escape again: "action" is never left held
    EXPECT_EQ(manager->currentScreen, &mainMenu);
}

} // namespace
