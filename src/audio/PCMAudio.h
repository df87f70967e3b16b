#pragma once

#include "framework/VarnObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A decoded sound: interleaved samples, owned.
struct PCMAudio : VarnObject {
    uint32_t bytesPerSample = 0; // 2 for decoded Vorbis
    uint32_t channelCount = 0;
    uint32_t sampleRate = 0;
    size_t frameCount = 0;
    std::vector<uint8_t> samples; // frameCount x channelCount x bytesPerSample bytes

    // The 16-bit sample of a channel at a frame (bytesPerSample 2, little-endian).
    int16_t sample16(size_t frame, uint32_t channel) const;
};

// The audio always owns its samples: they are copied (frames x bytes per sample x channels bytes).
std::unique_ptr<PCMAudio> PCMAudio_create(uint32_t bytesPerSample, uint32_t channelCount, uint32_t sampleRate,
                                          size_t frameCount, const void* samples);
// The same, taking over a buffer of samples.
std::unique_ptr<PCMAudio> PCMAudio_create(uint32_t bytesPerSample, uint32_t channelCount, uint32_t sampleRate,
                                          size_t frameCount, std::vector<uint8_t> samples);
