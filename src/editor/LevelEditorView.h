#pragma once

#include "framework/VarnObject.h"
#include "model/LevelPicture.h"

#include <GL/glew.h>

#include <memory>
#include <vector>

struct GLTexture;
struct GLTextureAtlas;
struct LevelEditorScreen;
struct LevelEditorStroke;
struct LevelModel;
struct ResourceManager;
struct StreamDrawPass;

// Draws the level being edited into the 512 by 480 level area: the background, the blocks, the
// powerups, the player's start and the water, as the level picture's editing look shows them: every
// block as its own kind, whatever its state. While a stroke is in progress the blocks and powerups come
// from the stroke's preview.
struct LevelEditorView : VarnObject {
    LevelEditorScreen* editorScreen = nullptr;  // not owned
    ResourceManager* resourceManager = nullptr; // not owned
    GLuint vertexBufferID = 0;
    GLuint indexBufferID = 0;
    GLTexture* spriteTexture = nullptr;      // "sprites.json"
    GLTextureAtlas* spriteAtlas = nullptr;   // "sprite_atlas.json"
    std::vector<LevelPictureSprite> sprites; // the frame's level picture, kept to reuse its room

    LevelEditorView() = default;
    ~LevelEditorView() override;
    LevelEditorView(const LevelEditorView&) = delete;
    LevelEditorView& operator=(const LevelEditorView&) = delete;
};

// Makes the buffers and references the two resources (needs the GL context current).
std::unique_ptr<LevelEditorView> LevelEditorView_create(LevelEditorScreen* editorScreen,
                                                        ResourceManager& resourceManager);

// Draws the editor screen's current level, with its own projection.
void LevelEditorView_draw(LevelEditorView& view);
// The sprites of a level in drawing order; the preview's blocks and powerups stand in for the level's
// while it is given (a stroke in progress).
void LevelEditorView_addSprites(const GLTextureAtlas& atlas, StreamDrawPass& pass, const LevelModel& level,
                                const LevelEditorStroke* preview);
