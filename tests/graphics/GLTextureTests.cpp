/*
 * Tests texture and atlas metadata and the atlas geometry helpers. Texture and atlas JSON is read,
 * written and read again, to check that every field survives and the output is stable. Edited
 * copies of a known good text check that each broken field makes reading return null. The atlas
 * tests then cover entry replacement and lookup, borrowed and owned textures, and the quad
 * vertices and indexes written for each index type. They also cover counting passes with null
 * buffers, and how entry sizes come from the texture's pixel size when a side is given as
 * infinity.
 */
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"

#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using graphicstest::readerFor;
using graphicstest::replaced;
using graphicstest::writeJSON;

namespace {

// A valid texture description with every field set, so that one edit can break exactly one rule.
const char* const textureJSON =
    R"({"format_version":1,"image_name":"sprites.png","bitmap_data_format":"GL_RGBA",
    "bitmap_data_type":"GL_UNSIGNED_BYTE","min_filter":"GL_LINEAR_MIPMAP_NEAREST","mag_filter":"GL_LINEAR",
    "wrap_s":"GL_REPEAT","wrap_t":"GL_CLAMP_TO_EDGE","auto_blend_mode":"AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED",
    "auto_mipmap":true,"anisotropic_filter":false})";

} // namespace

TEST(GLTexture, MetadataReadsEveryFieldAndWritesItBack) {
    auto reader = readerFor(textureJSON);
    std::unique_ptr<GLTexture> texture = GLTexture_deserialize(*reader);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->imageName, "sprites.png");
    EXPECT_EQ(texture->bitmapDataFormat, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(texture->bitmapDataType, static_cast<GLenum>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(texture->minFilter, static_cast<GLenum>(GL_LINEAR_MIPMAP_NEAREST));
    EXPECT_EQ(texture->magFilter, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(texture->wrapS, static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(texture->wrapT, static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(texture->autoBlendMode, AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED);
    EXPECT_TRUE(texture->autoMipmap);
    EXPECT_FALSE(texture->anisotropicFilter);
    // Reading metadata loads no image, so the GL texture name and the pixel size stay 0.
    EXPECT_EQ(texture->textureID, 0u);
    EXPECT_EQ(texture->pixelWidth, 0u);

    // The written copy must read back and then write out byte for byte the same.
    std::string written =
        writeJSON([&](SerializationContext& context) { GLTexture_serialize(*texture, context); });
    auto again = readerFor(written);
    std::unique_ptr<GLTexture> copy = GLTexture_deserialize(*again);
    ASSERT_NE(copy, nullptr) << written;
    EXPECT_EQ(writeJSON([&](SerializationContext& context) { GLTexture_serialize(*copy, context); }),
              written);
    // Keys come out in table order, starting with the version.
    EXPECT_EQ(written.rfind("{\"format_version\":1,\"image_name\":\"sprites.png\",\"bitmap_data_format\"", 0),
              0u)
        << written;

    // Version 0 is still accepted.
    auto versionZero = readerFor(replaced(textureJSON, "\"format_version\":1", "\"format_version\":0"));
    EXPECT_NE(GLTexture_deserialize(*versionZero), nullptr);
}

TEST(GLTexture, MetadataRefusals) {
    struct Case {
        const char* from;
        const char* to;
    };
    // Each case gives one field a value of the wrong range, kind or type, or drops a field, and
    // each must make reading return null.
    const Case cases[] = {
        {"\"format_version\":1", "\"format_version\":2"},
        {"\"format_version\":1", "\"format_version\":-1"},
        {"\"wrap_s\":\"GL_REPEAT\"", "\"wrap_s\":\"GL_CLAMP\""},
        {"\"mag_filter\":\"GL_LINEAR\"", "\"mag_filter\":\"GL_LINEAR_MIPMAP_LINEAR\""},
        {"\"auto_blend_mode\":\"AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED\"", "\"auto_blend_mode\":3"},
        {"\"image_name\":\"sprites.png\",", ""},
        {"\"image_name\":\"sprites.png\"", "\"image_name\":7"},
        {"\"auto_mipmap\":true", "\"auto_mipmap\":\"yes\""},
        {",\"anisotropic_filter\":false", ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.to);
        auto reader = readerFor(replaced(textureJSON, testCase.from, testCase.to));
        EXPECT_EQ(GLTexture_deserialize(*reader), nullptr);
    }
    // A top-level array instead of an object is refused too.
    auto notAnObject = readerFor("[1,2,3]");
    EXPECT_EQ(GLTexture_deserialize(*notAnObject), nullptr);

    // A failed load leaves an existing texture as it was.
    GLTexture texture(GL_RGB, GL_UNSIGNED_BYTE, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT,
                      AUTO_BLEND_MODE_OPAQUE, false, true);
    auto versionTwo = readerFor(replaced(textureJSON, "\"format_version\":1", "\"format_version\":2"));
    // A failed load into an existing texture returns false and applies nothing, so the values
    // given to the constructor stay in place.
    EXPECT_FALSE(GLTexture_loadSerializedData(texture, *versionTwo));
    EXPECT_EQ(texture.bitmapDataFormat, static_cast<GLenum>(GL_RGB));
    EXPECT_TRUE(texture.anisotropicFilter);
}

TEST(GLTexture, UnpackAlignmentFollowsRowLength) {
    // The result is the largest of 4, 2 and 1 that divides the row length: 8 gives 4 (not 8), 6
    // gives 2, and the odd lengths 9 and 1 give 1.
    EXPECT_EQ(GLTexture_unpackAlignment(8), 4);
    EXPECT_EQ(GLTexture_unpackAlignment(6), 2);
    EXPECT_EQ(GLTexture_unpackAlignment(9), 1);
    EXPECT_EQ(GLTexture_unpackAlignment(1), 1);
}

namespace {

// Two entries, each with left, right, bottom and top in texture coordinates.
const char* const atlasJSON = R"({"format_version":1,"texture_name":"sprites.json","entries":{
    "player":{"left":0.25,"right":0.5,"bottom":0.125,"top":0.25},
    "water":{"left":0,"right":1,"bottom":0,"top":0.5}}})";

} // namespace

TEST(GLTextureAtlas, MetadataRoundTripsAndRefusals) {
    auto reader = readerFor(atlasJSON);
    std::unique_ptr<GLTextureAtlas> atlas = GLTextureAtlas_deserialize(*reader);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->textureName, "sprites.json");
    EXPECT_EQ(atlas->texture, nullptr);
    size_t count = 0;
    // getKeys reports the number of keys through its count pointer, which may be null, as in the
    // loop below.
    GLTextureAtlas_getKeys(*atlas, &count);
    EXPECT_EQ(count, 2u);
    GLTextureAtlasEntry player = GLTextureAtlas_lookup(*atlas, "player");
    EXPECT_FLOAT_EQ(player.left, 0.25f);
    EXPECT_FLOAT_EQ(player.right, 0.5f);
    EXPECT_FLOAT_EQ(player.bottom, 0.125f);
    EXPECT_FLOAT_EQ(player.top, 0.25f);

    std::string written =
        writeJSON([&](SerializationContext& context) { GLTextureAtlas_serialize(*atlas, context); });
    auto again = readerFor(written);
    std::unique_ptr<GLTextureAtlas> copy = GLTextureAtlas_deserialize(*again);
    ASSERT_NE(copy, nullptr) << written;
    // Each of the original's keys is looked up in the copy, and a key missing from the copy would
    // read back as zeros.
    for (const char* key : GLTextureAtlas_getKeys(*atlas, nullptr)) {
        GLTextureAtlasEntry expected = GLTextureAtlas_lookup(*atlas, key);
        GLTextureAtlasEntry actual = GLTextureAtlas_lookup(*copy, key);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
    }

    // An atlas with no texture name writes the empty string, and entries come out as structures.
    GLTextureAtlas empty;
    GLTextureAtlas_setEntry(empty, "a", 0, 1, 0, 1);
    EXPECT_EQ(
        writeJSON([&](SerializationContext& context) { GLTextureAtlas_serialize(empty, context); }),
        R"({"format_version":1,"texture_name":"","entries":{"a":{"left":0,"right":1,"bottom":0,"top":1}}})");

    // Each text has the wrong version, lacks a required field, or has a field of the wrong type.
    const char* const refused[] = {
        R"({"format_version":2,"texture_name":"t","entries":{}})",
        R"({"texture_name":"t","entries":{}})",
        R"({"format_version":1,"entries":{}})",
        R"({"format_version":1,"texture_name":"t"})",
        R"({"format_version":1,"texture_name":"t","entries":{"a":{"left":0,"right":1,"bottom":0}}})",
        R"({"format_version":1,"texture_name":"t","entries":{"a":{"left":0,"right":1,"bottom":0,"top":"x"}}})",
        R"({"format_version":1,"texture_name":"t","entries":{"a":[0,1,0,1]}})",
        R"({"format_version":1,"texture_name":"t","entries":[]})",
    };
    for (const char* json : refused) {
        SCOPED_TRACE(json);
        auto bad = readerFor(json);
        EXPECT_EQ(GLTextureAtlas_deserialize(*bad), nullptr);
    }
}

TEST(GLTextureAtlas, EntriesAndTextureOwnership) {
    GLTextureAtlas atlas;
    GLTextureAtlas_setEntry(atlas, "a", 0.1f, 0.2f, 0.3f, 0.4f);
    // Setting an existing key replaces its rectangle instead of adding a second one.
    GLTextureAtlas_setEntry(atlas, "a", 0.5f, 0.6f, 0.7f, 0.8f);
    EXPECT_TRUE(GLTextureAtlas_hasKey(atlas, "a"));
    EXPECT_FLOAT_EQ(GLTextureAtlas_lookup(atlas, "a").top, 0.8f);
    GLTextureAtlas_removeEntry(atlas, "a");
    // Removing a key that was never set is allowed.
    GLTextureAtlas_removeEntry(atlas, "never there");
    EXPECT_FALSE(GLTextureAtlas_hasKey(atlas, "a"));
    GLTextureAtlasEntry missing = GLTextureAtlas_lookup(atlas, "a");
    // A missing key looks up as an all-zero rectangle.
    EXPECT_EQ(missing.left + missing.right + missing.bottom + missing.top, 0.0f);

    GLTexture borrowed;
    // A raw pointer is borrowed, and the deleter's owned flag is false, so the atlas does not free
    // it.
    GLTextureAtlas_setTexture(atlas, &borrowed);
    EXPECT_EQ(atlas.texture.get(), &borrowed);
    EXPECT_FALSE(atlas.texture.get_deleter().owned);
    // A unique_ptr is taken over with the owned flag set, and replacing the borrowed texture
    // leaves that stack object alone.
    GLTextureAtlas_setTexture(atlas, std::make_unique<GLTexture>());
    EXPECT_TRUE(atlas.texture.get_deleter().owned);
    EXPECT_NE(atlas.texture.get(), &borrowed);
    GLTextureAtlas_setTexture(atlas, std::unique_ptr<GLTexture>());
    EXPECT_EQ(atlas.texture, nullptr);
}

TEST(GLTextureAtlas, QuadVerticesIndexesAndCounts) {
    GLTextureAtlas atlas;
    GLTextureAtlas_setEntry(atlas, "block", 0.25f, 0.5f, 0.75f, 1.0f);

    // A y-down canvas passes a negative height to show the entry upright.
    float vertices[32];
    GLushort indexes[6];
    unsigned int vertexCount = 0;
    unsigned int indexCount = 0;
    // The arguments after the key are: x and y offsets 512 and 0, relative origin 0 and 1, width 5
    // and height -5, the colour, the index type and the first index 7. With the origin at the
    // bottom, y runs from 0 - 1 * -5 = 5 to 5 + -5 = 0.
    GLTextureAtlas_getVerticesWithColor(atlas, "block", 512, 0, 0, 1, 5, -5, 0.1f, 0.2f, 0.3f, 0.4f,
                                        GL_UNSIGNED_SHORT, 7, vertices, indexes, &vertexCount, &indexCount);
    // Each vertex is eight floats: x, y, s, t, then RGBA. Vertex 0 takes the entry's left and
    // bottom, 0.25 and 0.75, and the order then goes round the quad.
    const float expected[32] = {
        512, 5, 0.25f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f, //
        517, 5, 0.5f,  0.75f, 0.1f, 0.2f, 0.3f, 0.4f, //
        517, 0, 0.5f,  1.0f,  0.1f, 0.2f, 0.3f, 0.4f, //
        512, 0, 0.25f, 1.0f,  0.1f, 0.2f, 0.3f, 0.4f,
    };
    for (int i = 0; i < 32; i++) {
        EXPECT_FLOAT_EQ(vertices[i], expected[i]) << i;
    }
    EXPECT_EQ(std::vector<GLushort>(indexes, indexes + 6), (std::vector<GLushort>{7, 8, 9, 9, 10, 7}));
    EXPECT_EQ(vertexCount, 4u);
    EXPECT_EQ(indexCount, 6u);

    // Centred origin, missing key: texture coordinates 0; 8- and 32-bit indexes.
    float plain[16];
    GLubyte byteIndexes[6];
    // An origin of 0.5, 0.5 centres the 4 by 2 quad on (10, 20), so x runs from 8 to 12 and y from
    // 19 to 21; the unknown key gives s and t of 0.
    GLTextureAtlas_getVertices(atlas, "nothing", 10, 20, 0.5f, 0.5f, 4, 2, GL_UNSIGNED_BYTE, 250, plain,
                               byteIndexes, nullptr, nullptr);
    const float expectedPlain[16] = {8, 19, 0, 0, 12, 19, 0, 0, 12, 21, 0, 0, 8, 21, 0, 0};
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(plain[i], expectedPlain[i]) << i;
    }
    // Byte indexes 250 to 253 still fit in a GLubyte.
    EXPECT_EQ(std::vector<GLubyte>(byteIndexes, byteIndexes + 6),
              (std::vector<GLubyte>{250, 251, 252, 252, 253, 250}));
    GLuint wideIndexes[6];
    GLTextureAtlas_getVertices(atlas, "block", 0, 0, 0, 0, 1, 1, GL_UNSIGNED_INT, 70000, nullptr, wideIndexes,
                               nullptr, nullptr);
    // A first index of 70000 needs more than 16 bits; with GL_UNSIGNED_INT the fifth index is
    // written as 70000 + 3.
    EXPECT_EQ(wideIndexes[4], 70003u);

    // Counting pass: nothing written, counts still grow; an unknown index type writes nothing.
    unsigned int countedVertices = 10;
    unsigned int countedIndexes = 15;
    // Counts are added to the caller's values: 10 + 4 and 15 + 6.
    GLTextureAtlas_getVertices(atlas, "block", 0, 0, 0, 0, 1, 1, GL_UNSIGNED_SHORT, 0, nullptr, nullptr,
                               &countedVertices, &countedIndexes);
    EXPECT_EQ(countedVertices, 14u);
    EXPECT_EQ(countedIndexes, 21u);
    GLushort untouched[6] = {1, 1, 1, 1, 1, 1};
    // GL_FLOAT is not an index type, so the buffer keeps its 1s.
    GLTextureAtlas_getVertices(atlas, "block", 0, 0, 0, 0, 1, 1, GL_FLOAT, 0, nullptr, untouched, nullptr,
                               nullptr);
    EXPECT_EQ(untouched[0], 1);
}

TEST(GLTextureAtlas, EntryDimensionsDeriveInfiniteSides) {
    const float infinity = std::numeric_limits<float>::infinity();
    GLTextureAtlas atlas;
    // In texture coordinates the entry is 0.25 wide and 0.125 high.
    GLTextureAtlas_setEntry(atlas, "e", 0.25f, 0.5f, 0.5f, 0.625f); // spans 0.25 by 0.125
    float width = 0;
    float height = 0;

    // No texture yet: the given sizes come back unchanged.
    GLTextureAtlas_getEntryDimensions(atlas, "e", infinity, infinity, &width, &height);
    EXPECT_TRUE(std::isinf(width));

    GLTexture texture;
    texture.pixelWidth = 256;
    texture.pixelHeight = 256;
    GLTextureAtlas_setTexture(atlas, &texture);
    // With both sides infinite, the result is the entry's pixel size: 0.25 * 256 = 64 by 0.125 *
    // 256 = 32.
    GLTextureAtlas_getEntryDimensions(atlas, "e", infinity, infinity, &width, &height);
    EXPECT_FLOAT_EQ(width, 64);
    EXPECT_FLOAT_EQ(height, 32);
    // A height fixed at 16 scales the 64 by 32 entry by one half, so the width is 32.
    GLTextureAtlas_getEntryDimensions(atlas, "e", infinity, 16, &width, &height);
    EXPECT_FLOAT_EQ(width, 32);
    EXPECT_FLOAT_EQ(height, 16);
    texture.pixelWidth = 512; // the texture's aspect ratio scales the derived side too
    // At 512 pixels wide the entry is 128 by 32, so a width of 100 gives a height of 32 * 100 /
    // 128 = 25.
    GLTextureAtlas_getEntryDimensions(atlas, "e", 100, infinity, &width, &height);
    EXPECT_FLOAT_EQ(width, 100);
    EXPECT_FLOAT_EQ(height, 25);
    // Two finite sizes come back unchanged, even when they don't keep the entry's ratio.
    GLTextureAtlas_getEntryDimensions(atlas, "e", 3, 4, &width, &height);
    EXPECT_FLOAT_EQ(width, 3);
    EXPECT_FLOAT_EQ(height, 4);
    // Negative infinity is not "derive".
    GLTextureAtlas_getEntryDimensions(atlas, "e", -infinity, 4, &width, &height);
    EXPECT_TRUE(std::isinf(width) && width < 0);
}
