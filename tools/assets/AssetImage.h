// RGBA images for the resource generator: drawing helpers and the PNG writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

struct AssetImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels; // rows top to bottom, as the picture is seen

    AssetImage() = default;
    AssetImage(int w, int h, Rgba fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

    Rgba& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Source-over compositing of non-premultiplied colours.
Rgba AssetImage_over(Rgba dst, Rgba src);
void AssetImage_blend(AssetImage& image, int x, int y, Rgba colour);
void AssetImage_set(AssetImage& image, int x, int y, Rgba colour);
void AssetImage_fillRect(AssetImage& image, int x, int y, int w, int h, Rgba colour);
// Copies src (optionally scaled by a whole factor) with blending, or replacing when blend is false.
void AssetImage_draw(AssetImage& dst, const AssetImage& src, int x, int y, int scale, bool blend);
// Copies a region of src unchanged.
void AssetImage_copyRect(AssetImage& dst, int dx, int dy, const AssetImage& src, int sx, int sy, int w,
                         int h);

// Writes an 8-bit RGBA PNG without time stamps, so equal images give equal bytes. Prints an error line
// and answers false on failure.
bool AssetImage_writePNG(const AssetImage& image, const std::string& path);
