/*
 * Checks the Vorbis decoder used as a stream. The stream is opened from a file, from borrowed
 * bytes or from owned bytes, then read in pieces through its PCMAudioStream base, looped, and
 * sought by frame. A whole-file decode from VorbisAudioIO is the reference that every streamed
 * read is compared with, byte for byte. A failed open must print a message to standard error,
 * which the tests capture and match by prefix, and must yield no stream.
 */
#include "audio/VorbisAudioStream.h"

#include "audio/AudioTestSupport.h"
#include "audio/VorbisAudioIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The bytes a whole-file decode gives, to compare streamed reads against.
std::vector<uint8_t> decodedBytes(const std::vector<uint8_t>& encoded) {
    auto audio = VorbisAudioIO_loadOggVorbisData(encoded.data(), encoded.size());
    EXPECT_NE(audio, nullptr);
    // Returning an empty vector lets later comparisons fail cleanly instead of crashing when the
    // reference decode fails.
    return audio != nullptr ? audio->samples : std::vector<uint8_t>();
}

// Sizes the buffer to count, lets the stream fill what it can, and trims the buffer to the bytes
// actually written. When got is given it receives that count, so short reads can be checked.
std::vector<uint8_t> readBytes(VorbisAudioStream& stream, size_t count, bool loop, size_t* got = nullptr) {
    std::vector<uint8_t> bytes(count);
    size_t filled = VorbisAudioStream_read(stream, count, bytes.data(), loop);
    if (got != nullptr) {
        *got = filled;
    }
    bytes.resize(filled);
    return bytes;
}

TEST(VorbisAudioStream, OpensFilesAndMemoryAlike) {
    std::vector<uint8_t> encoded = encodeMusic(30000);
    std::vector<uint8_t> whole = decodedBytes(encoded);
    // 30000 stereo frames × 4 bytes = 120000 bytes.
    ASSERT_EQ(whole.size(), 30000u * 4);
    TemporaryResourceFolder folder;
    folder.write("music.ogg", encoded);

    std::vector<uint8_t> owned = encoded;
    std::unique_ptr<VorbisAudioStream> streams[] = {
        VorbisAudioStream_createWithFile("music.ogg"),
        VorbisAudioStream_createWithData(encoded.data(), encoded.size()),
        VorbisAudioStream_createWithData(std::move(owned))};
    owned.assign(owned.size(), 0); // the owning stream kept its own bytes
    for (auto& stream : streams) {
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->bytesPerSample, 2u);
        EXPECT_EQ(stream->channelCount, 2u);
        EXPECT_EQ(stream->sampleRate, 44100u);
        EXPECT_EQ(stream->frameCount, 30000u);
        // Odd-sized pieces through the base interface give the whole-file decode, then a short read.
        PCMAudioStream& base = *stream;
        std::vector<uint8_t> read(whole.size() + 100);
        size_t filled = 0;
        // The pieces total 155097 bytes against 120000 decoded, so after 55097 bytes the
        // 100000-byte request gets only the 64903 that are left. The buffer has only 100 spare
        // bytes, which is enough only because a read writes no more than it returns. The 4097-byte
        // piece ends mid-frame, so the next read must resume at that exact byte.
        for (size_t piece : {1000u, 4097u, 50000u, 100000u}) {
            filled += base.read(piece, read.data() + filled, false);
        }
        EXPECT_EQ(filled, whole.size());
        read.resize(filled);
        EXPECT_EQ(read, whole);
        EXPECT_EQ(base.read(16, read.data(), false), 0u) << "the end without loop";
        // A zero-byte request returns 0 even when looping.
        EXPECT_EQ(base.read(0, read.data(), true), 0u);
    }
    // Only the stream built from the moved vector owns its bytes.
    EXPECT_FALSE(streams[1]->ownsData);
    EXPECT_TRUE(streams[2]->ownsData);
}

TEST(VorbisAudioStream, LoopingReadsWrapToTheFirstFrame) {
    std::vector<uint8_t> encoded = encodeMusic(5000); // far shorter than one read
    std::vector<uint8_t> whole = decodedBytes(encoded);
    auto stream = VorbisAudioStream_createWithData(encoded.data(), encoded.size());
    ASSERT_NE(stream, nullptr);
    // 5000 frames are 20000 bytes, so 61000 bytes wrap three times and end 1000 bytes into a
    // fourth pass. For example, byte 60500 must equal byte 500.
    size_t count = whole.size() * 3 + 1000;
    size_t got = 0;
    std::vector<uint8_t> looped = readBytes(*stream, count, true, &got);
    ASSERT_EQ(got, count);
    for (size_t i = 0; i < count; i++) {
        ASSERT_EQ(looped[i], whole[i % whole.size()]) << "byte " << i;
    }
}

TEST(VorbisAudioStream, StreamWithoutSamplesEndsALoopingRead) {
    std::vector<uint8_t> encoded = encodeVorbis(2, 44100, 0, [](long, int) { return 0.0f; });
    auto stream = VorbisAudioStream_createWithData(encoded.data(), encoded.size());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->frameCount, 0u);
    size_t got = 1;
    // 176400 bytes is one second of 44100 Hz stereo 16-bit audio.
    readBytes(*stream, 176400, true, &got);
    EXPECT_EQ(got, 0u) << "nothing after seeking back to the start: a short read, not an endless loop";
}

TEST(VorbisAudioStream, SeeksByFrames) {
    std::vector<uint8_t> encoded = encodeMusic(20000);
    std::vector<uint8_t> whole = decodedBytes(encoded);
    auto stream = VorbisAudioStream_createWithData(encoded.data(), encoded.size());
    ASSERT_NE(stream, nullptr);
    // Stereo 16-bit frames are 4 bytes each, so frame 1234 starts at byte 4936.
    auto frameBytes = [&whole](size_t frame, size_t frames) {
        return std::vector<uint8_t>(whole.begin() + static_cast<long>(frame * 4),
                                    whole.begin() + static_cast<long>((frame + frames) * 4));
    };
    VorbisAudioStream_seek(*stream, 1234, PCM_AUDIO_STREAM_SEEK_SET);
    // Reading 40 bytes moves the position forward by 10 frames.
    EXPECT_EQ(readBytes(*stream, 40, false), frameBytes(1234, 10));
    stream->seek(100, PCM_AUDIO_STREAM_SEEK_CURRENT); // now at 1244
    EXPECT_EQ(readBytes(*stream, 40, false), frameBytes(1344, 10));
    stream->seek(-7, PCM_AUDIO_STREAM_SEEK_END);
    // The seek lands on frame 20000 − 7 = 19993. 400 bytes are asked for, but only 28 come back.
    EXPECT_EQ(readBytes(*stream, 400, false), frameBytes(19993, 7)) << "only the last 7 frames remain";
    stream->seek(5, 99); // any other whence counts from the start
    EXPECT_EQ(readBytes(*stream, 4, false), frameBytes(5, 1));
}

TEST(VorbisAudioStream, BadInputIsReportedAndYieldsNoStream) {
    std::vector<uint8_t> encoded = encodeMusic(4410);
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases = {
        {"garbage", std::vector<uint8_t>(2000, 0x5A), "Error: ov_open_callbacks returned -132\n"},
        {"empty", {}, "Error: ov_open_callbacks returned -132\n"},
        {"headers cut", std::vector<uint8_t>(encoded.begin(), encoded.begin() + 60),
         "Error: ov_open_callbacks returned"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        auto stream = VorbisAudioStream_createWithData(c.bytes.data(), c.bytes.size());
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(stream, nullptr) << c.what;
        // rfind with position 0 can only match at the start, so this checks that the captured text
        // begins with the message.
        EXPECT_EQ(errors.rfind(c.message, 0), 0u) << c.what << ": " << errors;
    }
    TemporaryResourceFolder folder;
    // A file that exists but holds no Ogg data fails the same open as a missing one.
    folder.write("not_vorbis.ogg", std::string("plain text, not Ogg"));
    for (const char* path : {"missing.ogg", "not_vorbis.ogg"}) {
        testing::internal::CaptureStderr();
        auto stream = VorbisAudioStream_createWithFile(path);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(stream, nullptr) << path;
        EXPECT_EQ(errors.rfind("Error: ov_fopen returned -", 0), 0u) << path << ": " << errors;
    }
    // A stream that was never opened reads nothing.
    VorbisAudioStream closed;
    uint8_t byte = 0;
    EXPECT_EQ(VorbisAudioStream_read(closed, 1, &byte, true), 0u);
}

} // namespace
