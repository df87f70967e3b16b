#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

struct GLBitmapFont;
struct GLTextureAtlas;

// Every screen draws its sprites and text the same way: a counting pass over everything it will draw,
// one vertex and one index buffer sized for stream drawing and mapped write-only, a filling pass that
// writes the same items in the same order, and one draw call per run of items that share a texture.
// Vertices are 32 bytes (x, y, s, t, r, g, b, a as floats); indexes are 16-bit.
//
// A screen writes a build function that adds its items to the pass; StreamDraw_draw calls it twice.
// The build function must add exactly the same items both times.

constexpr unsigned int STREAM_DRAW_MAX_BATCHES = 32;

struct StreamDrawBatch {
    GLuint textureID = 0;
    unsigned int firstIndex = 0;
    unsigned int indexCount = 0;
};

// One text item as it was added: what a test reads back to see what a screen draws.
struct StreamDrawTextItem {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float emHeight = 0.0f; // as passed (negative on the y-down canvas)
    float relativeOriginX = 0.0f;
    float relativeOriginY = 0.0f;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

// One sprite as it was added.
struct StreamDrawSpriteItem {
    std::string key;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

struct StreamDrawPass {
    bool counting = true;
    float* vertices = nullptr; // mapped vertex buffer while filling, null while counting
    uint16_t* indexes = nullptr;
    unsigned int vertexCount = 0;
    unsigned int indexCount = 0;
    StreamDrawBatch batches[STREAM_DRAW_MAX_BATCHES];
    unsigned int batchCount = 0;
};

// Items added after this call are drawn with the texture (a GL_TEXTURE_2D name; 0 draws untextured).
// Consecutive calls with the same texture keep one batch.
void StreamDraw_setTexture(StreamDrawPass& pass, GLuint textureID);

// Text through the font, as GLBitmapFont_getStringVerticesWithColor places it. Uses the font's atlas
// texture unless a texture has been set since the last text or sprite of another texture.
void StreamDraw_addText(StreamDrawPass& pass, const GLBitmapFont& font, const char* text, float emHeight,
                        float x, float y, float relativeOriginX, float relativeOriginY, float red,
                        float green, float blue, float alpha);
// A sprite of the atlas, as GLTextureAtlas_getVerticesWithColor places it, drawn with the atlas's texture.
void StreamDraw_addSprite(StreamDrawPass& pass, const GLTextureAtlas& atlas, const char* key, float x,
                          float y, float relativeOriginX, float relativeOriginY, float width, float height,
                          float red, float green, float blue, float alpha);
// A plain quad with explicit corners and texture coordinates, drawn with the current texture.
void StreamDraw_addQuad(StreamDrawPass& pass, float x0, float y0, float x1, float y1, float s0, float t0,
                        float s1, float t1, float red, float green, float blue, float alpha);

// Runs build twice (count, then fill into the mapped buffers) and draws each batch with its texture.
// The caller sets the projection, blending and any clearing; the vertex, texture-coordinate and colour
// arrays are enabled for the draw and disabled again, and the buffers and texture are unbound after.
void StreamDraw_draw(GLuint vertexBufferID, GLuint indexBufferID,
                     void (*build)(StreamDrawPass& pass, void* context), void* context);

// For tests: while a recording lives, every text and sprite item added during a counting pass is appended
// to its lists (either may be null). It ends with its scope, so that no test can leave it running for the
// next; recordings do not nest.
struct StreamDrawRecording {
    StreamDrawRecording(std::vector<StreamDrawTextItem>* texts, std::vector<StreamDrawSpriteItem>* sprites);
    ~StreamDrawRecording();
    StreamDrawRecording(const StreamDrawRecording&) = delete;
    StreamDrawRecording& operator=(const StreamDrawRecording&) = delete;
};
