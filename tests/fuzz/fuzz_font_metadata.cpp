#include "graphics/GLBitmapFont.h"

#include "fuzz_graphics_metadata.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzGraphicsMetadata(
        data, size, GLBitmapFont_deserialize, GLBitmapFont_serialize,
        [](const GLBitmapFont& font) {
            const char text[] = "The quick brown fox, AV To\n~";
            unsigned int vertexCount = 0;
            unsigned int indexCount = 0;
            GLBitmapFont_getStringVertices(font, text, sizeof text - 1, 12, 0, 0, 0.5f, 0.5f,
                                           GL_UNSIGNED_SHORT, 0, nullptr, nullptr, &vertexCount, &indexCount);
            std::vector<float> vertices(vertexCount * 8);
            std::vector<unsigned short> indexes(indexCount);
            GLBitmapFont_getStringVerticesWithColor(font, text, sizeof text - 1, 12, 0, 0, 0.5f, 0.5f, 1, 1,
                                                    1, 1, GL_UNSIGNED_SHORT, 0, vertices.data(),
                                                    indexes.data(), nullptr, nullptr);
            bool leadingHalf = false;
            GLBitmapFont_indexAtWidth(font, text, sizeof text - 1, GLBitmapFont_measureString(font, text, 5),
                                      &leadingHalf);
        },
        // Only the first byte of a kerning name counts, so a multi-byte name is written back as a lone
        // byte that need not be valid UTF-8 any more; reading back is not required here.
        false);
    return 0;
}
