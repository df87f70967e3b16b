// The generated textures, atlases, font and shader load through the resource manager and draw as the
// game draws them.
#include "GLTestContext.h"
#include "ResourceTestSupport.h"

#include "graphics/BitmapImage.h"
#include "graphics/GLBitmapFont.h"
#include "graphics/GLSLShader.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "graphics/GraphicsResourceTypes.h"
#include "graphics/PNGImageIO.h"
#include "framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unistd.h>

namespace {

// Side of the square test framebuffer; every quad drawn and every pixel read below lies inside
// 0..127.
constexpr int frameSize = 128;

// All tests in the suite share one GL context and run with the resource folder as the working
// directory; both are set up once for the suite and undone at its end.
class ResourceGL : public ::testing::Test {
  protected:
    static std::unique_ptr<GLTestContext> gl;
    static std::string previousDir;

    static void SetUpTestSuite() {
        gl = std::make_unique<GLTestContext>(frameSize, frameSize);
        char cwd[4096];
        // Falls back to "." if the current folder cannot be read.
        previousDir = getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ".";
        // The game runs inside the resource folder and names every resource relative to it.
        if (chdir(resourceDir().c_str()) != 0) {
            // An empty previousDir tells teardown not to change folders back; the tests then run
            // from the old folder, where the bare resource names do not resolve.
            previousDir.clear();
        }
    }
    static void TearDownTestSuite() {
        gl.reset();
        if (!previousDir.empty() && chdir(previousDir.c_str()) != 0) {
            previousDir.clear();
        }
    }
    // Every test stops before any GL call if the context failed to come up.
    void SetUp() override { ASSERT_TRUE(gl->ok) << gl->error; }
};

std::unique_ptr<GLTestContext> ResourceGL::gl;
std::string ResourceGL::previousDir;

// Each vertex is 8 floats (32 bytes): x, y, then s, t, then r, g, b, a. The 6 indexes form two
// triangles. The client arrays are disabled afterwards so that later draws start from the same
// state.
void drawQuad(const float* vertices, const GLushort* indexes) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 32, vertices);
    glTexCoordPointer(2, GL_FLOAT, 32, vertices + 2);
    glColorPointer(4, GL_FLOAT, 32, vertices + 4);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indexes);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

// Referencing the font through the manager loads its atlas and that atlas's texture, so nonzero
// texture IDs show that the whole chain reached the GPU.
TEST_F(ResourceGL, EveryTextureAtlasAndTheFontLoadThroughTheResourceManager) {
    auto manager = ResourceManager_create();
    GraphicsResourceTypes_register(*manager);
    auto* font = dynamic_cast<GLBitmapFont*>(manager->referenceResource("bitmap_font", "pixelfont.json"));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->atlas, nullptr);
    ASSERT_NE(font->atlas->texture, nullptr);
    EXPECT_NE(font->atlas->texture->textureID, 0u);
    auto* atlas =
        dynamic_cast<GLTextureAtlas*>(manager->referenceResource("texture_atlas", "sprite_atlas.json"));
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->texture, nullptr);
    // Each texture is referenced, checked for a GL error and released in turn, with every
    // reference matched by a release.
    for (const char* name : {"sprites.json", "splash_background.json", "splash_text.json"}) {
        auto* texture = dynamic_cast<GLTexture*>(manager->referenceResource("texture", name));
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_NE(texture->textureID, 0u) << name;
        EXPECT_GT(texture->pixelWidth, 0u) << name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << name;
        manager->releaseResource("texture", name);
    }
    manager->releaseResource("texture_atlas", "sprite_atlas.json");
    manager->releaseResource("bitmap_font", "pixelfont.json");
}

TEST_F(ResourceGL, SpritesDrawUprightAndPixelExactAsTheGameplayViewDrawsThem) {
    auto manager = ResourceManager_create();
    GraphicsResourceTypes_register(*manager);
    auto* atlas =
        dynamic_cast<GLTextureAtlas*>(manager->referenceResource("texture_atlas", "sprite_atlas.json"));
    ASSERT_NE(atlas, nullptr);
    // The PNG is read straight from disk as the expected pixels; the bare name works because the
    // fixture changed into the resource folder.
    auto picture = PNGImageIO_loadPNGFile("sprites.png", PIXEL_FORMAT_RGBA, false);
    ASSERT_NE(picture, nullptr);
    // Opaque sprites that are not symmetric top to bottom, so a flip would show.
    for (const char* name : {"lockedblock", "stoneblock", "fallingblock", "sidebar_topleft"}) {
        gl->beginFrame(0, 0, 0, 1);
        float vertices[32];
        GLushort indexes[6];
        // The view's block quad: offset at the bottom-left corner, negative height on the y-down canvas.
        GLTextureAtlasEntry e = GLTextureAtlas_lookup(*atlas, name);
        int w = int(std::lround(std::fabs(e.right - e.left) * picture->width));
        int h = int(std::lround(std::fabs(e.top - e.bottom) * picture->height));
        ASSERT_GT(w, 0) << name;
        ASSERT_GT(h, 0) << name;
        // The quad is anchored at (8, 8 + h) with height -h, so the pixel loop below expects
        // canvas row 8 to show the sprite's top row; an upside-down draw would fail on these
        // asymmetric sprites.
        GLTextureAtlas_getVerticesWithColor(*atlas, name, 8, float(8 + h), 0, 0, float(w), float(-h), 1, 1, 1,
                                            1, GL_UNSIGNED_SHORT, 0, vertices, indexes, nullptr, nullptr);
        atlas->texture->activate();
        drawQuad(vertices, indexes);
        atlas->texture->deactivate();
        int left = int(std::lround(std::min(e.left, e.right) * picture->width));
        // Picture row of the sprite's top edge: an entry whose upper edge is 1.0 starts at row 0.
        int top = int(std::lround((1 - std::max(e.top, e.bottom)) * picture->height));
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                std::vector<uint8_t> drawn = gl->pixel(8 + x, 8 + y);
                const uint8_t* source =
                    picture->pixels + size_t(top + y) * picture->bytesPerRow + size_t(left + x) * 4;
                // Only colour is compared, because the sprites are opaque and are drawn over a
                // black clear.
                ASSERT_EQ(drawn[0], source[0]) << name << " at " << x << "," << y;
                ASSERT_EQ(drawn[1], source[1]) << name << " at " << x << "," << y;
                ASSERT_EQ(drawn[2], source[2]) << name << " at " << x << "," << y;
            }
        }
    }
    manager->releaseResource("texture_atlas", "sprite_atlas.json");
}

// Builds the shader from files in the resource folder, checks that it links and exposes a radius
// uniform, then draws one quad per radius and samples pixels along the centre row.
TEST_F(ResourceGL, AirBubbleShaderLinksAndDrawsABubbleOfTheGivenRadius) {
    auto shader = GLSLShader_createWithFiles("air_bubble.vert", "air_bubble.frag", {});
    ASSERT_NE(shader, nullptr);
    GLint linked = 0;
    glGetProgramiv(shader->program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    GLint location = GLSLShader_getUniformLocation(*shader, "radius");
    ASSERT_GE(location, 0);
    struct Case {
        float radius;
        float inside;  // fraction of the quad's half width that must be covered
        float outside; // fraction that must stay untouched
    } cases[] = {{1.0f, 0.9f, 1.2f}, {0.5f, 0.4f, 0.6f}, {0.0f, 2.0f, 0.0f}};
    for (const Case& c : cases) {
        gl->beginFrame(0, 0, 0, 1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        GLSLShader_activate(*shader);
        glUniform1f(location, c.radius);
        // The gameplay view's quad, 100 pixels square around (64, 64), texture space -1 to 1, y up.
        float vertices[32] = {14,  114, -1, -1, 1, 1, 1, 1, 114, 114, 1,  -1, 1, 1, 1, 1,
                              114, 14,  1,  1,  1, 1, 1, 1, 14,  14,  -1, 1,  1, 1, 1, 1};
        GLushort indexes[6] = {0, 1, 2, 2, 3, 0};
        drawQuad(vertices, indexes);
        GLSLShader_deactivate(*shader);
        glDisable(GL_BLEND);
        auto touched = [&](float fraction) {
            // Samples the centre row at fraction times 50 pixels right of the centre; for example
            // 0.9 reads x 109, and 1.2 reads x 124, outside the quad.
            std::vector<uint8_t> p = gl->pixel(64 + int(fraction * 50), 64);
            return p[0] != 0 || p[1] != 0 || p[2] != 0;
        };
        if (c.inside <= 1.0f) {
            EXPECT_TRUE(touched(c.inside)) << "radius " << c.radius;
            EXPECT_TRUE(touched(0.0f)) << "radius " << c.radius;
        }
        if (c.outside <= 1.0f) {
            EXPECT_FALSE(touched(c.outside)) << "radius " << c.radius;
        }
        // For any radius below 1, the quad's left edge at x 14 must stay black; for radius 1 this
        // check always passes.
        EXPECT_FALSE(touched(-1.0f) && c.radius < 1.0f) << "radius " << c.radius;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}
