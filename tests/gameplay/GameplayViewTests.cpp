#include "GameplayTestSupport.h"

#include <cmath>

using namespace gameplay_test;

namespace {

constexpr Rgb BLACK = {0, 0, 0};
constexpr Rgb WHITE = {255, 255, 255};
constexpr Rgb BELOW_FLOOR = {159, 159, 159}; // 0.625
constexpr Rgb ABOVE_FLOOR = {207, 207, 207}; // 0.8125

struct Recorded {
    std::vector<StreamDrawTextItem> texts;
    std::vector<StreamDrawSpriteItem> sprites;

    int count(const char* sprite) const {
        int n = 0;
        for (const StreamDrawSpriteItem& item : sprites) {
            n += item.key == sprite ? 1 : 0;
        }
        return n;
    }
    bool hasText(const char* text) const {
        for (const StreamDrawTextItem& item : texts) {
            if (item.text == text) {
                return true;
            }
        }
        return false;
    }
};

class GameplayViewDrawTest : public GameplayFixture {
  protected:
    Recorded record(double seconds = 0.0) {
        Recorded recorded;
        {
            StreamDrawRecording recording(&recorded.texts, &recorded.sprites);
            frame(seconds);
        }
        return recorded;
    }
};

TEST(GameplayView, LevelScrollCurveEasesInAndOut) {
    EXPECT_EQ(levelScrollCurveFunc(0.0f), 0.0f);
    EXPECT_EQ(levelScrollCurveFunc(0.5f), 0.5f);
    EXPECT_EQ(levelScrollCurveFunc(1.0f), 1.0f);
    EXPECT_EQ(levelScrollCurveFunc(0.25f), static_cast<float>(std::pow(0.5, 1.9375) * 0.5));
    EXPECT_EQ(levelScrollCurveFunc(0.75f), static_cast<float>(1.0 - std::pow(0.5, 1.9375) * 0.5));
}

TEST(GameplayView, GaugeRowsForBothKindsOfStartingWater) {
    // Water starting below the floor stretches the scale: the floor marker rises off the bottom.
    GameplayGauge below = GameplayView_gauge(-100.0f, -100.0f);
    EXPECT_NEAR(below.marker, 128.0f + 480.0f * 100.0f / 580.0f, 1e-4);
    EXPECT_EQ(below.fillTop, 228.0f);
    GameplayGauge above = GameplayView_gauge(50.0f, 200.0f);
    EXPECT_EQ(above.marker, 228.0f);
    EXPECT_NEAR(above.fillTop, 128.0f + 280.0f * 100.0f / 480.0f, 1e-4);
}

TEST_F(GameplayViewDrawTest, GaugeIsDrawnWithItsMarkerAndFill) {
    addLevel(makeLevel(-100.0f, 0.0f));
    auto second = makeLevel(50.0f, 0.0f);
    addLevel(std::move(second));
    start();
    frame();
    // Marker at about 210.8: the rows just above and below show the two greys, the markers are black.
    EXPECT_EQ(pixel(575, 205), ABOVE_FLOOR);
    EXPECT_EQ(pixel(575, 216), BELOW_FLOOR);
    EXPECT_EQ(pixel(558, 211), BLACK);
    EXPECT_EQ(pixel(594, 211), BLACK);
    EXPECT_NE(pixel(558, 205), BLACK);
    EXPECT_EQ(pixel(560, 180), BLACK); // the frame
    EXPECT_EQ(pixel(591, 180), BLACK);

    ScreenManager_setScreen(*manager, &menu);
    start(false, 1);
    screen->level->waterLevel = 200.0f; // the fill top at 128 + 280 * 100 / 480, about 186.3
    frame();
    // Half-transparent blue over the lighter grey: all of the gauge lies above this level's floor.
    const Rgb water = pixel(575, 200);
    EXPECT_TRUE(near(water, {104, 111, 167}, 4)) << water[0] << " " << water[1] << " " << water[2];
    EXPECT_EQ(pixel(575, 180), ABOVE_FLOOR);
    EXPECT_EQ(pixel(558, 228), BLACK); // the marker on the floor row
}

TEST_F(GameplayViewDrawTest, SidebarTextsAreCutTo15Characters) {
    addLevel(makeLevel());
    addLevel(makeLevel());
    start(false, 1);
    screen->player->score = 12345670;
    screen->player->levelPoints = 8;
    screen->player->keys = 2;
    Recorded recorded = record();
    EXPECT_TRUE(recorded.hasText("Points: 1234567"));
    EXPECT_TRUE(recorded.hasText(" x 3"));
    EXPECT_TRUE(recorded.hasText(" x 2"));
    EXPECT_TRUE(recorded.hasText("Level: 2"));
    for (const StreamDrawTextItem& item : recorded.texts) {
        EXPECT_EQ(item.emHeight, -16.0f);
        EXPECT_EQ(item.alpha, 1.0f);
        EXPECT_EQ(item.red + item.green + item.blue, 0.0f);
    }
    // Sprites are all built before the text, so the frame needs one draw per texture.
    EXPECT_EQ(recorded.count("heart"), 1);
    EXPECT_EQ(recorded.count("key"), 1);
    EXPECT_EQ(recorded.count("sidebar_center"), 1);
}

TEST_F(GameplayViewDrawTest, DyingWithNoLivesLeftStillShowsOne) {
    addLevel(makeLevel());
    start();
    screen->player->lives = 1;
    choosePauseItem(2);
    ASSERT_EQ(screen->player->lives, 0);
    EXPECT_TRUE(record().hasText(" x 1"));
    steps(GAMEPLAY_DEATH_STEPS + 1);
    EXPECT_TRUE(record().hasText(" x 0"));
}

TEST_F(GameplayViewDrawTest, BlocksAreDrawnByKindWithFreeMovingOnesOnTop) {
    std::unique_ptr<LevelModel> level = makeLevel();
    place(*level, 3, 5, BLOCK_TYPE_MOVING);
    place(*level, 4, 5, 25); // not a kind: drawn as stone
    place(*level, 5, 5, BLOCK_TYPE_SWITCHABLE).on = false;
    place(*level, 6, 5, BLOCK_TYPE_SWITCHABLE).on = true;
    place(*level, 7, 5, BLOCK_TYPE_BLUE_SPONGE);
    level->powerups[0] = {POWERUP_TYPE_GEM, 2, 2};
    level->powerups[1] = {7, 3, 2}; // not a powerup type: not drawn
    level->powerupCount = 2;
    addLevel(std::move(level));
    start();
    Recorded recorded = record();
    EXPECT_EQ(recorded.count("stoneblock"), LEVEL_WIDTH + 1);
    EXPECT_EQ(recorded.count("switchableblock"), 1);
    EXPECT_EQ(recorded.count("blueblock"), 1);
    EXPECT_EQ(recorded.count("gem"), 1);
    EXPECT_EQ(recorded.count("water"), 0); // water at -100
    size_t moving = 0;
    size_t lastStatic = 0;
    for (size_t i = 0; i < recorded.sprites.size(); i++) {
        moving = recorded.sprites[i].key == "movingblock" ? i : moving;
        lastStatic = recorded.sprites[i].key == "stoneblock" ? i : lastStatic;
    }
    EXPECT_GT(moving, lastStatic);
    // The stone in row 29: offset at its bottom-left corner with a negative height.
    const StreamDrawSpriteItem& odd = recorded.sprites[0]; // kind 25 at (4, 5)
    EXPECT_EQ(odd.key, "stoneblock");
    EXPECT_EQ(odd.x, 64.0f);
    EXPECT_EQ(odd.y, 96.0f);
    EXPECT_EQ(odd.width, 16.0f);
    EXPECT_EQ(odd.height, -16.0f);
}

TEST_F(GameplayViewDrawTest, SpongeUnderNewWaterIsAnOutlineInBothLevelsOfATransition) {
    for (int i = 0; i < 2; i++) {
        std::unique_ptr<LevelModel> level = makeTopLevel(i == 0 ? -100.0f : 100.0f, 0.0f);
        place(*level, 3, 27, BLOCK_TYPE_BLUE_SPONGE); // top edge 32 pixels above the bottom
        addLevel(std::move(level));
    }
    start();
    EXPECT_EQ(record().count("blueblock"), 1);
    key(KEYCODE_SPACE);
    for (int i = 0; i < 60 && screen->state == GAMEPLAY_STATE_PLAYING; i++) {
        steps(1);
    }
    steps(1);
    ASSERT_EQ(screen->state, GAMEPLAY_STATE_LEVEL_TRANSITION);
    Recorded recorded = record(0.2);
    EXPECT_EQ(recorded.count("outline"), 2);
    EXPECT_EQ(recorded.count("blueblock"), 0);
    EXPECT_EQ(recorded.count("player_front") + recorded.count("player_back"), 0);
    // The old level has moved down by the eased scroll, the new one sits a screen above it.
    float oldFloor = 0.0f;
    float newFloor = 0.0f;
    int floors = 0;
    for (const StreamDrawSpriteItem& item : recorded.sprites) {
        if (item.key == "stoneblock" && item.x == 0.0f) {
            (floors++ == 0 ? oldFloor : newFloor) = item.y;
        }
    }
    ASSERT_EQ(floors, 2);
    EXPECT_GT(oldFloor, 480.0f);
    EXPECT_EQ(newFloor, oldFloor - 480.0f);
    // After 0.7166 seconds the scroll is over and only the new level is drawn.
    recorded = record(0.6);
    EXPECT_EQ(recorded.count("outline"), 1);
    EXPECT_EQ(screen->view->previousLevel, nullptr);
}

TEST_F(GameplayViewDrawTest, BackgroundVeilAndAirBubble) {
    addLevel(makeLevel());
    start();
    frame();
    EXPECT_TRUE(near(pixel(0, 100), {157, 171, 204}));
    EXPECT_TRUE(near(pixel(256, 100), {222, 223, 224}));
    EXPECT_TRUE(near(pixel(511, 100), {157, 171, 204}));

    // The shader's bubble shrinks with the air.
    ASSERT_FALSE(screen->view->noShaderMode);
    const Rgb fullAir = pixel(576 + 45, 306);
    screen->player->breath = 0;
    frame();
    EXPECT_NE(pixel(576 + 45, 306), fullAir);
    screen->player->breath = PLAYER_BREATH_MAX;

    // The ring fallback: a full bubble has its 2-pixel rim at radius 48 to 50.
    screen->view->noShaderMode = true;
    frame();
    EXPECT_EQ(pixel(576 + 49, 306), WHITE);
    EXPECT_EQ(pixel(576 - 49, 306), WHITE);
    EXPECT_NE(pixel(576 + 45, 306), WHITE);
    screen->player->breath = PLAYER_BREATH_MAX / 2; // half the air: radius 25
    frame();
    EXPECT_EQ(pixel(576, 306 + 24), WHITE);
    EXPECT_NE(pixel(576 + 49, 306), WHITE);

    tap(KEYCODE_ESCAPE);
    frame();
    const Rgb veiled = pixel(0, 300); // background under three quarters of white
    EXPECT_TRUE(near(veiled, {230, 234, 242}, 4)) << veiled[0] << " " << veiled[1] << " " << veiled[2];
}

} // namespace
