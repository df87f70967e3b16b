#include "editor/LevelEditorView.h"

#include "editor/LevelEditorScreen.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "framework/ResourceManager.h"
#include "model/Collision.h"
#include "ui/StreamDraw.h"

#include <cmath>

namespace {

constexpr const char* TEXTURE_NAME = "sprites.json";
constexpr const char* ATLAS_NAME = "sprite_atlas.json";

// The background fades from the sides (157, 171, 204) to the middle (222, 223, 224).
constexpr float EDGE_COLOUR[3] = {157.0f / 255.0f, 171.0f / 255.0f, 204.0f / 255.0f};
constexpr float MIDDLE_COLOUR[3] = {222.0f / 255.0f, 223.0f / 255.0f, 224.0f / 255.0f};

void drawBackground() {
    const float half = LEVEL_PIXEL_WIDTH / 2.0f;
    const float height = LEVEL_PIXEL_HEIGHT;
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    for (int side = 0; side < 2; side++) {
        const float x0 = side * half;
        const float x1 = x0 + half;
        const float* colour0 = side == 0 ? EDGE_COLOUR : MIDDLE_COLOUR;
        const float* colour1 = side == 0 ? MIDDLE_COLOUR : EDGE_COLOUR;
        glColor4f(colour0[0], colour0[1], colour0[2], 1.0f);
        glVertex2f(x0, 0.0f);
        glColor4f(colour1[0], colour1[1], colour1[2], 1.0f);
        glVertex2f(x1, 0.0f);
        glVertex2f(x1, height);
        glColor4f(colour0[0], colour0[1], colour0[2], 1.0f);
        glVertex2f(x0, height);
    }
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

struct SpriteBuild {
    const GLTextureAtlas* atlas;
    const LevelModel* level;
    const LevelEditorStroke* preview;
};

void buildSprites(StreamDrawPass& pass, void* context) {
    const auto& build = *static_cast<SpriteBuild*>(context);
    LevelEditorView_addSprites(*build.atlas, pass, *build.level, build.preview);
}

} // namespace

LevelEditorView::~LevelEditorView() {
    if (vertexBufferID != 0) {
        glDeleteBuffers(1, &vertexBufferID);
    }
    if (indexBufferID != 0) {
        glDeleteBuffers(1, &indexBufferID);
    }
    if (resourceManager != nullptr) {
        if (spriteTexture != nullptr) {
            ResourceManager_releaseResource(*resourceManager, "texture", TEXTURE_NAME);
        }
        if (spriteAtlas != nullptr) {
            ResourceManager_releaseResource(*resourceManager, "texture_atlas", ATLAS_NAME);
        }
    }
}

std::unique_ptr<LevelEditorView> LevelEditorView_create(LevelEditorScreen* editorScreen,
                                                        ResourceManager& resourceManager) {
    auto view = std::make_unique<LevelEditorView>();
    view->editorScreen = editorScreen;
    view->resourceManager = &resourceManager;
    glGenBuffers(1, &view->vertexBufferID);
    glGenBuffers(1, &view->indexBufferID);
    view->spriteTexture =
        ResourceManager_referenceResourceAs<GLTexture>(resourceManager, "texture", TEXTURE_NAME);
    view->spriteAtlas =
        ResourceManager_referenceResourceAs<GLTextureAtlas>(resourceManager, "texture_atlas", ATLAS_NAME);
    return view;
}

void LevelEditorView_addSprites(const GLTextureAtlas& atlas, StreamDrawPass& pass, const LevelModel& level,
                                const LevelEditorStroke* preview) {
    const Block* blocks = preview != nullptr ? preview->previewBlocks : level.blocks;
    const Powerup* powerups = preview != nullptr ? preview->previewPowerups : level.powerups;
    const uint32_t powerupCount = preview != nullptr ? preview->previewPowerupCount : level.powerupCount;
    const auto tile = static_cast<float>(TILE_SIZE);

    // The sprite sheet's rows are stored bottom-up, so on the y-down canvas every sprite is drawn with a
    // negative height from its bottom edge.
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const Block& block = blocks[slot];
        if (block.type == BLOCK_TYPE_NONE) {
            continue;
        }
        const char* sprite = BlockType_spriteName(block.type);
        const PixelRect rect = getBlockPixelRect(block);
        StreamDraw_addSprite(pass, atlas, sprite != nullptr ? sprite : BlockType_spriteName(BLOCK_TYPE_STONE),
                             std::round(rect.xMin), std::round(rect.yMin) + (rect.yMax - rect.yMin), 0.0f,
                             0.0f, rect.xMax - rect.xMin, -(rect.yMax - rect.yMin), 1.0f, 1.0f, 1.0f, 1.0f);
    }
    for (uint32_t i = 0; i < powerupCount && i < static_cast<uint32_t>(MAX_POWERUPS); i++) {
        const char* sprite = PowerupType_spriteName(powerups[i].type);
        if (sprite == nullptr) {
            continue;
        }
        StreamDraw_addSprite(pass, atlas, sprite, tile * powerups[i].tileX, tile * (powerups[i].tileY + 1),
                             0.0f, 0.0f, tile, -tile, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    StreamDraw_addSprite(pass, atlas, "player_front", tile * level.playerStartX,
                         tile * (level.playerStartY + 1), 0.0f, 0.0f, tile, -tile, 1.0f, 1.0f, 1.0f, 1.0f);
    if (level.waterLevel > 0.0f) {
        StreamDraw_addSprite(pass, atlas, "water", 0.0f, static_cast<float>(LEVEL_PIXEL_HEIGHT), 0.0f, 0.0f,
                             static_cast<float>(LEVEL_PIXEL_WIDTH), -level.waterLevel, 1.0f, 1.0f, 1.0f,
                             1.0f);
    }
}

void LevelEditorView_draw(LevelEditorView& view) {
    const LevelModel* level =
        view.editorScreen != nullptr ? LevelEditorScreen_currentLevel(*view.editorScreen) : nullptr;
    glLoadIdentity();
    glOrtho(0.0, 640.0, 480.0, 0.0, -1.0, 1.0);
    drawBackground();
    if (level == nullptr || view.spriteAtlas == nullptr) {
        return;
    }
    const LevelEditorStroke& stroke = *view.editorScreen;
    SpriteBuild build{view.spriteAtlas, level, stroke.strokeActive ? &stroke : nullptr};
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    StreamDraw_draw(view.vertexBufferID, view.indexBufferID, buildSprites, &build);
    glDisable(GL_BLEND);
}
