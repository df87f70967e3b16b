/*
 * Tests the about screen through the MenuTest fixture: arrow keys toggling between its two items,
 * Escape, the action input and Return going back, mouse rows, and where each line of text is
 * drawn. SetUp builds the screen with a single "back" destination and gives it a website address
 * containing an escaped space, so the drawn address can be compared verbatim. Item 0 is VISIT
 * WEBSITE, item 1 is BACK, and 2 means neither is highlighted.
 */
#include "menus/AboutScreen.h"

#include "MenuTestSupport.h"
#include "graphics/GLBitmapFont.h"
#include "platform/KeyCodes.h"

namespace {

class AboutTest : public MenuTest<AboutScreen> {
  protected:
    void SetUp() override {
        setUpScreen(AboutScreen_create, {"back"});
        if (screen) {
            // The address is drawn exactly as set, with "%20" left in place, as the last check of
            // the drawing test shows.
            screen->websiteAddress = "file:///tmp/a%20folder/README.md";
        }
    }
};

TEST_F(AboutTest, StartsOnBackAndArrowsToggleBetweenTheTwoItems) {
    // BACK (item 1) is selected first; Down from it wraps to item 0 and Down again wraps back.
    EXPECT_EQ(screen->selectedItem, 1u);
    press(KEYCODE_DOWN);
    EXPECT_EQ(screen->selectedItem, 0u);
    press(KEYCODE_DOWN);
    EXPECT_EQ(screen->selectedItem, 1u);
    press(KEYCODE_UP);
    EXPECT_EQ(screen->selectedItem, 0u);
    // The second argument marks a repeat; the screen reports it as unhandled and leaves the
    // selection alone.
    EXPECT_FALSE(keyDown(KEYCODE_UP, true));
    EXPECT_EQ(screen->selectedItem, 0u) << "a repeat is ignored";
    EXPECT_EQ(where(), "");
}

TEST_F(AboutTest, EscapeAndTheActionGoBackWithBackHighlighted) {
    // Each pass calls SetUp again, so the Escape run and the Up-then-action run each start from a
    // new screen.
    for (uint32_t key : {uint32_t(KEYCODE_ESCAPE), uint32_t(KEYCODE_UP)}) {
        SetUp();
        // Starting on VISIT WEBSITE shows that leaving moves the highlight to BACK (item 1).
        screen->selectedItem = 0;
        if (key == KEYCODE_UP) {
            // Up Arrow is bound to "up" and to "action"; the fixed key keeps it to "up" alone.
            press(KEYCODE_UP);
            EXPECT_EQ(where(), "");
            InputController_triggerAction(*screen->inputController, Atom_fromString("action"));
        } else {
            EXPECT_TRUE(keyDown(KEYCODE_ESCAPE));
        }
        EXPECT_EQ(where(), "back");
        EXPECT_EQ(screen->selectedItem, 1u);
    }
    SetUp();
    press(KEYCODE_ENTER);
    EXPECT_EQ(where(), "back") << "Return on BACK";
}

TEST_F(AboutTest, MouseRowsFromTheWebsiteRowDown) {
    // The item rows start below y 405; y 475 lies under BACK and sets item 2, so both items are
    // drawn in the plain text colour.
    EXPECT_FALSE(click(320, 405));
    EXPECT_EQ(screen->selectedItem, 1u) << "above the rows nothing changes";
    EXPECT_FALSE(click(320, 475));
    EXPECT_EQ(screen->selectedItem, 2u) << "below BACK neither item is highlighted";
    EXPECT_EQ(where(), "");
    EXPECT_TRUE(sameColour(*drawnText("BACK"), MENU_COLOUR_TEXT));
    EXPECT_TRUE(sameColour(*drawnText("VISIT WEBSITE"), MENU_COLOUR_TEXT));
    click(320, 440);
    EXPECT_EQ(where(), "back");
    EXPECT_EQ(screen->selectedItem, 1u);
}

TEST_F(AboutTest, DrawsTheHistoryVersionAndAddressWithinTheCanvas) {
    draw();
    // Two items, the "HISTORY" heading, one text per history line, then three tail lines: title,
    // version and address.
    ASSERT_EQ(texts.size(), 2u + 1u + ABOUT_HISTORY_LINE_COUNT + 3u);
    EXPECT_EQ(texts[0].text, "VISIT WEBSITE");
    EXPECT_EQ(texts[1].text, "BACK");
    EXPECT_TRUE(sameColour(texts[1], MENU_COLOUR_HIGHLIGHT));
    EXPECT_EQ(texts[1].y, 454.0f);
    EXPECT_EQ(texts[2].text, "HISTORY");
    EXPECT_EQ(texts[2].relativeOriginY, 1.0f);
    for (uint32_t line = 0; line < ABOUT_HISTORY_LINE_COUNT; line++) {
        const StreamDrawTextItem& item = texts[3 + line];
        EXPECT_EQ(item.text, ABOUT_HISTORY[line]);
        EXPECT_EQ(item.x, 80.0f);
        EXPECT_EQ(item.y, 50.0f + 18.0f * line);
        EXPECT_EQ(item.emHeight, -16.0f);
        EXPECT_EQ(item.relativeOriginX, 0.0f);
        // Each line is left-aligned at x 80, so its width at em height -16 must fit within the
        // 640-pixel canvas.
        EXPECT_LE(80.0f + MenuScreen_textWidth(*screen->font, item.text.c_str(), item.emHeight), 640.0f)
            << "line " << line << " runs off the canvas";
    }
    const StreamDrawTextItem* tail = &texts[3 + ABOUT_HISTORY_LINE_COUNT];
    EXPECT_EQ(tail[0].text, ABOUT_TITLE_LINE);
    EXPECT_EQ(tail[1].text, "Version " FS_VERSION);
    EXPECT_EQ(tail[1].y, 356.0f);
    EXPECT_EQ(tail[2].text, "file:///tmp/a%20folder/README.md");
    EXPECT_EQ(tail[2].y, 374.0f);
    for (int i = 0; i < 3; i++) {
        EXPECT_LE(MenuScreen_textWidth(*screen->font, tail[i].text.c_str(), -16.0f), 640.0f) << tail[i].text;
    }
}

} // namespace
