// Vertex generation for a full 640 by 480 canvas of text: 30 lines of 80 characters at an em height of
// 16 pixels (2400 glyphs), counted and then filled as the menu screens do every frame.

#include "graphics/GLBitmapFont.h"
#include "graphics/GLTextureAtlas.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The 30 lines of 80 characters give 2400 glyphs per iteration, the item count reported at the
// end.
constexpr int lineCount = 30;
constexpr int lineLength = 80;

// The atlas is declared before the font, so it is destroyed after it; the font is handed the
// atlas's address.
struct ScreenOfText {
    GLTextureAtlas atlas;
    std::unique_ptr<GLBitmapFont> font;
    std::vector<std::string> lines;

    ScreenOfText() {
        GLBitmapFontCharacters characters;
        // This covers printable ASCII, 32 to 126, as 95 entries indexed by code - 32, all with the
        // same metrics. The atlas is a grid of 16 columns by 8 rows: 'A' (65) sits at column 1 and
        // row 4, so its entry spans u 0.0625 to 0.125 and v 0.5 to 0.625.
        for (unsigned int code = 32; code <= 126; code++) {
            GLBitmapFontCharEntry& character = characters[code - 32];
            character.advance = 0.5f;
            character.glyphOffset = 0.0625f;
            character.glyphWidth = 0.375f;
            character.atlasKey = "glyph_" + std::to_string(code);
            float column = static_cast<float>(code % 16) / 16.0f;
            float row = static_cast<float>(code / 16) / 8.0f;
            GLTextureAtlas_setEntry(atlas, character.atlasKey.c_str(), column, column + 1.0f / 16.0f, row,
                                    row + 1.0f / 8.0f);
        }
        // A few kerning pairs, as a real font has.
        characters['V' - 32].kernChars = {{'A', -0.0625f}, {'T', -0.0625f}};
        characters['A' - 32].kernChars = {{'V', -0.0625f}, {'W', -0.0625f}};
        font = GLBitmapFont_create(characters);
        GLBitmapFont_setTextureAtlas(*font, &atlas);
        for (int line = 0; line < lineCount; line++) {
            std::string text;
            for (int column = 0; column < lineLength; column++) {
                text += static_cast<char>(32 + (line * 7 + column * 13) % 95);
            }
            lines.push_back(text);
        }
    }
};

void fullScreenOfText(benchmark::State& state, bool withColor) {
    ScreenOfText screen;
    std::vector<float> vertices;
    std::vector<GLushort> indexes;
    for (auto _ : state) {
        // The first pass passes null buffers and only gets the counts, which size the buffers for
        // the second pass.
        unsigned int vertexCount = 0;
        unsigned int indexCount = 0;
        for (int line = 0; line < lineCount; line++) {
            GLBitmapFont_getStringVertices(*screen.font, screen.lines[line].c_str(),
                                           GL_BITMAP_FONT_NUL_TERMINATED, -16.0f, 0.0f,
                                           16.0f * static_cast<float>(line + 1), 0.0f, 0.0f,
                                           GL_UNSIGNED_SHORT, 0, nullptr, nullptr, &vertexCount, &indexCount);
        }
        // The buffer holds 8 floats per vertex, enough for the colored layout; the plain layout
        // uses 4 per vertex and so fills only the front half.
        vertices.resize(static_cast<size_t>(vertexCount) * 8);
        indexes.resize(indexCount);
        unsigned int filledVertices = 0;
        unsigned int filledIndexes = 0;
        for (int line = 0; line < lineCount; line++) {
            const char* text = screen.lines[line].c_str();
            float y = 16.0f * static_cast<float>(line + 1);
            // Each line is appended after the previous ones: filledVertices is both the base index
            // for its indexes and the write offset into vertices.
            if (withColor) {
                GLBitmapFont_getStringVerticesWithColor(
                    *screen.font, text, GL_BITMAP_FONT_NUL_TERMINATED, -16.0f, 0.0f, y, 0.0f, 0.0f, 0.0f,
                    0.0f, 0.0f, 1.0f, GL_UNSIGNED_SHORT, filledVertices, vertices.data() + filledVertices * 8,
                    indexes.data() + filledIndexes, &filledVertices, &filledIndexes);
            } else {
                GLBitmapFont_getStringVertices(
                    *screen.font, text, GL_BITMAP_FONT_NUL_TERMINATED, -16.0f, 0.0f, y, 0.0f, 0.0f,
                    GL_UNSIGNED_SHORT, filledVertices, vertices.data() + filledVertices * 4,
                    indexes.data() + filledIndexes, &filledVertices, &filledIndexes);
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indexes.data());
    }
    // The reported items are glyphs, 2400 per iteration.
    state.SetItemsProcessed(state.iterations() * lineCount * lineLength);
}

void BM_FullScreenOfText(benchmark::State& state) {
    fullScreenOfText(state, false);
}

void BM_FullScreenOfTextWithColor(benchmark::State& state) {
    fullScreenOfText(state, true);
}

} // namespace

BENCHMARK(BM_FullScreenOfText);
BENCHMARK(BM_FullScreenOfTextWithColor);
