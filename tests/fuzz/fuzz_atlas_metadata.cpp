/*
 * Fuzz target for atlas metadata: the shared routine reads the bytes as an atlas, the lambda
 * builds a coloured quad and asks the dimensions of every key, and the atlas must then write out
 * and read back.
 */
#include "graphics/GLTextureAtlas.h"

#include "fuzz_graphics_metadata.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzGraphicsMetadata(
        data, size, GLTextureAtlas_deserialize, GLTextureAtlas_serialize,
        [](const GLTextureAtlas& atlas) {
            // Room for one quad: four vertices of eight floats each and six indexes.
            float vertices[32];
            unsigned short indexes[6];
            for (const char* key : GLTextureAtlas_getKeys(atlas, nullptr)) {
                GLTextureAtlas_getVerticesWithColor(atlas, key, 1, 2, 0.5f, 0.5f, 3, -4, 1, 1, 1, 1,
                                                    GL_UNSIGNED_SHORT, 0, vertices, indexes, nullptr,
                                                    nullptr);
                float width = 0;
                float height = 0;
                GLTextureAtlas_getEntryDimensions(atlas, key, std::numeric_limits<float>::infinity(), 8,
                                                  &width, &height);
            }
        },
        true);
    return 0;
}
