/*
 * Drives the level select screen through the MenuTest fixture and checks the results. Each test
 * stores completed-level progress in the session's preferences and opens the screen by switching
 * away and back through the screen manager. It then feeds clicks, keys or gamepad input and checks
 * the highlight, the colours of the numbered labels, the drawn text and sprites, and which
 * transition the manager took. The cases pin down which levels are reachable for a given progress,
 * where the first highlight lands, how pages of fifteen pictures turn, and how the pictures are
 * scaled from the level pictures of play.
 */
#include "menus/LevelSelectScreen.h"

#include "MenuTestSupport.h"
#include "input/Gamepad.h"
#include "model/LevelPicture.h"
#include "platform/KeyCodes.h"
#include "session/GameSessionProgress.h"

#include <algorithm>

namespace {

// A set of the player's own with the most levels a set may hold, each a little different.
uint32_t hundredLevelSet(GameSession& session) {
    // Looks for an existing "Hundred" set first, so a second call in the same session reuses it
    // instead of adding a duplicate.
    for (uint32_t i = 0; i < session.levelSetCount; i++) {
        if (session.levelSets[i]->name == "Hundred") {
            return i;
        }
    }
    auto set = LevelSetModel_create("Hundred");
    for (uint32_t i = 0; i < MAX_LEVELS_PER_SET; i++) {
        auto level = LevelModel_create();
        // The levels differ only in their start column, i % 30. For example, level index 31 starts
        // at x 1, the same as index 1.
        level->playerStartX = static_cast<int32_t>(i % 30);
        LevelSetModel_addLevelAtIndex(*set, std::move(level), i);
    }
    GameSession_addLevelSet(session, set);
    // GameSession_addLevelSet appends the set, so its index is the count minus one.
    return session.levelSetCount - 1;
}

class LevelSelectTest : public MenuTest<LevelSelectScreen> {
  protected:
    // The two names are the transitions that where() reports. elsewhere["back"] is also the screen
    // that open() leaves through.
    void SetUp() override { setUpScreen(LevelSelectScreen_create, {"start_game", "back"}); }

    // Stores the completed levels of the set and opens the screen on it, as the main menu's PLAY does.
    void open(uint32_t setIndex, const std::vector<uint32_t>& completed) {
        // Builds {setKey: {"completed": [levels]}} and stores it under the progress key. The
        // stored table holds only this set's entry.
        auto list = arrayCreate();
        for (uint32_t level : completed) {
            arrayAppend(*list, valueCreateUInt32(level));
        }
        auto entry = hashCreate();
        hashSet(*entry, "completed", valueCreateArray(std::move(list)));
        auto table = hashCreate();
        hashSet(*table, GameSession_levelSetKey(*session, setIndex).c_str(),
                valueCreateHashTable(std::move(entry)));
        Preferences_set(*session->preferences, GAME_SESSION_PROGRESS_KEY,
                        valueCreateHashTable(std::move(table)));
        session->selectedLevelSetIndex = setIndex;
        // Leaving for the back screen and returning enters the screen afresh, so it reads the
        // progress just stored.
        ScreenManager_setScreen(*manager, elsewhere["back"].get());
        ScreenManager_setScreen(*manager, screen.get());
    }

    // Labels are one-based: level index 4 is drawn as "5". The result is nullptr when that number
    // is not drawn, for example for a level on another page.
    const StreamDrawTextItem* label(uint32_t level) { return drawnText(std::to_string(level + 1)); }
};

TEST_F(LevelSelectTest, ReachableLevelsAndTheFirstHighlight) {
    struct Case {
        const char* what;
        std::vector<uint32_t> completed;
        std::vector<uint32_t> reachable; // among the first eight levels
        uint32_t highlighted;
    };
    const Case cases[] = {
        {"none", {}, {0}, 0},
        {"level 1", {0}, {0, 1}, 1},
        {"levels 1 to 3", {0, 1, 2}, {0, 1, 2, 3}, 3},
        {"level 6 alone", {5}, {0, 5, 6}, 0},
        {"all", {}, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
    };
    const uint32_t count = session->levelSets[0]->levelCount;
    ASSERT_GE(count, 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> completed = c.completed;
        // The "all" case is filled in here because the set's level count is only known at run
        // time.
        if (std::string(c.what) == "all") {
            for (uint32_t level = 0; level < count; level++) {
                completed.push_back(level);
            }
        }
        open(0, completed);
        EXPECT_EQ(screen->highlighted, c.highlighted);
        for (uint32_t level = 0; level < 8; level++) {
            const bool reachable = std::count(c.reachable.begin(), c.reachable.end(), level) > 0;
            const StreamDrawTextItem* number = label(level);
            ASSERT_NE(number, nullptr);
            // The highlight colour wins over reachability, so a highlighted dimmed level is still
            // drawn in MENU_COLOUR_HIGHLIGHT.
            const MenuColour expected = level == c.highlighted ? MENU_COLOUR_HIGHLIGHT
                                        : reachable            ? MENU_COLOUR_TEXT
                                                               : MENU_COLOUR_DISABLED;
            EXPECT_TRUE(sameColour(*number, expected)) << "level " << level + 1;
            // A click on the picture starts there only when the level can be chosen.
            const LevelSelectRect rect = LevelSelectScreen_pictureRect(level);
            // Clicks 10 pixels inside the picture's top-left corner.
            click(rect.left + 10.0f, rect.top + 10.0f);
            EXPECT_EQ(where(), reachable ? "start_game" : "") << "level " << level + 1;
            if (reachable) {
                EXPECT_EQ(GameSession_activeLevelSet(*session), session->levelSets[0].get());
                EXPECT_EQ(session->activeLevelIndex, level);
                // Returns to the screen after each start so the next level can be clicked.
                ScreenManager_setScreen(*manager, screen.get());
            } else {
                // Colours are checked before each click. A highlight moved by an earlier dimmed
                // click therefore lies only on a level already checked. In "level 6 alone", clicks
                // on levels 2 to 5 move the highlight to index 4 before level 6 is checked as
                // plain text.
                EXPECT_EQ(screen->highlighted, level) << "a dimmed level takes the highlight only";
            }
        }
    }
}

TEST_F(LevelSelectTest, KeyboardMovesAndChooses) {
    // Completing the first eight levels puts the first highlight on index 8, level 9.
    open(0, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(screen->highlighted, 8u);
    // The pictures form rows of five: up from index 8 goes to 3, two lefts go to 1, and up from 1
    // clamps at 0 instead of going below zero. Down then right gives 0 + 5 + 1 = 6.
    press(KEYCODE_UP);
    EXPECT_EQ(screen->highlighted, 3u) << "up is one row of five back";
    press(KEYCODE_LEFT);
    press(KEYCODE_LEFT);
    EXPECT_EQ(screen->highlighted, 1u);
    press(KEYCODE_UP);
    EXPECT_EQ(screen->highlighted, 0u) << "stops at the first level";
    press(KEYCODE_DOWN);
    press(KEYCODE_RIGHT);
    EXPECT_EQ(screen->highlighted, 6u);
    // Set beforehand so the test shows that choosing a level clears it.
    session->testingLevel = true;
    press(KEYCODE_ENTER);
    EXPECT_EQ(where(), "start_game");
    EXPECT_EQ(session->activeLevelIndex, 6u);
    EXPECT_FALSE(session->testingLevel);

    // With only level 1 completed, the highlight starts on index 1, so one right lands on index 2,
    // level 3.
    open(0, {0});
    press(KEYCODE_RIGHT);
    press(KEYCODE_SPACE);
    EXPECT_EQ(where(), "") << "level 3 is not reachable";
    press(KEYCODE_ESCAPE);
    EXPECT_EQ(where(), "back");
}

TEST_F(LevelSelectTest, GamepadMovesChoosesAndGoesBack) {
    GamepadDevice xbox;
    xbox.vendorID = XBOX_VENDOR;
    xbox.productID = XBOX_PRODUCT;
    // Completing levels 1 to 3 puts the first highlight on index 3. The stick input below moves it
    // one place left, to 2.
    open(0, {0, 1, 2});
    gamepadAxis(xbox, 0, -0.6f, 0.0f); // the left stick left
    gamepadAxis(xbox, 0, 0.0f, -0.6f);
    EXPECT_EQ(screen->highlighted, 2u);
    // Button 0 on this model acts as jump, which chooses the highlighted level.
    gamepadButton(xbox, 0, true); // A: jump
    EXPECT_EQ(where(), "start_game");
    EXPECT_EQ(session->activeLevelIndex, 2u);

    open(0, {0, 1, 2});
    // A is still down from the earlier choice and is released before X is pressed.
    gamepadButton(xbox, 0, false);
    gamepadButton(xbox, 2, true); // X: action, the way back
    EXPECT_EQ(where(), "back");
}

TEST_F(LevelSelectTest, PagesOfAHundredLevels) {
    const uint32_t set = hundredLevelSet(*session);
    ASSERT_EQ(session->levelSets[set]->levelCount, 100u);
    // With 100 levels and fifteen pictures a page, there are 7 pages: six full pages and ten on
    // the last. Index 0 completed and index 1 not puts the first highlight on 1.
    open(set, {0, 13, 14, 98});
    EXPECT_EQ(LevelSelectScreen_pageCount(*screen), 7u);
    EXPECT_EQ(screen->highlighted, 1u);
    ASSERT_NE(drawnText("< Page 1 of 7 >"), nullptr);
    EXPECT_NE(label(14), nullptr);
    EXPECT_EQ(label(15), nullptr) << "level 16 is on the next page";

    // Moving past the page's last picture turns the page; the new page draws its own pictures.
    screen->highlighted = 14;
    press(KEYCODE_RIGHT);
    EXPECT_EQ(LevelSelectScreen_page(*screen), 1u);
    ASSERT_NE(drawnText("< Page 2 of 7 >"), nullptr);
    EXPECT_NE(label(15), nullptr);
    EXPECT_EQ(label(14), nullptr);
    press(KEYCODE_ENTER);
    EXPECT_EQ(where(), "start_game") << "level 16 follows the completed level 15";
    EXPECT_EQ(session->activeLevelIndex, 15u);

    // The page line: left half back, right half on, wrapping; the last page holds the last ten.
    open(set, {0, 13, 14, 98});
    // x 200 lies in the left half of the page line, so it goes back, wrapping from page index 0 to
    // 6.
    click(200.0f, LEVEL_SELECT_PAGE_ROW_TOP + 4.0f);
    EXPECT_EQ(LevelSelectScreen_page(*screen), 6u);
    draw();
    size_t numbers = 0;
    // Only picture labels are all digits. "< Page 7 of 7 >", the set name and the best score line
    // all hold other characters.
    for (const StreamDrawTextItem& item : texts) {
        numbers += std::all_of(item.text.begin(), item.text.end(), ::isdigit) ? 1 : 0;
    }
    EXPECT_EQ(numbers, 10u);
    // pictureRect takes a position on the current page. Position 9 on the last page is level index
    // 99, reachable because index 98 is completed.
    const LevelSelectRect last = LevelSelectScreen_pictureRect(9);
    click(last.left + 1.0f, last.top + 1.0f);
    EXPECT_EQ(where(), "start_game") << "level 100 follows the completed level 99";
    EXPECT_EQ(session->activeLevelIndex, 99u);

    open(set, {0});
    // x 500 is in the right half, so it moves on from page index 0 to 1.
    click(500.0f, LEVEL_SELECT_PAGE_ROW_TOP + 4.0f);
    EXPECT_EQ(LevelSelectScreen_page(*screen), 1u);
    // A click at 320, 460 leaves through back.
    click(320.0f, 460.0f);
    EXPECT_EQ(where(), "back");
}

// The small pictures are the level pictures of play, scaled into their frames.
TEST_F(LevelSelectTest, PicturesAreTheLevelPicturesScaledDown) {
    // With the first level completed, only that level earns a gem. Sprites are recorded in drawing
    // order, so level 1's sprites come first and level 2's follow.
    open(0, {0});
    draw();
    std::vector<LevelPictureSprite> level2;
    LevelPictureOptions options;
    options.startMarker = true;
    options.clipWater = true;
    // Builds level 2's picture with the same options the screen is expected to use, giving the
    // sprite list to compare against.
    LevelPicture_build(*session->levelSets[0]->levels[1], options, level2);
    size_t level1Count = 0;
    {
        std::vector<LevelPictureSprite> level1;
        LevelPicture_build(*session->levelSets[0]->levels[0], options, level1);
        level1Count = level1.size();
    }
    ASSERT_GT(sprites.size(), level1Count + level2.size());
    const LevelSelectRect rect = LevelSelectScreen_pictureRect(1);
    for (size_t i = 0; i < level2.size(); i++) {
        const StreamDrawSpriteItem& drawn = sprites[level1Count + i];
        EXPECT_EQ(drawn.key, level2[i].name);
        EXPECT_FLOAT_EQ(drawn.x, rect.left + level2[i].left * LEVEL_SELECT_SCALE);
        // Each sprite is placed at the frame's corner plus the scaled left and bottom, with a
        // negative scaled height, so it is drawn from its bottom edge.
        EXPECT_FLOAT_EQ(drawn.y, rect.top + level2[i].bottom * LEVEL_SELECT_SCALE);
        EXPECT_FLOAT_EQ(drawn.width, level2[i].width * LEVEL_SELECT_SCALE);
        EXPECT_FLOAT_EQ(drawn.height, -level2[i].height * LEVEL_SELECT_SCALE);
    }
    // The completed level wears a gem; the best score stands under the title.
    EXPECT_EQ(std::count_if(sprites.begin(), sprites.end(),
                            [](const StreamDrawSpriteItem& s) { return s.key == "gem" && s.width == 16.0f; }),
              1);
    EXPECT_NE(drawnText("Best score: 0"), nullptr);
    GameSession_recordGameScore(*session, session->levelSets[0].get(), 4321);
    // The best score is read when the screen is entered, so the test leaves and returns before
    // checking 4321.
    ScreenManager_setScreen(*manager, elsewhere["back"].get());
    ScreenManager_setScreen(*manager, screen.get());
    EXPECT_NE(drawnText("Best score: 4321"), nullptr);
    EXPECT_NE(drawnText(session->levelSets[0]->name), nullptr);
}

} // namespace
