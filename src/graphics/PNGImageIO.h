#pragma once

#include "graphics/BitmapImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// PNG decoding and encoding through libpng, entirely in memory. libpng's error jumps never leave this
// module: every failure comes back as "no result".
//
// With flip, the first row in memory is the bottom row of the picture (the order OpenGL expects for
// textures). When errorText is given, a failure leaves a short description there (for tools).

std::unique_ptr<BitmapImage> PNGImageIO_loadPNGData(const void* bytes, size_t length,
                                                    BitmapPixelFormat pixelFormat, bool flip,
                                                    std::string* errorText = nullptr);
std::unique_ptr<BitmapImage> PNGImageIO_loadPNGFile(const char* path, BitmapPixelFormat pixelFormat,
                                                    bool flip, std::string* errorText = nullptr);

// Encodes 8 bits per sample in the output format (PIXEL_FORMAT_AUTOMATIC keeps the image's own),
// converting the pixels when it differs from the image's.
std::optional<std::vector<uint8_t>> PNGImageIO_writePNGData(const BitmapImage& image,
                                                            BitmapPixelFormat outputFormat, bool flip);
// Encodes, then replaces the file atomically; false when either step fails.
bool PNGImageIO_writePNGFile(const BitmapImage& image, const char* path, BitmapPixelFormat outputFormat,
                             bool flip);
