/*
 * Drives the main menu through the MenuTest fixture. The menu has five items: PLAY, SETTINGS,
 * MANAGE LEVELS, ABOUT and EXIT, with selectedItem 0 to 4. A level-set line sits under PLAY. Tests
 * check how keys, mouse rows and gamepad input move the highlight, change the selected set and
 * pick transitions; EXIT and Escape end the process, which is checked in death tests. Several
 * tests call SetUp again to get a fresh screen after a transition has left the old one. Two tests
 * read the window's pixels back to show that drawing from the cached faded background and from the
 * title's bands gives the same image as drawing without them.
 */
#include "menus/MainMenuScreen.h"

#include "MenuTestSupport.h"
#include "input/Gamepad.h"
#include "platform/KeyCodes.h"
#include "session/GameSessionProgress.h"

#include <GL/glew.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

class MainMenuTest : public MenuTest<MainMenuScreen> {
  protected:
    void SetUp() override {
        setUpScreen(MainMenuScreen_create,
                    {"start_game", "choose_level", "settings", "manage_levels", "about"});
    }
    std::string setName() const { return session->levelSets[session->selectedLevelSetIndex]->name; }
};

TEST_F(MainMenuTest, ArrowsWrapTheHighlightAndTheLevelSetOnlyOnPlay) {
    // Left and right wrap over the four sets, but only while PLAY is highlighted. Up from PLAY
    // wraps to EXIT at index 4.
    ASSERT_EQ(session->levelSetCount, 4u);
    press(KEYCODE_LEFT);
    EXPECT_EQ(session->selectedLevelSetIndex, 3u) << "left from the first set selects the last";
    press(KEYCODE_RIGHT);
    EXPECT_EQ(session->selectedLevelSetIndex, 0u) << "right from the last set selects the first";

    press(KEYCODE_UP);
    EXPECT_EQ(screen->selectedItem, 4u) << "up from PLAY highlights EXIT";
    press(KEYCODE_RIGHT);
    press(KEYCODE_LEFT);
    press(KEYCODE_LEFT);
    EXPECT_EQ(session->selectedLevelSetIndex, 0u) << "left and right do nothing away from PLAY";
    press(KEYCODE_DOWN);
    EXPECT_EQ(screen->selectedItem, 0u);

    // keyDown returns whether the key was handled. A repeated key returns false and leaves the
    // highlight alone.
    EXPECT_FALSE(keyDown(KEYCODE_DOWN, true)) << "a repeat is ignored";
    EXPECT_EQ(screen->selectedItem, 0u);
}

TEST_F(MainMenuTest, PlayStartsTheSelectedSetFromItsFirstLevel) {
    // Preset so the test shows that PLAY clears testingLevel and restarts at level index 0.
    session->testingLevel = true;
    session->activeLevelIndex = 5;
    // Two presses to the right select set index 2.
    press(KEYCODE_RIGHT);
    press(KEYCODE_RIGHT);
    press(KEYCODE_SPACE);
    EXPECT_EQ(where(), "start_game");
    EXPECT_EQ(GameSession_activeLevelSet(*session), session->levelSets[2].get());
    EXPECT_EQ(session->activeLevelIndex, 0u);
    EXPECT_FALSE(session->testingLevel);
}

// With a completed level in the set, PLAY opens the level select instead; other sets start at once.
TEST_F(MainMenuTest, PlayWithProgressChoosesTheLevel) {
    // The progress is in set 1 while set 0 is selected, so PLAY starts at once.
    GameSession_recordLevelCompleted(*session, session->levelSets[1].get(), 0);
    press(KEYCODE_ENTER);
    EXPECT_EQ(where(), "start_game") << "no progress in the first set";
    SetUp();
    // The progress is recorded again after SetUp rebuilds the fixture.
    GameSession_recordLevelCompleted(*session, session->levelSets[1].get(), 0);
    press(KEYCODE_RIGHT);
    press(KEYCODE_ENTER);
    // The active set is already the chosen one, at level 0, when the level select opens.
    EXPECT_EQ(where(), "choose_level");
    EXPECT_EQ(GameSession_activeLevelSet(*session), session->levelSets[1].get());
    EXPECT_EQ(session->activeLevelIndex, 0u);
}

TEST_F(MainMenuTest, SaysSoAfterANewBestScore) {
    EXPECT_EQ(drawnText("NEW BEST SCORE: 2500"), nullptr);
    // drawnText draws the menu, so the line appears as soon as both fields are set.
    session->newBestScore = true;
    session->lastGameScore = 2500;
    const StreamDrawTextItem* line = drawnText("NEW BEST SCORE: 2500");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(sameColour(*line, MENU_COLOUR_HIGHLIGHT));
    press(KEYCODE_ENTER);
    EXPECT_FALSE(session->newBestScore) << "said once, until the menu is left";
}

TEST_F(MainMenuTest, ItemsLeadToTheirScreensAndExitEndsTheProgram) {
    const char* expected[] = {"start_game", "settings", "manage_levels", "about"};
    // Each item gets a fresh SetUp, because its transition leaves the screen.
    for (uint32_t item = 0; item < 4; item++) {
        SetUp();
        screen->selectedItem = item;
        press(KEYCODE_ENTER);
        EXPECT_EQ(where(), expected[item]) << "item " << item;
    }
    SetUp();
    screen->selectedItem = 4;
    // EXPECT_EXIT runs the key in a child process and expects exit code 0.
    EXPECT_EXIT(keyDown(KEYCODE_ENTER), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(keyDown(KEYCODE_ESCAPE), ::testing::ExitedWithCode(0), "") << "Escape quits at once";
}

// Global because the callback is a plain function given no user data. It collects the name of each
// action-down event, which arrives as the event data.
std::vector<std::string> actionsSeen;
bool recordAction(Atom, void* eventData, void*) {
    actionsSeen.emplace_back(static_cast<Atom>(eventData));
    return true;
}

// Return is the menu's own "jump": a binding of Return to another action does not fire as well, so one
// press never performs two menu actions.
TEST_F(MainMenuTest, ReturnFiresOnlyItsFixedActionWhateverItIsBoundTo) {
    // Return is also bound to pause, yet only "jump" should be seen. With ABOUT highlighted, that
    // one action leads to "about".
    InputMap_bindKey(*session->inputMap, Atom_fromString("pause"), KEYCODE_ENTER);
    actionsSeen.clear();
    EventDispatcher_registerForEvent(screen->inputController->eventDispatcher,
                                     Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN), recordAction,
                                     nullptr);
    screen->selectedItem = 3;
    EXPECT_TRUE(keyDown(KEYCODE_ENTER));
    EXPECT_EQ(actionsSeen, (std::vector<std::string>{"jump"}));
    EXPECT_EQ(where(), "about");
}

struct MouseRow {
    float x, y;
    // transition is the name where() should report, or "" for no transition. levelSet is the
    // selected set expected after the click.
    const char* transition; // "" stays
    uint32_t levelSet;
};

TEST_F(MainMenuTest, MouseRowsActWhateverIsHighlightedAndNeverMoveTheHighlight) {
    // 297.9 lies just above the PLAY row, which starts by y 300. The set line splits at x 320: x
    // 100 steps left and wraps from set 0 to 3, and x 400 steps right to set 1. 342 is already
    // SETTINGS and 437.9 still ABOUT; 470 and 600 hit nothing.
    const MouseRow rows[] = {
        {320, 297.9f, "", 0},      {320, 300, "start_game", 0}, {100, 330, "", 3},
        {400, 341, "", 1},         {320, 342, "settings", 0},   {320, 390, "manage_levels", 0},
        {320, 437.9f, "about", 0}, {320, 470, "", 0},           {320, 600, "", 0},
    };
    for (const MouseRow& row : rows) {
        SetUp();
        screen->selectedItem = 4; // EXIT highlighted: a click still does what its row says
        click(row.x, row.y);
        EXPECT_EQ(where(), row.transition) << "click at y " << row.y;
        EXPECT_EQ(session->selectedLevelSetIndex, row.levelSet) << "click at " << row.x << ", " << row.y;
        EXPECT_EQ(screen->selectedItem, 4u);
    }
    SetUp();
    EXPECT_EXIT(click(320, 450), ::testing::ExitedWithCode(0), "") << "the EXIT row quits";
}

TEST_F(MainMenuTest, DrawsTheItemsAndTheLevelSetLineInTheHighlightColour) {
    draw();
    // Six texts: the five items and the level-set line.
    ASSERT_EQ(texts.size(), 6u);
    const struct {
        const char* text;
        float y, em;
        bool highlighted;
    } expected[] = {{"PLAY", 314, -32, true},      {"< Tutorial >", 334, -16, true},
                    {"SETTINGS", 358, -32, false}, {"MANAGE LEVELS", 390, -32, false},
                    {"ABOUT", 422, -32, false},    {"EXIT", 454, -32, false}};
    for (size_t i = 0; i < texts.size(); i++) {
        EXPECT_EQ(texts[i].text, expected[i].text);
        EXPECT_EQ(texts[i].x, 320.0f);
        EXPECT_EQ(texts[i].y, expected[i].y) << texts[i].text;
        EXPECT_EQ(texts[i].emHeight, expected[i].em) << texts[i].text;
        EXPECT_EQ(texts[i].relativeOriginX, 0.5f);
        EXPECT_EQ(texts[i].relativeOriginY, 0.5f);
        EXPECT_TRUE(sameColour(texts[i], expected[i].highlighted ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT))
            << texts[i].text;
    }
    press(KEYCODE_DOWN);
    // Finding the bare name proves the arrows are dropped once the highlight leaves PLAY.
    const StreamDrawTextItem* line = drawnText(setName());
    ASSERT_NE(line, nullptr) << "the set's name alone away from PLAY";
    EXPECT_TRUE(sameColour(*line, MENU_COLOUR_TEXT));
    EXPECT_TRUE(sameColour(*drawnText("SETTINGS"), MENU_COLOUR_HIGHLIGHT));
}

// The window's 640 by 480 pixels after the menu's frame at that time.
std::vector<uint8_t> menuPixels(MainMenuScreen& menu, double frameTime) {
    // Reads the whole back buffer as RGBA. A row is 640 × 4 bytes, a multiple of the pack
    // alignment 4, so the buffer has no padding.
    glViewport(0, 0, 640, 480);
    menu.draw(frameTime);
    std::vector<uint8_t> pixels(640 * 480 * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(MainMenuTest, TheBackgroundFadedOnceDrawsThePixelsThatFadingItInEveryFrameGives) {
    ASSERT_NE(screen->backgroundTexture, nullptr);
    menuPixels(*screen, 0.0);
    // A nonzero ID shows the faded copy exists after one frame. The loop compares frames drawn
    // with and without it.
    ASSERT_NE(screen->fadedBackgroundID, 0u) << "the faded copy is made on the first frame";
    const GLuint faded = screen->fadedBackgroundID;
    // Times that put the quad's corner on whole pixels, between them, and at the circle's ends.
    for (double time : {0.0, 3.7, 1000.0, 12.566370614359172, 25.1327412287}) {
        const std::vector<uint8_t> copied = menuPixels(*screen, time);
        // Zero makes the frame fade the background itself. The cached ID is restored right after.
        screen->fadedBackgroundID = 0; // tried already: the frame fades the background itself
        const std::vector<uint8_t> fadedEachFrame = menuPixels(*screen, time);
        screen->fadedBackgroundID = faded;
        size_t different = 0;
        std::set<uint32_t> colours;
        for (size_t i = 0; i < copied.size(); i += 4) {
            // Compares the three colour bytes of each pixel and ignores alpha.
            different += std::equal(&copied[i], &copied[i + 3], &fadedEachFrame[i]) ? 0 : 1;
            // Packs red, green and blue into one number to count distinct colours.
            colours.insert(copied[i] | copied[i + 1] << 8 | copied[i + 2] << 16);
        }
        EXPECT_EQ(different, 0u) << "time " << time;
        EXPECT_GT(colours.size(), 20u) << "time " << time << ": the picture, not a flat fill";
    }
}

TEST_F(MainMenuTest, TheTitleDrawnInBandsGivesThePixelsOfItsWholeQuad) {
    ASSERT_NE(screen->titleTexture, nullptr);
    const std::vector<uint8_t> banded = menuPixels(*screen, 5.0);
    ASSERT_TRUE(screen->titleBandsFound) << "found on the first frame";
    size_t area = 0;
    // Each band covers at most 8 rows and a non-empty rectangle. Their total area must be below
    // three quarters of 512 × 256.
    for (const MainMenuTitleBand& band : screen->titleBands) {
        EXPECT_LT(band.column, band.columnEnd);
        EXPECT_LT(band.row, band.rowEnd);
        EXPECT_LE(band.rowEnd - band.row, 8u);
        area += static_cast<size_t>(band.columnEnd - band.column) * (band.rowEnd - band.row);
    }
    EXPECT_GT(area, 0u);
    EXPECT_LT(area, 512u * 256u * 3u / 4u) << "the clear parts are left out";
    // Clearing the flag draws the whole quad, and the pixels must match the banded frame exactly.
    screen->titleBandsFound = false; // the whole quad
    const std::vector<uint8_t> whole = menuPixels(*screen, 5.0);
    screen->titleBandsFound = true;
    size_t different = 0;
    for (size_t i = 0; i < whole.size(); i += 4) {
        different += std::equal(&whole[i], &whole[i + 3], &banded[i]) ? 0 : 1;
    }
    EXPECT_EQ(different, 0u);
    // The band draw must not be the whole quad's picture by chance: without the title it differs.
    GLTexture* title = screen->titleTexture;
    // With no title texture the image must differ from the banded one; otherwise the equality
    // above would prove nothing.
    screen->titleTexture = nullptr;
    screen->titleBandsFound = false;
    const std::vector<uint8_t> untitled = menuPixels(*screen, 5.0);
    screen->titleTexture = title;
    screen->titleBandsFound = true;
    EXPECT_NE(untitled, banded);
}

TEST_F(MainMenuTest, GamepadEventsGoToTheControllerWithTheDevicesIDs) {
    GamepadDevice xbox;
    xbox.vendorID = XBOX_VENDOR;
    xbox.productID = XBOX_PRODUCT;
    GamepadDevice other;
    other.vendorID = 0x1234;
    other.productID = 0x5678;
    // Axis 1 moves the highlight down from PLAY to SETTINGS, and the call reports it handled.
    EXPECT_TRUE(gamepadAxis(xbox, 1, 0.6f, 0.1f)); // the left stick down
    EXPECT_EQ(screen->selectedItem, 1u);
    // An unknown vendor and product have no bindings, so the button is not handled and no
    // transition follows.
    EXPECT_FALSE(gamepadButton(other, 0, true)) << "an unknown model has no bindings";
    EXPECT_EQ(where(), "");
    EXPECT_TRUE(gamepadButton(xbox, 0, true)); // A: jump on SETTINGS
    EXPECT_EQ(where(), "settings");
}

} // namespace
