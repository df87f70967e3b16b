/*
 * Builds PCMAudio values that own their samples, and reads 16-bit samples from the interleaved
 * bytes. Both creators end in the vector overload, which sizes the buffer to frames × bytes per
 * sample × channels.
 */
#include "audio/PCMAudio.h"

#include <cstring>

int16_t PCMAudio::sample16(size_t frame, uint32_t channel) const {
    // Assumes two bytes per sample. For stereo, frame 3, channel 1 gives (3×2+1)×2 = 14, so bytes
    // 14 and 15 are read.
    size_t offset = (frame * channelCount + channel) * 2;
    // The low byte comes first.
    return static_cast<int16_t>(static_cast<uint16_t>(samples[offset] | (samples[offset + 1] << 8)));
}

std::unique_ptr<PCMAudio> PCMAudio_create(uint32_t bytesPerSample, uint32_t channelCount, uint32_t sampleRate,
                                          size_t frameCount, const void* samples) {
    size_t length = frameCount * bytesPerSample * channelCount;
    std::vector<uint8_t> copy(length);
    // With a null source, the copy stays zero-filled.
    if (length > 0 && samples != nullptr) {
        std::memcpy(copy.data(), samples, length);
    }
    return PCMAudio_create(bytesPerSample, channelCount, sampleRate, frameCount, std::move(copy));
}

std::unique_ptr<PCMAudio> PCMAudio_create(uint32_t bytesPerSample, uint32_t channelCount, uint32_t sampleRate,
                                          size_t frameCount, std::vector<uint8_t> samples) {
    auto audio = std::make_unique<PCMAudio>();
    audio->bytesPerSample = bytesPerSample;
    audio->channelCount = channelCount;
    audio->sampleRate = sampleRate;
    audio->frameCount = frameCount;
    audio->samples = std::move(samples);
    // A longer buffer is cut and a shorter one is padded with zeros, so the size always matches
    // frameCount.
    audio->samples.resize(frameCount * bytesPerSample * channelCount);
    return audio;
}
