#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/LevelPicture.h"
#include "model/PlayerModel.h"

namespace {

int32_t slotOf(int32_t column, int32_t row) {
    return column + LEVEL_WIDTH * row;
}

// A level with nothing in it, not even the floor, so each case sees only its own block.
std::unique_ptr<LevelModel> emptyLevel() {
    auto level = LevelModel_create();
    for (Block& block : level->blocks) {
        block = Block{};
    }
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        level->blocks[slot].tileX = slot % LEVEL_WIDTH;
        level->blocks[slot].tileY = slot / LEVEL_WIDTH;
    }
    return level;
}

std::vector<LevelPictureSprite> build(const LevelModel& level, const LevelPictureOptions& options) {
    std::vector<LevelPictureSprite> sprites;
    LevelPicture_build(level, options, sprites);
    return sprites;
}

std::vector<std::string> names(const std::vector<LevelPictureSprite>& sprites) {
    std::vector<std::string> result;
    for (const LevelPictureSprite& sprite : sprites) {
        result.emplace_back(sprite.name != nullptr ? sprite.name : "(none)");
    }
    return result;
}

} // namespace

// What one block shows in play and in the editor: play follows the block's state, the editor never
// hides what was placed.
TEST(LevelPicture, BlockLooksInPlayAndInTheEditor) {
    struct Case {
        const char* what;
        int32_t type;
        int32_t row;
        float water;
        uint32_t tick;
        bool on;
        const char* play; // nullptr: not drawn
        const char* editing;
    };
    // Row 20's top edge stands 160 pixels above the level's bottom.
    const Case cases[] = {
        {"stone", BLOCK_TYPE_STONE, 20, -100.0f, 0, false, "stoneblock", "stoneblock"},
        {"dry blue sponge", BLOCK_TYPE_BLUE_SPONGE, 20, 100.0f, 0, false, "blueblock", "blueblock"},
        {"soaked blue sponge", BLOCK_TYPE_BLUE_SPONGE, 20, 200.0f, 0, false, "outline", "blueblock"},
        {"dry yellow sponge", BLOCK_TYPE_YELLOW_SPONGE, 20, 100.0f, 0, false, "outline", "yellowblock"},
        {"soaked yellow sponge", BLOCK_TYPE_YELLOW_SPONGE, 20, 200.0f, 0, false, "yellowblock",
         "yellowblock"},
        {"switchable on", BLOCK_TYPE_SWITCHABLE, 20, -100.0f, 0, true, "switchableblock", "switchableblock"},
        {"switchable off", BLOCK_TYPE_SWITCHABLE, 20, -100.0f, 0, false, nullptr, "switchableblock"},
        {"phasing, on at first", BLOCK_TYPE_PHASING, 20, -100.0f, 0, true, "phasingblock", "phasingblock"},
        {"phasing, off at first", BLOCK_TYPE_PHASING, 20, -100.0f, 0, false, nullptr, "phasingblock"},
        {"phasing in its off period", BLOCK_TYPE_PHASING, 20, -100.0f, 100, true, nullptr, "phasingblock"},
        {"kind beyond the table", 25, 20, -100.0f, 0, false, "stoneblock", "stoneblock"},
    };
    for (const Case& c : cases) {
        auto level = emptyLevel();
        level->waterLevel = c.water;
        Block& block = level->blocks[slotOf(3, c.row)];
        block.type = c.type;
        block.on = c.on;
        block.initiallyOn = c.on;
        block.onPeriod = 1; // a second on, a second off, from tick 0
        block.offPeriod = 1;
        for (bool editing : {false, true}) {
            LevelPictureOptions options;
            options.tick = c.tick;
            options.editing = editing;
            std::vector<LevelPictureSprite> sprites = build(*level, options);
            if (c.water > 0.0f) {
                ASSERT_FALSE(sprites.empty());
                EXPECT_STREQ(sprites.back().name, "water");
                sprites.pop_back();
            }
            const char* expected = editing ? c.editing : c.play;
            if (expected == nullptr) {
                EXPECT_TRUE(sprites.empty()) << c.what;
                continue;
            }
            ASSERT_EQ(sprites.size(), 1u) << c.what << (editing ? " (editing)" : "");
            EXPECT_STREQ(sprites[0].name, expected) << c.what << (editing ? " (editing)" : "");
            // Anchored at the bottom-left corner of its tile, a whole tile in size.
            EXPECT_EQ(sprites[0].left, 48.0f) << c.what;
            EXPECT_EQ(sprites[0].bottom, 16.0f * (c.row + 1)) << c.what;
            EXPECT_EQ(sprites[0].width, 16.0f) << c.what;
            EXPECT_EQ(sprites[0].height, 16.0f) << c.what;
            EXPECT_EQ(sprites[0].alpha, 1.0f) << c.what;
        }
    }
}

TEST(LevelPicture, SpongesFollowTheWaterTheyAreGiven) {
    auto level = emptyLevel();
    level->waterLevel = 0.0f;
    level->blocks[slotOf(3, 20)].type = BLOCK_TYPE_BLUE_SPONGE;
    LevelPictureOptions options;
    options.spongeWaterLevel = 300.0f; // the next level's water, during a scroll
    EXPECT_STREQ(build(*level, options)[0].name, "outline");
}

// Free-moving blocks come after every slot-bound block, whatever their slots; then powerups, the figure
// and the water, in that order.
TEST(LevelPicture, DrawingOrder) {
    auto level = emptyLevel();
    level->blocks[slotOf(0, 0)].type = BLOCK_TYPE_PUSHABLE;
    level->blocks[slotOf(0, 0)].x = 8.0f;
    level->blocks[slotOf(0, 0)].y = 8.0f;
    level->blocks[slotOf(5, 5)].type = BLOCK_TYPE_STONE;
    level->blocks[slotOf(6, 5)].type = BLOCK_TYPE_LADDER;
    level->powerupCount = 4;
    level->powerups[0] = {POWERUP_TYPE_GEM, 1, 1};
    level->powerups[1] = {7, 2, 2}; // no such kind: not drawn
    level->powerups[2] = {POWERUP_TYPE_KEY, 3, 3};
    level->powerups[3] = {POWERUP_TYPE_HEART, 4, 4};
    level->waterLevel = 40.0f;
    LevelPictureOptions options;
    options.startMarker = true;
    const std::vector<std::string> expected = {"stoneblock", "ladder", "boulder",      "gem",
                                               "key",        "heart",  "player_front", "water"};
    EXPECT_EQ(names(build(*level, options)), expected);
}

TEST(LevelPicture, FigureAndWater) {
    auto level = emptyLevel();
    level->playerStartX = 4;
    level->playerStartY = 10;
    level->waterLevel = 600.0f;

    LevelPictureOptions marker;
    marker.startMarker = true;
    marker.yOffset = -480.0f;
    std::vector<LevelPictureSprite> sprites = build(*level, marker);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_STREQ(sprites[0].name, "player_front");
    EXPECT_EQ(sprites[0].left, 64.0f);
    EXPECT_EQ(sprites[0].bottom, 176.0f - 480.0f);
    EXPECT_STREQ(sprites[1].name, "water");
    EXPECT_EQ(sprites[1].bottom, 0.0f);
    EXPECT_EQ(sprites[1].height, 600.0f); // play lets the water run past the top of the canvas

    LevelPictureOptions clipped;
    clipped.clipWater = true;
    sprites = build(*level, clipped);
    ASSERT_EQ(sprites.size(), 1u); // no figure asked for
    EXPECT_EQ(sprites[0].height, 480.0f);

    level->waterLevel = 0.0f; // no water at or below the floor
    EXPECT_TRUE(build(*level, clipped).empty());

    // The player is centred on its whole-pixel position and fades with its fade value.
    auto player = PlayerModel_create(*level);
    player->x = 100.4f;
    player->y = 200.6f;
    player->fade = 51;
    LevelPictureOptions playing;
    playing.player = player.get();
    playing.startMarker = true; // the player wins over the marker
    sprites = build(*level, playing);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_STREQ(sprites[0].name, player->getSpriteName());
    EXPECT_EQ(sprites[0].left, 92.0f);
    EXPECT_EQ(sprites[0].bottom, 209.0f);
    EXPECT_FLOAT_EQ(sprites[0].alpha, 0.2f);
}

// A stroke's preview replaces the level's blocks and powerups; the level still gives start and water.
TEST(LevelPicture, PreviewStandsInForTheLevel) {
    auto level = emptyLevel();
    level->blocks[slotOf(1, 1)].type = BLOCK_TYPE_STONE;
    Block preview[BLOCK_COUNT];
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        preview[slot].tileX = slot % LEVEL_WIDTH;
        preview[slot].tileY = slot / LEVEL_WIDTH;
    }
    preview[slotOf(2, 2)].type = BLOCK_TYPE_ICE;
    preview[slotOf(2, 2)].x = 40.0f;
    preview[slotOf(2, 2)].y = 40.0f;
    Powerup powerups[1] = {{POWERUP_TYPE_HEART, 9, 9}};
    LevelPictureOptions options;
    options.editing = true;
    options.startMarker = true;
    options.blocks = preview;
    options.powerups = powerups;
    options.powerupCount = 1;
    const std::vector<std::string> expected = {"iceblock", "heart", "player_front"};
    EXPECT_EQ(names(build(*level, options)), expected);
}

TEST(LevelPicture, BackgroundGradient) {
    double rgb[3];
    LevelPicture_backgroundColour(0.0, rgb);
    EXPECT_DOUBLE_EQ(rgb[0], 157.0);
    EXPECT_DOUBLE_EQ(rgb[2], 204.0);
    LevelPicture_backgroundColour(256.0, rgb);
    EXPECT_DOUBLE_EQ(rgb[0], 222.0);
    EXPECT_DOUBLE_EQ(rgb[1], 223.0);
    LevelPicture_backgroundColour(512.0, rgb);
    EXPECT_DOUBLE_EQ(rgb[1], 171.0);
    LevelPicture_backgroundColour(128.0, rgb);
    EXPECT_DOUBLE_EQ(rgb[0], (157.0 + 222.0) / 2.0);
}
