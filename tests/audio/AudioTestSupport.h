#pragma once

#include "audio/VorbisAudioIO.h"
#include "data/DataValue.h"
#include "data/Preferences.h"
#include "framework/FileUtilities.h"
#include "framework/ResourceManager.h"

#include "OggVorbisEncoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

// Real Ogg Vorbis input for the decoder and the manager: libvorbisenc encodes whatever the wave function
// gives (a value in -1..1 per frame and channel).
inline std::vector<uint8_t> encodeVorbis(int channels, long rate, long frames,
                                         const std::function<float(long frame, int channel)>& wave) {
    std::vector<float> interleaved;
    interleaved.reserve(static_cast<size_t>(frames * channels));
    for (long i = 0; i < frames; i++) {
        for (int c = 0; c < channels; c++) {
            interleaved.push_back(wave(i, c));
        }
    }
    std::optional<std::vector<unsigned char>> bytes =
        OggVorbis_encode(interleaved, channels, rate, 0.4f, 1, nullptr);
    EXPECT_TRUE(bytes.has_value());
    return bytes ? std::move(*bytes) : std::vector<uint8_t>();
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
