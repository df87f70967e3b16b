#pragma once

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "framework/Interpolation.h"
#include "framework/VarnObject.h"
#include "model/LevelModel.h"
#include "model/LevelPicture.h"

struct GameplayScreen;
struct GLBitmapFont;
struct GLSLShader;
struct GLTexture;
struct GLTextureAtlas;
struct ResourceManager;
struct StreamDrawPass;

// Draws one frame of play into the 640 by 480 canvas: the level with its blocks, powerups, player and
// water in the left 512 pixels, the sidebar with lives, keys, points, level, the water gauge and the air
// bubble on the right, and a white veil while paused. It also scrolls from one level to the next.

struct GameplayView : VarnObject {
    GameplayScreen* gameplayScreen = nullptr; // not owned; read for everything drawn
    ResourceManager* resourceManager = nullptr;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLTexture* texture = nullptr; // referenced resources; nullptr when missing
    GLTextureAtlas* atlas = nullptr;
    GLBitmapFont* font = nullptr;
    std::unique_ptr<GLSLShader> shader;
    std::unique_ptr<LevelModel> previousLevel; // the level scrolling away, during a transition only
    InterpolationContext transition;
    bool noShaderMode = false;
    // The level sprites of the frame being built; kept so that drawing allocates nothing once warm.
    mutable std::vector<LevelPictureSprite> levelSprites;

    GameplayView(GameplayScreen& screen, ResourceManager& resourceManager);
    ~GameplayView() override;
};

// Needs the GL context current.
std::unique_ptr<GameplayView> GameplayView_create(GameplayScreen& screen, ResourceManager& resourceManager);
// Keeps a copy of the screen's current level to scroll away; call it just before the level is replaced.
void GameplayView_beginLevelTransition(GameplayView& view);
void GameplayView_draw(GameplayView& view, double elapsedSeconds);

float levelScrollCurveFunc(float x);

// Adds every sprite and text of a frame, in drawing order, to a stream-draw pass: the previous and the
// current level, the sidebar, then the sidebar text. What GameplayView_draw builds into its buffers.
void GameplayView_buildFrame(StreamDrawPass& pass, void* view);

// The water gauge's rows for a level whose set gives startWaterLevel and whose water stands at
// waterLevel: the floor marker m and the fill top f (at most 228).
struct GameplayGauge {
    float marker = 0.0f;
    float fillTop = 0.0f;
};
GameplayGauge GameplayView_gauge(float startWaterLevel, float waterLevel);
