/*
 * Keeps named rectangles of texture coordinates into one texture and turns them into vertex and
 * index data for textured quads. Each entry lives in a HashTable as a four-float DataArray in the
 * order left, right, bottom, top; setEntry and loading write that layout, and lookup reads it by
 * index. The texture is attached borrowed or owned and is consulted only for its pixel size when
 * deriving quad dimensions. Quad emission writes four corners and six indexes per entry and
 * advances the caller's counters.
 */
#include "graphics/GLTextureAtlas.h"

#include "data/DataArray.h"

#include <cmath>
#include <cstring>

// The table is created here, so every function can dereference entries without a null check.
GLTextureAtlas::GLTextureAtlas() : entries(hashCreate()) {}

std::unique_ptr<GLTextureAtlas> GLTextureAtlas_create() {
    return std::make_unique<GLTextureAtlas>();
}

// The array order must match the indexes lookup reads: 0 left, 1 right, 2 bottom, 3 top.
static DataValue entryValue(float left, float right, float bottom, float top) {
    std::unique_ptr<DataArray> array = arrayCreate();
    arrayAppend(*array, valueCreateFloat(left));
    arrayAppend(*array, valueCreateFloat(right));
    arrayAppend(*array, valueCreateFloat(bottom));
    arrayAppend(*array, valueCreateFloat(top));
    return valueCreateArray(std::move(array));
}

bool GLTextureAtlas_loadSerializedData(GLTextureAtlas& atlas, DeserializationContext& context) {
    context.beginStructure("gltextureatlas");
    uint16_t formatVersion = context.readUInt16("format_version");
    // As for textures, versions 2 and up are refused, while earlier read errors fall through to
    // the status checks.
    if (context.status == SERIALIZATION_ERROR_NONE && formatVersion >= 2) {
        return false;
    }
    const char* textureName = context.readString("texture_name");
    size_t entryCount = context.beginDictionary("entries");
    if (context.status != SERIALIZATION_ERROR_NONE || textureName == nullptr) {
        return false;
    }
    // Entries go into a fresh table that replaces the atlas's table only after the whole
    // dictionary has read cleanly. A failure leaves the old entries and texture name in place.
    std::unique_ptr<HashTable> entries = hashCreate();
    // The loop stops at the first error, and an entry with a null key or a read error is not
    // stored.
    for (size_t index = 0; index < entryCount && context.status == SERIALIZATION_ERROR_NONE; index++) {
        const char* key = context.readNextDictionaryKey();
        context.beginStructure(key);
        float left = context.readFloat("left");
        float right = context.readFloat("right");
        float bottom = context.readFloat("bottom");
        float top = context.readFloat("top");
        context.endStructure();
        if (key != nullptr && context.status == SERIALIZATION_ERROR_NONE) {
            hashSet(*entries, key, entryValue(left, right, bottom, top));
        }
    }
    context.endDictionary();
    context.endStructure();
    if (context.status != SERIALIZATION_ERROR_NONE) {
        return false;
    }
    atlas.textureName = textureName;
    atlas.entries = std::move(entries);
    // A loaded atlas has no texture until one is attached. The cast picks the pointer overload,
    // since a bare nullptr would match the unique_ptr overload as well.
    GLTextureAtlas_setTexture(atlas, static_cast<GLTexture*>(nullptr));
    return true;
}

std::unique_ptr<GLTextureAtlas> GLTextureAtlas_deserialize(DeserializationContext& context) {
    auto atlas = std::make_unique<GLTextureAtlas>();
    if (!GLTextureAtlas_loadSerializedData(*atlas, context)) {
        return nullptr;
    }
    return atlas;
}

void GLTextureAtlas_serialize(const GLTextureAtlas& atlas, SerializationContext& context) {
    context.beginStructure("gltextureatlas");
    context.writeUInt16("format_version", 1);
    context.writeString("texture_name", atlas.textureName.c_str());
    context.beginDictionary("entries");
    // Each key's rectangle is fetched back through lookup and written as a structure named by the
    // key.
    for (const char* key : GLTextureAtlas_getKeys(atlas, nullptr)) {
        GLTextureAtlasEntry entry = GLTextureAtlas_lookup(atlas, key);
        context.beginStructure(key);
        context.writeFloat("left", entry.left);
        context.writeFloat("right", entry.right);
        context.writeFloat("bottom", entry.bottom);
        context.writeFloat("top", entry.top);
        context.endStructure();
    }
    context.endDictionary();
    context.endStructure();
}

void GLTextureAtlas_setTexture(GLTextureAtlas& atlas, GLTexture* texture) {
    // The raw-pointer overload stores the texture through MaybeOwned_borrow. The unique_ptr
    // overload moves the texture into MaybeOwned_own, taking it from the caller.
    atlas.texture = MaybeOwned_borrow(texture);
}

void GLTextureAtlas_setTexture(GLTextureAtlas& atlas, std::unique_ptr<GLTexture> texture) {
    atlas.texture = MaybeOwned_own(std::move(texture));
}

void GLTextureAtlas_setEntry(GLTextureAtlas& atlas, const char* key, float left, float right, float bottom,
                             float top) {
    // A null key is ignored here, as it is in removeEntry, hasKey and lookup.
    if (key != nullptr) {
        hashSet(*atlas.entries, key, entryValue(left, right, bottom, top));
    }
}

void GLTextureAtlas_removeEntry(GLTextureAtlas& atlas, const char* key) {
    if (key != nullptr) {
        hashDelete(*atlas.entries, key);
    }
}

bool GLTextureAtlas_hasKey(const GLTextureAtlas& atlas, const char* key) {
    return key != nullptr && hashHas(*atlas.entries, key);
}

std::vector<const char*> GLTextureAtlas_getKeys(const GLTextureAtlas& atlas, size_t* outCount) {
    return hashGetKeys(*atlas.entries, outCount);
}

GLTextureAtlasEntry GLTextureAtlas_lookup(const GLTextureAtlas& atlas, const char* key) {
    GLTextureAtlasEntry entry;
    // A null or unknown key, or a value that is not an array, returns the entry as
    // default-constructed.
    if (key == nullptr) {
        return entry;
    }
    const DataValue* value = hashGet(static_cast<const HashTable&>(*atlas.entries), key);
    const DataArray* array = valueGetArray(value);
    if (array == nullptr) {
        return entry;
    }
    entry.left = valueGetFloat(arrayGet(*array, 0));
    entry.right = valueGetFloat(arrayGet(*array, 1));
    entry.bottom = valueGetFloat(arrayGet(*array, 2));
    entry.top = valueGetFloat(arrayGet(*array, 3));
    return entry;
}

static bool isPositiveInfinity(float value) {
    return std::isinf(value) && value > 0.0f;
}

void GLTextureAtlas_getEntryDimensions(const GLTextureAtlas& atlas, const char* key, float width,
                                       float height, float* outWidth, float* outHeight) {
    // A width or height of positive infinity asks for that side to be derived. Finite values pass
    // through unchanged.
    bool deriveWidth = isPositiveInfinity(width);
    bool deriveHeight = isPositiveInfinity(height);
    // Derivation needs a texture with a known nonzero size. Otherwise the infinities are returned
    // as given.
    if (atlas.texture != nullptr && atlas.texture->pixelWidth != 0 && atlas.texture->pixelHeight != 0 &&
        (deriveWidth || deriveHeight)) {
        GLTextureAtlasEntry entry = GLTextureAtlas_lookup(atlas, key);
        float spanWidth = entry.right - entry.left;
        float spanHeight = entry.top - entry.bottom;
        float pixelWidth = static_cast<float>(atlas.texture->pixelWidth);
        float pixelHeight = static_cast<float>(atlas.texture->pixelHeight);
        // When both sides are derived, each is its span in texture coordinates times the texture
        // size. A 0.25-by-0.5 span on a 256-by-128 texture gives 64 by 64.
        if (deriveWidth && deriveHeight) {
            width = spanWidth * pixelWidth;
            height = spanHeight * pixelHeight;
        } else if (deriveWidth) {
            // When one side is derived, the entry's pixel aspect is kept. With the same span and
            // texture and a height of 64, width is 0.25 * 64 / 0.5 * 256 / 128 = 64.
            width = spanWidth * height / spanHeight * pixelWidth / pixelHeight;
        } else {
            height = spanHeight * width / spanWidth * pixelHeight / pixelWidth;
        }
    }
    if (outWidth != nullptr) {
        *outWidth = width;
    }
    if (outHeight != nullptr) {
        *outHeight = height;
    }
}

// Writes two triangles that share the diagonal from baseIndex to baseIndex+2: baseIndex 4 gives 4,
// 5, 6, 6, 7, 4. Values are narrowed by cast to the index type, so baseIndex + 3 has to fit in it,
// and an unknown type writes nothing.
void GLTextureAtlas_writeQuadIndexes(GLenum indexType, unsigned int baseIndex, void* outIndexes) {
    const unsigned int quad[GL_TEXTURE_ATLAS_INDEXES_PER_QUAD] = {baseIndex,     baseIndex + 1, baseIndex + 2,
                                                                  baseIndex + 2, baseIndex + 3, baseIndex};
    for (unsigned int index = 0; index < GL_TEXTURE_ATLAS_INDEXES_PER_QUAD; index++) {
        switch (indexType) {
        case GL_UNSIGNED_BYTE:
            static_cast<GLubyte*>(outIndexes)[index] = static_cast<GLubyte>(quad[index]);
            break;
        case GL_UNSIGNED_SHORT:
            static_cast<GLushort*>(outIndexes)[index] = static_cast<GLushort>(quad[index]);
            break;
        case GL_UNSIGNED_INT:
            static_cast<GLuint*>(outIndexes)[index] = quad[index];
            break;
        default:
            return;
        }
    }
}

// Places a width-by-height rectangle so that its relativeOrigin point (0 to 1 on each axis) sits
// at the offset. Offset (10, 20), origin (0.5, 0.5) and size 4 by 2 give x from 8 to 12 and y from
// 19 to 21.
static void getQuad(const GLTextureAtlas& atlas, const char* key, float offsetX, float offsetY,
                    float relativeOriginX, float relativeOriginY, float width, float height,
                    const float* color, GLenum indexType, unsigned int baseIndex, float* outVertices,
                    void* outIndexes, unsigned int* ioVertexCount, unsigned int* ioIndexCount) {
    if (outVertices != nullptr) {
        GLTextureAtlasEntry entry = GLTextureAtlas_lookup(atlas, key);
        float leftX = offsetX - width * relativeOriginX;
        float rightX = offsetX + (1.0f - relativeOriginX) * width;
        float lowY = offsetY - height * relativeOriginY;
        float highY = offsetY + (1.0f - relativeOriginY) * height;
        // Corners run counterclockwise from bottom-left, matching the index order from
        // writeQuadIndexes. Each corner holds x and y, then its texture coordinates.
        const float corners[GL_TEXTURE_ATLAS_VERTICES_PER_QUAD][4] = {
            {leftX, lowY, entry.left, entry.bottom},
            {rightX, lowY, entry.right, entry.bottom},
            {rightX, highY, entry.right, entry.top},
            {leftX, highY, entry.left, entry.top},
        };
        // With a colour, each vertex uses the colour-vertex stride, and the four colour floats
        // follow its corner data.
        unsigned int stride =
            color != nullptr ? GL_TEXTURE_ATLAS_FLOATS_PER_COLOR_VERTEX : GL_TEXTURE_ATLAS_FLOATS_PER_VERTEX;
        for (unsigned int vertex = 0; vertex < GL_TEXTURE_ATLAS_VERTICES_PER_QUAD; vertex++) {
            float* out = outVertices + vertex * stride;
            std::memcpy(out, corners[vertex], sizeof corners[vertex]);
            if (color != nullptr) {
                std::memcpy(out + 4, color, 4 * sizeof(float));
            }
        }
    }
    if (outIndexes != nullptr) {
        GLTextureAtlas_writeQuadIndexes(indexType, baseIndex, outIndexes);
    }
    // Counters grow even when both outputs are null, so a call with only counters gives the sizes
    // needed. Writing always starts at outVertices and outIndexes, so the caller moves them and
    // baseIndex between quads.
    if (ioVertexCount != nullptr) {
        *ioVertexCount += GL_TEXTURE_ATLAS_VERTICES_PER_QUAD;
    }
    if (ioIndexCount != nullptr) {
        *ioIndexCount += GL_TEXTURE_ATLAS_INDEXES_PER_QUAD;
    }
}

void GLTextureAtlas_getVertices(const GLTextureAtlas& atlas, const char* key, float offsetX, float offsetY,
                                float relativeOriginX, float relativeOriginY, float width, float height,
                                GLenum indexType, unsigned int baseIndex, float* outVertices,
                                void* outIndexes, unsigned int* ioVertexCount, unsigned int* ioIndexCount) {
    // The plain variant passes no colour, so its vertices use the shorter stride.
    getQuad(atlas, key, offsetX, offsetY, relativeOriginX, relativeOriginY, width, height, nullptr, indexType,
            baseIndex, outVertices, outIndexes, ioVertexCount, ioIndexCount);
}

void GLTextureAtlas_getVerticesWithColor(const GLTextureAtlas& atlas, const char* key, float offsetX,
                                         float offsetY, float relativeOriginX, float relativeOriginY,
                                         float width, float height, float red, float green, float blue,
                                         float alpha, GLenum indexType, unsigned int baseIndex,
                                         float* outVertices, void* outIndexes, unsigned int* ioVertexCount,
                                         unsigned int* ioIndexCount) {
    // The same colour is copied into every vertex of the quad.
    const float color[4] = {red, green, blue, alpha};
    getQuad(atlas, key, offsetX, offsetY, relativeOriginX, relativeOriginY, width, height, color, indexType,
            baseIndex, outVertices, outIndexes, ioVertexCount, ioIndexCount);
}
