/*
 * Checks the Ogg Vorbis loader, which turns encoded bytes into 16-bit PCM. The tests encode a
 * known tone with the shared test helpers, decode it whole, and compare its format, length and
 * level. Garbage, empty and truncated input must give a null result, and where the open step fails
 * it must print a message to standard error, which the tests capture and search. The memory read
 * callbacks that feed the decoder are driven directly over a five-byte buffer.
 */
#include "audio/VorbisAudioIO.h"

#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(VorbisAudioIO, DecodesMonoAndStereoWhole) {
    for (int channels : {1, 2}) {
        std::vector<uint8_t> encoded = encodeTone(channels, 44100, 22050);
        auto audio = VorbisAudioIO_loadOggVorbisData(encoded.data(), encoded.size());
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->bytesPerSample, 2u);
        EXPECT_EQ(audio->channelCount, static_cast<uint32_t>(channels));
        EXPECT_EQ(audio->sampleRate, 44100u);
        EXPECT_EQ(audio->frameCount, 22050u);
        // 22050 frames × 2 bytes × 2 channels is 88200 bytes for stereo and 44100 for mono.
        EXPECT_EQ(audio->samples.size(), 22050u * 2 * channels);
        int16_t peak = 0;
        for (size_t i = 0; i < audio->frameCount; i++) {
            // The peak is the largest magnitude in channel 0 alone, so the same check works for
            // mono and stereo.
            peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(audio->sample16(i, 0))));
        }
        EXPECT_NEAR(peak, 16384, 2500) << "a half-scale tone decodes to about half scale";
    }
}

TEST(VorbisAudioIO, DamagedDataIsReportedNotDecoded) {
    std::vector<uint8_t> encoded = encodeTone(1, 44100, 4410);
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> garbage(encoded.size(), 0x5A);
    std::vector<Case> cases = {{"garbage", garbage},
                               {"empty", {}},
                               {"headers cut", std::vector<uint8_t>(encoded.begin(), encoded.begin() + 60)}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        auto audio = VorbisAudioIO_loadOggVorbisData(c.bytes.data(), c.bytes.size());
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(audio, nullptr) << c.what;
        EXPECT_NE(errors.find("Error: ov_open_callbacks returned"), std::string::npos) << c.what;
    }
    // A stream cut in its audio pages still gives what could be decoded, never more.
    std::vector<uint8_t> cut(encoded.begin(), encoded.begin() + static_cast<long>(encoded.size() * 2 / 3));
    testing::internal::CaptureStderr();
    auto partial = VorbisAudioIO_loadOggVorbisData(cut.data(), cut.size());
    testing::internal::GetCapturedStderr();
    // Either outcome is accepted. When something is returned, mono samples take 2 bytes per frame
    // and the frame count cannot exceed the 4410 that were encoded.
    if (partial != nullptr) {
        EXPECT_LE(partial->frameCount, 4410u);
        EXPECT_EQ(partial->samples.size(), partial->frameCount * 2);
    }
    EXPECT_EQ(VorbisAudioIO_loadOggVorbisFile("/no/such/file.ogg"), nullptr);
}

TEST(VorbisAudioIO, MemoryCallbacksReadSeekAndTell) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    memreadContext context = memreadContextInit(bytes, sizeof bytes);
    ov_callbacks callbacks = VorbisAudioIO_memoryCallbacks();
    uint8_t out[8] = {};
    // The result is the number of bytes copied, 2 × 2 = 4, which leaves one of the five.
    EXPECT_EQ(callbacks.read_func(out, 2, 2, &context), 4u);
    EXPECT_EQ(callbacks.read_func(out, 1, 4, &context), 1u) << "a short read copies what is left";
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(callbacks.read_func(out, 1, 4, &context), 0u);
    // The new position is 5 − 2 = 3, and success returns 0.
    EXPECT_EQ(callbacks.seek_func(&context, -2, SEEK_END), 0);
    EXPECT_EQ(callbacks.tell_func(&context), 3);
    // 3 + 3 = 6 is past the 5-byte end, so this fails; a negative target and an unknown whence
    // fail the same way.
    EXPECT_EQ(callbacks.seek_func(&context, 3, SEEK_CUR), -1);
    EXPECT_EQ(callbacks.seek_func(&context, -1, SEEK_SET), -1);
    EXPECT_EQ(callbacks.seek_func(&context, 0, 7), -1);
    EXPECT_EQ(callbacks.tell_func(&context), 3) << "a failed seek leaves the position";
    // An empty PCMAudio cannot be written.
    EXPECT_FALSE(VorbisAudioIO_writeOggVorbisData(PCMAudio()));
}

} // namespace
