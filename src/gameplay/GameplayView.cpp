/*
 * Draws the gameplay screen on a 640 by 480 canvas: the level, during a transition both the level
 * being left and the new one scrolling in, then the sidebar with lives, keys, points and level
 * number, the water gauge, the air bubble and a white veil while paused. GameplayView_draw
 * advances the transition, clears to the background, hands GameplayView_buildFrame to
 * StreamDraw_draw as a callback with the view as its context, and afterwards draws the gauge,
 * bubble and veil in immediate mode on top. GameplayView_beginLevelTransition copies whatever
 * screen.level holds at the call, so that copy is the level that scrolls away.
 */
#include "gameplay/GameplayView.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gameplay/GameplayScreen.h"
#include "graphics/GLBitmapFont.h"
#include "graphics/GLSLShader.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "framework/ResourceManager.h"
#include "ui/LevelPictureDraw.h"
#include "ui/StreamDraw.h"

namespace {

// GameplayView_draw maps this canvas with glOrtho and y growing downwards, so row 0 is the top.
constexpr float CANVAS_WIDTH = 640.0f;
constexpr float CANVAS_HEIGHT = 480.0f;
constexpr float LEVEL_WIDTH_PIXELS = static_cast<float>(LEVEL_PIXEL_WIDTH);
constexpr float LEVEL_HEIGHT_PIXELS = static_cast<float>(LEVEL_PIXEL_HEIGHT);

// The sidebar texts are formatted into buffers of this size, so each shows at most 15 characters.
constexpr size_t SIDEBAR_TEXT_SIZE = 16;

// The gauge maps water levels to rows between these two.
constexpr float GAUGE_TOP = 128.0f;
// The gauge's black frame is drawn one row outside these, from 127 to 229.
constexpr float GAUGE_BOTTOM = 228.0f;
constexpr float GAUGE_SPAN = GAUGE_BOTTOM - GAUGE_TOP;

// The shader quad in drawAirBubble spans 526 to 626 and 256 to 356, which is this centre plus or
// minus the radius.
constexpr float BUBBLE_CENTRE_X = 576.0f;
constexpr float BUBBLE_CENTRE_Y = 306.0f;
constexpr float BUBBLE_RADIUS = 50.0f;
constexpr float BUBBLE_RING_WIDTH = 2.0f;

struct SidebarPiece {
    const char* sprite;
    float x, y, width, height;
};

// Corners and edges around the centre, then the lives and keys icons; drawn with relative origin (0, 1)
// and negative heights, so each extends downwards from its offset.
constexpr SidebarPiece SIDEBAR_PIECES[] = {
    {"sidebar_topleft", 512, 0, 5, -5},
    {"sidebar_top", 517, 0, 118, -5},
    {"sidebar_topright", 635, 0, 5, -5},
    {"sidebar_left", 512, 5, 5, -470},
    {"sidebar_center", 517, 5, 118, -470},
    {"sidebar_right", 635, 5, 5, -470},
    {"sidebar_bottomleft", 512, 475, 5, -5},
    {"sidebar_bottom", 517, 475, 118, -5},
    {"sidebar_bottomright", 635, 475, 5, -5},
    {"heart", 520, 8, 16, -16},
    {"key", 576, 8, 16, -16},
};

// One level of the frame at a y offset: sponges follow the water of the level being played, also in the
// level scrolling away, and the player stands only in the current level.
void addLevel(StreamDrawPass& pass, const GameplayView& view, const LevelModel& level, float yOffset) {
    const GameplayScreen& screen = *view.gameplayScreen;
    LevelPictureOptions options;
    options.tick = static_cast<uint32_t>(screen.tickCount);
    options.yOffset = yOffset;
    // Always the played level's water, also while drawing the copy that scrolls away.
    options.spongeWaterLevel = screen.level->waterLevel;
    // The player is also hidden while the water rises at level completion and while the next level
    // scrolls in.
    if (&level == screen.level.get() && screen.player && screen.state != GAMEPLAY_STATE_LEVEL_COMPLETE &&
        screen.state != GAMEPLAY_STATE_LEVEL_TRANSITION) {
        options.player = screen.player.get();
    }
    // Built again for each of the two passes; the vector keeps its room from frame to frame.
    std::vector<LevelPictureSprite>& sprites = view.levelSprites;
    sprites.clear();
    LevelPicture_build(level, options, sprites);
    // The offset already went into the options, so the sprites are added at scale 1 with no
    // further shift.
    LevelPictureDraw_addSprites(pass, *view.atlas, sprites, 0.0f, 0.0f, 1.0f);
}

void addSidebarText(StreamDrawPass& pass, const GLBitmapFont& font, const char* text, float x, float y) {
    StreamDraw_addText(pass, font, text, -16.0f, x, y, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void addSidebar(StreamDrawPass& pass, const GameplayView& view) {
    const GameplayScreen& screen = *view.gameplayScreen;
    // Without an atlas the frame and icons are skipped, but the texts below are still drawn if the
    // font exists.
    if (view.atlas != nullptr) {
        for (const SidebarPiece& piece : SIDEBAR_PIECES) {
            StreamDraw_addSprite(pass, *view.atlas, piece.sprite, piece.x, piece.y, 0.0f, 1.0f, piece.width,
                                 piece.height, 1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    if (view.font == nullptr || !screen.player) {
        return;
    }
    const PlayerModel& player = *screen.player;
    char text[SIDEBAR_TEXT_SIZE];
    // The life being lost still shows while dying, so the count drops when the retry begins.
    const int lives = player.lives + (screen.state == GAMEPLAY_STATE_DYING ? 1 : 0);
    std::snprintf(text, sizeof text, " x %d", lives);
    addSidebarText(pass, *view.font, text, 536.0f, 25.0f);
    std::snprintf(text, sizeof text, " x %d", static_cast<int>(player.keys));
    addSidebarText(pass, *view.font, text, 592.0f, 25.0f);
    // The sum of score and levelPoints, e.g. 1200 and 35 show "Points: 1235"; with the 16-byte
    // buffer only seven digits fit after "Points: ", longer numbers are cut by snprintf.
    std::snprintf(text, sizeof text, "Points: %ld", static_cast<long>(player.score + player.levelPoints));
    addSidebarText(pass, *view.font, text, 520.0f, 41.0f);
    std::snprintf(text, sizeof text, "Level: %d", static_cast<int>(screen.levelIndex + 1));
    addSidebarText(pass, *view.font, text, 520.0f, 57.0f);
}

// Emits the four corners of an axis-aligned quad, so it must be called between glBegin(GL_QUADS)
// and glEnd.
void fillRect(float x0, float y0, float x1, float y1) {
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
}

void drawGauge(const GameplayScreen& screen) {
    // The level set's own level gives the starting water, since screen.level is the copy whose
    // water changes; without a set or with an index past its end the current water is used.
    float startWaterLevel = screen.level->waterLevel;
    if (screen.levelSet != nullptr && screen.levelIndex < screen.levelSet->levels.size()) {
        startWaterLevel = screen.levelSet->levels[screen.levelIndex]->waterLevel;
    }
    const GameplayGauge gauge = GameplayView_gauge(startWaterLevel, screen.level->waterLevel);
    const float m = gauge.marker;
    // Drawn in order so later quads cover earlier ones: the black frame and the marker ticks on
    // both sides, dark grey below the marker, light grey above it, then the translucent blue water
    // from its top down to the bottom.
    glBegin(GL_QUADS);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    fillRect(560.0f, 127.0f, 592.0f, 229.0f);
    fillRect(557.0f, m, 559.0f, m + 1.0f);
    fillRect(593.0f, m, 595.0f, m + 1.0f);
    glColor4f(0.625f, 0.625f, 0.625f, 1.0f);
    fillRect(561.0f, m, 591.0f, GAUGE_BOTTOM);
    glColor4f(0.8125f, 0.8125f, 0.8125f, 1.0f);
    fillRect(561.0f, GAUGE_TOP, 591.0f, m);
    glColor4f(0.0f, 15.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f);
    fillRect(561.0f, gauge.fillTop, 591.0f, GAUGE_BOTTOM);
    glEnd();
}

// One ring of quads as a strip: outer points at radius, inner ones the ring's width further in; an inner
// coordinate that would pass the centre stays at it.
void drawRingStrip(float radius, int pairs, double firstAngle, double angleStep, float ySign) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < pairs; i++) {
        const double angle = firstAngle + i * angleStep;
        const float c = static_cast<float>(std::cos(angle));
        const float s = static_cast<float>(std::sin(angle));
        const float outerX = radius * c;
        const float outerY = radius * s;
        float innerX = outerX - BUBBLE_RING_WIDTH * c;
        float innerY = outerY - BUBBLE_RING_WIDTH * s;
        // A sign flip means subtracting the ring width crossed the centre: with radius 1 and width
        // 2 the outer x is c and the inner would be -c, so the inner point is pinned to 0.
        if ((innerX < 0.0f) != (outerX < 0.0f)) {
            innerX = 0.0f;
        }
        if ((innerY < 0.0f) != (outerY < 0.0f)) {
            innerY = 0.0f;
        }
        glVertex2f(BUBBLE_CENTRE_X + outerX, BUBBLE_CENTRE_Y + ySign * outerY);
        glVertex2f(BUBBLE_CENTRE_X + innerX, BUBBLE_CENTRE_Y + ySign * innerY);
    }
    glEnd();
}

void drawAirBubble(GameplayView& view, const PlayerModel& player) {
    // Air as a fraction of PLAYER_BREATH_MAX, 0 when breathless and 1 when full.
    const float air = static_cast<float>(player.breath) / static_cast<float>(PLAYER_BREATH_MAX);
    if (!view.noShaderMode && view.shader) {
        GLSLShader& shader = *view.shader;
        shader.activate();
        // The shader gets the air fraction as "radius"; the texture coordinates run from -1 to 1
        // across the quad.
        glUniform1f(shader.getUniformLocation("radius"), air);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(-1.0f, -1.0f);
        glVertex2f(526.0f, 356.0f);
        glTexCoord2f(1.0f, -1.0f);
        glVertex2f(626.0f, 356.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(626.0f, 256.0f);
        glTexCoord2f(-1.0f, 1.0f);
        glVertex2f(526.0f, 256.0f);
        glEnd();
        shader.deactivate();
        return;
    }
    // Quantised so that the ring only changes size in whole steps.
    const float r = std::floor(air * 50.0f) / 50.0f;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // 128 pairs spaced 2π/127 apart make the last pair land on the first, closing the ring.
    drawRingStrip(BUBBLE_RADIUS * r, 128, 0.0, 2.0 * M_PI / 127.0, 1.0f);
    // The highlight, in the upper left of the bubble.
    drawRingStrip(35.0f * r, 48, 1.7825958, 1.358997 / 47.0, -1.0f);
}

} // namespace

// An ease-in-out curve symmetric about 0.5 that maps 0 to 0, 0.5 to 0.5 and 1 to 1; for example
// 0.25 gives about 0.5 × 0.5^1.9375 ≈ 0.13, so the scroll starts and ends slowly.
float levelScrollCurveFunc(float x) {
    const double p = x;
    if (p < 0.5) {
        return static_cast<float>(std::pow(2.0 * p, 1.9375) * 0.5);
    }
    return static_cast<float>(1.0 - std::pow(2.0 * (1.0 - p), 1.9375) * 0.5);
}

// Row 228 stands for the base and row 128 for the level's top. With a start of -H, where H is the
// level height, water 0 maps to 128 + H × 100 / 2H = 178, halfway. Water below the base is clamped
// to the bottom row, while water above the top is not clamped.
GameplayGauge GameplayView_gauge(float startWaterLevel, float waterLevel) {
    // A level whose water starts below its floor stretches the scale so that the start is the bottom.
    const float base = startWaterLevel > 0.0f ? 0.0f : startWaterLevel;
    const auto row = [base](float w) {
        return GAUGE_TOP + (LEVEL_HEIGHT_PIXELS - w) * GAUGE_SPAN / (LEVEL_HEIGHT_PIXELS - base);
    };
    GameplayGauge gauge;
    gauge.marker = row(0.0f);
    gauge.fillTop = std::fmin(row(waterLevel), GAUGE_BOTTOM);
    return gauge;
}

GameplayView::GameplayView(GameplayScreen& screen, ResourceManager& manager)
    : gameplayScreen(&screen), resourceManager(&manager) {
    // Handed to StreamDraw_draw each frame and deleted in the destructor.
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    texture = ResourceManager_referenceResourceAs<GLTexture>(manager, "texture", "sprites.json");
    atlas =
        ResourceManager_referenceResourceAs<GLTextureAtlas>(manager, "texture_atlas", "sprite_atlas.json");
    font = ResourceManager_referenceResourceAs<GLBitmapFont>(manager, "bitmap_font", "pixelfont.json");
    // Shaders are used only when the driver lists the extension and GLEW loaded glCreateProgram;
    // otherwise drawAirBubble falls back to the ring strips.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    noShaderMode = extensions == nullptr || std::strstr(extensions, "GL_ARB_shader_objects") == nullptr ||
                   glCreateProgram == nullptr;
    if (!noShaderMode) {
        shader = GLSLShader_createWithFiles("air_bubble.vert", "air_bubble.frag", {});
    }
    // Set up over the level height and at once marked finished, so nothing scrolls until
    // GameplayView_beginLevelTransition restarts it.
    interpolationContextInit(transition, 0.0f, LEVEL_HEIGHT_PIXELS, GAMEPLAY_TRANSITION_SECONDS, false,
                             levelScrollCurveFunc);
    interpolationSetProgress(transition, 1.0f);
}

GameplayView::~GameplayView() {
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &indexBuffer);
    // Each release matches a reference that succeeded; a null resource was never held.
    if (texture != nullptr) {
        resourceManager->releaseResource("texture", "sprites.json");
    }
    if (atlas != nullptr) {
        resourceManager->releaseResource("texture_atlas", "sprite_atlas.json");
    }
    if (font != nullptr) {
        resourceManager->releaseResource("bitmap_font", "pixelfont.json");
    }
}

std::unique_ptr<GameplayView> GameplayView_create(GameplayScreen& screen, ResourceManager& resourceManager) {
    return std::make_unique<GameplayView>(screen, resourceManager);
}

void GameplayView_beginLevelTransition(GameplayView& view) {
    // Replaces any copy still scrolling, so a new transition starts over from the top.
    view.previousLevel = LevelModel_copy(*view.gameplayScreen->level);
    interpolationContextInit(view.transition, 0.0f, LEVEL_HEIGHT_PIXELS, GAMEPLAY_TRANSITION_SECONDS, false,
                             levelScrollCurveFunc);
}

void GameplayView_buildFrame(StreamDrawPass& pass, void* context) {
    const GameplayView& view = *static_cast<const GameplayView*>(context);
    const GameplayScreen& screen = *view.gameplayScreen;
    if (view.atlas != nullptr && screen.level) {
        float yOffset = 0.0f;
        if (view.previousLevel) {
            // At the start of the scroll the old level sits at 0 and the new one at -H, above the
            // canvas; at the end the old one is at H, below it, and the new one at 0.
            addLevel(pass, view, *view.previousLevel, view.transition.currentValue);
            yOffset = view.transition.currentValue - LEVEL_HEIGHT_PIXELS;
        }
        addLevel(pass, view, *screen.level, yOffset);
    }
    addSidebar(pass, view);
}

void GameplayView_draw(GameplayView& view, double elapsedSeconds) {
    GameplayScreen& screen = *view.gameplayScreen;
    if (view.previousLevel) {
        // Advanced by real frame time; after GAMEPLAY_TRANSITION_SECONDS, 43/60 s, progress
        // reaches 1 and the copy is dropped, so only one level is built.
        interpolationAdvance(view.transition, elapsedSeconds);
        if (view.transition.progress >= 1.0f) {
            view.previousLevel.reset();
        }
    }
    glLoadIdentity();
    glOrtho(0.0, CANVAS_WIDTH, CANVAS_HEIGHT, 0.0, -1.0, 1.0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    LevelPictureDraw_background(0.0f, 0.0f, 1.0f);

    // Sets the blending the sprites need; the stream draw binds each run's texture itself.
    if (view.texture != nullptr) {
        GLTexture_activate(*view.texture);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    StreamDraw_draw(view.vertexBuffer, view.indexBuffer, GameplayView_buildFrame, &view);
    // Texturing off and blending on so the gauge's water and the pause veil come out translucent.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);

    if (screen.level) {
        drawGauge(screen);
    }
    if (screen.player) {
        drawAirBubble(view, *screen.player);
    }
    if (screen.paused) {
        glBegin(GL_QUADS);
        glColor4f(1.0f, 1.0f, 1.0f, 0.75f);
        fillRect(0.0f, 0.0f, CANVAS_WIDTH, CANVAS_HEIGHT);
        glEnd();
    }
    // Left with blending off and white colour for whatever draws next.
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
