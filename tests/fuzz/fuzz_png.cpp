// PNG decoding of arbitrary bytes in every pixel format, and re-encoding whatever decodes.

#include "graphics/PNGImageIO.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Mutations almost always break a chunk CRC, which stops libpng at the first chunk; a copy with the
// CRCs recomputed lets the fuzzer reach the header, palette, transparency and image data paths.
static std::vector<uint8_t> withFixedCRCs(const uint8_t* data, size_t size) {
    std::vector<uint8_t> fixed(data, data + size);
    size_t position = 8;
    while (position + 12 <= fixed.size()) {
        size_t length = (size_t{fixed[position]} << 24) | (size_t{fixed[position + 1]} << 16) |
                        (size_t{fixed[position + 2]} << 8) | size_t{fixed[position + 3]};
        if (length > fixed.size() - position - 12) {
            break;
        }
        uLong crc = crc32(0, fixed.data() + position + 4, static_cast<uInt>(length + 4));
        size_t crcPosition = position + 8 + length;
        for (int shift = 24, index = 0; shift >= 0; shift -= 8, index++) {
            fixed[crcPosition + static_cast<size_t>(index)] = static_cast<uint8_t>(crc >> shift);
        }
        position = crcPosition + 4;
    }
    return fixed;
}

static void decodeAndReencode(const uint8_t* data, size_t size) {
    auto image = PNGImageIO_loadPNGData(data, size, PIXEL_FORMAT_AUTOMATIC, true);
    // One requested format per input, picked by its length, so every conversion path gets inputs.
    auto converted = PNGImageIO_loadPNGData(data, size, static_cast<BitmapPixelFormat>(size % 4), false);
    if (image == nullptr) {
        return;
    }
    auto encoded = PNGImageIO_writePNGData(*image, static_cast<BitmapPixelFormat>(size % 4), true);
    if (!encoded) {
        __builtin_trap(); // a decoded image must always encode
    }
    auto again = PNGImageIO_loadPNGData(encoded->data(), encoded->size(), PIXEL_FORMAT_AUTOMATIC, true);
    if (again == nullptr || again->width != image->width || again->height != image->height) {
        __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeAndReencode(data, size);
    std::vector<uint8_t> fixed = withFixedCRCs(data, size);
    decodeAndReencode(fixed.data(), fixed.size());
    return 0;
}
