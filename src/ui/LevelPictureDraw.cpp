/*
 * Paints a level picture's background as a horizontal gradient and queues its sprites onto a
 * stream-draw pass, both placed at (left, top) and multiplied by scale. The background is drawn
 * right away with fixed-function GL, but the sprites only go into the pass, so they land on top
 * only if that pass is drawn after the background call.
 */
#include "ui/LevelPictureDraw.h"

#include "ui/StreamDraw.h"

#include <GL/glew.h>

void LevelPictureDraw_background(float left, float top, float scale) {
    float edge[3];
    float middle[3];
    // The colour tables hold 0–255 bytes; GL takes 0–1 floats, so 255 becomes 1.0.
    for (int channel = 0; channel < 3; channel++) {
        edge[channel] = static_cast<float>(LEVEL_PICTURE_EDGE_COLOUR[channel]) / 255.0f;
        middle[channel] = static_cast<float>(LEVEL_PICTURE_MIDDLE_COLOUR[channel]) / 255.0f;
    }
    // half is half the picture's width on the canvas: a width of 640 at scale 0.5 would give 160.
    const float half = static_cast<float>(LEVEL_PIXEL_WIDTH) / 2.0f * scale;
    const float bottom = top + static_cast<float>(LEVEL_PIXEL_HEIGHT) * scale;
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    // Side 0 runs from the edge colour to the middle colour and side 1 runs back, so smooth
    // shading gives a gradient that is mirrored around the centre column.
    for (int side = 0; side < 2; side++) {
        const float x0 = left + static_cast<float>(side) * half;
        const float* colour0 = side == 0 ? edge : middle;
        const float* colour1 = side == 0 ? middle : edge;
        glColor4f(colour0[0], colour0[1], colour0[2], 1.0f);
        glVertex2f(x0, top);
        glColor4f(colour1[0], colour1[1], colour1[2], 1.0f);
        glVertex2f(x0 + half, top);
        glVertex2f(x0 + half, bottom);
        glColor4f(colour0[0], colour0[1], colour0[2], 1.0f);
        glVertex2f(x0, bottom);
    }
    glEnd();
    // Back to opaque white so later drawing is not tinted by the last edge colour.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void LevelPictureDraw_addSprites(StreamDrawPass& pass, const GLTextureAtlas& atlas,
                                 std::span<const LevelPictureSprite> sprites, float left, float top,
                                 float scale) {
    // Sprite offsets and sizes are in picture pixels and scaled like the background; each quad is
    // placed at the sprite's bottom edge and grows upward by its height.
    for (const LevelPictureSprite& sprite : sprites) {
        // The negative height draws the bottom-up sprite sheet upright on the y-down canvas.
        StreamDraw_addSprite(pass, atlas, sprite.name, left + sprite.left * scale,
                             top + sprite.bottom * scale, 0.0f, 0.0f, sprite.width * scale,
                             -sprite.height * scale, 1.0f, 1.0f, 1.0f, sprite.alpha);
    }
}
