/*
 * Shows the game's history, title line, version and web address, with two items, "VISIT WEBSITE"
 * and "BACK", chosen by keys, actions or the mouse. selectedItem is the one piece of state:
 * actionDown, mouseDown and fixedKeyDown set it and act on it, and buildText reads it to colour
 * the two items. Both ways back end in MenuScreen_transition with "back"; visiting the web site
 * keeps the screen open.
 */
#include "menus/AboutScreen.h"

#include "platform/KeyCodes.h"
#include "platform/Shell.h"

#include <cmath>
#include <cstdio>

const char* const ABOUT_TITLE_LINE = "Floodspire Classic, a tower, a tide and you";

// Each line fits between x 80 and the canvas's right edge at em 16.
const char* const ABOUT_HISTORY[ABOUT_HISTORY_LINE_COUNT] = {
    "Long ago the river town of Mossgate raised a spire of",
    "stone blocks to watch for floods. One wet spring the",
    "river rose faster than anyone could climb, and the",
    "tower filled from the cellar up. Its keepers had built",
    "it to be clever: sponges to drink the water, switches",
    "and gates, ladders, teleports and ice that melts.",
    "Now the tide returns with every visitor. Climb block",
    "by block, keep your breath, gather keys, hearts and",
    "gems, and reach the top before the water reaches you.",
    "",
    "This game began as a small puzzle platformer written",
    "for fun on long evenings. It is rebuilt here for Linux",
    "with a level editor, so that every tower you can",
    "imagine can be drawn, flooded and shared. Thank you",
    "for playing, and mind the water.",
};

namespace {

// Items are centred on x 320; WEBSITE_Y and BACK_Y are the middles of the two 32-pixel mouse rows
// that start at ROWS_TOP, 406 to 438 and 438 to 470.
constexpr float ITEM_X = 320.0f;
constexpr float WEBSITE_Y = 422.0f;
constexpr float BACK_Y = 454.0f;
constexpr float ROWS_TOP = 406.0f;
constexpr float ROW_HEIGHT = 32.0f;

void goBack(AboutScreen& screen) {
    MenuScreen_transition(screen, "back", {"jump", "action"});
}

void visitWebsite(const AboutScreen& screen) {
    // Full screen is left before the address is checked, so it happens even when nothing will
    // open.
    if (Shell_isFullScreen()) {
        Shell_exitFullScreen();
    }
    if (!screen.websiteAddress.empty()) {
        Shell_openURL(screen.websiteAddress.c_str());
    }
}

} // namespace

AboutScreen::AboutScreen(GameSession* session) : MenuScreen(session, MENU_VERTICAL_FIXED_KEYS) {}

std::unique_ptr<AboutScreen> AboutScreen_create(GameSession* session) {
    return std::make_unique<AboutScreen>(session);
}

bool AboutScreen::actionDown(Atom action) {
    if (action == Atom_fromString("up") || action == Atom_fromString("down")) {
        // With two items, up and down both toggle; from 2, left by a press below "BACK", (2 + 1) %
        // 2 gives 1, "BACK".
        selectedItem = (selectedItem + 1) % 2;
        Shell_redisplay();
    } else if (action == Atom_fromString("jump")) {
        if (selectedItem == 0) {
            visitWebsite(*this);
        } else if (selectedItem == 1) {
            goBack(*this);
        }
    } else if (action == Atom_fromString("action")) {
        // Backs out whatever is highlighted, moving the highlight to "BACK" first.
        selectedItem = 1;
        goBack(*this);
    } else {
        return false;
    }
    return true;
}

void AboutScreen::buildText(StreamDrawPass& pass) {
    MenuScreen_addText(pass, *font, "VISIT WEBSITE", MENU_EM_ITEM, ITEM_X, WEBSITE_Y, 0.5f, 0.5f,
                       selectedItem == 0 ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT);
    MenuScreen_addText(pass, *font, "BACK", MENU_EM_ITEM, ITEM_X, BACK_Y, 0.5f, 0.5f,
                       selectedItem == 1 ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT);
    MenuScreen_addText(pass, *font, "HISTORY", MENU_EM_SMALL, ITEM_X, 32.0f, 0.5f, 1.0f, MENU_COLOUR_TEXT);
    for (uint32_t line = 0; line < ABOUT_HISTORY_LINE_COUNT; line++) {
        MenuScreen_addText(pass, *font, ABOUT_HISTORY[line], MENU_EM_SMALL, 80.0f, 50.0f + 18.0f * line, 0.0f,
                           1.0f, MENU_COLOUR_TEXT);
    }
    MenuScreen_addText(pass, *font, ABOUT_TITLE_LINE, MENU_EM_SMALL, ITEM_X, 338.0f, 0.5f, 1.0f,
                       MENU_COLOUR_TEXT);
    // 24 bytes hold "Version " and three numbers with two dots; snprintf cuts anything longer to
    // 23 characters.
    char version[24];
    snprintf(version, sizeof version, "Version %u.%u.%u", ABOUT_VERSION_MAJOR, ABOUT_VERSION_MINOR,
             ABOUT_VERSION_PATCH);
    MenuScreen_addText(pass, *font, version, MENU_EM_SMALL, ITEM_X, 356.0f, 0.5f, 1.0f, MENU_COLOUR_TEXT);
    MenuScreen_addText(pass, *font, websiteAddress.c_str(), MENU_EM_SMALL, ITEM_X, 374.0f, 0.5f, 1.0f,
                       MENU_COLOUR_TEXT);
}

bool AboutScreen::mouseDown(const MouseEventData& mouse) {
    if (mouse.y < ROWS_TOP) {
        return false;
    }
    // Example: y 450 gives floor(44 / 32) = 1, "BACK"; y 470 gives 2, which selects neither.
    const float row = std::floor((mouse.y - ROWS_TOP) / ROW_HEIGHT);
    // Below "BACK" the highlight goes to neither item, as the row number says.
    selectedItem = row >= 2.0f ? 2 : static_cast<uint32_t>(row);
    if (selectedItem == 0) {
        visitWebsite(*this);
    } else if (selectedItem == 1) {
        goBack(*this);
    }
    Shell_redisplay();
    // The press is reported unhandled even when an item acted on it.
    return false;
}

// The key code is ignored, so whichever fixed key arrives, the screen goes back.
bool AboutScreen::fixedKeyDown(uint32_t) {
    selectedItem = 1; // Escape
    goBack(*this);
    return true;
}
