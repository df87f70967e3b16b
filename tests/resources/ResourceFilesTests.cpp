// The generated resource folder: every file loads through the game's own readers and has the format the
// game assumes, every name the game asks for is there, and the generator is deterministic and reports
// bad sources instead of writing half a folder.
#include "ResourceTestSupport.h"

#include "audio/PCMAudio.h"
#include "audio/VorbisAudioIO.h"
#include "data/JSONDeserializationContext.h"
#include "data/JSONNode.h"
#include "graphics/BitmapImage.h"
#include "graphics/GLBitmapFont.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "graphics/PNGImageIO.h"
#include "model/LevelModel.h"
#include "model/PlayerModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exact set of sound names the game plays; the sound list test requires each of these to be
// listed once and no other name to be listed, so a new game sound must be added both here and to
// sounds.json.
const char* const GAME_SOUNDS[] = {"land",
                                   "switch",
                                   "teleport",
                                   "key",
                                   "heart",
                                   "gem",
                                   "breath",
                                   "die",
                                   "game_over",
                                   "finish_level",
                                   "finish_level_set",
                                   "phase",
                                   "block_toggle",
                                   "ice_block_melt",
                                   "trampoline",
                                   "crumble",
                                   "open_door"};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector rather
// than an error.
std::vector<char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns null when the JSON context cannot be built or reports a nonzero status; otherwise it
// returns whatever GLTexture_deserialize produces. The name is taken relative to the resource
// folder.
std::unique_ptr<GLTexture> loadTextureMetadata(const std::string& name) {
    auto context = JSONDeserializationContext_createWithFile(resourcePath(name).c_str());
    if (context == nullptr || context->status != 0) {
        return nullptr;
    }
    return GLTexture_deserialize(*context);
}

// Same contract as loadTextureMetadata, but deserializes an atlas.
std::unique_ptr<GLTextureAtlas> loadAtlas(const std::string& name) {
    auto context = JSONDeserializationContext_createWithFile(resourcePath(name).c_str());
    if (context == nullptr || context->status != 0) {
        return nullptr;
    }
    return GLTextureAtlas_deserialize(*context);
}

// The pixel rectangle of an atlas entry, in picture rows from the top (the atlas counts from the bottom).
struct PixelRect {
    // Pixel position and size; y counts rows down from the top of the picture.
    double x, y, w, h;
};

// Scales the entry's 0..1 coordinates by the picture size and flips y. For example, top 0.75 and
// bottom 0.5 on a 256-row picture give y = 0.25 * 256 = 64 and h = 0.25 * 256 = 64. Right must be
// at least left and top at least bottom, or the width or height comes out negative.
PixelRect entryPixels(const GLTextureAtlas& atlas, const char* key, double width, double height) {
    GLTextureAtlasEntry e = GLTextureAtlas_lookup(atlas, key);
    return {e.left * width, (1.0 - e.top) * height, (e.right - e.left) * width, (e.top - e.bottom) * height};
}

// Allows 1e-3 of rounding slack, so 16.0004 counts as whole but 16.01 does not.
bool wholePixels(const PixelRect& r) {
    for (double v : {r.x, r.y, r.w, r.h}) {
        if (std::fabs(v - std::round(v)) > 1e-3) {
            return false;
        }
    }
    return true;
}

// Every sprite name the game draws: the model's tables, the gameplay sidebar and the editor's tools.
std::vector<std::string> spriteNamesTheGameUses() {
    // The list may repeat a name, for example when two animation states share a sprite. This is
    // harmless because every check looks up each name on its own.
    std::vector<std::string> names;
    // Block types 1 to 20 and powerup types 1 to 3 are asked for their sprite names, so the names
    // come from the model's tables rather than being typed out here.
    for (int32_t type = 1; type <= 20; type++) {
        names.push_back(BlockType_spriteName(type));
    }
    for (int32_t type = 1; type <= 3; type++) {
        names.push_back(PowerupType_spriteName(type));
    }
    // A player on an empty level is enough here; only animationState changes between calls, over
    // states 0 to 19.
    auto level = LevelModel_create();
    auto player = PlayerModel_create(*level);
    for (uint8_t state = 0; state < 20; state++) {
        player->animationState = state;
        names.push_back(PlayerModel_getSpriteName(*player));
    }
    // Names drawn directly by the sidebar and the editor, which no model table supplies.
    for (const char* name : {"outline", "water", "sidebar_topleft", "sidebar_top", "sidebar_topright",
                             "sidebar_left", "sidebar_center", "sidebar_right", "sidebar_bottomleft",
                             "sidebar_bottom", "sidebar_bottomright", "pencil", "cross", "eraser", "arrow"}) {
        names.push_back(name);
    }
    return names;
}

// status is the tool's exit code, or -1 if it did not exit normally; errors is the full text it
// wrote to standard error.
struct CommandResult {
    int status;
    std::string errors;
};

// Runs the generator with its standard error captured.
CommandResult runGenerator(const std::string& arguments, const fs::path& scratch) {
    // The shell's 2> truncates this file, so each run in the same scratch folder sees only its own
    // errors.
    fs::path errors = scratch / "stderr.txt";
    // The tool path and the error file are quoted so paths with spaces survive the shell;
    // arguments must carry their own quoting.
    std::string command =
        std::string("\"") + FS_ASSETS_TOOL + "\" " + arguments + " 2>\"" + errors.string() + "\"";
    int status = std::system(command.c_str());
    std::vector<char> text = readBytes(errors.string());
    // On POSIX std::system returns a wait status, so the exit code has to be extracted with
    // WEXITSTATUS.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(text.begin(), text.end())};
}

// A unique temporary folder that lives for one scope and is removed recursively when it is
// destroyed.
class ScratchDir {
  public:
    ScratchDir() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/fs-resources-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~ScratchDir() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

} // namespace

// Each member of sounds.json maps a sound name to a file name. The test decodes each file through
// the game's Vorbis reader, then checks the name set against GAME_SOUNDS.
TEST(ResourceFiles, SoundListNamesEveryGameSoundAsAShortMono44100HzVorbisFile) {
    JSONParserError error;
    auto root = JSONParser_loadFile(resourcePath("sounds.json").c_str(), &error);
    ASSERT_NE(root, nullptr) << (error.description != nullptr ? error.description : "");
    ASSERT_EQ(root->type, JSON_TYPE_OBJECT);
    std::set<std::string> listed;
    for (const JSONNode& member : root->subitems) {
        ASSERT_EQ(member.type, JSON_TYPE_STRING) << member.key.get();
        listed.insert(member.key.get());
        std::string file = member.value.string.get();
        auto audio = VorbisAudioIO_loadOggVorbisFile(resourcePath(file).c_str());
        ASSERT_NE(audio, nullptr) << file;
        EXPECT_EQ(audio->channelCount, 1u) << file;
        EXPECT_EQ(audio->sampleRate, 44100u) << file;
        EXPECT_EQ(audio->bytesPerSample, 2u) << file;
        // Duration from the frame count, for example 22050 frames is 0.5 seconds.
        double seconds = double(audio->frameCount) / 44100.0;
        EXPECT_GT(seconds, 0.05) << file;
        EXPECT_LT(seconds, 3.0) << file;
        // The peak is the largest absolute sample in the single channel.
        int peak = 0;
        for (size_t i = 0; i < audio->frameCount; i++) {
            peak = std::max(peak, std::abs(int(audio->sample16(i, 0))));
        }
        // Audible, with headroom for several effects mixed at once.
        EXPECT_GT(peak, 32768 / 8) << file;
        EXPECT_LT(peak, 32768 * 3 / 4) << file;
    }
    // Because listed is a set, each count is 0 or 1; together with the size check this means the
    // two lists match exactly.
    for (const char* name : GAME_SOUNDS) {
        EXPECT_EQ(listed.count(name), 1u) << name;
    }
    EXPECT_EQ(listed.size(), std::size(GAME_SOUNDS));
}

// Decodes the music file and checks its format, a length of at least 90 * 44100 = 3969000 frames,
// a seamless loop point and an immediate start on both channels.
TEST(ResourceFiles, MusicIsStereo44100HzAtLeastNinetySecondsAndLoopsWithoutAClick) {
    auto music = VorbisAudioIO_loadOggVorbisFile(resourcePath("music.ogg").c_str());
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->channelCount, 2u);
    EXPECT_EQ(music->sampleRate, 44100u);
    EXPECT_GE(music->frameCount, size_t(90 * 44100));
    size_t n = music->frameCount;
    for (uint32_t channel = 0; channel < 2; channel++) {
        // The jump from the last frame to the first must be no larger than the steps the music itself
        // takes between neighbouring frames nearly all of the time.
        std::vector<int> steps;
        // One step per neighbouring pair of frames, so there are n - 1 steps.
        steps.reserve(n);
        for (size_t i = 1; i < n; i++) {
            steps.push_back(std::abs(music->sample16(i, channel) - music->sample16(i - 1, channel)));
        }
        // nth_element puts the 99th-percentile step at this position, so with 1000000 steps the
        // seam is compared with the value at index 990000. It also reorders steps, which is
        // rebuilt for each channel.
        auto percentile = steps.begin() + ptrdiff_t(steps.size() * 99 / 100);
        std::nth_element(steps.begin(), percentile, steps.end());
        int seam = std::abs(music->sample16(0, channel) - music->sample16(n - 1, channel));
        EXPECT_LE(seam, *percentile) << "channel " << channel;
        // It starts playing at once: no silent lead-in before the loop point.
        double energy = 0;
        // 4410 frames is the first tenth of a second at 44100 Hz; the mean absolute sample over it
        // must exceed 300.
        for (size_t i = 0; i < 4410; i++) {
            energy += std::fabs(music->sample16(i, channel));
        }
        EXPECT_GT(energy / 4410, 300.0) << "channel " << channel;
    }
}

// Each case names a texture metadata file and the horizontal wrap it must use; only wrapS is
// checked.
TEST(ResourceFiles, TextureMetadataMatchesItsPNG) {
    struct Case {
        const char* metadata;
        GLenum wrap;
    } cases[] = {{"sprites.json", GL_CLAMP_TO_EDGE},
                 {"pixelfont_texture.json", GL_CLAMP_TO_EDGE},
                 {"splash_background.json", GL_REPEAT},
                 {"splash_text.json", GL_CLAMP_TO_EDGE}};
    for (const Case& c : cases) {
        auto texture = loadTextureMetadata(c.metadata);
        ASSERT_NE(texture, nullptr) << c.metadata;
        // The pixels are uploaded unchanged, so the metadata must describe what the PNG decodes to.
        auto image =
            PNGImageIO_loadPNGFile(resourcePath(texture->imageName).c_str(), PIXEL_FORMAT_AUTOMATIC, true);
        ASSERT_NE(image, nullptr) << texture->imageName;
        EXPECT_EQ(image->pixelFormat, PIXEL_FORMAT_RGBA) << c.metadata;
        EXPECT_EQ(texture->bitmapDataFormat, GLenum(GL_RGBA)) << c.metadata;
        EXPECT_EQ(texture->bitmapDataType, GLenum(GL_UNSIGNED_BYTE)) << c.metadata;
        // Pixel art stays crisp at every scale.
        EXPECT_EQ(texture->minFilter, GLenum(GL_NEAREST)) << c.metadata;
        EXPECT_EQ(texture->magFilter, GLenum(GL_NEAREST)) << c.metadata;
        EXPECT_EQ(texture->wrapS, c.wrap) << c.metadata;
        EXPECT_EQ(texture->autoBlendMode, AUTO_BLEND_MODE_TRANSPARENT_NONPREMULTIPLIED) << c.metadata;
        EXPECT_FALSE(texture->autoMipmap) << c.metadata;
    }
    // The title picture is opened by its file name, separately from the metadata loop.
    auto title =
        PNGImageIO_loadPNGFile(resourcePath("splash_text.png").c_str(), PIXEL_FORMAT_AUTOMATIC, false);
    ASSERT_NE(title, nullptr);
    // The menu draws the title on a 512 by 256 quad: one texel per canvas pixel.
    EXPECT_EQ(title->width, 512u);
    EXPECT_EQ(title->height, 256u);
}

TEST(ResourceFiles, SpriteAtlasHoldsEverySpriteTheGameDrawsOnWholePixels) {
    auto atlas = loadAtlas("sprite_atlas.json");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->textureName, "sprites.json");
    // Decoded as RGBA, so each pixel is 4 bytes with alpha at offset 3, which the loops below rely
    // on.
    auto image = PNGImageIO_loadPNGFile(resourcePath("sprites.png").c_str(), PIXEL_FORMAT_RGBA, false);
    ASSERT_NE(image, nullptr);
    double w = image->width, h = image->height;
    for (const std::string& name : spriteNamesTheGameUses()) {
        ASSERT_TRUE(GLTextureAtlas_hasKey(*atlas, name.c_str())) << name;
        PixelRect r = entryPixels(*atlas, name.c_str(), w, h);
        EXPECT_TRUE(wholePixels(r)) << name;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= w && r.y + r.h <= h) << name;
        // rfind with position 0 is a prefix test, so only the sidebar pieces and the water are
        // exempt from the 16 by 16 size.
        if (name.rfind("sidebar_", 0) != 0 && name != "water") {
            EXPECT_EQ(r.w, 16) << name;
            EXPECT_EQ(r.h, 16) << name;
        }
    }
    // The sidebar pieces are drawn at 1:1: 5-pixel frame, 118 by 470 centre.
    struct Piece {
        const char* name;
        double w, h;
    } pieces[] = {{"sidebar_topleft", 5, 5},    {"sidebar_top", 118, 5},      {"sidebar_topright", 5, 5},
                  {"sidebar_left", 5, 470},     {"sidebar_center", 118, 470}, {"sidebar_right", 5, 470},
                  {"sidebar_bottomleft", 5, 5}, {"sidebar_bottom", 118, 5},   {"sidebar_bottomright", 5, 5}};
    for (const Piece& p : pieces) {
        PixelRect r = entryPixels(*atlas, p.name, w, h);
        EXPECT_EQ(r.w, p.w) << p.name;
        EXPECT_EQ(r.h, p.h) << p.name;
        // The sidebar is a backdrop: no holes.
        for (int y = int(r.y); y < int(r.y + r.h); y++) {
            for (int x = int(r.x); x < int(r.x + r.w); x++) {
                ASSERT_EQ(image->pixels[size_t(y) * image->bytesPerRow + size_t(x) * 4 + 3], 255) << p.name;
            }
        }
    }
    // The water is stretched over the flooded part of the level and must let the blocks show through.
    PixelRect water = entryPixels(*atlas, "water", w, h);
    // Alpha must be between 65 and 223 inclusive: never fully clear and never opaque.
    for (int y = int(water.y); y < int(water.y + water.h); y++) {
        for (int x = int(water.x); x < int(water.x + water.w); x++) {
            uint8_t alpha = image->pixels[size_t(y) * image->bytesPerRow + size_t(x) * 4 + 3];
            EXPECT_GT(alpha, 64);
            EXPECT_LT(alpha, 224);
        }
    }
}

TEST(ResourceFiles, FontCoversPrintableASCIIOnWholePixelsAndFitsTheSidebar) {
    // Follows the same chain the game does: font, then its atlas, then the atlas's texture
    // metadata, then the PNG, each named by the file before it.
    auto context = JSONDeserializationContext_createWithFile(resourcePath("pixelfont.json").c_str());
    ASSERT_NE(context, nullptr);
    auto font = GLBitmapFont_deserialize(*context);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->atlasName, "pixelfont_atlas.json");
    auto atlas = loadAtlas(font->atlasName);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->textureName, "pixelfont_texture.json");
    auto texture = loadTextureMetadata(atlas->textureName);
    ASSERT_NE(texture, nullptr);
    auto image = PNGImageIO_loadPNGFile(resourcePath(texture->imageName).c_str(), PIXEL_FORMAT_RGBA, false);
    ASSERT_NE(image, nullptr);
    size_t kerned = 0;
    for (int c = 32; c <= 126; c++) {
        // Characters are stored from code 32, so index 0 is the space and index 94 is the tilde.
        const GLBitmapFontCharEntry& ch = font->characters[size_t(c - 32)];
        ASSERT_TRUE(GLTextureAtlas_hasKey(*atlas, ch.atlasKey.c_str())) << char(c);
        // At em height 16 every metric is a whole number of pixels, so text never blurs or drifts.
        for (float v : {ch.advance, ch.glyphOffset, ch.glyphWidth}) {
            EXPECT_FLOAT_EQ(v * 16, std::round(v * 16)) << char(c);
        }
        EXPECT_GT(ch.advance, 0) << char(c);
        PixelRect r = entryPixels(*atlas, ch.atlasKey.c_str(), image->width, image->height);
        EXPECT_TRUE(wholePixels(r)) << char(c);
        EXPECT_EQ(r.h, 16) << char(c);
        // The glyph's rectangle in the atlas must be exactly as wide as its metric says.
        EXPECT_FLOAT_EQ(float(r.w), ch.glyphWidth * 16) << char(c);
        kerned += ch.kernChars.size();
    }
    // Counted over all 95 characters, so the font must define at least one kerning pair.
    EXPECT_GT(kerned, 0u);
    GLBitmapFont_setTextureAtlas(*font, atlas.get());
    // The sidebar's longest line (cut to 15 characters) fits between x 520 and the frame at 635.
    const char* points = "Points: 9999999";
    // The measure is in em units, so it is multiplied by the em height to get pixels; 115 is the
    // gap from 635 back to 520.
    EXPECT_LE(GLBitmapFont_measureString(*font, points, 15) * 16, 115.0f);
    // The widest menu line fits the canvas at em height 32.
    const char* menu = "MANAGE LEVELS";
    // 13 is the full length of the menu string.
    EXPECT_LE(GLBitmapFont_measureString(*font, menu, 13) * 32, 600.0f);
}

// Runs the generator's art, sounds and music groups into one scratch folder and compares every
// file it writes byte for byte with the resource file of the same name.
TEST(ResourceGenerator, SameSourcesGiveTheSameBytes) {
    ScratchDir scratch;
    std::string assets = sourceDir() + "/assets";
    for (const char* group : {"art", "sounds", "music"}) {
        CommandResult result =
            runGenerator(std::string(group) + " \"" + assets + "\" \"" + scratch.path().string() + "\" \"" +
                             (scratch.path() / "sheet.png").string() + "\"",
                         scratch.path());
        // Any group that fails stops the test, with the tool's standard error in the message.
        ASSERT_EQ(result.status, 0) << group << ": " << result.errors;
    }
    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        std::string name = entry.path().filename().string();
        // The captured error text and the contact sheet are not resource files, so they have no
        // counterpart to compare with.
        if (name == "stderr.txt" || name == "sheet.png") {
            continue;
        }
        EXPECT_TRUE(readBytes(entry.path().string()) == readBytes(resourcePath(name))) << name;
        compared++;
    }
    // A floor on the number of files compared, so output that is mostly missing fails even when
    // every file that was written matches.
    EXPECT_GE(compared, size_t(11 + 18 + 1));
    // The contact sheet shown in the README is the one these sources make.
    EXPECT_TRUE(readBytes((scratch.path() / "sheet.png").string()) ==
                readBytes(sourceDir() + "/docs/contact_sheet.png"))
        << "docs/contact_sheet.png is out of date: copy build/contact_sheet.png there";
}

// Each case corrupts one source file and runs one generator group. The tool must exit with 1,
// print an error line that begins with "Error: " and mentions the expected text, and leave the
// output folder empty.
TEST(ResourceGenerator, BadSourceGivesAnErrorLineAndWritesNothing) {
    struct Case {
        const char* group;
        const char* file; // under assets/
        const char* find;
        const char* replace;
        const char* errorMentions;
    } cases[] = {
        {"art", "art/sprites.txt", "sprite stoneblock\nsssssssMsssssssM", "sprite stoneblock\nsssssssMsssss",
         "sprites.txt:"},
        {"art", "art/sprites.txt", "sprite stoneblock\nsssssssMsssssssM",
         "sprite stoneblock\nsssssssMssssss@M", "unknown colour"},
        {"art", "art/font.txt", "glyph ~ 7", "glyph # 7", "font.txt:"},
        {"art", "art/sidebar.txt", "canvas 128 480 s", "canvas 128 480 ?", "sidebar.txt:"},
        {"art", "art/palette.txt", "K 000000 black", "K 0000 black", "palette.txt:"},
        {"sounds", "audio/sounds.txt", "wave=sine freq=150:55", "wave=sine freq=150:zz", "sounds.txt:"},
        {"sounds", "audio/sounds.txt", "wave=noise lowpass=700", "wave=hum lowpass=700", "unknown wave"},
        {"music", "audio/music.txt", "groove main   x.h.s.h. x.hxs.ho", "groove main   x.h.s.h. x.hxs.h",
         "music.txt:"},
        {"music", "audio/music.txt", "song intro", "song nowhere intro", "unknown section"},
        {"icon", "art/icon.txt", "canvas 32 32 _", "canvas 32 32 ?", "icon.txt:"},
        {"icon", "art/icon.txt", "canvas 32 32 _", "canvas 30 30 _", "32 by 32"},
        {"icon", "art/sprites.txt", "sprite _icon16", "sprite _icon17", "_icon16"},
    };
    for (const Case& c : cases) {
        // A fresh scratch copy for each case, so one case's edit never leaks into the next; the
        // copy is removed at the end of each pass of the loop.
        ScratchDir scratch;
        fs::path assets = scratch.path() / "assets", out = scratch.path() / "out";
        fs::copy(sourceDir() + "/assets", assets, fs::copy_options::recursive);
        fs::create_directory(out);
        std::vector<char> bytes = readBytes((assets / c.file).string());
        std::string text(bytes.begin(), bytes.end());
        // The find text must still occur in the real sources; if the assets are edited so that it
        // disappears, the case fails here instead of passing untested.
        size_t at = text.find(c.find);
        ASSERT_NE(at, std::string::npos) << c.find;
        // Only the first occurrence is replaced.
        text.replace(at, std::string(c.find).size(), c.replace);
        // Truncating rewrites the whole file, so the edited copy is never longer than the new
        // text.
        std::ofstream(assets / c.file, std::ios::binary | std::ios::trunc) << text;
        CommandResult result = runGenerator(std::string(c.group) + " \"" + assets.string() + "\" \"" +
                                                out.string() + "\" \"" + (out / "sheet.png").string() + "\"",
                                            scratch.path());
        EXPECT_EQ(result.status, 1) << c.replace;
        // A position of 0 from rfind means the error text starts with "Error: ".
        EXPECT_EQ(result.errors.rfind("Error: ", 0), 0u) << result.errors;
        EXPECT_NE(result.errors.find(c.errorMentions), std::string::npos) << result.errors;
        // Catches partial output written before the error was found.
        EXPECT_TRUE(fs::is_empty(out)) << c.replace;
    }
}

// The icon group takes no sheet path. It is run twice into separate folders so that each size can
// be checked for determinism as well as for its pixels.
TEST(ResourceGenerator, IconIsTheSamePixelArtAtEveryDesktopSize) {
    ScratchDir first, second;
    std::string assets = sourceDir() + "/assets";
    for (const ScratchDir* dir : {&first, &second}) {
        CommandResult result =
            runGenerator("icon \"" + assets + "\" \"" + dir->path().string() + "\"", dir->path());
        ASSERT_EQ(result.status, 0) << result.errors;
    }
    // Each load first checks that both runs wrote identical bytes for that size, then decodes the
    // first run's file.
    auto load = [&](int size) {
        std::string path = (first.path() / ("floodspire-" + std::to_string(size) + ".png")).string();
        EXPECT_TRUE(readBytes(path) ==
                    readBytes((second.path() / ("floodspire-" + std::to_string(size) + ".png")).string()))
            << size;
        return PNGImageIO_loadPNGFile(path.c_str(), PIXEL_FORMAT_RGBA, false);
    };
    // Each size is its base picture (16 or 32 pixels) blown up by whole pixels, never resampled.
    struct Case {
        int size, base;
    } cases[] = {{16, 16}, {32, 32}, {48, 16}, {64, 32}, {128, 32}, {256, 32}};
    for (const Case& c : cases) {
        auto icon = load(c.size);
        auto base = load(c.base);
        ASSERT_NE(icon, nullptr) << c.size;
        ASSERT_NE(base, nullptr) << c.base;
        ASSERT_EQ(icon->width, uint32_t(c.size));
        ASSERT_EQ(icon->height, uint32_t(c.size));
        // Integer division is exact because every size in the table is a whole multiple of its
        // base.
        int scale = c.size / c.base, mismatches = 0;
        for (int y = 0; y < c.size; y++) {
            for (int x = 0; x < c.size; x++) {
                const uint8_t* p = icon->pixels + size_t(y) * icon->bytesPerRow + size_t(x) * 4;
                const uint8_t* q =
                    base->pixels + size_t(y / scale) * base->bytesPerRow + size_t(x / scale) * 4;
                mismatches += std::equal(p, p + 4, q) ? 0 : 1;
            }
        }
        EXPECT_EQ(mismatches, 0) << c.size;
    }
    // Rounded corners: the desktop's background shows through them.
    auto icon = load(32);
    ASSERT_NE(icon, nullptr);
    // Byte 3 is the alpha of the top-left pixel of the 32-pixel icon, which must be fully
    // transparent.
    EXPECT_EQ(icon->pixels[3], 0);
}
