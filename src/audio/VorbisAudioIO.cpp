/*
 * Decodes a whole Ogg Vorbis buffer into PCMAudio through libvorbisfile, which reads the bytes
 * from memory through fread-like callbacks over a memreadContext. A file path is first read whole
 * into memory, then decoded the same way. Pieces from ov_read accumulate in a growing
 * memwriteContext before the frame count is settled and the result is built. Writing is not
 * implemented.
 */
#include "audio/VorbisAudioIO.h"

#include "framework/FileUtilities.h"

#include <cstdio>
#include <cstring>

namespace {

// Clamps the request to the bytes left and returns the bytes copied. For example, with length 100,
// position 90 and 16 wanted, it copies 10. At the end it returns 0, which ends decoding.
size_t memoryRead(void* destination, size_t size, size_t count, void* source) {
    auto* context = static_cast<memreadContext*>(source);
    size_t wanted = size * count;
    size_t left = context->length - context->position;
    size_t copied = wanted <= left ? wanted : left;
    memread(*context, copied, destination);
    return copied;
}

// Answers -1 for an unknown whence or a target outside 0..length, and leaves the position
// unchanged. For example, SEEK_END with -10 on length 100 moves to 90.
int memorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* context = static_cast<memreadContext*>(source);
    ogg_int64_t position;
    switch (whence) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position = static_cast<ogg_int64_t>(context->position) + offset;
        break;
    case SEEK_END:
        position = static_cast<ogg_int64_t>(context->length) + offset;
        break;
    default:
        return -1;
    }
    if (position < 0 || position > static_cast<ogg_int64_t>(context->length)) {
        return -1;
    }
    context->position = static_cast<size_t>(position);
    return 0;
}

long memoryTell(void* source) {
    return static_cast<long>(static_cast<memreadContext*>(source)->position);
}

} // namespace

ov_callbacks VorbisAudioIO_memoryCallbacks() {
    ov_callbacks callbacks;
    callbacks.read_func = memoryRead;
    callbacks.seek_func = memorySeek;
    // There is no close step, because the buffer stays the caller's.
    callbacks.close_func = nullptr;
    callbacks.tell_func = memoryTell;
    return callbacks;
}

std::unique_ptr<PCMAudio> VorbisAudioIO_loadOggVorbisFile(const char* path) {
    // The bytes stay alive until decoding returns, so the decoder reads a valid buffer.
    std::optional<std::vector<uint8_t>> bytes = readFileSimple(path);
    if (!bytes.has_value()) {
        return nullptr;
    }
    return VorbisAudioIO_loadOggVorbisData(bytes->data(), bytes->size());
}

std::unique_ptr<PCMAudio> VorbisAudioIO_loadOggVorbisData(const void* bytes, size_t length) {
    memreadContext context = memreadContextInit(bytes, length);
    OggVorbis_File file;
    // The context is on this stack frame, so the handle is cleared before every return that
    // follows.
    int status = ov_open_callbacks(&context, &file, nullptr, 0, VorbisAudioIO_memoryCallbacks());
    if (status != 0) {
        std::fprintf(stderr, "Error: ov_open_callbacks returned %d\n", status);
        return nullptr;
    }
    vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr) {
        std::fprintf(stderr, "Error: ov_info returned NULL\n");
        ov_clear(&file);
        return nullptr;
    }
    uint32_t channelCount = static_cast<uint32_t>(info->channels);
    uint32_t sampleRate = static_cast<uint32_t>(info->rate);
    ogg_int64_t total = ov_pcm_total(&file, -1);

    memwriteContext decoded = memwriteContextInit(nullptr, 0, 0, true);
    char piece[16384];
    int bitstream = 0;
    for (;;) {
        // Little-endian (0), 16-bit (2), signed (1): the layout sample16 expects.
        long got = ov_read(&file, piece, sizeof piece, 0, 2, 1, &bitstream);
        if (got == 0) {
            break;
        }
        // A decode error drops everything decoded so far and answers null.
        if (got < 0) {
            std::fprintf(stderr, "Error: ov_read returned %ld\n", got);
            ov_clear(&file);
            return nullptr;
        }
        memwrite(decoded, static_cast<size_t>(got), piece);
    }
    ov_clear(&file);

    // Trust what was decoded over the header's total, so a damaged length never reads past the samples.
    size_t frameSize = static_cast<size_t>(channelCount) * 2;
    // A channel count of 0 gives 0 frames instead of dividing by zero. With stereo, 400000 decoded
    // bytes make 100000 frames.
    size_t frames = frameSize > 0 ? decoded.length / frameSize : 0;
    // A negative total, meaning unknown, is ignored. A header total of 99990 against 100000
    // decoded frames keeps 99990.
    if (total >= 0 && static_cast<size_t>(total) < frames) {
        frames = static_cast<size_t>(total);
    }
    return PCMAudio_create(2, channelCount, sampleRate, frames, decoded.data);
}

// The audio and path are ignored.
bool VorbisAudioIO_writeOggVorbisFile(const PCMAudio&, const char*) {
    return false;
}

bool VorbisAudioIO_writeOggVorbisData(const PCMAudio&) {
    return false;
}
