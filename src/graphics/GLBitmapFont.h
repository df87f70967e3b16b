#pragma once

#include "data/SerializationContext.h"
#include "framework/VarnObject.h"
#include "graphics/GLTextureAtlas.h"

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The font covers the printable ASCII characters, space (32) to tilde (126); other bytes are skipped.
constexpr unsigned int GL_BITMAP_FONT_FIRST_CHARACTER = 32;
constexpr unsigned int GL_BITMAP_FONT_LAST_CHARACTER = 126;
constexpr unsigned int GL_BITMAP_FONT_CHARACTER_COUNT = 95;
// A string length meaning "up to the terminating zero byte".
constexpr size_t GL_BITMAP_FONT_NUL_TERMINATED = SIZE_MAX;

// Extra pen movement (em) before a character when it follows `previous`.
struct GLBitmapFontKernEntry {
    char previous = 0;
    float offset = 0.0f;
};

// All metrics in em (fractions of the text height).
struct GLBitmapFontCharEntry {
    float advance = 0.0f;     // pen movement after the character
    float glyphOffset = 0.0f; // left edge of the glyph quad from the pen
    float glyphWidth = 0.0f;
    std::string atlasKey;
    std::vector<GLBitmapFontKernEntry> kernChars; // kernCharCount = size(); no two share `previous`
};

using GLBitmapFontCharacters = std::array<GLBitmapFontCharEntry, GL_BITMAP_FONT_CHARACTER_COUNT>;

struct GLBitmapFont : VarnObject {
    std::string atlasName; // resource name of the atlas metadata ("texture_atlas"); empty when none
    // Owned or borrowed as the deleter says (GLBitmapFont_setTextureAtlas); nullptr when none.
    MaybeOwnedPtr<GLTextureAtlas> atlas;
    GLBitmapFontCharacters characters; // index = character code - 32

    GLBitmapFont() = default;
    explicit GLBitmapFont(const GLBitmapFontCharacters& characters);
    GLBitmapFont(const GLBitmapFont&) = delete;
    GLBitmapFont& operator=(const GLBitmapFont&) = delete;
    ~GLBitmapFont() override = default;
};

std::unique_ptr<GLBitmapFont> GLBitmapFont_create(const GLBitmapFontCharacters& characters);
// Reads "glbitmapfont" metadata (format version 2, exactly the 95 characters, each once, no repeated
// kerning entry); nothing on any failure. The atlas is attached by whoever loads the font.
std::unique_ptr<GLBitmapFont> GLBitmapFont_deserialize(DeserializationContext& context);
// The same into an existing font; on failure the font is left unchanged.
bool GLBitmapFont_loadSerializedData(GLBitmapFont& font, DeserializationContext& context);
void GLBitmapFont_serialize(const GLBitmapFont& font, SerializationContext& context);

// Both forms first let go of an atlas the font owned; the first borrows, the second owns one if given.
void GLBitmapFont_setTextureAtlas(GLBitmapFont& font, GLTextureAtlas* atlas);
void GLBitmapFont_setTextureAtlas(GLBitmapFont& font, std::unique_ptr<GLTextureAtlas> atlas);

// Width in em: advances plus kerning between adjacent printable characters.
float GLBitmapFont_measureString(const GLBitmapFont& font, const char* string, size_t length);
// Index of the character under the position (em from the string's start); outLeadingHalf tells whether
// the position is in its first half. Past the end: the last index, false. Empty string: SIZE_MAX.
size_t GLBitmapFont_indexAtWidth(const GLBitmapFont& font, const char* string, size_t length, float emWidth,
                                 bool* outLeadingHalf);
// Six indexes per printable character (as by GLTextureAtlas_getVertices), written when outIndexes is
// given; answers the count either way.
size_t GLBitmapFont_getStringIndexes(const GLBitmapFont& font, const char* string, size_t length,
                                     GLenum indexType, void* outIndexes, unsigned int baseIndex);
// Four vertices and six indexes per printable character, with the same counting convention as
// GLTextureAtlas_getVertices. The em height scales the text; a negative one makes glyphs extend upwards
// on a y-down canvas. The relative origin places that fraction of the text's width and height at the offset.
void GLBitmapFont_getStringVertices(const GLBitmapFont& font, const char* string, size_t length,
                                    float emHeight, float offsetX, float offsetY, float relativeOriginX,
                                    float relativeOriginY, GLenum indexType, unsigned int baseIndex,
                                    float* outVertices, void* outIndexes, unsigned int* ioVertexCount,
                                    unsigned int* ioIndexCount);
void GLBitmapFont_getStringVerticesWithColor(const GLBitmapFont& font, const char* string, size_t length,
                                             float emHeight, float offsetX, float offsetY,
                                             float relativeOriginX, float relativeOriginY, float red,
                                             float green, float blue, float alpha, GLenum indexType,
                                             unsigned int baseIndex, float* outVertices, void* outIndexes,
                                             unsigned int* ioVertexCount, unsigned int* ioIndexCount);
