#pragma once

#include "model/LevelPicture.h"
#include "session/GameSessionProgress.h"
#include "ui/MenuScreen.h"

#include <cstdint>
#include <memory>
#include <vector>

struct GLTextureAtlas;

// Where a player who has got somewhere in a set chooses the level to start at: the set's levels as small
// pictures, five by three to a page, each numbered and marked when completed. Completed levels and the
// level after each can be chosen; the others are dimmed. The set's best score stands under the title.
struct LevelSelectScreen : MenuScreen {
    uint32_t levelSetIndex = 0; // the session's set shown, taken at activation
    LevelSetProgress progress;
    uint32_t highlighted = 0;              // level index
    GLTextureAtlas* spriteAtlas = nullptr; // "sprite_atlas.json"

    // The pictures of the page on show, built when the page changes: one run of sprites per level.
    std::vector<LevelPictureSprite> pageSprites;
    std::vector<size_t> pageLevelEnds; // end of each level's run in pageSprites
    uint32_t builtPage = UINT32_MAX;

    explicit LevelSelectScreen(GameSession* session);
    ~LevelSelectScreen() override;

    void activate() override;
    bool actionDown(Atom action) override;
    void buildText(StreamDrawPass& pass) override;
    bool draw(double frameTime) override;
    bool mouseDown(const MouseEventData& mouse) override;
    bool fixedKeyDown(uint32_t keyCode) override;
};

constexpr uint32_t LEVEL_SELECT_COLUMNS = 5;
constexpr uint32_t LEVEL_SELECT_ROWS = 3;
constexpr uint32_t LEVEL_SELECT_PER_PAGE = LEVEL_SELECT_COLUMNS * LEVEL_SELECT_ROWS;
// Pictures are drawn at 3 canvas pixels a tile.
constexpr float LEVEL_SELECT_SCALE = 0.1875f;

std::unique_ptr<LevelSelectScreen> LevelSelectScreen_create(GameSession* session);

uint32_t LevelSelectScreen_levelCount(const LevelSelectScreen& screen);
uint32_t LevelSelectScreen_page(const LevelSelectScreen& screen);
uint32_t LevelSelectScreen_pageCount(const LevelSelectScreen& screen);
// The canvas rectangle of the picture in slot 0 to 14 of a page.
struct LevelSelectRect {
    float left, top, right, bottom;
};
LevelSelectRect LevelSelectScreen_pictureRect(uint32_t slot);
// Starts a game at the level when it can be chosen; answers whether it did.
bool LevelSelectScreen_choose(LevelSelectScreen& screen, uint32_t levelIndex);

// Mouse rows below the grid: the page line and "BACK".
constexpr float LEVEL_SELECT_PAGE_ROW_TOP = 412.0f;
constexpr float LEVEL_SELECT_BACK_ROW_TOP = 436.0f;
