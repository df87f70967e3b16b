/*
 * Texture metadata through the shared read, write and read-back check, with nothing done in
 * between.
 */
#include "graphics/GLTexture.h"

#include "fuzz_graphics_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzGraphicsMetadata(
        data, size, GLTexture_deserialize, GLTexture_serialize, [](const GLTexture&) {}, true);
    return 0;
}
