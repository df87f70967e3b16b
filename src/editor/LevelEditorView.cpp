/*
 * Renders the editor's current level each frame through a stream-draw pass, using the sprite
 * texture and atlas it references from the resource manager at creation and releases at
 * destruction. LevelEditorView_draw sets a 640 by 480 projection with its origin at the top left,
 * paints the background, rebuilds the view's sprite list from the level in editing mode and
 * streams that list through buildSprites with alpha blending on. While the editor's stroke is
 * active, the stroke's preview blocks and powerups replace the level's. LevelEditorView_addSprites
 * gives the same picture to a pass the caller is already running.
 */
#include "editor/LevelEditorView.h"

#include "editor/LevelEditorScreen.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "framework/ResourceManager.h"
#include "ui/LevelPictureDraw.h"
#include "ui/StreamDraw.h"

#include <vector>

namespace {

constexpr const char* TEXTURE_NAME = "sprites.json";
constexpr const char* ATLAS_NAME = "sprite_atlas.json";

// Editing mode with the start marker shown; a null preview leaves the options' own blocks and
// powerups, so the level's are drawn.
LevelPictureOptions editingOptions(const LevelEditorStroke* preview) {
    LevelPictureOptions options;
    options.editing = true;
    options.startMarker = true;
    if (preview != nullptr) {
        options.blocks = preview->previewBlocks;
        options.powerups = preview->previewPowerups;
        options.powerupCount = preview->previewPowerupCount;
    }
    return options;
}

// StreamDraw callback: the context is the view passed to StreamDraw_draw, and the sprites are the
// ones LevelEditorView_draw built just before.
void buildSprites(StreamDrawPass& pass, void* context) {
    const LevelEditorView& view = *static_cast<const LevelEditorView*>(context);
    LevelPictureDraw_addSprites(pass, *view.spriteAtlas, view.sprites, 0.0f, 0.0f, 1.0f);
}

} // namespace

// Frees only what creation obtained: zero buffer names and null resources are skipped, so each
// resource the view referenced is released once.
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
    std::vector<LevelPictureSprite> sprites;
    LevelPicture_build(level, editingOptions(preview), sprites);
    LevelPictureDraw_addSprites(pass, atlas, sprites, 0.0f, 0.0f, 1.0f);
}

void LevelEditorView_draw(LevelEditorView& view) {
    const LevelModel* level =
        view.editorScreen != nullptr ? LevelEditorScreen_currentLevel(*view.editorScreen) : nullptr;
    glLoadIdentity();
    // Left 0, right 640, bottom 480, top 0: y grows downward, so (0, 0) is the top-left corner.
    glOrtho(0.0, 640.0, 480.0, 0.0, -1.0, 1.0);
    LevelPictureDraw_background(0.0f, 0.0f, 1.0f);
    // The background is drawn even with no level or no atlas; only the sprites are skipped.
    if (level == nullptr || view.spriteAtlas == nullptr) {
        return;
    }
    const LevelEditorStroke& stroke = *view.editorScreen;
    // Clearing keeps the vector's capacity, so later frames can rebuild into the same storage.
    view.sprites.clear();
    LevelPicture_build(*level, editingOptions(stroke.strokeActive ? &stroke : nullptr), view.sprites);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    StreamDraw_draw(view.vertexBufferID, view.indexBufferID, buildSprites, &view);
    glDisable(GL_BLEND);
}
