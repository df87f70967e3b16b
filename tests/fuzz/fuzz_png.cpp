// PNG decoding of arbitrary bytes in every pixel format, and re-encoding whatever decodes.

#include "graphics/PNGImageIO.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = PNGImageIO_loadPNGData(data, size, PIXEL_FORMAT_AUTOMATIC, true);
    // One requested format per input, picked by its length, so every conversion path gets inputs.
    auto converted = PNGImageIO_loadPNGData(data, size, static_cast<BitmapPixelFormat>(size % 4), false);
    if (image != nullptr) {
        auto encoded = PNGImageIO_writePNGData(*image, static_cast<BitmapPixelFormat>(size % 4), true);
        if (!encoded) {
            __builtin_trap(); // a decoded image must always encode
        }
        auto again = PNGImageIO_loadPNGData(encoded->data(), encoded->size(), PIXEL_FORMAT_AUTOMATIC, true);
        if (again == nullptr || again->width != image->width || again->height != image->height) {
            __builtin_trap();
        }
    }
    return 0;
}
