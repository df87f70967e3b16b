/*
 * Runs the settings menu as a fixed table of eight rows, each either a link (controls, done) or a
 * boolean preference shown with its on or off text. Key actions, mouse clicks and fixed keys all
 * end in SettingsScreen_performItem or leave. A toggle flips the stored preference and redraws;
 * full screen and vsync also reconfigure the window through the shell at once. Leaving writes the
 * preferences and returns to the game or the main menu, chosen by the session's settingsFromGame
 * flag.
 */
#include "menus/SettingsScreen.h"

#include "audio/AudioManager.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "session/GameSession.h"

#include <cmath>
#include <cstdio>

namespace {

// One menu row: when the row is a toggle, format takes its onText or offText through %s.
struct SettingsItem {
    const char* format;
    const char* preference; // nullptr: not a toggle; "VSYNC" picks its key by the window mode
    const char* onText;
    const char* offText;
};

// Row indices the code treats specially; they must match the rows' positions in items.
constexpr uint32_t ITEM_CONTROLS = 0;
constexpr uint32_t ITEM_MUSIC = 2;
constexpr uint32_t ITEM_FULLSCREEN = 5;
constexpr uint32_t ITEM_VSYNC = 6;
constexpr uint32_t ITEM_DONE = 7;

const SettingsItem items[SETTINGS_ITEM_COUNT] = {
    {"CONTROLS", nullptr, nullptr, nullptr},
    {"SOUND: %s", "play_sound", "ON", "OFF"},
    {"MUSIC: %s", "play_music", "ON", "OFF"},
    {"SCALE: %s", "integer_scale", "INTEGER", "FREE"},
    {"FILTER: %s", "linear_filter", "LINEAR", "NEAREST"},
    {"FULLSCREEN: %s", "fullscreen", "ON", "OFF"},
    {"VSYNC: %s", nullptr, "ON", "OFF"},
    {"DONE", nullptr, nullptr, nullptr},
};

constexpr float ITEM_X = 320.0f;
constexpr float FIRST_ITEM_Y = 230.0f;
constexpr float ROW_HEIGHT = 32.0f;
// Row centres sit at FIRST_ITEM_Y + 32 item, so row 0 spans 214 to 246: ROWS_TOP lies half a row
// above the first centre, which lets mouseDown divide a click's y straight into a row.
constexpr float ROWS_TOP = 214.0f;

const char* preferenceOf(uint32_t item) {
    // Vsync keeps one preference for full screen and one for a window, so its key follows the
    // current window mode; every other row takes its key from the table.
    if (item == ITEM_VSYNC) {
        return Shell_isFullScreen() ? "vsync_fullscreen" : "vsync_window";
    }
    return items[item].preference;
}

bool preferenceValue(const GameSession& session, const char* name) {
    return Preferences_getBoolean(*session.preferences, name);
}

bool togglePreference(GameSession& session, const char* name) {
    // Answers the new value so that callers can act on it at once.
    const bool value = !preferenceValue(session, name);
    Preferences_set(*session.preferences, name, valueCreateBoolean(value));
    return value;
}

void leave(SettingsScreen& screen) {
    // Written before the transition so the file is saved whichever way the screen is left.
    GameSession_savePreferences(*screen.gameSession);
    MenuScreen_transition(screen, screen.gameSession->settingsFromGame ? "back_to_game" : "back",
                          {"jump", "action"});
}

} // namespace

// Listens for "confirm_quit", which otherEvent handles.
SettingsScreen::SettingsScreen(GameSession* session)
    : MenuScreen(session, MENU_FIXED_KEYS, {"confirm_quit"}) {}

std::unique_ptr<SettingsScreen> SettingsScreen_create(GameSession* session) {
    return std::make_unique<SettingsScreen>(session);
}

void SettingsScreen_itemText(const SettingsScreen& screen, uint32_t item, char* buffer, size_t size) {
    // An item past the table gives an empty string instead of reading beyond items.
    if (item >= SETTINGS_ITEM_COUNT) {
        snprintf(buffer, size, "%s", "");
        return;
    }
    const char* preference = preferenceOf(item);
    if (preference == nullptr) {
        snprintf(buffer, size, "%s", items[item].format);
        return;
    }
    // The full-screen row tells the window's mode, which Alt+Return and the about screen change too.
    const bool value =
        item == ITEM_FULLSCREEN ? Shell_isFullScreen() : preferenceValue(*screen.gameSession, preference);
    // Item 1 with play_sound set gives "SOUND: ON"; the longest text, "FULLSCREEN: OFF", fits the
    // 32 bytes that buildText passes.
    snprintf(buffer, size, items[item].format, value ? items[item].onText : items[item].offText);
}

void SettingsScreen_performItem(SettingsScreen& screen, uint32_t item) {
    GameSession& session = *screen.gameSession;
    if (item == ITEM_CONTROLS) {
        MenuScreen_transition(screen, "controls", {"jump"});
    } else if (item == ITEM_DONE) {
        leave(screen);
    } else if (item == ITEM_FULLSCREEN) {
        // Flips the window's actual mode rather than the stored preference, so the row stays right
        // after other changes to the mode.
        GameSession_setFullScreen(session, !Shell_isFullScreen());
        Shell_redisplay();
    } else if (item == ITEM_VSYNC) {
        const bool fullScreen = Shell_isFullScreen();
        // The toggled preference is applied to the mode read just before, the one whose key was
        // flipped.
        Shell_setVSync(togglePreference(session, preferenceOf(item)), fullScreen);
        Shell_redisplay();
    } else if (item < SETTINGS_ITEM_COUNT) {
        const bool value = togglePreference(session, items[item].preference);
        // Opened from the game, the music plays on behind this screen: turning it off silences it now
        // rather than on the way back. Turning it on waits for play to resume.
        if (item == ITEM_MUSIC && !value && AudioManager_isMusicPlaying()) {
            AudioManager_stopMusic();
        }
        Shell_redisplay();
    }
}

bool SettingsScreen::actionDown(Atom action) {
    if (action == Atom_fromString("up")) {
        // Adding count - 1 rather than subtracting 1 keeps the unsigned index from wrapping: from
        // 0 it goes to 7.
        selectedItem = (selectedItem + SETTINGS_ITEM_COUNT - 1) % SETTINGS_ITEM_COUNT;
        Shell_redisplay();
    } else if (action == Atom_fromString("down")) {
        selectedItem = (selectedItem + 1) % SETTINGS_ITEM_COUNT;
        Shell_redisplay();
    } else if (action == Atom_fromString("left") || action == Atom_fromString("right")) {
        // Left and right flip toggles only; on CONTROLS or DONE they do nothing but still count as
        // handled.
        if (selectedItem != ITEM_CONTROLS && selectedItem != ITEM_DONE) {
            SettingsScreen_performItem(*this, selectedItem);
        }
    } else if (action == Atom_fromString("jump")) {
        SettingsScreen_performItem(*this, selectedItem);
    } else if (action == Atom_fromString("action")) {
        leave(*this);
    } else {
        return false;
    }
    return true;
}

void SettingsScreen::buildText(StreamDrawPass& pass) {
    for (uint32_t item = 0; item < SETTINGS_ITEM_COUNT; item++) {
        char text[32];
        SettingsScreen_itemText(*this, item, text, sizeof text);
        MenuScreen_addText(pass, *font, text, MENU_EM_ITEM, ITEM_X, FIRST_ITEM_Y + ROW_HEIGHT * item, 0.5f,
                           0.5f, item == selectedItem ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT);
    }
}

bool SettingsScreen::mouseDown(const MouseEventData& mouse) {
    // A click at y 300 gives floor((300 - 214) / 32) = 2, the MUSIC row; x is not checked, and
    // clicks above ROWS_TOP are ignored.
    if (mouse.y >= ROWS_TOP) {
        const float row = std::floor((mouse.y - ROWS_TOP) / ROW_HEIGHT);
        if (row < SETTINGS_ITEM_COUNT) {
            SettingsScreen_performItem(*this, static_cast<uint32_t>(row));
        }
    }
    // Answers false even when a row was performed.
    return false;
}

bool SettingsScreen::fixedKeyDown(uint32_t) {
    // Any fixed key leaves, saving the preferences as DONE does.
    leave(*this); // Escape
    return true;
}

bool SettingsScreen::otherEvent(Atom eventID, void*) {
    const GameSession& session = *gameSession;
    // Handled only when testing a level from the editor with unsaved changes and the screen was
    // opened from the game; then the screen leaves first and answers true, otherwise the event
    // stays unhandled.
    if (eventID != Atom_fromString("confirm_quit") || !session.testingLevel || !session.settingsFromGame ||
        !session.unsavedEditorChanges) {
        return false;
    }
    leave(*this);
    return true;
}
