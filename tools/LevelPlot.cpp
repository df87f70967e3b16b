/*
 * Draws level-set curves into an in-memory RGBA picture using filled squares and a small bitmap
 * font, then writes it out as a PNG. Each set gets one panel of PANEL_HEIGHT pixels, stacked top
 * to bottom. Within a panel, the level index is spread across the plot area, difficulty 0 to 100
 * runs up the left axis and steps up the right axis, topped at a round multiple of 1000. Every
 * pixel write goes through Picture::dot, which drops anything off the canvas, so labels and dots
 * near an edge are clipped rather than failing.
 */
#include "LevelPlot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "graphics/BitmapImage.h"
#include "graphics/PNGImageIO.h"

namespace {

constexpr int32_t PANEL_WIDTH = 900;
constexpr int32_t PANEL_HEIGHT = 400;
// Plot-area bounds as offsets within a panel; a panel's originY is added to every y.
constexpr int32_t LEFT = 80; // the plot area within a panel
constexpr int32_t RIGHT = PANEL_WIDTH - 90;
constexpr int32_t TOP = 90;
constexpr int32_t BOTTOM = PANEL_HEIGHT - 60;
// Each font pixel becomes a 2 by 2 block, and each character advances 6 font pixels, so 12 pixels.
constexpr int32_t TEXT_SCALE = 2; // a glyph is 5 by 7 font pixels

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour INK = {30, 30, 30};
constexpr Colour GRID = {215, 215, 215};
constexpr Colour PAPER = {255, 255, 255};
constexpr Colour DIFFICULTY = {200, 40, 40};
constexpr Colour SPARE = {40, 90, 200};
constexpr Colour STEPS = {40, 150, 60};

// A 5 by 7 font of the characters the labels use, one row a number, bit 4 the leftmost pixel.
struct Glyph {
    char character;
    // Row 0 is the top row; each value's low five bits are the pixels.
    uint8_t rows[7];
};
const Glyph glyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},       {'.', {0, 0, 0, 0, 0, 12, 12}},
    {'(', {2, 4, 8, 8, 8, 4, 2}},        {')', {8, 4, 2, 2, 2, 4, 8}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'/', {1, 1, 2, 4, 8, 16, 16}},
    {'%', {24, 25, 2, 4, 8, 19, 3}},     {',', {0, 0, 0, 0, 12, 4, 8}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// Upper-cases first, so lowercase labels draw as capitals; characters not in the table give
// nullptr.
const Glyph* findGlyph(char character) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    for (const Glyph& glyph : glyphs) {
        if (glyph.character == upper) {
            return &glyph;
        }
    }
    return nullptr;
}

struct Picture {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgba;

    // Every byte starts at 255, an opaque white canvas.
    Picture(int32_t width, int32_t height)
        : width(width), height(height), rgba(size_t(width) * height * 4, 255) {}

    void dot(int32_t x, int32_t y, Colour colour) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        uint8_t* pixel = &rgba[(size_t(y) * width + x) * 4];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        pixel[3] = 255;
    }
    // Half-open: covers x0 up to but not including x1, and likewise for y.
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour) {
        for (int32_t y = y0; y < y1; y++) {
            for (int32_t x = x0; x < x1; x++) {
                dot(x, y, colour);
            }
        }
    }
    // A line `thickness` pixels wide, drawn as squares along it.
    void line(double x0, double y0, double x1, double y1, Colour colour, int32_t thickness) {
        // One square per pixel along the longer axis, and at least one. Example: (0, 0) to (10, 3)
        // → count 10, so 11 squares.
        const int32_t count =
            std::max(1, static_cast<int32_t>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))));
        for (int32_t index = 0; index <= count; index++) {
            const double t = static_cast<double>(index) / count;
            // Shifting by thickness / 2 centres each square on the line; thickness 2 shifts by 1.
            const int32_t x = static_cast<int32_t>(std::lround(x0 + (x1 - x0) * t)) - thickness / 2;
            const int32_t y = static_cast<int32_t>(std::lround(y0 + (y1 - y0) * t)) - thickness / 2;
            fill(x, y, x + thickness, y + thickness, colour);
        }
    }
    static int32_t textWidth(const std::string& text) {
        // Each character is 12 pixels wide, less the gap after the last one. Example: "ab" → 22.
        return static_cast<int32_t>(text.size()) * 6 * TEXT_SCALE - TEXT_SCALE;
    }
    void text(const std::string& text, int32_t x, int32_t y, Colour colour) {
        for (const char character : text) {
            if (const Glyph* glyph = findGlyph(character)) {
                for (int32_t row = 0; row < 7; row++) {
                    for (int32_t column = 0; column < 5; column++) {
                        // Bit 4 (16) is the leftmost column, shifted right once per column.
                        if (glyph->rows[row] & (16 >> column)) {
                            fill(x + column * TEXT_SCALE, y + row * TEXT_SCALE, x + (column + 1) * TEXT_SCALE,
                                 y + (row + 1) * TEXT_SCALE, colour);
                        }
                    }
                }
            }
            // Unknown characters draw nothing but still take their width, so textWidth stays
            // exact.
            x += 6 * TEXT_SCALE;
        }
    }
};

// A round top for the steps axis: the next multiple of 1000 above every value.
int64_t stepsAxisTop(const LevelPlotSet& set) {
    // Never below 1000. A value of 2500 gives 3000, and exactly 3000 gives 4000.
    int64_t top = 1000;
    for (const std::vector<int64_t>* series : {&set.spare, &set.steps}) {
        for (const int64_t value : *series) {
            top = std::max(top, (value / 1000 + 1) * 1000);
        }
    }
    return top;
}

void drawPanel(Picture& picture, const LevelPlotSet& set, int32_t originY) {
    const size_t count = set.difficulty.size();
    const int64_t stepsTop = stepsAxisTop(set);
    // A single level is centred; otherwise levels are spread with a 10-pixel inset on each side.
    // Example: 5 levels → x from 90 to 800.
    const auto levelX = [&](size_t index) {
        return count <= 1
                   ? (LEFT + RIGHT) / 2.0
                   : LEFT + 10 +
                         (RIGHT - LEFT - 20) * static_cast<double>(index) / static_cast<double>(count - 1);
    };
    // 0 sits at BOTTOM and 100 at TOP. Example: 50 → originY + 340 - 125 = originY + 215.
    const auto difficultyY = [&](double value) { return originY + BOTTOM - (BOTTOM - TOP) * value / 100.0; };
    const auto stepsY = [&](int64_t value) {
        return originY + BOTTOM - (BOTTOM - TOP) * static_cast<double>(value) / static_cast<double>(stepsTop);
    };

    picture.text(set.name, (PANEL_WIDTH - Picture::textWidth(set.name)) / 2, originY + 12, INK);
    // Legend.
    const struct {
        const char* label;
        Colour colour;
    } legend[] = {{"difficulty", DIFFICULTY}, {"spare", SPARE}, {"solution steps", STEPS}};
    // Each entry advances by its swatch, its label width and a 30-pixel gap.
    int32_t legendX = LEFT - 40;
    for (const auto& entry : legend) {
        picture.fill(legendX, originY + 44, legendX + 20, originY + 48, entry.colour);
        picture.text(entry.label, legendX + 26, originY + 40, INK);
        legendX += 26 + Picture::textWidth(entry.label) + 30;
    }
    // Placed after the last legend entry, pulled back 20 pixels.
    picture.text("(at top: never drowns)", legendX - 20, originY + 40, SPARE);

    // Grid and axes: five bands, difficulty 0 to 100 on the left, steps on the right.
    for (int32_t band = 0; band <= 5; band++) {
        // Band 0 is the baseline in ink, the rest are grid. The right labels split stepsTop in
        // fifths, e.g. 3000 → 0, 600, …, 3000.
        const int32_t y = static_cast<int32_t>(std::lround(difficultyY(band * 20.0)));
        picture.fill(LEFT, y, RIGHT, y + 1, band == 0 ? INK : GRID);
        const std::string left = std::to_string(band * 20);
        picture.text(left, LEFT - 8 - Picture::textWidth(left), y - 7, DIFFICULTY);
        const std::string right = std::to_string(stepsTop * band / 5);
        picture.text(right, RIGHT + 8, y - 7, INK);
    }
    picture.fill(LEFT, originY + TOP, LEFT + 1, originY + BOTTOM + 1, INK);
    picture.fill(RIGHT, originY + TOP, RIGHT + 1, originY + BOTTOM + 1, INK);
    picture.text("difficulty", LEFT - 60, originY + TOP - 24, DIFFICULTY);
    picture.text("steps", RIGHT - 20, originY + TOP - 24, INK);
    for (size_t index = 0; index < count; index++) {
        const int32_t x = static_cast<int32_t>(std::lround(levelX(index)));
        picture.fill(x, originY + BOTTOM, x + 1, originY + BOTTOM + 5, INK);
        // Levels are numbered from 1 under their ticks.
        const std::string number = std::to_string(index + 1);
        picture.text(number, x - Picture::textWidth(number) / 2, originY + BOTTOM + 10, INK);
    }
    picture.text("level", (LEFT + RIGHT - Picture::textWidth("level")) / 2, originY + BOTTOM + 34, INK);

    // The curves: a never-drowning path's spare sits at the top of the axis.
    const auto series = [&](const std::vector<double>& ys, Colour colour) {
        for (size_t index = 0; index < ys.size(); index++) {
            const double x = levelX(index);
            if (index > 0) {
                // Joins each point to the one before it, then draws a 7 by 7 square dot on the
                // point.
                picture.line(levelX(index - 1), ys[index - 1], x, ys[index], colour, 2);
            }
            const int32_t px = static_cast<int32_t>(std::lround(x));
            const int32_t py = static_cast<int32_t>(std::lround(ys[index]));
            picture.fill(px - 3, py - 3, px + 4, py + 4, colour);
        }
    };
    std::vector<double> ys;
    for (const int64_t value : set.steps) {
        ys.push_back(stepsY(value));
    }
    series(ys, STEPS);
    ys.clear();
    for (const int64_t value : set.spare) {
        // A spare of -1 (never drowns) is drawn at the top of the steps axis.
        ys.push_back(stepsY(value < 0 ? stepsTop : value));
    }
    series(ys, SPARE);
    ys.clear();
    for (const double value : set.difficulty) {
        ys.push_back(difficultyY(std::clamp(value, 0.0, 100.0)));
    }
    // Drawn last, so difficulty lies on top where curves cross.
    series(ys, DIFFICULTY);
}

} // namespace

bool LevelPlot_write(const std::vector<LevelPlotSet>& sets, const std::string& path) {
    if (sets.empty()) {
        std::fprintf(stderr, "Error: no level set to plot\n");
        return false;
    }
    // The canvas grows by one panel height per set.
    Picture picture(PANEL_WIDTH, PANEL_HEIGHT * static_cast<int32_t>(sets.size()));
    picture.fill(0, 0, picture.width, picture.height, PAPER);
    for (size_t index = 0; index < sets.size(); index++) {
        drawPanel(picture, sets[index], static_cast<int32_t>(index) * PANEL_HEIGHT);
    }
    // Wraps the picture's RGBA buffer, four bytes a pixel, with rows width × 4 bytes apart.
    const std::unique_ptr<BitmapImage> image = BitmapImage_createWithPixels(
        PIXEL_FORMAT_RGBA, static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height),
        static_cast<uint32_t>(picture.width) * 4, picture.rgba.data());
    // Saved as RGB, so the alpha channel is dropped; a missing image also reports a write failure.
    if (!image || !PNGImageIO_writePNGFile(*image, path.c_str(), PIXEL_FORMAT_RGB, false)) {
        std::fprintf(stderr, "Error: Couldn't write %s\n", path.c_str());
        return false;
    }
    return true;
}
