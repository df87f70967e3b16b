#pragma once

#include "framework/VarnObject.h"

#include <cstddef>
#include <cstdint>

// A source of interleaved PCM samples read a piece at a time (the music is decoded this way, a second at
// a time, instead of whole like the effects).
struct PCMAudioStream : VarnObject {
    uint32_t bytesPerSample = 0;
    uint32_t channelCount = 0;
    uint32_t sampleRate = 0;
    size_t frameCount = 0;

    // Fills up to byteCount bytes and answers how many it filled. With loop, the end of the stream
    // continues from its first frame. The plain stream has nothing to read.
    virtual size_t read(size_t byteCount, void* destination, bool loop);
    // whence: PCM_AUDIO_STREAM_SEEK_SET, _CURRENT or _END, as for fseek but counted in frames.
    virtual void seek(int64_t frame, int whence);
};

enum PCMAudioStreamSeek : int {
    PCM_AUDIO_STREAM_SEEK_SET = 0,
    PCM_AUDIO_STREAM_SEEK_CURRENT = 1,
    PCM_AUDIO_STREAM_SEEK_END = 2,
};
