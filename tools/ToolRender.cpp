// floodspire-tool render: draws a level's picture (model/LevelPicture.h: background gradient, blocks,
// powerups, the player at the start, the water), in software from the sprite sheet, or a numbered contact
// sheet of a whole set.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Tool.h"
#include "data/JSONDeserializationContext.h"
#include "graphics/GLTextureAtlas.h"
#include "graphics/PNGImageIO.h"
#include "model/LevelFileIO.h"
#include "model/LevelPicture.h"

namespace {

const char* const usageLine = "render SET.lvl [INDEX] OUT.png [--resources DIR]";

// An RGBA pixel buffer with rows from top to bottom and 4 bytes a pixel, all zero at first.
struct Canvas {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgba;
    Canvas(int32_t width, int32_t height)
        : width(width), height(height), rgba(static_cast<size_t>(width) * height * 4, 0) {}

    // Mixes an RGBA source pixel over the target, weighted by the source's alpha times alpha, and
    // marks the result opaque. Pixels outside the canvas are dropped, which clips sprites at the
    // edges. E.g. source red 200 at alpha 128 over target red 100 gives a of about 0.5 and red of
    // about 150.
    void blend(int32_t x, int32_t y, const uint8_t* source, float alpha = 1.0f) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        uint8_t* target = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        const float a = source[3] / 255.0f * alpha;
        for (int32_t channel = 0; channel < 3; channel++) {
            target[channel] =
                static_cast<uint8_t>(std::lround(source[channel] * a + target[channel] * (1.0f - a)));
        }
        target[3] = 255;
    }
    // Fills the half-open rectangle [x0,x1) by [y0,y1); the colour's alpha is 255, so it replaces
    // what was there, and blend skips any part off the canvas.
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t colour[4] = {r, g, b, 255};
        for (int32_t y = y0; y < y1; y++) {
            for (int32_t x = x0; x < x1; x++) {
                blend(x, y, colour);
            }
        }
    }
};

struct SpriteSheet {
    std::unique_ptr<GLTextureAtlas> atlas;
    std::unique_ptr<BitmapImage> image; // RGBA, first row at the top
};

// Both files must load: the atlas gives each sprite's rectangle in the sheet, and the image gives
// its pixels, loaded as RGBA so drawSprite can step 4 bytes a pixel.
bool loadSheet(const std::string& resources, SpriteSheet& sheet) {
    const std::string atlasPath = resources + "/sprite_atlas.json";
    const std::string imagePath = resources + "/sprites.png";
    auto context = JSONDeserializationContext_createWithFile(atlasPath.c_str());
    // A context with a non-zero status counts as unreadable, so no atlas is deserialized from it.
    if (context != nullptr && context->status == 0) {
        sheet.atlas = GLTextureAtlas_deserialize(*context);
    }
    if (!sheet.atlas) {
        std::fprintf(stderr, "Error: Couldn't read the sprite atlas %s\n", atlasPath.c_str());
        return false;
    }
    std::string error;
    sheet.image = PNGImageIO_loadPNGFile(imagePath.c_str(), PIXEL_FORMAT_RGBA, false, &error);
    if (!sheet.image) {
        std::fprintf(stderr, "Error: Couldn't read the sprite sheet %s: %s\n", imagePath.c_str(),
                     error.c_str());
        return false;
    }
    return true;
}

// The atlas entry's picture stretched over the rectangle, upright, sampled at pixel centres (nearest, as
// the game's texture filter). Texture rows count from the bottom, as the sheet is uploaded flipped.
void drawSprite(Canvas& canvas, const SpriteSheet& sheet, const char* name, double x0, double y0,
                double width, double height, int32_t originX, int32_t originY, double scale,
                float alpha = 1.0f) {
    // Unknown names and empty rectangles draw nothing rather than failing.
    if (name == nullptr || !GLTextureAtlas_hasKey(*sheet.atlas, name) || width <= 0.0 || height <= 0.0) {
        return;
    }
    const GLTextureAtlasEntry entry = GLTextureAtlas_lookup(*sheet.atlas, name);
    const BitmapImage& image = *sheet.image;
    // Atlas coordinates are fractions of the sheet; here they become sheet pixels, with the
    // vertical flipped so a top of 1.0 is row 0.
    const double left = entry.left * image.width;
    const double right = entry.right * image.width;
    const double top = (1.0 - entry.top) * image.height;
    const double bottom = (1.0 - entry.bottom) * image.height;
    // Each edge is rounded to a canvas pixel on its own, so neighbouring sprites meet without gaps
    // or overlap.
    const int32_t px0 = originX + static_cast<int32_t>(std::lround(x0 * scale));
    const int32_t py0 = originY + static_cast<int32_t>(std::lround(y0 * scale));
    const int32_t px1 = originX + static_cast<int32_t>(std::lround((x0 + width) * scale));
    const int32_t py1 = originY + static_cast<int32_t>(std::lround((y0 + height) * scale));
    for (int32_t py = py0; py < py1; py++) {
        // v runs from just above 0 to just below 1 over the rows drawn; e.g. 4 rows give 0.125,
        // 0.375, 0.625 and 0.875.
        const double v = (py + 0.5 - py0) / (py1 - py0);
        // The clamp keeps a sample that lands on the sheet's last edge inside the image.
        const int32_t sy = std::min(static_cast<int32_t>(image.height) - 1,
                                    static_cast<int32_t>(std::floor(top + v * (bottom - top))));
        for (int32_t px = px0; px < px1; px++) {
            const double u = (px + 0.5 - px0) / (px1 - px0);
            const int32_t sx = std::min(static_cast<int32_t>(image.width) - 1,
                                        static_cast<int32_t>(std::floor(left + u * (right - left))));
            canvas.blend(px, py, image.pixels + static_cast<size_t>(sy) * image.bytesPerRow + 4 * sx, alpha);
        }
    }
}

// The level as it looks when play starts (tick 0, the player on its start tile), at its origin and scale.
void drawLevel(Canvas& canvas, const SpriteSheet& sheet, const LevelModel& level, int32_t originX,
               int32_t originY, double scale) {
    // The background goes first, one column at a time. The gradient depends only on x, taken at
    // the column's centre in level pixels, so it looks the same at any scale.
    const int32_t width = static_cast<int32_t>(std::lround(LEVEL_PIXEL_WIDTH * scale));
    const int32_t height = static_cast<int32_t>(std::lround(LEVEL_PIXEL_HEIGHT * scale));
    for (int32_t x = 0; x < width; x++) {
        double rgb[3];
        LevelPicture_backgroundColour((x + 0.5) / scale, rgb);
        canvas.fill(originX + x, originY, originX + x + 1, originY + height,
                    static_cast<uint8_t>(std::lround(rgb[0])), static_cast<uint8_t>(std::lround(rgb[1])),
                    static_cast<uint8_t>(std::lround(rgb[2])));
    }
    LevelPictureOptions options;
    options.startMarker = true;
    options.clipWater = true;
    std::vector<LevelPictureSprite> sprites;
    LevelPicture_build(level, options, sprites);
    // Sprites are blended in the order they come in the vector, each over what is already drawn.
    for (const LevelPictureSprite& sprite : sprites) {
        // The sprite gives its bottom edge, so its top row is bottom minus height, with rows
        // growing downwards.
        drawSprite(canvas, sheet, sprite.name, sprite.left,
                   static_cast<double>(sprite.bottom) - sprite.height, sprite.width, sprite.height, originX,
                   originY, scale, sprite.alpha);
    }
}

// Digits for the contact sheet's numbers, 3 by 5, one row of bits a byte (bit 2 the leftmost pixel).
const uint8_t digitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Draws the decimal digits left to right as white squares of pixel by pixel; callers pass numbers
// from 1 up, so every character is a digit.
void drawNumber(Canvas& canvas, int32_t number, int32_t x, int32_t y, int32_t pixel) {
    const std::string text = std::to_string(number);
    for (const char digit : text) {
        for (int32_t row = 0; row < 5; row++) {
            for (int32_t column = 0; column < 3; column++) {
                // 4 >> column tests bits 2, 1 and 0 for columns 0, 1 and 2, so the leftmost column
                // reads the highest bit.
                if (digitRows[digit - '0'][row] & (4 >> column)) {
                    canvas.fill(x + column * pixel, y + row * pixel, x + (column + 1) * pixel,
                                y + (row + 1) * pixel, 255, 255, 255);
                }
            }
        }
        // Three glyph columns plus one blank column between digits.
        x += 4 * pixel;
    }
}

// Wraps the canvas bytes as an RGBA bitmap and saves it as RGB, so no alpha is written; pixels
// never drawn keep their zero, black colour.
bool writeCanvas(const Canvas& canvas, const char* path) {
    const std::unique_ptr<BitmapImage> image = BitmapImage_createWithPixels(
        PIXEL_FORMAT_RGBA, static_cast<uint32_t>(canvas.width), static_cast<uint32_t>(canvas.height),
        static_cast<uint32_t>(canvas.width) * 4, canvas.rgba.data());
    if (!image || !PNGImageIO_writePNGFile(*image, path, PIXEL_FORMAT_RGB, false)) {
        std::fprintf(stderr, "Error: Couldn't write %s\n", path);
        return false;
    }
    return true;
}

// Reads the arguments, loads the set, finds the resources and the sprite sheet, then draws one
// level at full size when an index is given, or every level as a contact sheet otherwise.
// Argument, load and resource failures answer 2, a failed write 1.
int runRender(int argc, char** argv) {
    std::vector<const char*> positional;
    const char* givenResources = nullptr;
    for (int index = 1; index < argc; index++) {
        if (std::strcmp(argv[index], "--resources") == 0 && index + 1 < argc) {
            givenResources = argv[++index];
        } else if (argv[index][0] == '-' && argv[index][1] == '-') {
            std::fprintf(stderr, "Error: unknown option \"%s\"\nUsage: floodspire-tool %s\n", argv[index],
                         usageLine);
            return 2;
        } else {
            positional.push_back(argv[index]);
        }
    }
    // SET.lvl and OUT.png, with an optional INDEX between them.
    if (positional.size() != 2 && positional.size() != 3) {
        std::fprintf(stderr, "Usage: floodspire-tool %s\n", usageLine);
        return 2;
    }
    const std::unique_ptr<LevelSetModel> set = LevelFileIO_createLevelSetFromFile(positional[0], nullptr);
    if (!set) {
        std::fprintf(stderr, "Error: Couldn't load %s as a level file\n", positional[0]);
        return 2;
    }
    // The folder must hold sprite_atlas.json; when Tool_resourceFolder answers "" it has already
    // printed where it looked.
    const std::string resources = Tool_resourceFolder(givenResources, "sprite_atlas.json");
    SpriteSheet sheet;
    if (resources.empty() || !loadSheet(resources, sheet)) {
        return 2;
    }
    const char* out = positional.back();
    if (positional.size() == 3) {
        uint32_t index = 0;
        const char* text = positional[1];
        const char* end = text + std::strlen(text);
        // Only plain decimal digits pass: "2x" fails the end check, while "-1" and values beyond
        // uint32_t fail on ec. This index counts from 0, unlike the numbers on the contact sheet.
        const std::from_chars_result parsed = std::from_chars(text, end, index);
        if (parsed.ec != std::errc() || parsed.ptr != end || index >= set->levelCount) {
            std::fprintf(stderr, "Error: %s has %u levels; there is no level \"%s\"\n", positional[0],
                         set->levelCount, text);
            return 2;
        }
        // Full size: the canvas is exactly one level, drawn at scale 1.
        Canvas canvas(LEVEL_PIXEL_WIDTH, LEVEL_PIXEL_HEIGHT);
        drawLevel(canvas, sheet, *set->levels[index], 0, 0, 1.0);
        return writeCanvas(canvas, out) ? 0 : 1;
    }
    // Contact sheet: half size, four to a row, each under its number (counted from 1, as the game shows).
    constexpr int32_t columns = 4;
    constexpr int32_t margin = 8;
    constexpr int32_t label = 14;
    // A cell is a half-size level plus the margin on its right; its height also holds the label
    // strip above the level.
    const int32_t cellWidth = LEVEL_PIXEL_WIDTH / 2 + margin;
    const int32_t cellHeight = LEVEL_PIXEL_HEIGHT / 2 + label + margin;
    const int32_t count = static_cast<int32_t>(set->levelCount);
    // Rounds up: 6 levels in 4 columns give 2 rows, while 0 levels give 0 rows and a canvas of
    // just the margin, 8 by 8.
    const int32_t rows = (count + columns - 1) / columns;
    // A set of fewer than 4 levels gets only as many columns as it has levels.
    Canvas canvas(margin + std::min(count, columns) * cellWidth, margin + rows * cellHeight);
    // The background is filled first, so the margins and cells are opaque before the levels are
    // blended on.
    canvas.fill(0, 0, canvas.width, canvas.height, 34, 32, 52);
    for (int32_t index = 0; index < count; index++) {
        const int32_t x = margin + (index % columns) * cellWidth;
        const int32_t y = margin + (index / columns) * cellHeight;
        // Each glyph pixel is 2 canvas pixels, so digits stand 10 pixels tall inside the 14-pixel
        // label strip above the level.
        drawNumber(canvas, index + 1, x, y, 2);
        drawLevel(canvas, sheet, *set->levels[index], x, y + label, 0.5);
    }
    return writeCanvas(canvas, out) ? 0 : 1;
}

const bool registered = Tool_register({"render", usageLine, runRender});

} // namespace
