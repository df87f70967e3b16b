/*
 * Tests the bitmap font in two ways: reading and writing its JSON metadata, and the text layout
 * built from each character's advance, glyph offset, glyph width and kerning against the previous
 * character. TextFixture builds a font by hand, so widths can be checked in exact fractions of an
 * em. It then attaches an atlas that holds only the "A" and "V" glyphs, so every other character
 * lays out with texture coordinates 0. The layout tests run strings through measuring, hit-testing
 * by width, and vertex and index generation, and the last test checks which atlases the font
 * frees.
 */
#include "graphics/GLBitmapFont.h"

#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using graphicstest::fontJSON;
using graphicstest::readerFor;
using graphicstest::replaced;
using graphicstest::writeJSON;

namespace {

// 'A' 0.6 em wide, 'V' 0.5 with kerning -0.1 after 'A', 'i' 0.25; the rest 0.5.
struct TextFixture : ::testing::Test {
    // The font borrows this atlas by raw pointer in SetUp, so the atlas must outlive font; being
    // declared first, it is destroyed after it.
    GLTextureAtlas atlas;
    GLBitmapFontCharacters characters;
    std::unique_ptr<GLBitmapFont> font;

    void SetUp() override {
        // Fills all 95 printable codes from 32 to 126, each stored at code - 32, with a half-em
        // advance and glyph and an atlas key that is the character itself.
        for (int code = 32; code <= 126; code++) {
            GLBitmapFontCharEntry& character = characters[code - 32];
            character.advance = 0.5f;
            character.glyphOffset = 0.0f;
            character.glyphWidth = 0.5f;
            character.atlasKey = std::string(1, static_cast<char>(code));
        }
        characters['A' - 32].advance = 0.6f;
        characters['A' - 32].glyphOffset = 0.05f;
        // Kerning is stored on the following character: this pair shifts V by -0.1 em only when A
        // comes right before it, so "AV" measures 0.6 + 0.5 - 0.1 = 1.0.
        characters['V' - 32].kernChars.push_back({'A', -0.1f});
        characters['i' - 32].advance = 0.25f;
        // The font is created from the finished table, and the atlas is attached last by address,
        // so the font only borrows it.
        font = GLBitmapFont_create(characters);
        GLTextureAtlas_setEntry(atlas, "A", 0.0f, 0.5f, 0.0f, 0.5f);
        GLTextureAtlas_setEntry(atlas, "V", 0.5f, 1.0f, 0.5f, 1.0f);
        GLBitmapFont_setTextureAtlas(*font, &atlas);
    }
};

} // namespace

TEST(GLBitmapFont, MetadataRoundTrips) {
    // Kerning is given as preceding character mapped to an offset, and both entries must come back
    // in the order given.
    auto reader = readerFor(fontJSON(2, 'V', "\"A\":-0.125,\"T\":-0.0625"));
    std::unique_ptr<GLBitmapFont> font = GLBitmapFont_deserialize(*reader);
    ASSERT_NE(font, nullptr);
    // Reading records the atlas file name but attaches no atlas, so atlas stays null until one is
    // set.
    EXPECT_EQ(font->atlasName, "font_atlas.json");
    EXPECT_EQ(font->atlas, nullptr);
    const GLBitmapFontCharEntry& quote = font->characters['"' - 32];
    EXPECT_FLOAT_EQ(quote.advance, 0.5f);
    EXPECT_FLOAT_EQ(quote.glyphOffset, 0.05f);
    EXPECT_FLOAT_EQ(quote.glyphWidth, 0.4f);
    // Atlas keys here are "g" followed by the decimal code: '"' is 34, and '~' further down is
    // 126.
    EXPECT_EQ(quote.atlasKey, "g34");
    const GLBitmapFontCharEntry& v = font->characters['V' - 32];
    ASSERT_EQ(v.kernChars.size(), 2u);
    EXPECT_EQ(v.kernChars[0].previous, 'A');
    EXPECT_FLOAT_EQ(v.kernChars[0].offset, -0.125f);
    EXPECT_EQ(v.kernChars[1].previous, 'T');

    // The round trip must be lossless and stable: the read-back copy, written again, must give
    // byte-identical JSON.
    std::string written =
        writeJSON([&](SerializationContext& context) { GLBitmapFont_serialize(*font, context); });
    auto again = readerFor(written);
    std::unique_ptr<GLBitmapFont> copy = GLBitmapFont_deserialize(*again);
    ASSERT_NE(copy, nullptr) << written;
    EXPECT_EQ(writeJSON([&](SerializationContext& context) { GLBitmapFont_serialize(*copy, context); }),
              written);
    EXPECT_EQ(copy->characters['V' - 32].kernChars.size(), 2u);
    EXPECT_EQ(copy->characters['~' - 32].atlasKey, "g126");
}

TEST(GLBitmapFont, MetadataRefusals) {
    const std::string good = fontJSON();
    // Each text breaks one rule of the format, and every one must give a null font rather than a
    // partly filled one.
    const std::string refused[] = {
        fontJSON(1),
        fontJSON(3),
        fontJSON(2, 0, "", 'q'),                   // 94 characters
        replaced(good, "}}", ",\"\\u0001\":{}}}"), // 96 members
        fontJSON(2, 'V', "\"A\":-0.1,\"AB\":0.2"), // the same preceding character twice
        fontJSON(2, 'V', "\"A\":\"much\""),
        replaced(good, "\"A\":{", "\"AB\":{"),
        replaced(good, "\"A\":{", "\"\":{"),
        replaced(good, "\"A\":{", "\"\\u0001\":{"),
        replaced(good, "\"B\":{", "\"A\":{"), // one character twice, another missing
        replaced(good, "\"advance\":0.5", "\"advance\":\"wide\""),
        replaced(good, ",\"atlas_key\":\"g65\"", ""),
        replaced(good, "\"atlas_name\":\"font_atlas.json\",", ""),
        replaced(good, "\"kerning_table\":{}", "\"kerning_table\":[]"),
    };
    for (const std::string& json : refused) {
        SCOPED_TRACE(json.substr(0, 200));
        auto reader = readerFor(json);
        EXPECT_EQ(GLBitmapFont_deserialize(*reader), nullptr);
    }
    // The unedited text is accepted, so each refusal above comes from its single edit.
    auto reader = readerFor(good);
    EXPECT_NE(GLBitmapFont_deserialize(*reader), nullptr);
}

TEST_F(TextFixture, MeasuringAppliesKerningBetweenPrintableNeighboursOnly) {
    // The newline in "A\nV" adds no width and separates the pair, so no kerning applies: 0.6 + 0.5
    // = 1.1. "VA" is also 1.1 because only V after A is kerned. A length of 2 stops "AVi" before
    // the i, and bytes outside 32 to 126 add nothing.
    EXPECT_FLOAT_EQ(GLBitmapFont_measureString(*font, "AV", GL_BITMAP_FONT_NUL_TERMINATED), 1.0f);
    EXPECT_FLOAT_EQ(GLBitmapFont_measureString(*font, "A\nV", GL_BITMAP_FONT_NUL_TERMINATED), 1.1f);
    EXPECT_FLOAT_EQ(GLBitmapFont_measureString(*font, "VA", GL_BITMAP_FONT_NUL_TERMINATED), 1.1f);
    EXPECT_FLOAT_EQ(GLBitmapFont_measureString(*font, "AVi", 2), 1.0f);
    EXPECT_FLOAT_EQ(GLBitmapFont_measureString(*font, "\x01\xff\x7f", GL_BITMAP_FONT_NUL_TERMINATED), 0.0f);
    EXPECT_FLOAT_EQ(GLBitmapFont_measureString(*font, "", GL_BITMAP_FONT_NUL_TERMINATED), 0.0f);
}

TEST_F(TextFixture, IndexAtWidthSplitsKerningBetweenNeighbours) {
    // "AVi": A covers [0, 0.55), V [0.55, 1.0) (half the kerning each), i [1.0, 1.25).
    struct Case {
        float position;
        size_t index;
        bool leadingHalf;
    };
    // Boundaries split the -0.1 kerning evenly, so A ends at 0.6 - 0.05 = 0.55. leadingHalf is
    // true before a character's midpoint: A's midpoint is 0.275, so 0.2 is leading and 0.3
    // trailing. Past the end gives the last index, trailing; before the start gives index 0,
    // leading.
    const Case cases[] = {
        {0.2f, 0, true}, {0.3f, 0, false}, {0.6f, 1, true},  {0.9f, 1, false},
        {1.1f, 2, true}, {1.2f, 2, false}, {5.0f, 2, false}, {-1.0f, 0, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.position);
        // This starts as the opposite of the expected value, so the check proves the call wrote
        // it.
        bool leadingHalf = !testCase.leadingHalf;
        EXPECT_EQ(GLBitmapFont_indexAtWidth(*font, "AVi", 3, testCase.position, &leadingHalf),
                  testCase.index);
        EXPECT_EQ(leadingHalf, testCase.leadingHalf);
    }
    // A tab is never the answer.
    EXPECT_EQ(GLBitmapFont_indexAtWidth(*font, "A\ti", 3, 0.7f, nullptr), 2u);
    bool leadingHalf = true;
    // An empty string has no index to return and gives SIZE_MAX.
    EXPECT_EQ(GLBitmapFont_indexAtWidth(*font, "", 0, 0.0f, &leadingHalf), SIZE_MAX);
}

TEST_F(TextFixture, StringVerticesPlaceGlyphsAtThePen) {
    // Em height -16 on a y-down canvas, centred horizontally, bottom at the offset.
    float vertices[32];
    GLushort indexes[12];
    unsigned int vertexCount = 0;
    unsigned int indexCount = 0;
    GLBitmapFont_getStringVertices(*font, "AV", GL_BITMAP_FONT_NUL_TERMINATED, -16.0f, 100.0f, 50.0f, 0.5f,
                                   1.0f, GL_UNSIGNED_SHORT, 10, vertices, indexes, &vertexCount, &indexCount);
    // Width 1.0 em: the pen starts at 100 - 8 = 92; glyph rows from y 66 (bottom) to 50 (top).
    const float expected[32] = {
        92.8f,  50, 0.0f, 0.5f, 92.8f,  66, 0.0f, 0.0f, 100.8f, 66, 0.5f, 0.0f, 100.8f, 50, 0.5f, 0.5f, // A
        100.0f, 50, 0.5f, 1.0f, 100.0f, 66, 0.5f, 0.5f, 108.0f, 66, 1.0f, 0.5f, 108.0f, 50, 1.0f, 1.0f, // V
    };
    for (int i = 0; i < 32; i++) {
        EXPECT_FLOAT_EQ(vertices[i], expected[i]) << i;
    }
    // Each glyph adds two triangles over its four vertices, and the base index rises by four per
    // glyph.
    EXPECT_EQ(std::vector<GLushort>(indexes, indexes + 12),
              (std::vector<GLushort>{10, 11, 12, 12, 13, 10, 14, 15, 16, 16, 17, 14}));
    EXPECT_EQ(vertexCount, 8u);
    EXPECT_EQ(indexCount, 12u);

    // With colour: eight floats per vertex; an unknown atlas key gives texture coordinates 0.
    float colored[8 * 4];
    GLBitmapFont_getStringVerticesWithColor(*font, "i", 1, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f,
                                            0.125f, GL_UNSIGNED_BYTE, 0, colored, nullptr, nullptr, nullptr);
    const float expectedColored[8] = {0.0f, 10.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f, 0.125f};
    for (int i = 0; i < 8; i++) {
        EXPECT_FLOAT_EQ(colored[i], expectedColored[i]) << i;
    }
    EXPECT_FLOAT_EQ(colored[2 * 8], 5.0f); // vertex 2 is at the glyph's right edge, 0.5 em of 10
}

TEST_F(TextFixture, CountsSkipUnprintableBytes) {
    unsigned int vertexCount = 0;
    unsigned int indexCount = 0;
    // Null output buffers make this a counting pass: three printable bytes give 3 * 4 vertices and
    // 3 * 6 indexes, and the tab counts for nothing.
    GLBitmapFont_getStringVertices(*font, "abc\t", GL_BITMAP_FONT_NUL_TERMINATED, 8.0f, 0, 0, 0, 0,
                                   GL_UNSIGNED_SHORT, 0, nullptr, nullptr, &vertexCount, &indexCount);
    EXPECT_EQ(vertexCount, 12u);
    EXPECT_EQ(indexCount, 18u);

    // The index count is returned with or without a buffer, and the skipped newline makes the
    // second glyph's indexes start at 104.
    EXPECT_EQ(GLBitmapFont_getStringIndexes(*font, "a\nb", 3, GL_UNSIGNED_INT, nullptr, 0), 12u);
    GLuint indexes[12];
    EXPECT_EQ(GLBitmapFont_getStringIndexes(*font, "a\nb", 3, GL_UNSIGNED_INT, indexes, 100), 12u);
    EXPECT_EQ(std::vector<GLuint>(indexes, indexes + 12),
              (std::vector<GLuint>{100, 101, 102, 102, 103, 100, 104, 105, 106, 106, 107, 104}));

    // Text without an atlas still counts and places glyphs, with texture coordinates 0.
    GLBitmapFont_setTextureAtlas(*font, static_cast<GLTextureAtlas*>(nullptr));
    float vertices[16];
    GLBitmapFont_getStringVertices(*font, "A", 1, 1.0f, 0, 0, 0, 0, GL_UNSIGNED_SHORT, 0, vertices, nullptr,
                                   nullptr, nullptr);
    // With em height 1 and zero offsets, the first x is A's glyph offset, 0.05.
    EXPECT_FLOAT_EQ(vertices[0], 0.05f);
    EXPECT_FLOAT_EQ(vertices[2] + vertices[3], 0.0f);
}

TEST_F(TextFixture, AnOwnedAtlasIsReleasedWhenReplacedAndABorrowedOneNever) {
    // The fixture's atlas is borrowed: it lives on after the font lets go of it.
    EXPECT_EQ(font->atlas.get(), &atlas);
    // The atlas pointer's deleter records whether the font owns it, and a raw pointer sets that to
    // false.
    EXPECT_FALSE(font->atlas.get_deleter().owned);

    std::unique_ptr<GLTextureAtlas> own = GLTextureAtlas_create();
    GLTextureAtlas_setEntry(*own, "A", 0.25f, 0.75f, 0.0f, 1.0f);
    const GLTextureAtlas* ownAddress = own.get();
    // Passing a unique_ptr gives ownership to the font, and the deleter flag turns true.
    GLBitmapFont_setTextureAtlas(*font, std::move(own));
    EXPECT_EQ(font->atlas.get(), ownAddress);
    EXPECT_TRUE(font->atlas.get_deleter().owned);
    float vertices[16];
    GLBitmapFont_getStringVertices(*font, "A", 1, 1.0f, 0, 0, 0, 0, GL_UNSIGNED_SHORT, 0, vertices, nullptr,
                                   nullptr, nullptr);
    // The first vertex's s is the owned atlas's left edge, 0.25, which shows the new atlas is the
    // one in use.
    EXPECT_FLOAT_EQ(vertices[2], 0.25f);

    // Going back to a borrowed atlas releases the owned one (the sanitizer build reports a leak or a
    // second free); the borrowed one stays usable.
    GLBitmapFont_setTextureAtlas(*font, &atlas);
    EXPECT_FALSE(font->atlas.get_deleter().owned);
    // An empty unique_ptr clears the atlas.
    GLBitmapFont_setTextureAtlas(*font, std::unique_ptr<GLTextureAtlas>());
    EXPECT_EQ(font->atlas, nullptr);
    // The fixture's atlas still answers lookups, so letting go of it did not free it.
    EXPECT_TRUE(GLTextureAtlas_hasKey(atlas, "A"));
}
