/*
 * Validates a pixel layout (format, width, row stride) and builds a BitmapImage whose pixels are
 * zeroed, copied, moved in or borrowed. Every creator runs the same check through
 * formatAndRowsValid and the same field setup through makeImage, then differs only in where pixels
 * points. In the three owning forms pixels points into storage, so storage must not be resized
 * afterwards or that pointer dangles. The borrowing form leaves storage empty and relies on the
 * caller's buffer.
 */
#include "graphics/BitmapImage.h"

#include <cstring>

// AUTOMATIC (-1) and anything past GRAY fall outside the range and give 0, which the creators
// treat as invalid.
unsigned int BitmapPixelFormat_bytesPerPixel(int32_t pixelFormat) {
    if (pixelFormat < PIXEL_FORMAT_RGBA || pixelFormat > PIXEL_FORMAT_GRAY) {
        return 0;
    }
    // The enum counts down from four channels: RGBA 0 gives 4, RGB 1 gives 3, GRAY_ALPHA 2 gives
    // 2, GRAY 3 gives 1.
    return 4 - static_cast<unsigned int>(pixelFormat);
}

const char* BitmapPixelFormat_name(int32_t pixelFormat) {
    switch (pixelFormat) {
    case PIXEL_FORMAT_AUTOMATIC:
        return "PIXEL_FORMAT_AUTOMATIC";
    case PIXEL_FORMAT_RGBA:
        return "PIXEL_FORMAT_RGBA";
    case PIXEL_FORMAT_RGB:
        return "PIXEL_FORMAT_RGB";
    case PIXEL_FORMAT_GRAY_ALPHA:
        return "PIXEL_FORMAT_GRAY_ALPHA";
    case PIXEL_FORMAT_GRAY:
        return "PIXEL_FORMAT_GRAY";
    default:
        return "PIXEL_FORMAT_UNKNOWN";
    }
}

static size_t storageSize(uint32_t height, uint32_t bytesPerRow) {
    // Widened before multiplying, so with a 64-bit size_t, 70000 rows of 70000 bytes do not wrap
    // in 32-bit arithmetic.
    return static_cast<size_t>(height) * bytesPerRow;
}

static bool formatAndRowsValid(BitmapPixelFormat pixelFormat, uint32_t width, uint32_t bytesPerRow) {
    unsigned int bytesPerPixel = BitmapPixelFormat_bytesPerPixel(pixelFormat);
    // The product is taken in 64 bits so a huge width cannot wrap below bytesPerRow. For example,
    // an RGB image 100 wide needs at least 300 bytes per row; padding beyond that is allowed.
    return bytesPerPixel != 0 && static_cast<uint64_t>(width) * bytesPerPixel <= bytesPerRow;
}

static std::unique_ptr<BitmapImage> makeImage(BitmapPixelFormat pixelFormat, uint32_t width, uint32_t height,
                                              uint32_t bytesPerRow) {
    auto image = std::make_unique<BitmapImage>();
    image->pixelFormat = pixelFormat;
    image->width = width;
    image->height = height;
    image->bytesPerRow = bytesPerRow;
    return image;
}

std::unique_ptr<BitmapImage> BitmapImage_create(BitmapPixelFormat pixelFormat, uint32_t width,
                                                uint32_t height, uint32_t bytesPerRow) {
    if (!formatAndRowsValid(pixelFormat, width, bytesPerRow)) {
        return nullptr;
    }
    auto image = makeImage(pixelFormat, width, height, bytesPerRow);
    image->storage.assign(storageSize(height, bytesPerRow), 0);
    image->pixels = image->storage.data();
    image->ownsPixels = true;
    return image;
}

std::unique_ptr<BitmapImage> BitmapImage_createWithPixels(BitmapPixelFormat pixelFormat, uint32_t width,
                                                          uint32_t height, uint32_t bytesPerRow,
                                                          const uint8_t* pixels) {
    size_t size = storageSize(height, bytesPerRow);
    // A zero-byte image (height or bytesPerRow 0) may come with null pixels, since assign then
    // copies an empty range.
    if (!formatAndRowsValid(pixelFormat, width, bytesPerRow) || (size > 0 && pixels == nullptr)) {
        return nullptr;
    }
    auto image = makeImage(pixelFormat, width, height, bytesPerRow);
    image->storage.assign(pixels, pixels + size);
    image->pixels = image->storage.data();
    image->ownsPixels = true;
    return image;
}

std::unique_ptr<BitmapImage> BitmapImage_createWithPixelsNoCopy(BitmapPixelFormat pixelFormat, uint32_t width,
                                                                uint32_t height, uint32_t bytesPerRow,
                                                                std::vector<uint8_t>&& pixels) {
    // A larger vector is accepted as is; only a shorter one is refused. On refusal the caller's
    // vector is left untouched.
    if (!formatAndRowsValid(pixelFormat, width, bytesPerRow) ||
        pixels.size() < storageSize(height, bytesPerRow)) {
        return nullptr;
    }
    auto image = makeImage(pixelFormat, width, height, bytesPerRow);
    // Moving keeps the same heap buffer, so storage.data() points at the caller's bytes without a
    // copy.
    image->storage = std::move(pixels);
    image->pixels = image->storage.data();
    image->ownsPixels = true;
    return image;
}

std::unique_ptr<BitmapImage> BitmapImage_createWithPixelsNoCopy(BitmapPixelFormat pixelFormat, uint32_t width,
                                                                uint32_t height, uint32_t bytesPerRow,
                                                                uint8_t* pixels) {
    size_t size = storageSize(height, bytesPerRow);
    if (!formatAndRowsValid(pixelFormat, width, bytesPerRow) || (size > 0 && pixels == nullptr)) {
        return nullptr;
    }
    auto image = makeImage(pixelFormat, width, height, bytesPerRow);
    // storage stays empty here; ownsPixels false marks that the image never frees these bytes.
    image->pixels = pixels;
    image->ownsPixels = false;
    return image;
}
