#pragma once

#include "audio/VorbisAudioIO.h"
#include "data/DataValue.h"
#include "data/Preferences.h"
#include "framework/FileUtilities.h"
#include "framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

// Real Ogg Vorbis input for the decoder and the manager: libvorbisenc encodes whatever the wave function
// gives (a value in -1..1 per frame and channel).
inline std::vector<uint8_t> encodeVorbis(int channels, long rate, long frames,
                                         const std::function<float(long frame, int channel)>& wave) {
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.4f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::vector<uint8_t> out;
    auto appendPage = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(page);
    }
    if (frames > 0) {
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
        for (long i = 0; i < frames; i++) {
            for (int c = 0; c < channels; c++) {
                buffer[c][i] = wave(i, c);
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
    }
    vorbis_analysis_wrote(&dsp, 0);
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page) != 0) {
                appendPage(page);
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(page);
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A sine tone, the same on every channel, at half scale.
inline std::vector<uint8_t> encodeTone(int channels, long rate, long frames, double hertz = 440.0) {
    return encodeVorbis(channels, rate, frames, [rate, hertz](long frame, int) {
        return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * hertz * static_cast<double>(frame) / rate));
    });
}

// Music that tells its channels and its place apart: a different tone on each side, a rising pitch.
inline std::vector<uint8_t> encodeMusic(long frames) {
    return encodeVorbis(2, 44100, frames, [](long frame, int channel) {
        double t = static_cast<double>(frame) / 44100.0;
        double hertz = channel == 0 ? 300.0 + 100.0 * t : 500.0 + 150.0 * t;
        return 0.4f * static_cast<float>(std::sin(2.0 * M_PI * hertz * t));
    });
}

// A fresh folder that is the working directory while the object lives, as the resource folder is for
// the game.
class TemporaryResourceFolder {
  public:
    TemporaryResourceFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fs-audio-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        path_ = mkdtemp(buffer.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TemporaryResourceFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        ASSERT_TRUE(writeFileSimple(name.c_str(), bytes.data(), bytes.size())) << name;
    }
    void write(const std::string& name, const std::string& text) const {
        ASSERT_TRUE(writeFileSimple(name.c_str(), text.data(), text.size())) << name;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::filesystem::path previous_;
};

// A resource manager with the "vorbis" type as the session registers it, and the two sound preferences.
struct AudioTestSession {
    ResourceManager resourceManager;
    std::unique_ptr<Preferences> preferences = Preferences_create();

    AudioTestSession() {
        resourceManager.addTypeHandler(
            "vorbis",
            [](const char* name, void*) -> std::unique_ptr<VarnObject> {
                return VorbisAudioIO_loadOggVorbisFile(name);
            },
            [](std::unique_ptr<VarnObject>, void*) {}, nullptr);
    }
    void setPreference(const char* name, bool on) {
        DataValue value = valueCreateBoolean(on);
        Preferences_set(*preferences, name, value);
    }
};
