// Ogg Vorbis bytes as the decoders meet them: whole-file decoding of the effects, and the music stream's
// looping reads and seeks. Damaged input gives an error line or fewer samples, never a hang or a read
// outside the buffers.

#include "audio/VorbisAudioIO.h"
#include "audio/VorbisAudioStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto audio = VorbisAudioIO_loadOggVorbisData(data, size);
    if (audio != nullptr && audio->samples.size() != audio->frameCount * audio->channelCount * 2) {
        std::abort();
    }
    auto stream = VorbisAudioStream_createWithData(data, size);
    if (stream != nullptr) {
        std::vector<uint8_t> buffer(16384);
        VorbisAudioStream_read(*stream, buffer.size(), buffer.data(), true);
        VorbisAudioStream_seek(*stream, -3, PCM_AUDIO_STREAM_SEEK_END);
        VorbisAudioStream_read(*stream, buffer.size(), buffer.data(), false);
        VorbisAudioStream_seek(*stream, 7, PCM_AUDIO_STREAM_SEEK_CURRENT);
        VorbisAudioStream_read(*stream, 1001, buffer.data(), true);
    }
    return 0;
}
