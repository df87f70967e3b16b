/*
 * Turns an art directory's text sources into game textures: a palette of one-character colours,
 * sprites drawn in those characters, a pixel font and drawing scripts. The palette is read first,
 * since sprites and scripts look up colours in it; scripts reach the sprites and font through a
 * DrawContext. ArtBuilder_build packs the sidebar and every sprite not named with "_" into one 256
 * by 512 sheet, lays the font out in its own atlas, and writes PNGs with texture, atlas and font
 * JSON. ArtBuilder_buildIcons writes icons from the same sources. Each stage reports its error and
 * returns false, ending the build.
 */
#include "ArtBuilder.h"

#include "AssetImage.h"
#include "AssetText.h"

#include "data/JSONSerializationContext.h"
#include "graphics/GLTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Palette: one character per colour, so that the text art reads as a picture.

struct Palette {
    // Keyed by the character that stands for the colour in the art; '.' is always transparent.
    std::map<char, Rgba> colours;
};

// Accepts exactly six hex digits in either case, shifting four bits per digit: "1A2B3C" gives
// 0x1A2B3C, so red 26, green 43, blue 60, alpha 255. out is written only on success.
bool parseHexColour(const std::string& hex, Rgba& out) {
    if (hex.size() != 6) {
        return false;
    }
    unsigned value = 0;
    for (char c : hex) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= unsigned(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= unsigned(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= unsigned(c - 'A' + 10);
        } else {
            return false;
        }
    }
    out = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 255};
    return true;
}

// Lines "C RRGGBB [alpha] name...": C is the character used in the art; alpha (0 to 255) makes a
// translucent variant of a palette colour.
bool Palette_read(const std::string& path, Palette& palette) {
    SourceFile file;
    if (!SourceFile_read(path, file)) {
        return false;
    }
    // '.' is set before any line is read, so a palette line for '.' fails as a character used
    // twice.
    palette.colours['.'] = Rgba{0, 0, 0, 0};
    for (const SourceLine& line : file.lines) {
        if (isBlankOrComment(line.text)) {
            continue;
        }
        std::vector<std::string> words = splitWords(line.text);
        Rgba colour;
        if (words.size() < 2 || words[0].size() != 1 || !parseHexColour(words[1], colour)) {
            SourceFile_error(file, line.number, "expected a colour line \"C RRGGBB [alpha] name\"");
            return false;
        }
        int alpha = 255;
        // A third word is alpha only if it reads as an integer; otherwise it begins the name. "r
        // FF0000 128 glass" gives alpha 128, "r FF0000 red" keeps 255.
        if (words.size() >= 3 && parseInt(words[2], alpha)) {
            if (alpha < 0 || alpha > 255) {
                SourceFile_error(file, line.number, "alpha out of range");
                return false;
            }
            colour.a = uint8_t(alpha);
        }
        if (palette.colours.count(words[0][0]) != 0) {
            SourceFile_error(file, line.number, "colour character used twice");
            return false;
        }
        palette.colours[words[0][0]] = colour;
    }
    return true;
}

// Script colour arguments are single palette characters; longer words or unknown characters fail.
bool Palette_colour(const Palette& palette, const std::string& name, Rgba& out) {
    if (name.size() != 1 || palette.colours.count(name[0]) == 0) {
        return false;
    }
    out = palette.colours.at(name[0]);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sprites: "sprite NAME [W H]" followed by H rows of W colour characters (16 by 16 by default), or
// "mirror NAME SOURCE" for a left-right mirror image of an earlier sprite.

struct Sprite {
    std::string name;
    AssetImage image;
};

// Linear search by name. The pointer points into the vector and is only good until it next grows;
// Sprites_read finishes with it before each push_back.
const Sprite* findSprite(const std::vector<Sprite>& sprites, const std::string& name) {
    for (const Sprite& s : sprites) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

bool Sprites_read(const std::string& path, const Palette& palette, std::vector<Sprite>& sprites) {
    SourceFile file;
    if (!SourceFile_read(path, file)) {
        return false;
    }
    size_t i = 0;
    auto find = [&](const std::string& name) { return findSprite(sprites, name); };
    while (i < file.lines.size()) {
        const SourceLine& line = file.lines[i++];
        if (isBlankOrComment(line.text)) {
            continue;
        }
        std::vector<std::string> words = splitWords(line.text);
        if (words.size() == 3 && words[0] == "mirror") {
            const Sprite* source = find(words[2]);
            // Mirror lines need an earlier source and a name not yet used; the source may itself
            // be a mirror.
            if (source == nullptr || find(words[1]) != nullptr) {
                SourceFile_error(file, line.number, "mirror needs a new name and an earlier sprite");
                return false;
            }
            Sprite mirrored{words[1], AssetImage(source->image.width, source->image.height)};
            for (int y = 0; y < source->image.height; y++) {
                for (int x = 0; x < source->image.width; x++) {
                    // Column x lands at width - 1 - x, so in a 16-wide sprite column 0 becomes
                    // column 15.
                    mirrored.image.at(source->image.width - 1 - x, y) = source->image.at(x, y);
                }
            }
            sprites.push_back(std::move(mirrored));
            continue;
        }
        int w = 16, h = 16;
        // Two words mean a 16 by 16 sprite; four words give W and H, both at least 1.
        if (words.empty() || words[0] != "sprite" || (words.size() != 2 && words.size() != 4) ||
            (words.size() == 4 && (!parseInt(words[2], w) || !parseInt(words[3], h) || w < 1 || h < 1))) {
            SourceFile_error(file, line.number, "expected \"sprite NAME [W H]\" or \"mirror NAME SOURCE\"");
            return false;
        }
        if (find(words[1]) != nullptr) {
            SourceFile_error(file, line.number, "sprite defined twice: " + words[1]);
            return false;
        }
        Sprite sprite{words[1], AssetImage(w, h)};
        for (int y = 0; y < h; y++) {
            // Rows follow the header directly: blank or comment lines are not skipped here, and
            // each row must be exactly W characters.
            if (i >= file.lines.size() || int(file.lines[i].text.size()) != w) {
                // The error points at the bad row, or at the header when the file ends first.
                SourceFile_error(file, i < file.lines.size() ? file.lines[i].number : line.number,
                                 "sprite " + sprite.name + " needs " + std::to_string(h) + " rows of " +
                                     std::to_string(w) + " characters");
                return false;
            }
            const std::string& row = file.lines[i].text;
            for (int x = 0; x < w; x++) {
                // Every character must be in the palette; an unknown one stops the read.
                auto colour = palette.colours.find(row[size_t(x)]);
                if (colour == palette.colours.end()) {
                    SourceFile_error(file, file.lines[i].number,
                                     std::string("unknown colour '") + row[size_t(x)] + "'");
                    return false;
                }
                sprite.image.at(x, y) = colour->second;
            }
            i++;
        }
        sprites.push_back(std::move(sprite));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pixel font: "glyph C [ROW]" (or "glyph space") followed by the glyph's rows, '.' empty and 'X' ink, up to
// the next blank line. ROW is the em row of the first listed row (the cap height's top row by default), so
// a glyph lists only the rows that hold ink.

struct Glyph {
    // Column count of every listed row; firstRow is the em row of rows[0].
    int width = 0;
    int firstRow = 0;
    std::vector<std::string> rows;
};

struct PixelFont {
    int em = 16;    // pixels per em: the glyph images are one em tall
    int capTop = 3; // em row of the top of capitals
    int capHeight = 9;
    int spacing = 1; // empty columns after every glyph
    // Indexed by character code minus 32, covering printable ASCII 32 to 126.
    Glyph glyphs[95];
};

bool Font_read(const std::string& path, PixelFont& font) {
    SourceFile file;
    if (!SourceFile_read(path, file)) {
        return false;
    }
    bool seen[95] = {};
    size_t i = 0;
    while (i < file.lines.size()) {
        const SourceLine& line = file.lines[i++];
        if (isBlankOrComment(line.text)) {
            continue;
        }
        std::vector<std::string> words = splitWords(line.text);
        int value = 0;
        // Settings take effect from the line they appear on: a glyph reads capTop as its default
        // first row, and the em box check uses em as set so far, so these lines belong before the
        // glyphs.
        if (words.size() == 2 && (words[0] == "em" || words[0] == "cap_top" || words[0] == "cap_height" ||
                                  words[0] == "spacing")) {
            if (!parseInt(words[1], value) || value < 0 || value > 64) {
                SourceFile_error(file, line.number, "bad number");
                return false;
            }
            (words[0] == "em"           ? font.em
             : words[0] == "cap_top"    ? font.capTop
             : words[0] == "cap_height" ? font.capHeight
                                        : font.spacing) = value;
            continue;
        }
        // The character itself may be a quote, so the line is not split into words.
        int firstRow = font.capTop;
        const std::string& t = line.text;
        // 11 and 7 are the lengths of "glyph space" and "glyph C", where any optional ROW begins.
        bool isSpace = t.rfind("glyph space", 0) == 0;
        size_t restAt = isSpace ? 11 : 7;
        std::vector<std::string> rest =
            t.size() > restAt ? splitWords(t.substr(restAt)) : std::vector<std::string>{};
        // t[7] must be a space, so "glyph AB" is refused; at most one word may follow, and it must
        // be a whole number.
        if (t.rfind("glyph ", 0) != 0 || t.size() < 7 || (!isSpace && t.size() > 7 && t[7] != ' ') ||
            rest.size() > 1 || (rest.size() == 1 && !parseInt(rest[0], firstRow))) {
            SourceFile_error(file, line.number, "expected \"glyph C [ROW]\"");
            return false;
        }
        // The glyph character sits at index 6, right after "glyph ".
        int c = isSpace ? ' ' : static_cast<unsigned char>(t[6]);
        if (c < 32 || c > 126 || seen[c - 32]) {
            SourceFile_error(file, line.number, "glyph outside 32..126 or repeated");
            return false;
        }
        seen[c - 32] = true;
        Glyph& glyph = font.glyphs[c - 32];
        glyph.firstRow = firstRow;
        // Rows are the following non-empty lines made only of '.' and 'X'; the first other line
        // ends the glyph.
        while (i < file.lines.size() && !file.lines[i].text.empty() &&
               file.lines[i].text.find_first_not_of(".X") == std::string::npos) {
            const SourceLine& row = file.lines[i++];
            if (!glyph.rows.empty() && int(row.text.size()) != glyph.width) {
                SourceFile_error(file, row.number, "all rows of a glyph have one width");
                return false;
            }
            glyph.width = int(row.text.size());
            glyph.rows.push_back(row.text);
        }
        // The listed rows must fit in the em box: with em 16 and firstRow 3, at most 13 rows.
        if (glyph.rows.empty() || firstRow < 0 || firstRow + int(glyph.rows.size()) > font.em) {
            SourceFile_error(file, line.number, "glyph rows missing or outside the em box");
            return false;
        }
    }
    // All 95 printable characters must be present; the first missing code is reported.
    for (int c = 0; c < 95; c++) {
        if (!seen[c]) {
            std::fprintf(stderr, "Error: %s: no glyph for character %d\n", path.c_str(), c + 32);
            return false;
        }
    }
    return true;
}

// Coordinates outside the listed rows or the width read as empty, so callers may probe negative or
// too-large positions; c must be 32 to 126.
bool Font_ink(const PixelFont& font, int c, int x, int y) {
    const Glyph& g = font.glyphs[c - 32];
    int r = y - g.firstRow;
    return x >= 0 && x < g.width && r >= 0 && r < int(g.rows.size()) && g.rows[size_t(r)][size_t(x)] == 'X';
}

int Font_advance(const PixelFont& font, int c) {
    return font.glyphs[c - 32].width + font.spacing;
}

bool isKernable(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == ',';
}

// Kerning in whole pixels: a pair whose closest ink (diagonal neighbours included) would still be at
// least two pixels apart after moving one pixel closer gets -1. Digits keep fixed widths for scores.
int Font_kerning(const PixelFont& font, int previous, int c) {
    // Only letters, '.' and ',' take part, and nothing is kerned after '.' or ','; digits and
    // other symbols keep their advance.
    if (!isKernable(previous) || !isKernable(c) || (previous == '.' || previous == ',')) {
        return 0;
    }
    // closest is the smallest horizontal step from an ink pixel of previous to an ink pixel of c
    // in the same or an adjacent row, with c placed at previous's advance.
    int advance = Font_advance(font, previous);
    int closest = 1000;
    for (int y = 0; y < font.em; y++) {
        for (int x = 0; x < font.glyphs[previous - 32].width; x++) {
            if (!Font_ink(font, previous, x, y)) {
                continue;
            }
            for (int dy = -1; dy <= 1; dy++) {
                for (int x2 = 0; x2 < font.glyphs[c - 32].width; x2++) {
                    if (Font_ink(font, c, x2, y + dy)) {
                        // With width 5 and spacing 1 the advance is 6: ink at x 4 against ink at
                        // x2 1 gives 3, two empty columns, too close; x2 2 gives 4, which allows
                        // -1.
                        closest = std::min(closest, advance + x2 - x);
                    }
                }
            }
        }
    }
    // 1000 stays when no ink pair was found, as with an all-'.' glyph, and that pair is not
    // kerned.
    return closest >= 4 && closest < 1000 ? -1 : 0;
}

// Uses the same pen steps as Font_draw at scale 1, so the result centres drawn text; skipped bytes
// add nothing, and a pair involving one is never kerned.
int Font_measure(const PixelFont& font, const std::string& text) {
    int width = 0;
    for (size_t i = 0; i < text.size(); i++) {
        int c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126) {
            continue;
        }
        if (i > 0) {
            width += Font_kerning(font, static_cast<unsigned char>(text[i - 1]), c);
        }
        width += Font_advance(font, c);
    }
    return width;
}

// Draws text with its em box's top-left at (x, y), each font pixel scale by scale image pixels.
void Font_draw(const PixelFont& font, AssetImage& image, const std::string& text, int x, int y, int scale,
               Rgba colour) {
    // pen counts font pixels and is multiplied by scale only when a pixel is filled.
    int pen = 0;
    for (size_t i = 0; i < text.size(); i++) {
        int c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126) {
            continue;
        }
        if (i > 0) {
            pen += Font_kerning(font, static_cast<unsigned char>(text[i - 1]), c);
        }
        for (int gy = 0; gy < font.em; gy++) {
            for (int gx = 0; gx < font.glyphs[c - 32].width; gx++) {
                if (Font_ink(font, c, gx, gy)) {
                    AssetImage_fillRect(image, x + (pen + gx) * scale, y + gy * scale, scale, scale, colour);
                }
            }
        }
        pen += Font_advance(font, c);
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing scripts for the larger pictures (sidebar, menu background, title).

struct DrawContext {
    // Pointers to the read art, which must outlive the context; nothing here owns them.
    const Palette* palette = nullptr;
    const std::vector<Sprite>* sprites = nullptr;
    const PixelFont* font = nullptr;
};

// The low 8 bits are dropped on return, since the low bits of such a generator repeat with short
// periods.
uint32_t nextRandom(uint32_t& state) {
    // A fixed linear congruential generator: the same script always gives the same picture.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Title lettering: each font pixel becomes a scale-sized block with a vertical colour ramp, a bevel, an
// outline and a drop shadow.
void drawTitle(const DrawContext& ctx, AssetImage& image, const std::string& text, int centreX, int y,
               int scale, const std::vector<Rgba>& ramp, Rgba light, Rgba outline, Rgba shadow) {
    // Draws the whole lettering into a mask first, then paints shadow, outline and letters from
    // that mask in three full passes over the image, each later pass drawing over the earlier
    // ones.
    const PixelFont& font = *ctx.font;
    // A bold cut of the font: every stroke is doubled to the right and the letters move one pixel apart.
    auto boldInk = [&](int c, int gx, int gy) {
        // A pixel is inked if it or its left neighbour is, so each glyph grows one column wider;
        // the loop below therefore runs to gx == width.
        return Font_ink(font, c, gx, gy) || Font_ink(font, c, gx - 1, gy);
    };
    // Width in font pixels: each advance plus one for the bold column, less the trailing spacing.
    // "AB" with widths 5 and 5 and spacing 1 gives 7 + 7 - 1 = 13, 52 pixels at scale 4, so x0 is
    // centreX - 26.
    int width = -font.spacing;
    for (char ch : text) {
        width += Font_advance(font, static_cast<unsigned char>(ch)) + 1;
    }
    int x0 = centreX - width * scale / 2;
    AssetImage mask(image.width, image.height);
    int pen = 0;
    for (char ch : text) {
        int c = static_cast<unsigned char>(ch);
        for (int gy = 0; gy < font.em; gy++) {
            for (int gx = 0; gx <= font.glyphs[c - 32].width; gx++) {
                if (boldInk(c, gx, gy)) {
                    AssetImage_fillRect(mask, x0 + (pen + gx) * scale, y + gy * scale, scale, scale,
                                        Rgba{255, 255, 255, 255});
                }
            }
        }
        pen += Font_advance(font, c) + 1;
    }
    auto ink = [&](int x, int yy) { return mask.contains(x, yy) && mask.at(x, yy).a != 0; };
    // The shadow offset is 2o and the outline reaches o pixels, so both grow with the scale; scale
    // 6 gives o 2.
    int o = std::max(1, scale / 3);
    // Shadow, then outline, then the letters.
    for (int yy = 0; yy < image.height; yy++) {
        for (int x = 0; x < image.width; x++) {
            // A pixel gets shadow when the mask is inked 2o up and left of it, which moves the
            // lettering's shape 2o right and down.
            if (ink(x - 2 * o, yy - 2 * o)) {
                AssetImage_blend(image, x, yy, shadow);
            }
        }
    }
    for (int yy = 0; yy < image.height; yy++) {
        for (int x = 0; x < image.width; x++) {
            bool near = false;
            // Any ink in the square of radius o around a pixel puts outline there, letters
            // included; the letter pass then covers the inside.
            for (int dy = -o; dy <= o && !near; dy++) {
                for (int dx = -o; dx <= o && !near; dx++) {
                    near = ink(x + dx, yy + dy);
                }
            }
            if (near) {
                AssetImage_set(image, x, yy, outline);
            }
        }
    }
    int glyphTop = y + font.capTop * scale;
    int glyphHeight = font.capHeight * scale;
    for (int yy = 0; yy < image.height; yy++) {
        for (int x = 0; x < image.width; x++) {
            if (!ink(x, yy)) {
                continue;
            }
            // Rows from the cap top over the cap height map onto the ramp, clamped so rows above
            // or below take the end colours. With 3 colours, cap height 9 and scale 2 (18 pixels),
            // a pixel 6 below glyphTop gets band 6 * 3 / 18 = 1.
            int band = std::clamp((yy - glyphTop) * int(ramp.size()) / std::max(1, glyphHeight), 0,
                                  int(ramp.size()) - 1);
            Rgba c = ramp[size_t(band)];
            // Position within the scale-sized block, made non-negative for pixels left of x0 or
            // above y.
            int bx = ((x - x0) % scale + scale) % scale;
            int by = ((yy - y) % scale + scale) % scale;
            // A block's top row with no ink above, or its left column with no ink to its left,
            // gets the light colour, giving a bevel on the upper-left edges.
            if ((by == 0 && !ink(x, yy - 1)) || (bx == 0 && !ink(x - 1, yy))) {
                c = light;
            }
            AssetImage_set(image, x, yy, c);
        }
    }
}

// Runs one command per line on image, and canvas creates the picture; when image starts with width
// 0, any command before canvas fails at the width check.
bool runScript(const std::string& path, const DrawContext& ctx, AssetImage& image) {
    SourceFile file;
    if (!SourceFile_read(path, file)) {
        return false;
    }
    for (const SourceLine& line : file.lines) {
        if (isBlankOrComment(line.text)) {
            continue;
        }
        std::vector<std::string> w = splitWords(line.text);
        std::vector<int> n;
        std::vector<Rgba> colours;
        bool ok = true;
        // Both helpers stop at the first word that is missing or does not parse and leave ok
        // false; later helpers then read nothing.
        auto numbers = [&](size_t first, size_t count) {
            n.clear();
            for (size_t k = first; k < first + count && ok; k++) {
                int v = 0;
                ok = k < w.size() && parseInt(w[k], v);
                n.push_back(v);
            }
        };
        auto colourArgs = [&](size_t first, size_t count) {
            colours.clear();
            for (size_t k = first; k < first + count && ok; k++) {
                Rgba c;
                ok = k < w.size() && Palette_colour(*ctx.palette, w[k], c);
                colours.push_back(c);
            }
        };
        const std::string& op = w[0];
        if (op == "canvas") {
            numbers(1, 2);
            colourArgs(3, 1);
            if (ok) {
                image = AssetImage(n[0], n[1], colours[0]);
            }
        } else if (op == "fill") {
            numbers(1, 4);
            colourArgs(5, 1);
            if (ok) {
                AssetImage_fillRect(image, n[0], n[1], n[2], n[3], colours[0]);
            }
        } else if (op == "frame" || op == "bevel") {
            numbers(1, 4);
            colourArgs(5, op == "frame" ? 1 : 2);
            if (ok) {
                // frame uses its one colour on all sides; bevel paints the top and left with the
                // first colour and the bottom and right with the second. The four fills cover the
                // rectangle's edge once each.
                Rgba a = colours[0], b = colours.back();
                AssetImage_fillRect(image, n[0], n[1], n[2], 1, a);
                AssetImage_fillRect(image, n[0], n[1] + 1, 1, n[3] - 1, a);
                AssetImage_fillRect(image, n[0] + 1, n[1] + n[3] - 1, n[2] - 1, 1, b);
                AssetImage_fillRect(image, n[0] + n[2] - 1, n[1] + 1, 1, n[3] - 2, b);
            }
        } else if (op == "disc" || op == "ring") {
            // Pixels whose centres lie within the radius (ring: within thickness of the rim).
            numbers(1, op == "disc" ? 3 : 4);
            colourArgs(op == "disc" ? 4 : 5, 1);
            if (ok) {
                // inner is -1 for a disc so every distance passes; for a ring it is radius minus
                // thickness. In a disc at 10 10 with radius 3, pixel 12 10 has its centre 2.55
                // away and is drawn.
                double cx = n[0], cy = n[1], r = n[2], inner = op == "ring" ? n[2] - n[3] : -1.0;
                // One extra row and column each way covers truncation of the bounds.
                for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; y++) {
                    for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; x++) {
                        double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                        if (d <= r && d > inner) {
                            AssetImage_blend(image, x, y, colours[0]);
                        }
                    }
                }
            }
        } else if (op == "speckle") {
            numbers(1, 4);
            colourArgs(5, 1);
            int count = 0, seed = 0;
            // speckle x y w h colour count seed takes exactly eight words; the same seed places
            // the same dots.
            ok = ok && w.size() == 8 && parseInt(w[6], count) && parseInt(w[7], seed);
            if (ok) {
                uint32_t state = uint32_t(seed);
                for (int k = 0; k < count; k++) {
                    // Each dot takes two draws, x then y, kept inside the w by h rectangle; a
                    // width or height below 1 counts as 1.
                    int x = n[0] + int(nextRandom(state) % uint32_t(std::max(1, n[2])));
                    int y = n[1] + int(nextRandom(state) % uint32_t(std::max(1, n[3])));
                    AssetImage_blend(image, x, y, colours[0]);
                }
            }
        } else if (op == "sprite") {
            // A missing scale becomes 1; max then keeps any scale at least 1.
            if (w.size() == 4) {
                w.push_back("1");
            }
            numbers(2, 3);
            const Sprite* found = w.size() > 1 ? findSprite(*ctx.sprites, w[1]) : nullptr;
            ok = ok && found != nullptr;
            if (ok) {
                AssetImage_draw(image, found->image, n[0], n[1], std::max(1, n[2]), true);
            }
        } else if (op == "tile") {
            // tile NAME x y w h: repeats a sprite over a rectangle, clipped at its edges.
            numbers(2, 4);
            const Sprite* found = w.size() > 1 ? findSprite(*ctx.sprites, w[1]) : nullptr;
            ok = ok && found != nullptr;
            if (ok) {
                for (int y = 0; y < n[3]; y++) {
                    for (int x = 0; x < n[2]; x++) {
                        // Sprite pixels repeat by modulo from the rectangle's corner, and the last
                        // copies are cut at its right and bottom edges.
                        AssetImage_blend(image, n[0] + x, n[1] + y,
                                         found->image.at(x % found->image.width, y % found->image.height));
                    }
                }
            }
        } else if (op == "title") {
            // title "TEXT" centreX y scale ramp... / light outline shadow
            numbers(2, 3);
            std::vector<Rgba> ramp;
            size_t k = 5;
            // Ramp colours run up to "/"; exactly three colours must follow it, which the size
            // test k + 4 checks, and a missing "/" leaves k at the end so colourArgs fails.
            for (; ok && k < w.size() && w[k] != "/"; k++) {
                Rgba c;
                ok = Palette_colour(*ctx.palette, w[k], c);
                ramp.push_back(c);
            }
            colourArgs(k + 1, 3);
            ok = ok && !ramp.empty() && w.size() == k + 4;
            if (ok) {
                drawTitle(ctx, image, w[1], n[0], n[1], n[2], ramp, colours[0], colours[1], colours[2]);
            }
        } else {
            ok = false;
        }
        // Also catches every command run before canvas has made a picture.
        if (!ok || image.width == 0) {
            SourceFile_error(file, line.number, "bad drawing command: " + line.text);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Metadata in the texture, atlas and font formats.

std::string textureJSON(const std::string& imageName, const std::string& wrap) {
    // Nearest filtering keeps each pixel a sharp block when the texture is scaled; the wrap mode
    // is the caller's.
    return "{\n"
           "    \"format_version\": 1,\n"
           "    \"image_name\": " +
           jsonString(imageName) +
           ",\n"
           "    \"bitmap_data_format\": \"GL_RGBA\",\n"
           "    \"bitmap_data_type\": \"GL_UNSIGNED_BYTE\",\n"
           "    \"min_filter\": \"GL_NEAREST\",\n"
           "    \"mag_filter\": \"GL_NEAREST\",\n"
           "    \"wrap_s\": \"" +
           wrap + "\",\n    \"wrap_t\": \"" + wrap +
           "\",\n"
           "    \"auto_blend_mode\": \"AUTO_BLEND_MODE_TRANSPARENT_NONPREMULTIPLIED\",\n"
           "    \"auto_mipmap\": false,\n"
           "    \"anisotropic_filter\": false\n"
           "}\n";
}

struct AtlasEntry {
    std::string key;
    int x, y, w, h; // pixel rectangle, picture rows from the top
};

// Texture coordinates count rows from the bottom, because images are uploaded flipped. The metadata is
// written by the atlas itself, so that the file is exactly what the game's reader expects.
bool writeAtlasFile(const std::string& path, const std::string& textureName,
                    const std::vector<AtlasEntry>& entries, int width, int height) {
    // Both u values come from x and x + w over the width; v is flipped, so an entry at y 1, h 16
    // on a 512-row sheet spans 495/512 to 511/512.
    auto atlas = GLTextureAtlas_create();
    atlas->textureName = textureName;
    for (const AtlasEntry& e : entries) {
        GLTextureAtlas_setEntry(*atlas, e.key.c_str(), static_cast<float>(double(e.x) / width),
                                static_cast<float>(double(e.x + e.w) / width),
                                static_cast<float>(double(height - e.y - e.h) / height),
                                static_cast<float>(double(height - e.y) / height));
    }
    auto context = JSONSerializationContext_create();
    GLTextureAtlas_serialize(*atlas, *context);
    std::optional<std::string> text =
        JSONSerializationContext_writeToString(*context, JSON_EMIT_INDENTED, nullptr, nullptr);
    // The atlas file is written only if serialisation produced a string; otherwise the error names
    // the target path.
    if (!text.has_value()) {
        std::fprintf(stderr, "Error: could not write the atlas metadata %s\n", path.c_str());
        return false;
    }
    return writeTextFile(path, *text + "\n");
}

// Copies a sprite into the sheet with its edge pixels repeated one pixel outwards, so that sampling
// exactly on a sprite's border never picks up a neighbour.
void placeExtruded(AssetImage& sheet, const AssetImage& sprite, int x, int y) {
    // The loops run from -1 to the size, writing a one-pixel ring around the sprite from clamped
    // edge pixels; a 16 by 16 sprite at 129 1 writes columns 128 to 145 and rows 0 to 17.
    for (int j = -1; j <= sprite.height; j++) {
        for (int i = -1; i <= sprite.width; i++) {
            int sx = std::clamp(i, 0, sprite.width - 1), sy = std::clamp(j, 0, sprite.height - 1);
            AssetImage_set(sheet, x + i, y + j, sprite.at(sx, sy));
        }
    }
}

// Row-major order, matching the r * 3 + c index used when the pieces are cut.
const char* const SIDEBAR_PIECES[9] = {"sidebar_topleft",    "sidebar_top",    "sidebar_topright",
                                       "sidebar_left",       "sidebar_center", "sidebar_right",
                                       "sidebar_bottomleft", "sidebar_bottom", "sidebar_bottomright"};

struct SheetLayout {
    AssetImage sheet;
    std::vector<AtlasEntry> entries;
    AssetImage sidebar;
};

bool buildSpriteSheet(const std::vector<Sprite>& sprites, const AssetImage& sidebar, SheetLayout& layout) {
    const int width = 256, height = 512, border = 5;
    if (sidebar.width != 128 || sidebar.height != 480) {
        std::fprintf(stderr, "Error: the sidebar picture must be 128 by 480 pixels\n");
        return false;
    }
    layout.sheet = AssetImage(width, height);
    layout.sidebar = sidebar;
    AssetImage_copyRect(layout.sheet, 0, 0, sidebar, 0, 0, 128, 480);
    // The sidebar is one picture cut into nine pieces that the view puts back together at 1:1.
    int xs[3] = {0, border, 128 - border}, ws[3] = {border, 128 - 2 * border, border};
    int ys[3] = {0, border, 480 - border}, hs[3] = {border, 480 - 2 * border, border};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            layout.entries.push_back({SIDEBAR_PIECES[r * 3 + c], xs[c], ys[r], ws[c], hs[r]});
        }
    }
    // Sprites start right of the sidebar and its free column 128, one 18-pixel cell each: 16
    // pixels plus the two extruded edges.
    int cell = 18, x = 129, y = 1;
    for (const Sprite& s : sprites) {
        if (s.image.width > 16 || s.image.height > 16) {
            std::fprintf(stderr, "Error: sprite %s is larger than 16 by 16\n", s.name.c_str());
            return false;
        }
        // x runs 129, 147, ..., 237, so seven cells fit in a row before wrapping; the last one's
        // extruded edge ends at column 253.
        if (x + cell > width + 1) {
            x = 129;
            y += cell;
        }
        // Rows start at y 1, 19, ..., 487, so the sheet holds 28 rows of seven, 196 sprites;
        // smaller sprites still take a whole cell.
        if (y + cell > height) {
            std::fprintf(stderr, "Error: the sprite sheet is full\n");
            return false;
        }
        placeExtruded(layout.sheet, s.image, x, y);
        layout.entries.push_back({s.name, x, y, s.image.width, s.image.height});
        x += cell;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

bool buildFont(const PixelFont& font, const std::string& outDir) {
    // Glyphs are packed left to right one em tall, with a two-pixel step between them and em + 2
    // between rows; width is at least 1 so every character gets an entry.
    const int width = 256, height = 128;
    AssetImage image(width, height);
    std::vector<AtlasEntry> entries;
    int x = 1, y = 1;
    for (int c = 32; c <= 126; c++) {
        const Glyph& g = font.glyphs[c - 32];
        int w = std::max(1, g.width);
        if (x + w + 1 > width) {
            x = 1;
            y += font.em + 2;
        }
        if (y + font.em + 1 > height) {
            std::fprintf(stderr, "Error: the font atlas is full\n");
            return false;
        }
        for (int gy = 0; gy < font.em; gy++) {
            for (int gx = 0; gx < g.width; gx++) {
                if (Font_ink(font, c, gx, gy)) {
                    image.at(x + gx, y + gy) = Rgba{255, 255, 255, 255};
                }
            }
        }
        // A one-pixel transparent gutter (glyphs are not extruded: their edges are empty anyway).
        entries.push_back({"glyph_" + std::to_string(c), x, y, w, font.em});
        x += w + 2;
    }
    // All sizes are written in ems, pixels divided by em: with em 16 an advance of 6 is 0.375 and
    // a kerning of -1 is -0.0625. Each character's kerning_table lists the characters before it
    // that change its position.
    std::string json = "{\n    \"format_version\": 2,\n    \"atlas_name\": \"pixelfont_atlas.json\",\n"
                       "    \"characters\": {";
    double em = font.em;
    for (int c = 32; c <= 126; c++) {
        const Glyph& g = font.glyphs[c - 32];
        json += (c == 32 ? "\n" : ",\n");
        json += "        " + jsonString(std::string(1, char(c))) +
                ": {\"advance\": " + formatNumber(Font_advance(font, c) / em) +
                ", \"glyph_offset\": 0, \"glyph_width\": " + formatNumber(std::max(1, g.width) / em) +
                ", \"atlas_key\": " + jsonString("glyph_" + std::to_string(c)) + ", \"kerning_table\": {";
        // first decides whether a comma goes before each kerning pair.
        bool first = true;
        for (int p = 32; p <= 126; p++) {
            int k = Font_kerning(font, p, c);
            if (k != 0) {
                json +=
                    (first ? "" : ", ") + jsonString(std::string(1, char(p))) + ": " + formatNumber(k / em);
                first = false;
            }
        }
        json += "}}";
    }
    json += "\n    }\n}\n";
    // Writing stops at the first file that fails.
    return AssetImage_writePNG(image, outDir + "/pixelfont.png") &&
           writeTextFile(outDir + "/pixelfont_texture.json",
                         textureJSON("pixelfont.png", "GL_CLAMP_TO_EDGE")) &&
           writeAtlasFile(outDir + "/pixelfont_atlas.json", "pixelfont_texture.json", entries, width,
                          height) &&
           writeTextFile(outDir + "/pixelfont.json", json);
}

// Every sprite at 4x with its name, the assembled sidebar at 2x and a font specimen.
bool buildContactSheet(const std::vector<Sprite>& sprites, const SheetLayout& layout, const PixelFont& font,
                       const Palette& palette, const std::string& path) {
    // Eight columns of 136 by 96 cells, each with a 64-pixel box that shows a 16 by 16 sprite at
    // 4x; the height also fits the 960-pixel sidebar at 2x.
    const int columns = 8, cellW = 136, cellH = 96, margin = 16, titleH = 40;
    int rows = (int(sprites.size()) + columns - 1) / columns;
    int gridW = columns * cellW;
    int sidebarX = margin + gridW + margin;
    int width = sidebarX + 256 + margin;
    int specimenY = margin + titleH + rows * cellH + margin;
    int height = std::max(specimenY + 3 * 32 + margin, margin + titleH + 960 + 24 + margin);
    // at throws std::out_of_range unless the palette defines 'k' and 'w', which this sheet needs
    // for ink and paper.
    Rgba ink = palette.colours.at('k'), paper = palette.colours.at('w');
    Rgba checkA = {236, 236, 240, 255}, checkB = {214, 216, 226, 255};
    AssetImage sheet(width, height, paper);
    Font_draw(font, sheet, "Floodspire Classic - sprites at 4x (generated by floodspire-assets)", margin,
              margin - 4, 2, ink);
    for (size_t i = 0; i < sprites.size(); i++) {
        int cx = margin + int(i % columns) * cellW, cy = margin + titleH + int(i / columns) * cellH;
        const AssetImage& image = sprites[i].image;
        int sx = cx + (cellW - 64) / 2, sy = cy + 4;
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 64; x++) {
                // An 8-pixel checkerboard behind the sprite shows its transparent pixels.
                sheet.at(sx + x, sy + y) = ((x / 8 + y / 8) % 2) ? checkA : checkB;
            }
        }
        int ox = sx + (64 - image.width * 4) / 2, oy = sy + (64 - image.height * 4) / 2;
        // Centred in the box: a 16-pixel sprite at 4x fills it, an 8-pixel one sits 16 pixels in.
        AssetImage_draw(sheet, image, ox, oy, 4, true);
        int tw = Font_measure(font, sprites[i].name);
        // The name is centred under the box by its Font_measure width, at scale 1.
        Font_draw(font, sheet, sprites[i].name, cx + (cellW - tw) / 2, sy + 64, 1, ink);
    }
    Font_draw(font, sheet, "sidebar_* (9 pieces, 2x)", sidebarX, margin - 4, 2, ink);
    int top = margin + titleH;
    AssetImage_draw(sheet, layout.sidebar, sidebarX, top, 2, true);
    Rgba cut = {255, 0, 80, 160};
    // Lines over the piece boundaries, doubled for the 2x scale: columns 5 and 123, rows 5 and
    // 475.
    for (int k : {5, 123}) {
        AssetImage_fillRect(sheet, sidebarX + 2 * k, top, 1, 960, cut);
    }
    for (int k : {5, 475}) {
        AssetImage_fillRect(sheet, sidebarX, top + 2 * k, 256, 1, cut);
    }
    std::string lines[3];
    for (int c = 32; c <= 126; c++) {
        // Splits the specimen into codes 32 to 63, 64 to 95 and 96 to 126.
        lines[c < 64 ? 0 : c < 96 ? 1 : 2] += char(c);
    }
    for (int k = 0; k < 3; k++) {
        Font_draw(font, sheet, lines[k], margin, specimenY + 32 * k, 2, ink);
    }
    return AssetImage_writePNG(sheet, path);
}

// The palette is read first because sprites are coloured from it; the && chain stops at the first
// failing file.
bool readArt(const std::string& artDir, Palette& palette, std::vector<Sprite>& sprites, PixelFont& font) {
    return Palette_read(artDir + "/palette.txt", palette) &&
           Sprites_read(artDir + "/sprites.txt", palette, sprites) && Font_read(artDir + "/font.txt", font);
}

} // namespace

bool ArtBuilder_build(const std::string& artDir, const std::string& outDir,
                      const std::string& contactSheetPath) {
    Palette palette;
    std::vector<Sprite> sprites;
    PixelFont font;
    if (!readArt(artDir, palette, sprites, font)) {
        return false;
    }
    // Points at the locals above, which live until the function returns.
    DrawContext ctx{&palette, &sprites, &font};
    AssetImage sidebar, background, title;
    if (!runScript(artDir + "/sidebar.txt", ctx, sidebar) ||
        !runScript(artDir + "/background.txt", ctx, background) ||
        !runScript(artDir + "/title.txt", ctx, title)) {
        return false;
    }
    // Sprites whose names start with "_" are only parts for the drawing scripts.
    std::vector<Sprite> gameSprites;
    for (const Sprite& s : sprites) {
        // Underscore sprites stay in sprites for the scripts above but are left out of the sheet
        // and the contact sheet.
        if (s.name[0] != '_') {
            gameSprites.push_back(s);
        }
    }
    SheetLayout layout;
    if (!buildSpriteSheet(gameSprites, sidebar, layout)) {
        return false;
    }
    // The background texture is the only one written with GL_REPEAT; the others clamp at their
    // edges.
    if (!AssetImage_writePNG(layout.sheet, outDir + "/sprites.png") ||
        !writeTextFile(outDir + "/sprites.json", textureJSON("sprites.png", "GL_CLAMP_TO_EDGE")) ||
        !writeAtlasFile(outDir + "/sprite_atlas.json", "sprites.json", layout.entries, layout.sheet.width,
                        layout.sheet.height) ||
        !buildFont(font, outDir) || !AssetImage_writePNG(background, outDir + "/splash_background.png") ||
        !writeTextFile(outDir + "/splash_background.json",
                       textureJSON("splash_background.png", "GL_REPEAT")) ||
        !AssetImage_writePNG(title, outDir + "/splash_text.png") ||
        !writeTextFile(outDir + "/splash_text.json", textureJSON("splash_text.png", "GL_CLAMP_TO_EDGE"))) {
        return false;
    }
    // An empty contactSheetPath skips the contact sheet.
    return contactSheetPath.empty() ||
           buildContactSheet(gameSprites, layout, font, palette, contactSheetPath);
}

bool ArtBuilder_buildIcons(const std::string& artDir, const std::string& outDir) {
    Palette palette;
    std::vector<Sprite> sprites;
    PixelFont font;
    if (!readArt(artDir, palette, sprites, font)) {
        return false;
    }
    // Both pictures are required: _icon16 at exactly 16 by 16 and icon.txt on a 32 by 32 canvas.
    const Sprite* small = findSprite(sprites, "_icon16");
    if (small == nullptr || small->image.width != 16 || small->image.height != 16) {
        std::fprintf(stderr, "Error: %s/sprites.txt needs the 16 by 16 sprite _icon16\n", artDir.c_str());
        return false;
    }
    AssetImage large;
    if (!runScript(artDir + "/icon.txt", DrawContext{&palette, &sprites, &font}, large)) {
        return false;
    }
    if (large.width != 32 || large.height != 32) {
        std::fprintf(stderr, "Error: %s/icon.txt must draw on a 32 by 32 canvas\n", artDir.c_str());
        return false;
    }
    // Pixel art stays sharp only at whole-number scales of a picture drawn for it.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // Multiples of 32 scale the 32-pixel picture and the rest the 16-pixel sprite: 64 uses the
        // large one at 2x, 48 the small one at 3x.
        const AssetImage& source = size % 32 == 0 ? large : small->image;
        AssetImage icon(size, size);
        // size / source.width is whole for every size in the list: 1, 1, 3, 2, 4 and 8 in order.
        AssetImage_draw(icon, source, 0, 0, size / source.width, false);
        if (!AssetImage_writePNG(icon, outDir + "/floodspire-" + std::to_string(size) + ".png")) {
            return false;
        }
    }
    return true;
}
