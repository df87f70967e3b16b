#pragma once

#include "model/LevelPicture.h"

#include <span>

struct GLTextureAtlas;
struct StreamDrawPass;

// Draws a level's picture (model/LevelPicture.h) with GL: the background gradient, and the sprite list
// added to a stream-draw pass. A picture is placed with its top-left corner at (left, top) on the canvas
// and scaled by scale: 1 for the level area of play and the editor, less for small pictures.

// Two smooth-shaded quads, untextured; the caller sets the projection.
void LevelPictureDraw_background(float left, float top, float scale);

void LevelPictureDraw_addSprites(StreamDrawPass& pass, const GLTextureAtlas& atlas,
                                 std::span<const LevelPictureSprite> sprites, float left, float top,
                                 float scale);
