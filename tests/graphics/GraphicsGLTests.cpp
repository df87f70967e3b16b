// Uploading, drawing and reading back under a real GL context (Xvfb with Mesa in the test run).

#include "graphics/BitmapImage.h"
#include "graphics/GLBitmapFont.h"
#include "graphics/GLSLShader.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "graphics/GraphicsResourceTypes.h"
#include "graphics/PNGImageIO.h"
#include "framework/ResourceManager.h"

#include "GLTestContext.h"
#include "GraphicsTestSupport.h"
#include "PNGTestData.h"

#include "framework/FileUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using pngtest::makePNG;
using pngtest::rawRows;

namespace {

// Side of the square frame in pixels. Probes at 16 and 48 fall in the centres of the four 32 by 32
// quadrants, and glyph and shader sizes below are chosen against this size.
constexpr int frameSize = 64;

// Fixture for tests that draw into one GL context and read pixels back. The context is built once
// for the whole suite. GL state that one test leaves behind is therefore seen by the next, which
// is why the helpers disable every client array they enable.
class GraphicsGL : public ::testing::Test {
  protected:
    // Shared by every test of the suite. It is created in SetUpTestSuite and destroyed in
    // TearDownTestSuite.
    static std::unique_ptr<GLTestContext> gl;

    static void SetUpTestSuite() { gl = std::make_unique<GLTestContext>(frameSize, frameSize); }
    static void TearDownTestSuite() { gl.reset(); }
    // Stops each test before any GL call when the context could not be made, and reports the
    // context's own error text.
    void SetUp() override { ASSERT_TRUE(gl->ok) << gl->error; }

    // Draws indexed textured triangles from client arrays, as the game's views do.
    static void drawTriangles(const float* vertices, bool withColor, const GLushort* indexes,
                              GLsizei indexCount) {
        // Each vertex is interleaved as x, y, s, t, optionally followed by r, g, b, a. The stride
        // is 4 * 4 = 16 bytes without colour, or 8 * 4 = 32 bytes with it.
        GLsizei stride = static_cast<GLsizei>((withColor ? 8 : 4) * sizeof(float));
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, stride, vertices);
        // Texture coordinates share the same records, two floats after the position.
        glTexCoordPointer(2, GL_FLOAT, stride, vertices + 2);
        if (withColor) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, stride, vertices + 4);
        } else {
            // Without a colour array, the current colour is set to white so the default modulate
            // environment leaves texels unchanged.
            glColor4f(1, 1, 1, 1);
        }
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexes);
        // Turned off even when it was never enabled, so no colour array survives into later draws
        // in the shared context.
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
};

std::unique_ptr<GLTestContext> GraphicsGL::gl;

using Pixel = std::vector<uint8_t>;

// A 2 by 2 picture: red, green on top; blue, white below.
std::vector<uint8_t> quadrantPNG() {
    // Bit depth 8 and PNG colour type 6 (RGBA). Rows are listed top row first, as the file stores
    // them.
    return makePNG(2, 2, 8, 6,
                   rawRows({{255, 0, 0, 255, 0, 255, 0, 255}, {0, 0, 255, 255, 255, 255, 255, 255}}));
}

// Nearest filtering makes each texel a solid block with no blending between neighbours. Edge
// clamping keeps the border texels from mixing with the opposite side.
std::unique_ptr<GLTexture> nearestTexture(GLTextureAutoBlendMode blendMode) {
    return GLTexture_create(GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE,
                            GL_CLAMP_TO_EDGE, blendMode, false, false);
}

// Fills four vertices of four floats each (position, then texture coordinate, hence the 16-byte
// stride) and six indexes for two triangles. The entry is stretched over the whole 64 by 64 frame
// and drawn with the texture activated only around the draw.
void drawWholeAtlasEntry(GLTextureAtlas& atlas, const char* key) {
    float vertices[16];
    GLushort indexes[6];
    GLTextureAtlas_getVertices(atlas, key, 0, frameSize, 0, 0, frameSize, -frameSize, GL_UNSIGNED_SHORT, 0,
                               vertices, indexes, nullptr, nullptr);
    atlas.texture->activate();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 16, vertices);
    glTexCoordPointer(2, GL_FLOAT, 16, vertices + 2);
    glColor4f(1, 1, 1, 1);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indexes);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    atlas.texture->deactivate();
}

} // namespace

// The PNG is decoded with flipping, so its bottom row comes first in memory, matching GL's
// bottom-up texture rows. Drawn on the y-down frame, red must therefore appear at the top left.
TEST_F(GraphicsGL, FlippedPNGUploadsAndDrawsUprightOnTheYDownCanvas) {
    std::vector<uint8_t> png = quadrantPNG();
    auto image = PNGImageIO_loadPNGData(png.data(), png.size(), PIXEL_FORMAT_AUTOMATIC, true);
    ASSERT_NE(image, nullptr);
    GLTextureAtlas atlas;
    GLTextureAtlas_setTexture(atlas, nearestTexture(AUTO_BLEND_MODE_OPAQUE));
    // Level 0, 2 by 2 texels, rows bytesPerRow apart.
    atlas.texture->setImage(0, image->width, image->height, image->bytesPerRow, image->pixels);
    EXPECT_NE(atlas.texture->textureID, 0u);
    EXPECT_EQ(atlas.texture->pixelWidth, 2u);
    // The entry spans the whole texture, 0 to 1 on both axes.
    GLTextureAtlas_setEntry(atlas, "all", 0, 1, 0, 1);

    gl->beginFrame(0, 0, 0, 1);
    drawWholeAtlasEntry(atlas, "all");
    EXPECT_EQ(gl->pixel(16, 16), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(gl->pixel(48, 16), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(gl->pixel(16, 48), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(gl->pixel(48, 48), (Pixel{255, 255, 255, 255}));
    // Deactivation must leave 2D texturing off for later drawing.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Replacing one texel keeps the texture name; RGB rows of 3 bytes need unpack alignment 1.
    GLuint name = atlas.texture->textureID;
    const uint8_t yellow[4] = {255, 255, 0, 255};
    // After the flip, texel (0, 0) is the bottom-left one, which held blue. It therefore shows
    // yellow at the bottom-left probe (16, 48).
    atlas.texture->updateImage(0, 0, 0, 1, 1, 4, yellow); // memory row 0 is the bottom row
    atlas.texture->updateTexParams();
    gl->beginFrame(0, 0, 0, 1);
    drawWholeAtlasEntry(atlas, "all");
    // An equal name shows the update changed the existing texture rather than making a new one.
    EXPECT_EQ(atlas.texture->textureID, name);
    EXPECT_EQ(gl->pixel(16, 48), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    auto rgbTexture = GLTexture_create(GL_RGB, GL_UNSIGNED_BYTE, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE,
                                       GL_CLAMP_TO_EDGE, AUTO_BLEND_MODE_NONE, true, true);
    // With no texture uploaded yet, the update does nothing and the name stays 0.
    rgbTexture->updateImage(0, 0, 0, 1, 1, 3, yellow); // before the first upload: nothing
    EXPECT_EQ(rgbTexture->textureID, 0u);
    const uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Three RGB pixels make a 9-byte row, which is not a multiple of the default alignment of 4.
    // The read-back below checks that the upload left alignment at 1.
    rgbTexture->setImage(0, 3, 1, 9, rgb);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Draws a half-transparent red texel over a blue clear and checks the result under each blend
// mode. It also checks that blending never stays on after deactivation.
TEST_F(GraphicsGL, BlendModesAreSetAndClearedByActivation) {
    const uint8_t halfRed[4] = {255, 0, 0, 128};
    GLTextureAtlas atlas;
    GLTextureAtlas_setTexture(atlas, nearestTexture(AUTO_BLEND_MODE_TRANSPARENT_NONPREMULTIPLIED));
    atlas.texture->setImage(0, 1, 1, 4, halfRed);
    GLTextureAtlas_setEntry(atlas, "all", 0, 1, 0, 1);

    gl->beginFrame(0, 0, 1, 1);
    drawWholeAtlasEntry(atlas, "all");
    Pixel blended = gl->pixel(32, 32);
    // Non-premultiplied blending gives src * a + dst * (1 - a). With a = 128/255, red is 255 *
    // 128/255 = 128 and blue is 255 * 127/255 = 127.
    EXPECT_NEAR(blended[0], 128, 2);
    EXPECT_NEAR(blended[2], 127, 2);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // The mode is read again at each activation, so changing the field alone switches the blending
    // of the next draw.
    atlas.texture->autoBlendMode = AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED;
    gl->beginFrame(0, 0, 1, 1);
    drawWholeAtlasEntry(atlas, "all");
    blended = gl->pixel(32, 32);
    // Premultiplied blending adds the source unscaled, so red is 255 while blue still keeps 1 - a
    // of the background, about 127.
    EXPECT_EQ(blended[0], 255);
    EXPECT_NEAR(blended[2], 127, 2);

    atlas.texture->autoBlendMode = AUTO_BLEND_MODE_OPAQUE;
    // Blending is turned on by hand to show that activating an opaque texture turns it off.
    glEnable(GL_BLEND);
    atlas.texture->activate();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    atlas.texture->deactivate();
}

TEST_F(GraphicsGL, GlyphsDrawFromTheFontAtlasInTheirColour) {
    // Texel 0 white, texel 1 black: 'A' draws a white box, 'B' a black one, each 0.5 em wide.
    const uint8_t texels[8] = {255, 255, 255, 255, 0, 0, 0, 255};
    GLTextureAtlas atlas;
    GLTextureAtlas_setTexture(atlas, nearestTexture(AUTO_BLEND_MODE_OPAQUE));
    atlas.texture->setImage(0, 2, 1, 8, texels);
    GLTextureAtlas_setEntry(atlas, "white", 0.0f, 0.5f, 0.0f, 1.0f);
    GLTextureAtlas_setEntry(atlas, "black", 0.5f, 1.0f, 0.0f, 1.0f);
    // Entries are indexed by character code minus 32, so index 0 is the space.
    GLBitmapFontCharacters characters;
    for (GLBitmapFontCharEntry& character : characters) {
        character.advance = 0.5f;
        character.glyphWidth = 0.5f;
    }
    characters['A' - 32].atlasKey = "white";
    characters['B' - 32].atlasKey = "black";
    characters[' ' - 32].atlasKey = "black";
    auto font = GLBitmapFont_create(characters);
    GLBitmapFont_setTextureAtlas(*font, &atlas);

    // Counting pass, then the filling pass at the counts.
    const char* text = "AB A";
    // The first call, with null arrays, only counts vertices and indexes. The second fills arrays
    // of exactly that size; each vertex has 8 floats in the coloured layout that drawTriangles
    // expects.
    unsigned int vertexCount = 0;
    unsigned int indexCount = 0;
    GLBitmapFont_getStringVerticesWithColor(*font, text, GL_BITMAP_FONT_NUL_TERMINATED, -16, 0, 16, 0, 0, 1,
                                            0, 0, 1, GL_UNSIGNED_SHORT, 0, nullptr, nullptr, &vertexCount,
                                            &indexCount);
    std::vector<float> vertices(vertexCount * 8);
    std::vector<GLushort> indexes(indexCount);
    unsigned int filledVertices = 0;
    unsigned int filledIndexes = 0;
    GLBitmapFont_getStringVerticesWithColor(*font, text, GL_BITMAP_FONT_NUL_TERMINATED, -16, 0, 16, 0, 0, 1,
                                            0, 0, 1, GL_UNSIGNED_SHORT, 0, vertices.data(), indexes.data(),
                                            &filledVertices, &filledIndexes);
    // The filling pass must produce exactly as many vertices as the counting pass predicted.
    EXPECT_EQ(filledVertices, vertexCount);

    gl->beginFrame(0.5f, 0.5f, 0.5f, 1);
    atlas.texture->activate();
    drawTriangles(vertices.data(), true, indexes.data(), static_cast<GLsizei>(indexes.size()));
    atlas.texture->deactivate();
    // Rows 0 to 15 hold the text: red (white modulated), black, black (the space), red again.
    EXPECT_EQ(gl->pixel(4, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(gl->pixel(12, 8), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(gl->pixel(20, 8), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(gl->pixel(28, 8), (Pixel{255, 0, 0, 255}));
    // Outside the text, below it and to its right, the 0.5 grey clear reads back as 128.
    EXPECT_EQ(gl->pixel(4, 24), (Pixel{128, 128, 128, 255}));
    EXPECT_EQ(gl->pixel(40, 8), (Pixel{128, 128, 128, 255}));
}

TEST_F(GraphicsGL, ShaderCompilesBindsAttributesAndDraws) {
    const char vertexSource[] =
        "attribute vec2 position;\n"
        "void main() { gl_Position = gl_ModelViewProjectionMatrix * vec4(position, 0.0, 1.0); }\n"
        "TRAILING GARBAGE NOT PASSED";
    const char fragmentSource[] = "uniform vec4 tint;\nvoid main() { gl_FragColor = tint; }\n";
    // Only the prefix before the junk is passed. The shader compiles only because the given length
    // is honoured rather than reading to the end of the array.
    size_t vertexLength = std::string(vertexSource).find("TRAILING");
    // Binds position to attribute 3. The pair with a null name ends the list.
    auto shader = GLSLShader_create(vertexSource, vertexLength, fragmentSource, sizeof fragmentSource - 1,
                                    {{"position", 3}, {nullptr, 0}});
    ASSERT_NE(shader->program, 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(shader->program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(glGetAttribLocation(shader->program, "position"), 3);
    GLint tint = shader->getUniformLocation("tint");
    EXPECT_GE(tint, 0);
    // A uniform the program does not declare answers -1.
    EXPECT_EQ(shader->getUniformLocation("absent"), -1);

    gl->beginFrame(0, 0, 0, 1);
    shader->activate();
    EXPECT_TRUE(shader->validate());
    glUniform4f(tint, 0, 1, 0, 1);
    // A square from 8 to 56 in frame pixels, mapped through the fixed-function matrices that
    // gl_ModelViewProjectionMatrix exposes. It covers the centre probe but not (2, 2).
    const float square[8] = {8, 8, 56, 8, 56, 56, 8, 56};
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, square);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableVertexAttribArray(3);
    shader->deactivate();
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Deactivation returns to program 0, the fixed-function pipeline.
    EXPECT_EQ(current, 0);
    EXPECT_EQ(gl->pixel(32, 32), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(gl->pixel(2, 2), (Pixel{0, 0, 0, 255}));

    // A broken shader still gives a program, but it does not validate; a log, when the driver
    // writes one, goes to standard error.
    const char broken[] = "void main() { this is not glsl }";
    // The empty list binds no attributes.
    auto bad = GLSLShader_create(broken, sizeof broken - 1, fragmentSource, sizeof fragmentSource - 1, {});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(bad->validate());
    std::string log = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 only matches at the start, so this is a prefix check on the log.
    EXPECT_TRUE(log.empty() || log.rfind("Program validation log:\n", 0) == 0) << log;

    // Unreadable files compile as empty text, which does not link.
    auto missing = GLSLShader_createWithFiles("/nonexistent.vert", "/nonexistent.frag", {});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(missing->validate());
    ::testing::internal::GetCapturedStderr();
}

namespace {

// A resource folder in a temporary directory, made the working directory for the test's duration.
struct ResourceFolder {
    // Member initialisers run before the constructor body, so this is the working directory from
    // before the change.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder;

    ResourceFolder() {
        // mkdtemp replaces the X characters in the array in place, so the pattern must be a
        // writable array rather than a literal.
        char pattern[] = "/tmp/fs-graphics-resources-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::current_path(folder);
    }
    // The working directory is restored before the folder is removed, so the process never sits in
    // a deleted directory.
    ~ResourceFolder() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    void write(const char* name, const std::string& text) const {
        // ASSERT_TRUE here ends only this helper on failure; the calling test continues.
        ASSERT_TRUE(writeFileSimple(name, text.data(), text.size()));
    }
    void write(const char* name, const std::vector<uint8_t>& bytes) const {
        ASSERT_TRUE(writeFileSimple(name, bytes.data(), bytes.size()));
    }
};

// Texture metadata naming one image and its pixel format. The other fields stay fixed: nearest
// filtering, edge clamping, opaque blending, no mipmaps. The line break inside the raw string is
// whitespace between JSON tokens.
std::string textureMetadata(const char* imageName, const char* format) {
    return std::string(R"({"format_version":1,"image_name":")") + imageName + R"(","bitmap_data_format":")" +
           format +
           R"(","bitmap_data_type":"GL_UNSIGNED_BYTE","min_filter":"GL_NEAREST","mag_filter":"GL_NEAREST",
           "wrap_s":"GL_CLAMP_TO_EDGE","wrap_t":"GL_CLAMP_TO_EDGE","auto_blend_mode":"AUTO_BLEND_MODE_OPAQUE",
           "auto_mipmap":false,"anisotropic_filter":false})";
}

// An atlas over sprites.json with one entry, "all", covering the whole texture.
const char* const atlasMetadata =
    R"({"format_version":1,"texture_name":"sprites.json","entries":{"all":{"left":0,"right":1,"bottom":0,"top":1}}})";

} // namespace

// Loads font.json, which names font_atlas.json, which names the texture sprites.json, which names
// sprites.png. It then checks which resources stay held and in what order they go.
TEST_F(GraphicsGL, ResourceManagerLoadsTheFontChainAndReleasesItInOrder) {
    ResourceFolder resources;
    resources.write("sprites.png", quadrantPNG());
    resources.write("sprites.json", textureMetadata("sprites.png", "GL_RGBA"));
    resources.write("font_atlas.json", atlasMetadata);
    resources.write("font.json", graphicstest::fontJSON());

    auto manager = ResourceManager_create();
    GraphicsResourceTypes_register(*manager);
    // Four handlers, with png_flip registered first and bitmap_font last.
    ASSERT_EQ(manager->typeHandlers.size(), 4u);
    EXPECT_EQ(manager->typeHandlers[0].typeName, "png_flip");
    EXPECT_EQ(manager->typeHandlers[3].typeName, "bitmap_font");

    auto* font = ResourceManager_referenceResourceAs<GLBitmapFont>(*manager, "bitmap_font", "font.json");
    ASSERT_NE(font, nullptr);
    // The second reference returns the same object, so the font now has two references.
    EXPECT_EQ(ResourceManager_referenceResourceAs<GLBitmapFont>(*manager, "bitmap_font", "font.json"), font);
    // The decoded image lived only while the texture was made.
    ASSERT_EQ(manager->resources.size(), 3u);
    // Resources appear in the order their loads finished, so each dependency precedes what uses
    // it.
    EXPECT_EQ(manager->resources[0].typeName, "texture");
    EXPECT_EQ(manager->resources[1].typeName, "texture_atlas");
    EXPECT_EQ(manager->resources[2].typeName, "bitmap_font");
    ASSERT_NE(font->atlas, nullptr);
    // The font and atlas only borrow their parts, so destroying them leaves release of those parts
    // to the manager.
    EXPECT_FALSE(font->atlas.get_deleter().owned);
    ASSERT_NE(font->atlas->texture, nullptr);
    EXPECT_FALSE(font->atlas->texture.get_deleter().owned);
    EXPECT_EQ(font->atlas->texture->pixelWidth, 2u);
    GLuint textureName = font->atlas->texture->textureID;
    EXPECT_TRUE(glIsTexture(textureName));

    // The atlas is also held on its own: the font's release leaves it and its texture.
    ASSERT_NE(manager->referenceResource("texture_atlas", "font_atlas.json"), nullptr);
    // The first release only drops the count from 2 to 1.
    manager->releaseResource("bitmap_font", "font.json");
    EXPECT_EQ(manager->resources.size(), 3u);
    manager->releaseResource("bitmap_font", "font.json");
    // The font is gone, but the atlas still holds the extra reference taken above, so the atlas
    // and texture remain.
    ASSERT_EQ(manager->resources.size(), 2u);
    manager->releaseResource("texture_atlas", "font_atlas.json");
    EXPECT_TRUE(manager->resources.empty());
    // Releasing the last holder deletes the GL texture name as well.
    EXPECT_FALSE(glIsTexture(textureName));
}

TEST_F(GraphicsGL, ResourceLoadFailuresPrintTheirErrorAndAreRetried) {
    ResourceFolder resources;
    resources.write("sprites.json", textureMetadata("sprites.png", "GL_RGBA"));
    resources.write("rgb.json", textureMetadata("sprites.png", "GL_RGB"));
    resources.write("broken.json", std::string("{\"format_version\":"));
    resources.write("version2.json", std::string(R"({"format_version":2})"));
    auto manager = ResourceManager_create();
    GraphicsResourceTypes_register(*manager);

    struct Case {
        const char* type;
        const char* name;
        const char* message;
    };
    // Each case must fail with exactly this message on standard error. sprites.json fails first
    // because sprites.png has not been written yet. png_flip reads the JSON file as image data and
    // prints nothing.
    const Case cases[] = {
        {"texture", "sprites.json", "Error: Couldn't load sprites.png as a png file\n"},
        {"texture", "missing.json", "Error: Couldn't load missing.json as a json file (error 102)\n"},
        {"texture", "broken.json", "Error: Couldn't load broken.json as a json file (error 102)\n"},
        {"texture", "version2.json",
         "Error: Couldn't load version2.json as a texture metadata file (error 0)\n"},
        {"texture_atlas", "version2.json",
         "Error: Couldn't load version2.json as a texture atlas file (error 0)\n"},
        {"bitmap_font", "sprites.json",
         "Error: Couldn't load sprites.json as a font metadata file (error 0)\n"},
        {"png_flip", "sprites.json", ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(manager->referenceResource(testCase.type, testCase.name), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), testCase.message);
    }
    // Failed loads leave no entries behind.
    EXPECT_TRUE(manager->resources.empty());

    // Once the image exists the same reference succeeds.
    resources.write("sprites.png", quadrantPNG());
    // The earlier failure is not remembered; the same reference is attempted again.
    EXPECT_NE(manager->referenceResource("texture", "sprites.json"), nullptr);

    // Metadata that disagrees with the decoded layout (RGB for RGBA pixels) is refused, not uploaded.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(manager->referenceResource("texture", "rgb.json"), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: "), std::string::npos);
    // The decoded image is released even when the texture built from it is refused.
    EXPECT_EQ(ResourceManager_referenceCount(*manager, "png_flip", "sprites.png"), 0u);
}
