/*
 * Holds the drawing and PNG-writing routines behind AssetImage.h: every pixel write goes through
 * AssetImage_blend or AssetImage_set, which drop coordinates outside the image, so fillRect, draw
 * and copyRect clip silently instead of failing. Blending uses AssetImage_over. The PNG writer
 * encodes the pixel vector directly as RGBA rows and only replaces the target path once the whole
 * file has been written.
 */
#include "AssetImage.h"

#include <png.h>

#include <cstdio>

// An opaque source, or a fully transparent destination, needs no mixing, so the source is returned
// unless it is itself fully transparent.
Rgba AssetImage_over(Rgba dst, Rgba src) {
    if (src.a == 255 || dst.a == 0) {
        return src.a == 0 ? dst : src;
    }
    if (src.a == 0) {
        return dst;
    }
    // Integer arithmetic keeps the output identical on every machine.
    int sa = src.a;
    // Destination alpha is weighted by what the source lets through, e.g. dst.a 255 under src.a
    // 128 gives da 127 and oa 255.
    int da = dst.a * (255 - sa) / 255;
    int oa = sa + da;
    // Alpha-weighted average of each channel, rounded to nearest by adding half of oa; oa is at
    // least sa, which is nonzero here, so there is no division by zero.
    auto mix = [&](int s, int d) { return uint8_t((s * sa + d * da + oa / 2) / oa); };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), uint8_t(oa)};
}

void AssetImage_blend(AssetImage& image, int x, int y, Rgba colour) {
    if (image.contains(x, y)) {
        image.at(x, y) = AssetImage_over(image.at(x, y), colour);
    }
}

void AssetImage_set(AssetImage& image, int x, int y, Rgba colour) {
    if (image.contains(x, y)) {
        image.at(x, y) = colour;
    }
}

// Blends rather than replaces, so a translucent colour darkens or tints what is already there.
void AssetImage_fillRect(AssetImage& image, int x, int y, int w, int h, Rgba colour) {
    for (int j = y; j < y + h; j++) {
        for (int i = x; i < x + w; i++) {
            AssetImage_blend(image, i, j, colour);
        }
    }
}

void AssetImage_draw(AssetImage& dst, const AssetImage& src, int x, int y, int scale, bool blend) {
    for (int j = 0; j < src.height * scale; j++) {
        for (int i = 0; i < src.width * scale; i++) {
            // Nearest-neighbour enlargement: with scale 3, output columns 0 to 2 all read source
            // column 0; a scale of zero or below draws nothing.
            Rgba c = src.at(i / scale, j / scale);
            if (blend) {
                AssetImage_blend(dst, x + i, y + j, c);
            } else {
                AssetImage_set(dst, x + i, y + j, c);
            }
        }
    }
}

void AssetImage_copyRect(AssetImage& dst, int dx, int dy, const AssetImage& src, int sx, int sy, int w,
                         int h) {
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            // Source pixels outside src are skipped, leaving the destination pixel unchanged.
            if (src.contains(sx + i, sy + j)) {
                AssetImage_set(dst, dx + i, dy + j, src.at(sx + i, sy + j));
            }
        }
    }
}

bool AssetImage_writePNG(const AssetImage& image, const std::string& path) {
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "Error: Couldn't open %s for writing\n", temporary.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        std::fprintf(stderr, "Error: libpng could not be initialised\n");
        return false;
    }
    // Row pointers are set up before setjmp so the error path needs no cleanup for them.
    std::vector<png_bytep> rows(size_t(image.height));
    for (int y = 0; y < image.height; y++) {
        // Reads each row of Rgba as consecutive r, g, b, a bytes, the layout libpng expects for
        // PNG_COLOR_TYPE_RGB_ALPHA at depth 8.
        rows[size_t(y)] =
            reinterpret_cast<png_bytep>(const_cast<Rgba*>(&image.pixels[size_t(y) * size_t(image.width)]));
    }
    // libpng reports errors by jumping back here, so this branch releases everything and deletes
    // the partial temporary file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(temporary.c_str());
        std::fprintf(stderr, "Error: Couldn't encode %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Renaming only after a successful close means a failed run never leaves a truncated PNG at
    // path.
    if (std::fclose(file) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "Error: Couldn't write %s\n", path.c_str());
        return false;
    }
    return true;
}
