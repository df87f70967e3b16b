#pragma once

#include "data/HashTable.h"
#include "data/SerializationContext.h"
#include "framework/MaybeOwned.h"
#include "framework/VarnObject.h"
#include "graphics/GLTexture.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Vertex layouts written by the atlas and the bitmap font, tightly packed 32-bit floats.
constexpr unsigned int GL_TEXTURE_ATLAS_FLOATS_PER_VERTEX = 4;       // x, y, s, t
constexpr unsigned int GL_TEXTURE_ATLAS_FLOATS_PER_COLOR_VERTEX = 8; // x, y, s, t, r, g, b, a
constexpr unsigned int GL_TEXTURE_ATLAS_VERTICES_PER_QUAD = 4;
constexpr unsigned int GL_TEXTURE_ATLAS_INDEXES_PER_QUAD = 6;

// Named rectangles of one texture. entries maps a key to a DataValue array of four floats: left,
// right, bottom, top, in the texture's 0 to 1 coordinates.
struct GLTextureAtlas : VarnObject {
    std::string textureName; // resource name of the texture metadata ("texture"); empty when none
    // Owned or borrowed as the deleter says (GLTextureAtlas_setTexture); nullptr when none.
    MaybeOwnedPtr<GLTexture> texture;
    std::unique_ptr<HashTable> entries;

    GLTextureAtlas();
    GLTextureAtlas(const GLTextureAtlas&) = delete;
    GLTextureAtlas& operator=(const GLTextureAtlas&) = delete;
    ~GLTextureAtlas() override = default;
};

struct GLTextureAtlasEntry {
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};

std::unique_ptr<GLTextureAtlas> GLTextureAtlas_create();
// Reads "gltextureatlas" metadata; nothing for format version 2 or more or any context error. The
// texture itself is attached by whoever loads the atlas.
std::unique_ptr<GLTextureAtlas> GLTextureAtlas_deserialize(DeserializationContext& context);
// The same into an existing atlas; on failure the atlas is left unchanged.
bool GLTextureAtlas_loadSerializedData(GLTextureAtlas& atlas, DeserializationContext& context);
void GLTextureAtlas_serialize(const GLTextureAtlas& atlas, SerializationContext& context);

// Both forms first let go of a texture the atlas owned. The first borrows (textureOwned false), the
// second takes ownership of a texture when there is one.
void GLTextureAtlas_setTexture(GLTextureAtlas& atlas, GLTexture* texture);
void GLTextureAtlas_setTexture(GLTextureAtlas& atlas, std::unique_ptr<GLTexture> texture);

void GLTextureAtlas_setEntry(GLTextureAtlas& atlas, const char* key, float left, float right, float bottom,
                             float top);
void GLTextureAtlas_removeEntry(GLTextureAtlas& atlas, const char* key);
bool GLTextureAtlas_hasKey(const GLTextureAtlas& atlas, const char* key);
// In the entry table's order; the count also goes to outCount when given.
std::vector<const char*> GLTextureAtlas_getKeys(const GLTextureAtlas& atlas, size_t* outCount);
// All four 0 for a missing key.
GLTextureAtlasEntry GLTextureAtlas_lookup(const GLTextureAtlas& atlas, const char* key);

// A dimension given as positive infinity is derived from the entry's span and the texture's pixel
// size (keeping the entry's aspect ratio when the other one is given).
void GLTextureAtlas_getEntryDimensions(const GLTextureAtlas& atlas, const char* key, float width,
                                       float height, float* outWidth, float* outHeight);

// One textured quad: the point at relative origin (fractions of the size) of a width x height quad is
// placed at the offset. Vertices go to outVertices, six indexes from baseIndex to outIndexes as
// GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT or GL_UNSIGNED_INT values (other types write none); each output may
// be null. When given, ioVertexCount grows by 4 and ioIndexCount by 6 whether or not anything was
// written: call once without outputs to count, then again with the outputs placed at the counts.
void GLTextureAtlas_getVertices(const GLTextureAtlas& atlas, const char* key, float offsetX, float offsetY,
                                float relativeOriginX, float relativeOriginY, float width, float height,
                                GLenum indexType, unsigned int baseIndex, float* outVertices,
                                void* outIndexes, unsigned int* ioVertexCount, unsigned int* ioIndexCount);
// The same with a colour on every vertex.
void GLTextureAtlas_getVerticesWithColor(const GLTextureAtlas& atlas, const char* key, float offsetX,
                                         float offsetY, float relativeOriginX, float relativeOriginY,
                                         float width, float height, float red, float green, float blue,
                                         float alpha, GLenum indexType, unsigned int baseIndex,
                                         float* outVertices, void* outIndexes, unsigned int* ioVertexCount,
                                         unsigned int* ioIndexCount);

// The six indexes of quad base, base + 1, base + 2 / base + 2, base + 3, base; shared with the font.
void GLTextureAtlas_writeQuadIndexes(GLenum indexType, unsigned int baseIndex, void* outIndexes);
