#pragma once

#include "framework/VarnObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Decoded pixel layouts; every channel is 8 bits and a pixel takes 4 - value bytes.
enum BitmapPixelFormat : int32_t {
    PIXEL_FORMAT_AUTOMATIC = -1, // reading only: whatever matches the file
    PIXEL_FORMAT_RGBA = 0,
    PIXEL_FORMAT_RGB = 1,
    PIXEL_FORMAT_GRAY_ALPHA = 2,
    PIXEL_FORMAT_GRAY = 3,
};

// 1 to 4 for the four concrete formats, 0 for anything else.
unsigned int BitmapPixelFormat_bytesPerPixel(int32_t pixelFormat);
// "PIXEL_FORMAT_RGBA" and so on; "PIXEL_FORMAT_UNKNOWN" for a value outside the table.
const char* BitmapPixelFormat_name(int32_t pixelFormat);

// Rows follow one another bytesPerRow apart. pixels points either into storage (ownsPixels) or into
// memory the creator keeps alive for the image's life.
struct BitmapImage : VarnObject {
    BitmapPixelFormat pixelFormat = PIXEL_FORMAT_RGBA;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerRow = 0;
    uint8_t* pixels = nullptr;
    bool ownsPixels = false;
    std::vector<uint8_t> storage;

    BitmapImage() = default;
    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;
};

// The creators answer nothing for a format that is not one of the four concrete ones, or for a
// bytesPerRow too small to hold a row of width pixels (which would make rows overlap).

// Zeroed storage of height x bytesPerRow bytes that the image owns.
std::unique_ptr<BitmapImage> BitmapImage_create(BitmapPixelFormat pixelFormat, uint32_t width,
                                                uint32_t height, uint32_t bytesPerRow);
// Copies height x bytesPerRow bytes into storage the image owns.
std::unique_ptr<BitmapImage> BitmapImage_createWithPixels(BitmapPixelFormat pixelFormat, uint32_t width,
                                                          uint32_t height, uint32_t bytesPerRow,
                                                          const uint8_t* pixels);
// Takes over the caller's buffer without copying (ownsPixels true); it must hold height x bytesPerRow bytes.
std::unique_ptr<BitmapImage> BitmapImage_createWithPixelsNoCopy(BitmapPixelFormat pixelFormat, uint32_t width,
                                                                uint32_t height, uint32_t bytesPerRow,
                                                                std::vector<uint8_t>&& pixels);
// Uses the caller's pixels in place (ownsPixels false); the caller keeps them alive longer than the image.
std::unique_ptr<BitmapImage> BitmapImage_createWithPixelsNoCopy(BitmapPixelFormat pixelFormat, uint32_t width,
                                                                uint32_t height, uint32_t bytesPerRow,
                                                                uint8_t* pixels);
