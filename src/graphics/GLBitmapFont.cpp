/*
 * Maps each printable ASCII byte to its metrics and kerning, reads and writes those through
 * serialization contexts, and turns strings into widths, hit-test indexes and textured quads.
 * Characters sit in a fixed array at code minus 32, and every routine skips bytes outside 32 to
 * 126, so those take no width and produce no quad. Loading fills a local array and commits it to
 * the font only after every check passes. The quad builders also run as pure counters when given
 * null output pointers, so a caller can size its buffers first and then make a second call that
 * writes.
 */
#include "graphics/GLBitmapFont.h"

#include <cmath>
#include <cstring>

// The whole character array is copied; atlas stays null and atlasName empty until set.
GLBitmapFont::GLBitmapFont(const GLBitmapFontCharacters& characters) : characters(characters) {}

std::unique_ptr<GLBitmapFont> GLBitmapFont_create(const GLBitmapFontCharacters& characters) {
    return std::make_unique<GLBitmapFont>(characters);
}

static bool isPrintable(unsigned char byte) {
    return byte >= GL_BITMAP_FONT_FIRST_CHARACTER && byte <= GL_BITMAP_FONT_LAST_CHARACTER;
}

// The byte must already have passed isPrintable, or the index falls outside the 95-entry array.
static const GLBitmapFontCharEntry& characterOf(const GLBitmapFont& font, unsigned char byte) {
    return font.characters[byte - GL_BITMAP_FONT_FIRST_CHARACTER];
}

// The kerning offset of `character` after `previous`, if the table has one.
static const GLBitmapFontKernEntry* findKerning(const GLBitmapFontCharEntry& character, char previous) {
    // Linear scan returning the first match; the loader refuses duplicate previous characters, so
    // a loaded table has at most one.
    for (const GLBitmapFontKernEntry& entry : character.kernChars) {
        if (entry.previous == previous) {
            return &entry;
        }
    }
    return nullptr;
}

static size_t resolveLength(const char* string, size_t length) {
    // A null string counts as empty whatever length says.
    if (string == nullptr) {
        return 0;
    }
    return length == GL_BITMAP_FONT_NUL_TERMINATED ? std::strlen(string) : length;
}

// Reads one character structure; false for a repeated kerning entry (context errors show in status).
static bool readCharacter(DeserializationContext& context, const char* key,
                          GLBitmapFontCharEntry& character) {
    context.beginStructure(key);
    character.advance = context.readFloat("advance");
    character.glyphOffset = context.readFloat("glyph_offset");
    character.glyphWidth = context.readFloat("glyph_width");
    const char* atlasKey = context.readString("atlas_key");
    // A missing key is stored as an empty string, so character.atlasKey.c_str() is never null.
    character.atlasKey = atlasKey != nullptr ? atlasKey : "";
    size_t kernCount = context.beginDictionary("kerning_table");
    if (context.status != SERIALIZATION_ERROR_NONE) {
        // Returning true hands the error on: the caller checks context.status right after this
        // call and fails there.
        return true;
    }
    character.kernChars.reserve(kernCount);
    for (size_t index = 0; index < kernCount && context.status == SERIALIZATION_ERROR_NONE; index++) {
        const char* previousName = context.readNextDictionaryKey();
        float offset = context.readFloat(previousName);
        if (previousName == nullptr) {
            break;
        }
        // Only the first byte of the key names the previous character, so keys "ab" and "ac" would
        // both count as 'a' and be refused as a repeat.
        if (findKerning(character, previousName[0]) != nullptr) {
            return false;
        }
        character.kernChars.push_back(GLBitmapFontKernEntry{previousName[0], offset});
    }
    context.endDictionary();
    context.endStructure();
    return true;
}

bool GLBitmapFont_loadSerializedData(GLBitmapFont& font, DeserializationContext& context) {
    context.beginStructure("glbitmapfont");
    if (context.readUInt16("format_version") != 2) {
        return false;
    }
    const char* atlasName = context.readString("atlas_name");
    size_t characterCount = context.beginDictionary("characters");
    // Exactly 95 members are required, one per printable character, so a font can never leave a
    // character slot undefined.
    if (characterCount != GL_BITMAP_FONT_CHARACTER_COUNT || context.status != SERIALIZATION_ERROR_NONE) {
        return false;
    }
    GLBitmapFontCharacters characters;
    bool seen[GL_BITMAP_FONT_CHARACTER_COUNT] = {};
    for (size_t index = 0; index < GL_BITMAP_FONT_CHARACTER_COUNT; index++) {
        const char* key = context.readNextDictionaryKey();
        // Each key must be a single printable byte; an empty or longer key fails the whole load.
        if (key == nullptr || key[0] == '\0' || key[1] != '\0' ||
            !isPrintable(static_cast<unsigned char>(key[0]))) {
            return false;
        }
        // With exactly 95 members, a repeated character would leave another one undefined.
        size_t slot = static_cast<unsigned char>(key[0]) - GL_BITMAP_FONT_FIRST_CHARACTER;
        if (seen[slot]) {
            return false;
        }
        seen[slot] = true;
        if (!readCharacter(context, key, characters[slot]) || context.status != SERIALIZATION_ERROR_NONE) {
            return false;
        }
    }
    context.endDictionary();
    context.endStructure();
    // The atlas name is required even though the atlas itself is attached later by the loader's
    // caller.
    if (context.status != SERIALIZATION_ERROR_NONE || atlasName == nullptr) {
        return false;
    }
    // The font is touched only from here on, which is why any earlier failure leaves it unchanged.
    font.atlasName = atlasName;
    font.characters = std::move(characters);
    // Drops whatever atlas was attached, since it belonged to the previous metadata; an owned one
    // is let go by the borrow setter.
    GLBitmapFont_setTextureAtlas(font, static_cast<GLTextureAtlas*>(nullptr));
    return true;
}

std::unique_ptr<GLBitmapFont> GLBitmapFont_deserialize(DeserializationContext& context) {
    auto font = std::make_unique<GLBitmapFont>();
    if (!GLBitmapFont_loadSerializedData(*font, context)) {
        return nullptr;
    }
    return font;
}

// Characters are written in code order under one-character names, matching the keys and count the
// loader checks, so serialized output loads back.
void GLBitmapFont_serialize(const GLBitmapFont& font, SerializationContext& context) {
    context.beginStructure("glbitmapfont");
    context.writeUInt16("format_version", 2);
    context.writeString("atlas_name", font.atlasName.c_str());
    context.beginDictionary("characters");
    for (unsigned int code = GL_BITMAP_FONT_FIRST_CHARACTER; code <= GL_BITMAP_FONT_LAST_CHARACTER; code++) {
        const GLBitmapFontCharEntry& character = characterOf(font, static_cast<unsigned char>(code));
        const char name[2] = {static_cast<char>(code), '\0'};
        context.beginStructure(name);
        context.writeFloat("advance", character.advance);
        context.writeFloat("glyph_offset", character.glyphOffset);
        context.writeFloat("glyph_width", character.glyphWidth);
        context.writeString("atlas_key", character.atlasKey.c_str());
        context.beginDictionary("kerning_table");
        for (const GLBitmapFontKernEntry& entry : character.kernChars) {
            // Each kerning entry is keyed by its previous character as a one-character name, which
            // is the form readCharacter reads back.
            const char previous[2] = {entry.previous, '\0'};
            context.writeFloat(previous, entry.offset);
        }
        context.endDictionary();
        context.endStructure();
    }
    context.endDictionary();
    context.endStructure();
}

void GLBitmapFont_setTextureAtlas(GLBitmapFont& font, GLTextureAtlas* atlas) {
    font.atlas = MaybeOwned_borrow(atlas);
}

void GLBitmapFont_setTextureAtlas(GLBitmapFont& font, std::unique_ptr<GLTextureAtlas> atlas) {
    font.atlas = MaybeOwned_own(std::move(atlas));
}

// For example, with "AV", advances of 0.6 each and V's entry for previous 'A' of -0.1, the width
// is 0.6 + 0.6 - 0.1 = 1.1 em.
float GLBitmapFont_measureString(const GLBitmapFont& font, const char* string, size_t length) {
    length = resolveLength(string, length);
    float width = 0.0f;
    for (size_t index = 0; index < length; index++) {
        unsigned char byte = static_cast<unsigned char>(string[index]);
        if (!isPrintable(byte)) {
            continue;
        }
        const GLBitmapFontCharEntry& character = characterOf(font, byte);
        width += character.advance;
        // Kerning applies only between adjacent printable bytes; a skipped byte in between breaks
        // the pair.
        if (index > 0 && isPrintable(static_cast<unsigned char>(string[index - 1]))) {
            const GLBitmapFontKernEntry* kerning = findKerning(character, string[index - 1]);
            if (kerning != nullptr) {
                width += kerning->offset;
            }
        }
    }
    return width;
}

// With the "AV" example, A takes 0.6 - 0.05 = 0.55 and V takes 0.55, so the sum is 1.1. A position
// of 0.7 falls on index 1, and its leading half is true because 0.7 < 1.1 - 0.275.
size_t GLBitmapFont_indexAtWidth(const GLBitmapFont& font, const char* string, size_t length, float emWidth,
                                 bool* outLeadingHalf) {
    length = resolveLength(string, length);
    float sum = 0.0f;
    // Kerning between two characters is split: half goes to each side of the pair.
    float carry = 0.0f;
    for (size_t index = 0; index < length; index++) {
        unsigned char byte = static_cast<unsigned char>(string[index]);
        if (!isPrintable(byte)) {
            // A skipped byte gets no index, but any half-kerning still pending is added so later
            // positions stay aligned.
            sum += carry;
            carry = 0.0f;
            continue;
        }
        float characterWidth = characterOf(font, byte).advance + carry;
        carry = 0.0f;
        if (index + 1 < length) {
            unsigned char next = static_cast<unsigned char>(string[index + 1]);
            if (isPrintable(next)) {
                const GLBitmapFontKernEntry* kerning = findKerning(characterOf(font, next), string[index]);
                if (kerning != nullptr) {
                    characterWidth += kerning->offset / 2.0f;
                    carry = kerning->offset / 2.0f;
                }
            }
        }
        sum += characterWidth;
        // Strictly less, so a position exactly on a boundary belongs to the following character.
        if (emWidth < sum) {
            if (outLeadingHalf != nullptr) {
                *outLeadingHalf = emWidth < sum - characterWidth / 2.0f;
            }
            return index;
        }
    }
    if (outLeadingHalf != nullptr) {
        *outLeadingHalf = false;
    }
    // For an empty string length is 0 and this wraps to SIZE_MAX.
    return length - 1;
}

size_t GLBitmapFont_getStringIndexes(const GLBitmapFont&, const char* string, size_t length, GLenum indexType,
                                     void* outIndexes, unsigned int baseIndex) {
    length = resolveLength(string, length);
    // Any type other than GL_UNSIGNED_BYTE or GL_UNSIGNED_SHORT is written as 4-byte indexes.
    size_t indexBytes = indexType == GL_UNSIGNED_BYTE ? 1 : indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    size_t count = 0;
    for (size_t index = 0; index < length; index++) {
        if (!isPrintable(static_cast<unsigned char>(string[index]))) {
            continue;
        }
        if (outIndexes != nullptr) {
            GLTextureAtlas_writeQuadIndexes(indexType, baseIndex,
                                            static_cast<uint8_t*>(outIndexes) + count * indexBytes);
        }
        count += GL_TEXTURE_ATLAS_INDEXES_PER_QUAD;
        // baseIndex moves by one quad's vertices per printable character, so each six indexes
        // refer to that character's own four vertices.
        baseIndex += GL_TEXTURE_ATLAS_VERTICES_PER_QUAD;
    }
    return count;
}

static void getStringQuads(const GLBitmapFont& font, const char* string, size_t length, float emHeight,
                           float offsetX, float offsetY, float relativeOriginX, float relativeOriginY,
                           const float* color, GLenum indexType, unsigned int baseIndex, float* outVertices,
                           void* outIndexes, unsigned int* ioVertexCount, unsigned int* ioIndexCount) {
    length = resolveLength(string, length);
    // Horizontal metrics always run left to right; the sign of emHeight only flips the vertical
    // direction through top and bottom.
    float scale = std::fabs(emHeight);
    float left = 0.0f;
    if (outVertices != nullptr) {
        // Placement needs the full width only when vertices are written. For example, width 1.1
        // em, emHeight 20, relativeOriginX 0.5 and offsetX 100 give left = 100 - 11 = 89.
        left = offsetX - GLBitmapFont_measureString(font, string, length) * scale * relativeOriginX;
    }
    // With relativeOriginY 0 the bottom edge sits at offsetY; with emHeight -20, top is offsetY -
    // 20, above it on a y-down canvas.
    float bottom = offsetY - relativeOriginY * emHeight;
    float top = bottom + emHeight;
    unsigned int stride =
        color != nullptr ? GL_TEXTURE_ATLAS_FLOATS_PER_COLOR_VERTEX : GL_TEXTURE_ATLAS_FLOATS_PER_VERTEX;
    size_t indexBytes = indexType == GL_UNSIGNED_BYTE ? 1 : indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    float pen = 0.0f;
    unsigned int written = 0;
    for (size_t index = 0; index < length; index++) {
        unsigned char byte = static_cast<unsigned char>(string[index]);
        if (!isPrintable(byte)) {
            continue;
        }
        const GLBitmapFontCharEntry& character = characterOf(font, byte);
        if (outVertices != nullptr) {
            // Without an atlas every glyph gets texture coordinates 0, like a missing key.
            GLTextureAtlasEntry entry;
            if (font.atlas != nullptr) {
                entry = GLTextureAtlas_lookup(*font.atlas, character.atlasKey.c_str());
            }
            // The previous byte is used as stored, without the printability test that
            // measureString applies.
            if (index > 0) {
                const GLBitmapFontKernEntry* kerning = findKerning(character, string[index - 1]);
                if (kerning != nullptr) {
                    pen += kerning->offset;
                }
            }
            float glyphLeft = (pen + character.glyphOffset) * scale + left;
            float glyphRight = (pen + character.glyphOffset + character.glyphWidth) * scale + left;
            // Each corner is position x, y then texture u, v, ordered top-left, bottom-left,
            // bottom-right, top-right; the indexes from GLTextureAtlas_writeQuadIndexes refer to
            // this order.
            const float corners[GL_TEXTURE_ATLAS_VERTICES_PER_QUAD][4] = {
                {glyphLeft, top, entry.left, entry.top},
                {glyphLeft, bottom, entry.left, entry.bottom},
                {glyphRight, bottom, entry.right, entry.bottom},
                {glyphRight, top, entry.right, entry.top},
            };
            // written counts quads from this call, so the vertex and index offsets start at the
            // front of the caller's buffers.
            float* out =
                outVertices + static_cast<size_t>(written) * GL_TEXTURE_ATLAS_VERTICES_PER_QUAD * stride;
            for (unsigned int vertex = 0; vertex < GL_TEXTURE_ATLAS_VERTICES_PER_QUAD; vertex++) {
                std::memcpy(out + vertex * stride, corners[vertex], sizeof corners[vertex]);
                if (color != nullptr) {
                    // The color follows the four position and texture floats, which is why the
                    // stride grows when a color is given.
                    std::memcpy(out + vertex * stride + 4, color, 4 * sizeof(float));
                }
            }
            // The pen moves only while writing vertices, the only case in which its position is
            // used.
            pen += character.advance;
        }
        if (outIndexes != nullptr) {
            GLTextureAtlas_writeQuadIndexes(
                indexType, baseIndex + GL_TEXTURE_ATLAS_VERTICES_PER_QUAD * written,
                static_cast<uint8_t*>(outIndexes) +
                    static_cast<size_t>(written) * GL_TEXTURE_ATLAS_INDEXES_PER_QUAD * indexBytes);
        }
        written++;
        // The counts are added to rather than set, so several strings can be accumulated into one
        // buffer.
        if (ioVertexCount != nullptr) {
            *ioVertexCount += GL_TEXTURE_ATLAS_VERTICES_PER_QUAD;
        }
        if (ioIndexCount != nullptr) {
            *ioIndexCount += GL_TEXTURE_ATLAS_INDEXES_PER_QUAD;
        }
    }
}

void GLBitmapFont_getStringVertices(const GLBitmapFont& font, const char* string, size_t length,
                                    float emHeight, float offsetX, float offsetY, float relativeOriginX,
                                    float relativeOriginY, GLenum indexType, unsigned int baseIndex,
                                    float* outVertices, void* outIndexes, unsigned int* ioVertexCount,
                                    unsigned int* ioIndexCount) {
    // The plain form passes no color, so each vertex takes GL_TEXTURE_ATLAS_FLOATS_PER_VERTEX
    // floats.
    getStringQuads(font, string, length, emHeight, offsetX, offsetY, relativeOriginX, relativeOriginY,
                   nullptr, indexType, baseIndex, outVertices, outIndexes, ioVertexCount, ioIndexCount);
}

void GLBitmapFont_getStringVerticesWithColor(const GLBitmapFont& font, const char* string, size_t length,
                                             float emHeight, float offsetX, float offsetY,
                                             float relativeOriginX, float relativeOriginY, float red,
                                             float green, float blue, float alpha, GLenum indexType,
                                             unsigned int baseIndex, float* outVertices, void* outIndexes,
                                             unsigned int* ioVertexCount, unsigned int* ioIndexCount) {
    // The four components are copied into every vertex of every glyph quad.
    const float color[4] = {red, green, blue, alpha};
    getStringQuads(font, string, length, emHeight, offsetX, offsetY, relativeOriginX, relativeOriginY, color,
                   indexType, baseIndex, outVertices, outIndexes, ioVertexCount, ioIndexCount);
}
