/*
 * Exercises the settings menu through the shared menu fixture. Each test gets a fresh screen wired
 * to "controls", "back" and "back_to_game", with the session defaults restored and any preferences
 * file deleted. It then presses keys, clicks or calls the screen's functions directly, and checks
 * the highlight, the row texts, the preferences, the window mode and which screen is current. Rows
 * run from CONTROLS at 0 through SOUND 1, MUSIC 2, SCALE 3, FILTER 4, FULLSCREEN 5 and VSYNC 6 to
 * DONE at 7.
 */
#include "menus/SettingsScreen.h"

#include "MenuTestSupport.h"
#include "audio/AudioManager.h"
#include "platform/KeyCodes.h"

namespace {

class SettingsTest : public MenuTest<SettingsScreen> {
  protected:
    // Runs before every test and again by hand wherever a case needs a fresh screen. The reset
    // behind it turns sound, music and vsync_fullscreen on and every other boolean off, so each
    // expected text below starts from those values.
    void SetUp() override { setUpScreen(SettingsScreen_create, {"controls", "back", "back_to_game"}); }
    std::string itemText(uint32_t item) {
        // Row texts are short labels such as "FULLSCREEN: OFF", so 32 bytes holds them; the text
        // is copied into the returned string before the buffer goes away.
        char text[32];
        SettingsScreen_itemText(*screen, item, text, sizeof text);
        return text;
    }
};

TEST_F(SettingsTest, TheHighlightWrapsBothWays) {
    // The highlight starts on CONTROLS (0), so Up wraps to the last row, DONE (7), and Down from
    // there wraps back to 0.
    press(KEYCODE_UP);
    EXPECT_EQ(screen->selectedItem, 7u) << "up from CONTROLS highlights DONE";
    press(KEYCODE_DOWN);
    EXPECT_EQ(screen->selectedItem, 0u) << "down from DONE highlights CONTROLS";
}

TEST_F(SettingsTest, LeftAndRightToggleTheHighlightedSettingOnly) {
    press(KEYCODE_LEFT);
    // On a row with no setting, Left neither changes a value nor fires a transition.
    EXPECT_EQ(where(), "") << "left on CONTROLS does nothing";
    screen->selectedItem = 3;
    EXPECT_EQ(itemText(3), "SCALE: FREE");
    // Left and Right both flip the setting rather than stepping through it: integer_scale starts
    // off ("FREE"), Left turns it on and Right turns it back off.
    press(KEYCODE_LEFT);
    EXPECT_EQ(itemText(3), "SCALE: INTEGER");
    EXPECT_TRUE(boolPreference("integer_scale"));
    press(KEYCODE_RIGHT);
    EXPECT_EQ(itemText(3), "SCALE: FREE");
    const struct {
        uint32_t item;
        const char* preference;
        const char* before;
        const char* after;
    } toggles[] = {{1, "play_sound", "SOUND: ON", "SOUND: OFF"},
                   {2, "play_music", "MUSIC: ON", "MUSIC: OFF"},
                   {4, "linear_filter", "FILTER: NEAREST", "FILTER: LINEAR"}};
    for (const auto& toggle : toggles) {
        screen->selectedItem = toggle.item;
        EXPECT_EQ(itemText(toggle.item), toggle.before);
        // Space flips the highlighted setting just as Left and Right do.
        press(KEYCODE_SPACE);
        EXPECT_EQ(itemText(toggle.item), toggle.after);
        ASSERT_NE(drawnText(toggle.after), nullptr);
        // The flipped row is still the highlighted one, so the frame draws its new text in the
        // highlight colour.
        EXPECT_TRUE(sameColour(*drawnText(toggle.after), MENU_COLOUR_HIGHLIGHT));
    }
    // The reset deleted the file, and flipping a setting only changes the preference in memory.
    EXPECT_FALSE(preferencesWritten()) << "toggling alone writes no file";
}

TEST_F(SettingsTest, TurningMusicOffStopsTheMusicPlayingBehindTheScreen) {
    AudioManager_startMusic("music.ogg");
    screen->selectedItem = 2;
    // Enter on MUSIC (row 2) turns play_music off, and that stops the music that is already
    // playing.
    press(KEYCODE_ENTER);
    EXPECT_FALSE(boolPreference("play_music"));
    EXPECT_FALSE(AudioManager_isMusicPlaying());
    press(KEYCODE_ENTER);
    EXPECT_TRUE(boolPreference("play_music"));
    // Turning music back on only sets the preference; nothing here starts the track again.
    EXPECT_FALSE(AudioManager_isMusicPlaying()) << "play resumes the music, not this screen";
}

// A hand-edited value that is no boolean shows, and toggles from, the setting's default: the value the
// rest of the game acts on.
TEST_F(SettingsTest, ANonBooleanPreferenceShowsAndTogglesFromItsDefault) {
    const struct {
        uint32_t item;
        const char* preference;
        DataValue stored;
        const char* shown;
        bool afterToggle;
    } cases[] = {
        {1, "play_sound", valueCreateInt32(1), "SOUND: ON", false},
        {2, "play_music", valueCreateInt32(0), "MUSIC: ON", false},
        {3, "integer_scale", valueCreateInt32(1), "SCALE: FREE", true},
        {4, "linear_filter", valueCreateFloat(1.0f), "FILTER: NEAREST", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preference);
        // Worked cases: an int 0 stored in play_music still shows ON, because the default is on,
        // and toggling from ON gives false. A float 1.0 in linear_filter shows NEAREST, the
        // default, and toggling gives true.
        Preferences_set(*session->preferences, c.preference, c.stored);
        EXPECT_EQ(itemText(c.item), c.shown);
        // Performs the row directly, as Enter on that row would, without moving the highlight.
        SettingsScreen_performItem(*screen, c.item);
        EXPECT_EQ(boolPreference(c.preference), c.afterToggle);
    }
}

TEST_F(SettingsTest, FullScreenTakesEffectAndVsyncFollowsTheMode) {
    screen->selectedItem = 6;
    // In a window the VSYNC row reads vsync_window, which the reset left off, while
    // vsync_fullscreen was left on.
    EXPECT_EQ(itemText(6), "VSYNC: OFF") << "windowed: vsync_window";
    press(KEYCODE_ENTER);
    EXPECT_TRUE(boolPreference("vsync_window"));
    // Enter in window mode sets only vsync_window; vsync_fullscreen keeps its earlier value of on.
    EXPECT_TRUE(boolPreference("vsync_fullscreen"));

    SettingsScreen_performItem(*screen, 5);
    EXPECT_TRUE(Shell_isFullScreen());
    EXPECT_EQ(itemText(5), "FULLSCREEN: ON");
    // In full screen the same row reads vsync_fullscreen instead, so it shows ON without anything
    // having been pressed.
    EXPECT_EQ(itemText(6), "VSYNC: ON") << "full screen: vsync_fullscreen";
    press(KEYCODE_ENTER);
    EXPECT_FALSE(boolPreference("vsync_fullscreen"));
    // The toggle in full screen turns vsync_fullscreen off and leaves vsync_window on.
    EXPECT_TRUE(boolPreference("vsync_window"));

    SettingsScreen_performItem(*screen, 5);
    EXPECT_FALSE(Shell_isFullScreen());
    EXPECT_EQ(itemText(6), "VSYNC: ON") << "windowed again: vsync_window";
}

// The FULLSCREEN row tells the window's mode, however it changed, and the preference follows every change
// made through the session (the settings row, Alt+Return, the about screen's web site link).
TEST_F(SettingsTest, TheFullScreenRowFollowsTheWindowAndThePreferenceFollowsTheMode) {
    const struct {
        const char* how;
        int change;      // 0 the shell alone, 1 the session, 2 the settings row
        bool fullScreen; // the mode asked for (the row toggles)
        const char* shown;
        bool preference; // afterwards
    } changes[] = {
        {"the window goes full screen behind the setting's back", 0, true, "FULLSCREEN: ON", false},
        {"the row, in full screen, leaves it", 2, false, "FULLSCREEN: OFF", false},
        {"Alt+Return enters full screen", 1, true, "FULLSCREEN: ON", true},
        {"the web site link leaves it", 1, false, "FULLSCREEN: OFF", false},
        {"the row enters it", 2, true, "FULLSCREEN: ON", true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.how);
        if (c.change == 0) {
            // Entering full screen through the shell alone changes the row's text but leaves the
            // fullscreen preference false, as the first case expects.
            ASSERT_TRUE(Shell_enterFullScreen(Shell_getDisplayIndexFromWindow()));
        } else if (c.change == 1) {
            GameSession_setFullScreen(*session, c.fullScreen);
        } else {
            screen->selectedItem = 5;
            // The row flips the mode it currently shows: after the shell's change it reads ON, so
            // Enter asks for windowed.
            press(KEYCODE_ENTER);
        }
        EXPECT_EQ(Shell_isFullScreen(), c.fullScreen);
        EXPECT_EQ(itemText(5), c.shown);
        EXPECT_EQ(boolPreference("fullscreen"), c.preference);
    }
    // Leaves the window and the preference windowed for whatever runs next.
    GameSession_setFullScreen(*session, false);
}

TEST_F(SettingsTest, LeavingSavesAndReturnsToWhoeverOpenedTheScreen) {
    const struct {
        bool fromGame;
        uint32_t key;
        const char* expected;
    } cases[] = {{false, KEYCODE_ESCAPE, "back"},
                 {true, KEYCODE_ESCAPE, "back_to_game"},
                 {true, KEYCODE_ENTER, "back_to_game"}};
    for (const auto& leaving : cases) {
        // Each case leaves the screen, so a new screen and a reset session are needed, and the
        // reset deletes the file that the previous leaving wrote.
        SetUp();
        session->settingsFromGame = leaving.fromGame;
        if (leaving.key == KEYCODE_ENTER) {
            // Row 7 is DONE; Escape works from any row, so only the Enter case moves the
            // highlight.
            screen->selectedItem = 7;
        }
        press(leaving.key);
        EXPECT_EQ(where(), leaving.expected);
        EXPECT_TRUE(preferencesWritten());
    }
    SetUp();
    // The highlight is back on CONTROLS (0), so Enter opens the controls screen.
    press(KEYCODE_ENTER);
    EXPECT_EQ(where(), "controls");
    EXPECT_FALSE(preferencesWritten()) << "the controls item does not save";
}

TEST_F(SettingsTest, ConfirmQuitStepsBackOnlyOnTheWayToTheEditor) {
    session->testingLevel = true;
    session->settingsFromGame = true;
    // With a level under test, opened from the game and with no unsaved editor changes, the event
    // is not handled and the screen stays.
    EXPECT_FALSE(dispatch("confirm_quit", nullptr)) << "no unsaved editor changes";
    EXPECT_EQ(where(), "");
    session->unsavedEditorChanges = true;
    // Once there are unsaved editor changes, the screen handles the event, saves and returns to
    // the game.
    EXPECT_TRUE(dispatch("confirm_quit", nullptr));
    EXPECT_EQ(where(), "back_to_game");
    EXPECT_TRUE(preferencesWritten());
}

TEST_F(SettingsTest, MouseRowsPerformTheirItemWithoutMovingTheHighlight) {
    // The click at y 213 hits no row, so it is not handled and nothing changes.
    EXPECT_FALSE(click(320, 213));
    EXPECT_EQ(where(), "");
    click(320, 250);
    // The SOUND row flips play_sound from its default of on to off.
    EXPECT_FALSE(boolPreference("play_sound"));
    click(320, 470);
    EXPECT_EQ(where(), "") << "below DONE";
    // No click moved the highlight; it is still on CONTROLS.
    EXPECT_EQ(screen->selectedItem, 0u);
    click(320, 460);
    // The DONE row leaves through "back" because settingsFromGame was reset to false.
    EXPECT_EQ(where(), "back");
}

} // namespace
