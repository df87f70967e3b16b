/*
 * Shows one page of the selected set's levels as small pictures in a five by three grid and starts
 * a game at a chosen level. The highlighted level index decides the page: moving it past a page's
 * edge turns the page, and buildPage rebuilds the cached sprites only when that page differs from
 * builtPage. draw lays the picture backgrounds, then hands buildScreen to MenuScreen_drawText,
 * which adds each level's sprite run, the veils on levels that can't be chosen, the highlight's
 * frame, gems on completed levels and the text, in that order. activate reloads the progress and
 * resets builtPage; the sprite atlas is referenced in the constructor and released in the
 * destructor.
 */
#include "menus/LevelSelectScreen.h"

#include "graphics/GLBitmapFont.h"
#include "graphics/GLTextureAtlas.h"
#include "platform/Shell.h"
#include "session/GameSession.h"
#include "ui/LevelPictureDraw.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <span>

namespace {

constexpr const char* ATLAS_TYPE = "texture_atlas";
constexpr const char* ATLAS_NAME = "sprite_atlas.json";

constexpr float ITEM_X = 320.0f;
constexpr float GRID_LEFT = 40.0f;
constexpr float GRID_TOP = 72.0f;
constexpr float PICTURE_WIDTH = LEVEL_PIXEL_WIDTH * LEVEL_SELECT_SCALE;   // 96
constexpr float PICTURE_HEIGHT = LEVEL_PIXEL_HEIGHT * LEVEL_SELECT_SCALE; // 90
// Steps of 116 across and 114 down: columns start at x 40, 156, 272, 388 and 504, rows at y 72,
// 186 and 300, so the grid ends at x 600 and y 390, above the page row at 412.
constexpr float COLUMN_STEP = PICTURE_WIDTH + 20.0f;
constexpr float ROW_STEP = PICTURE_HEIGHT + 24.0f;
constexpr float FRAME = 3.0f;
// A level that cannot be chosen yet shows through a veil of the page's white.
constexpr float VEIL_ALPHA = 0.65f;

// A set index at or past the session's count gives null, which every caller treats as a set with
// no levels.
const LevelSetModel* shownSet(const LevelSelectScreen& screen) {
    const GameSession& session = *screen.gameSession;
    return screen.levelSetIndex < session.levelSetCount ? session.levelSets[screen.levelSetIndex].get()
                                                        : nullptr;
}

void goBack(LevelSelectScreen& screen) {
    MenuScreen_transition(screen, "back", {"jump", "action", "pause"});
}

void highlight(LevelSelectScreen& screen, int64_t level) {
    const uint32_t count = LevelSelectScreen_levelCount(screen);
    if (count == 0) {
        return;
    }
    // Clamped, not wrapped: from level 0, left asks for -1 and stays at 0; the signed argument
    // lets such targets go below zero.
    screen.highlighted = static_cast<uint32_t>(std::clamp<int64_t>(level, 0, count - 1));
    Shell_redisplay();
}

void turnPage(LevelSelectScreen& screen, int delta) {
    const uint32_t pages = LevelSelectScreen_pageCount(screen);
    if (pages < 2) {
        return;
    }
    // Going back adds pages - 1 so the unsigned sum wraps to the previous page. Example: 32 levels
    // make 3 pages; from level 7, back goes to page 2 slot 7, level 37, which the clamp lowers to
    // 31, the last.
    const uint32_t page = (LevelSelectScreen_page(screen) + (delta < 0 ? pages - 1 : 1)) % pages;
    highlight(screen, static_cast<int64_t>(page) * LEVEL_SELECT_PER_PAGE +
                          screen.highlighted % LEVEL_SELECT_PER_PAGE);
}

// The pictures of the page on show, drawn by the same level picture as play, at tick 0 with the player
// on its start tile; rebuilt only when the page changes.
void buildPage(LevelSelectScreen& screen) {
    const uint32_t page = LevelSelectScreen_page(screen);
    // A builtPage of UINT32_MAX matches no page, so the reset in activate forces a rebuild even
    // when the page number repeats.
    if (screen.builtPage == page) {
        return;
    }
    screen.builtPage = page;
    screen.pageSprites.clear();
    screen.pageLevelEnds.clear();
    const LevelSetModel* set = shownSet(screen);
    LevelPictureOptions options;
    options.startMarker = true;
    options.clipWater = true;
    for (uint32_t level = page * LEVEL_SELECT_PER_PAGE;
         set != nullptr && level < set->levelCount && level < (page + 1) * LEVEL_SELECT_PER_PAGE; level++) {
        LevelPicture_build(*set->levels[level], options, screen.pageSprites);
        // Each end is the running sprite count, so slot i's run goes from the previous end (0 for
        // slot 0) to this one.
        screen.pageLevelEnds.push_back(screen.pageSprites.size());
    }
}

void addRect(StreamDrawPass& pass, float left, float top, float right, float bottom, MenuColour colour) {
    // A quad given by its corners, with all texture coordinates zero.
    StreamDraw_addQuad(pass, left, top, right, bottom, 0.0f, 0.0f, 0.0f, 0.0f, colour.red, colour.green,
                       colour.blue, colour.alpha);
}

void buildScreen(StreamDrawPass& pass, void* context) {
    // The context is the screen that draw passes to MenuScreen_drawText.
    LevelSelectScreen& screen = *static_cast<LevelSelectScreen*>(context);
    const uint32_t first = LevelSelectScreen_page(screen) * LEVEL_SELECT_PER_PAGE;
    size_t begin = 0;
    for (size_t slot = 0; slot < screen.pageLevelEnds.size(); slot++) {
        const size_t end = screen.pageLevelEnds[slot];
        const LevelSelectRect rect = LevelSelectScreen_pictureRect(static_cast<uint32_t>(slot));
        // Without the atlas the pictures are skipped, but begin still advances so the runs stay
        // aligned.
        if (screen.spriteAtlas != nullptr) {
            const std::span<const LevelPictureSprite> run(screen.pageSprites.data() + begin, end - begin);
            LevelPictureDraw_addSprites(pass, *screen.spriteAtlas, run, rect.left, rect.top,
                                        LEVEL_SELECT_SCALE);
        }
        begin = end;
    }
    // Veils, the highlight's frame and the completed marks over the pictures.
    StreamDraw_setTexture(pass, 0);
    for (size_t slot = 0; slot < screen.pageLevelEnds.size(); slot++) {
        const uint32_t level = first + static_cast<uint32_t>(slot);
        const LevelSelectRect rect = LevelSelectScreen_pictureRect(static_cast<uint32_t>(slot));
        if (!LevelSetProgress_isReachable(screen.progress, level)) {
            addRect(pass, rect.left, rect.top, rect.right, rect.bottom, {1.0f, 1.0f, 1.0f, VEIL_ALPHA});
        }
        if (level == screen.highlighted) {
            const MenuColour blue = MENU_COLOUR_HIGHLIGHT;
            // The frame is four 3-pixel strips around the picture: top and bottom span the
            // corners, left and right fill between them.
            addRect(pass, rect.left - FRAME, rect.top - FRAME, rect.right + FRAME, rect.top, blue);
            addRect(pass, rect.left - FRAME, rect.bottom, rect.right + FRAME, rect.bottom + FRAME, blue);
            addRect(pass, rect.left - FRAME, rect.top, rect.left, rect.bottom, blue);
            addRect(pass, rect.right, rect.top, rect.right + FRAME, rect.bottom, blue);
        }
    }
    for (size_t slot = 0; slot < screen.pageLevelEnds.size() && screen.spriteAtlas != nullptr; slot++) {
        const uint32_t level = first + static_cast<uint32_t>(slot);
        // Levels past the end of the completed list count as not completed.
        if (level < screen.progress.completed.size() && screen.progress.completed[level]) {
            const LevelSelectRect rect = LevelSelectScreen_pictureRect(static_cast<uint32_t>(slot));
            StreamDraw_addSprite(pass, *screen.spriteAtlas, "gem", rect.right - 12.0f, rect.top + 12.0f, 0.0f,
                                 0.0f, 16.0f, -16.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    // Text needs the font; without it the pictures and marks still go in.
    if (screen.font != nullptr) {
        screen.buildText(pass);
    }
}

} // namespace

LevelSelectScreen::LevelSelectScreen(GameSession* session) : MenuScreen(session, MENU_FIXED_KEYS) {
    spriteAtlas = ResourceManager_referenceResourceAs<GLTextureAtlas>(*session->resourceManager, ATLAS_TYPE,
                                                                      ATLAS_NAME);
}

// Released only when the constructor's reference succeeded.
LevelSelectScreen::~LevelSelectScreen() {
    if (spriteAtlas != nullptr) {
        gameSession->resourceManager->releaseResource(ATLAS_TYPE, ATLAS_NAME);
    }
}

std::unique_ptr<LevelSelectScreen> LevelSelectScreen_create(GameSession* session) {
    return std::make_unique<LevelSelectScreen>(session);
}

uint32_t LevelSelectScreen_levelCount(const LevelSelectScreen& screen) {
    const LevelSetModel* set = shownSet(screen);
    return set != nullptr ? set->levelCount : 0;
}

uint32_t LevelSelectScreen_page(const LevelSelectScreen& screen) {
    // The page follows from the highlight alone: level 16 is on page 1.
    return screen.highlighted / LEVEL_SELECT_PER_PAGE;
}

uint32_t LevelSelectScreen_pageCount(const LevelSelectScreen& screen) {
    // Rounds up: 31 levels make (31 + 14) / 15 = 3 pages; no set makes 0.
    return (LevelSelectScreen_levelCount(screen) + LEVEL_SELECT_PER_PAGE - 1) / LEVEL_SELECT_PER_PAGE;
}

LevelSelectRect LevelSelectScreen_pictureRect(uint32_t slot) {
    const float left = GRID_LEFT + COLUMN_STEP * static_cast<float>(slot % LEVEL_SELECT_COLUMNS);
    const float top = GRID_TOP + ROW_STEP * static_cast<float>(slot / LEVEL_SELECT_COLUMNS);
    return {left, top, left + PICTURE_WIDTH, top + PICTURE_HEIGHT};
}

bool LevelSelectScreen_choose(LevelSelectScreen& screen, uint32_t levelIndex) {
    GameSession& session = *screen.gameSession;
    // Refuses when no set is shown or the level can't be reached, so a press on a dimmed picture
    // starts nothing.
    if (shownSet(screen) == nullptr || !LevelSetProgress_isReachable(screen.progress, levelIndex)) {
        return false;
    }
    // Play plays the selected set, which is the one shown.
    session.selectedLevelSetIndex = screen.levelSetIndex;
    session.activeLevelIndex = levelIndex;
    session.testingLevel = false;
    MenuScreen_transition(screen, "start_game", {"jump"});
    return true;
}

void LevelSelectScreen::activate() {
    levelSetIndex = gameSession->selectedLevelSetIndex;
    // Progress is reloaded on each activation, so marks, veils and the best score follow play
    // since the last visit.
    progress = GameSession_levelSetProgress(*gameSession, levelSetIndex);
    // The highlight starts at the first open level, which also picks the page shown.
    highlighted = LevelSetProgress_firstOpenLevel(progress);
    builtPage = UINT32_MAX;
    MenuScreen::activate();
}

bool LevelSelectScreen::actionDown(Atom action) {
    const int64_t at = highlighted;
    if (action == Atom_fromString("left")) {
        highlight(*this, at - 1);
    } else if (action == Atom_fromString("right")) {
        highlight(*this, at + 1);
    } else if (action == Atom_fromString("up")) {
        // Up and down move by a row of five, and the page turns with the highlight. Example: from
        // level 12 on page 0, down asks for 17, on page 1; from 2, up asks for -3, clamped to 0.
        highlight(*this, at - static_cast<int64_t>(LEVEL_SELECT_COLUMNS));
    } else if (action == Atom_fromString("down")) {
        highlight(*this, at + static_cast<int64_t>(LEVEL_SELECT_COLUMNS));
    } else if (action == Atom_fromString("jump")) {
        LevelSelectScreen_choose(*this, highlighted);
    } else if (action == Atom_fromString("action") || action == Atom_fromString("pause")) {
        goBack(*this); // the gamepad's way back
    } else {
        return false;
    }
    return true;
}

void LevelSelectScreen::buildText(StreamDrawPass& pass) {
    const LevelSetModel* set = shownSet(*this);
    MenuScreen_addText(pass, *font, set != nullptr ? set->name.c_str() : "", MENU_EM_ITEM, ITEM_X, 22.0f,
                       0.5f, 0.5f, MENU_COLOUR_TEXT);
    char line[64];
    // bestScore is printed as a signed 64-bit value through PRId64.
    std::snprintf(line, sizeof line, "Best score: %" PRId64, progress.bestScore);
    MenuScreen_addText(pass, *font, line, MENU_EM_SMALL, ITEM_X, 48.0f, 0.5f, 0.5f, MENU_COLOUR_TEXT);
    const uint32_t first = LevelSelectScreen_page(*this) * LEVEL_SELECT_PER_PAGE;
    for (size_t slot = 0; slot < pageLevelEnds.size(); slot++) {
        const uint32_t level = first + static_cast<uint32_t>(slot);
        const LevelSelectRect rect = LevelSelectScreen_pictureRect(static_cast<uint32_t>(slot));
        // Numbers are shown from 1: slot 0 of page 1 reads "16".
        std::snprintf(line, sizeof line, "%u", level + 1);
        // The highlight colour wins over the reachable and disabled colours.
        const MenuColour colour = level == highlighted                            ? MENU_COLOUR_HIGHLIGHT
                                  : LevelSetProgress_isReachable(progress, level) ? MENU_COLOUR_TEXT
                                                                                  : MENU_COLOUR_DISABLED;
        MenuScreen_addText(pass, *font, line, MENU_EM_SMALL, (rect.left + rect.right) / 2.0f,
                           rect.bottom + 4.0f, 0.5f, 1.0f, colour);
    }
    const uint32_t pages = LevelSelectScreen_pageCount(*this);
    // The page line shows only with more than one page, though mouseDown still reads its row.
    if (pages > 1) {
        std::snprintf(line, sizeof line, "< Page %u of %u >", LevelSelectScreen_page(*this) + 1, pages);
        MenuScreen_addText(pass, *font, line, MENU_EM_SMALL, ITEM_X, 422.0f, 0.5f, 0.5f, MENU_COLOUR_TEXT);
    }
    // Always in the text colour: keys reach back through "action", "pause" or Escape, not by
    // highlighting it.
    MenuScreen_addText(pass, *font, "BACK", MENU_EM_ITEM, ITEM_X, 454.0f, 0.5f, 0.5f, MENU_COLOUR_TEXT);
}

bool LevelSelectScreen::draw(double) {
    MenuScreen_beginDraw();
    // Built before drawing, since the backgrounds and buildScreen both walk pageLevelEnds.
    buildPage(*this);
    for (size_t slot = 0; slot < pageLevelEnds.size(); slot++) {
        const LevelSelectRect rect = LevelSelectScreen_pictureRect(static_cast<uint32_t>(slot));
        LevelPictureDraw_background(rect.left, rect.top, LEVEL_SELECT_SCALE);
    }
    // Blending lets the veils' alpha of 0.65 show the pictures through.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    MenuScreen_drawText(vertexBufferID, indexBufferID, buildScreen, this);
    return true;
}

bool LevelSelectScreen::mouseDown(const MouseEventData& mouse) {
    // Checked from the bottom up: y 436 or more is "BACK", 412 up to 436 the page line, anything
    // above that the grid.
    if (mouse.y >= LEVEL_SELECT_BACK_ROW_TOP) {
        goBack(*this);
        return true;
    }
    if (mouse.y >= LEVEL_SELECT_PAGE_ROW_TOP) {
        // The left half of the page line turns back a page and the right half forward, matching
        // its "<" and ">".
        turnPage(*this, mouse.x < ITEM_X ? -1 : 1);
        return true;
    }
    const uint32_t first = LevelSelectScreen_page(*this) * LEVEL_SELECT_PER_PAGE;
    const uint32_t count = LevelSelectScreen_levelCount(*this);
    // Only slots holding a level of the set are tested; presses in the gaps between pictures fall
    // through unhandled.
    for (uint32_t slot = 0; slot < LEVEL_SELECT_PER_PAGE && first + slot < count; slot++) {
        const LevelSelectRect rect = LevelSelectScreen_pictureRect(slot);
        if (mouse.x >= rect.left && mouse.x < rect.right && mouse.y >= rect.top && mouse.y < rect.bottom) {
            highlight(*this, first + slot);
            LevelSelectScreen_choose(*this, first + slot); // a dimmed level only takes the highlight
            return true;
        }
    }
    return false;
}

bool LevelSelectScreen::fixedKeyDown(uint32_t) {
    goBack(*this); // Escape
    return true;
}
