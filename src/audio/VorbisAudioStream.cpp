/*
 * Decodes Ogg Vorbis a piece at a time, from a file or from memory that is either borrowed or
 * owned. The init functions open the libvorbisfile handle and then take the format from it.
 * fileOpen records whether the destructor must clear that handle. read and seek forward to free
 * functions. read fills the destination across the stream's end by rewinding when asked to loop.
 */
#include "audio/VorbisAudioStream.h"

#include "audio/VorbisAudioIO.h"

#include <climits>
#include <cstdio>

namespace {

// Takes the format from the open handle; false (handle closed again) when it has no stream information.
bool finishOpening(VorbisAudioStream& stream) {
    // On failure this clears the handle and resets fileOpen, so the destructor does not clear it a
    // second time.
    vorbis_info* info = ov_info(&stream.file, -1);
    if (info == nullptr) {
        std::fprintf(stderr, "Error: ov_info returned NULL\n");
        ov_clear(&stream.file);
        stream.fileOpen = false;
        return false;
    }
    ogg_int64_t total = ov_pcm_total(&stream.file, -1);
    stream.bytesPerSample = 2;
    stream.channelCount = static_cast<uint32_t>(info->channels);
    stream.sampleRate = static_cast<uint32_t>(info->rate);
    // A negative total, meaning an error or an unknown length, becomes 0. Seeks from the end then
    // count from frame 0.
    stream.frameCount = total > 0 ? static_cast<size_t>(total) : 0;
    stream.currentBitstream = 0;
    return true;
}

bool openMemory(VorbisAudioStream& stream) {
    // readContext must already be set. The handle keeps its address and reads through it for as
    // long as it is open. On failure, fileOpen stays false.
    int status =
        ov_open_callbacks(&stream.readContext, &stream.file, nullptr, 0, VorbisAudioIO_memoryCallbacks());
    if (status != 0) {
        std::fprintf(stderr, "Error: ov_open_callbacks returned %d\n", status);
        return false;
    }
    stream.fileOpen = true;
    return finishOpening(stream);
}

} // namespace

// The body runs before the members are destroyed, so ownedData is still valid while the handle is
// cleared.
VorbisAudioStream::~VorbisAudioStream() {
    if (fileOpen) {
        ov_clear(&file);
    }
}

// The virtual entry point, so the stream can be used as a PCMAudioStream.
size_t VorbisAudioStream::read(size_t byteCount, void* destination, bool loop) {
    return VorbisAudioStream_read(*this, byteCount, destination, loop);
}

void VorbisAudioStream::seek(int64_t frame, int whence) {
    VorbisAudioStream_seek(*this, frame, whence);
}

bool VorbisAudioStream_initWithFile(VorbisAudioStream& stream, const char* path) {
    // libvorbisfile opens and later closes the file itself.
    int status = ov_fopen(path, &stream.file);
    if (status != 0) {
        std::fprintf(stderr, "Error: ov_fopen returned %d\n", status);
        return false;
    }
    stream.fileOpen = true;
    return finishOpening(stream);
}

bool VorbisAudioStream_initWithData(VorbisAudioStream& stream, const void* bytes, size_t length) {
    // The bytes are borrowed and must outlive the stream.
    stream.ownsData = false;
    stream.readContext = memreadContextInit(bytes, length);
    return openMemory(stream);
}

bool VorbisAudioStream_initWithData(VorbisAudioStream& stream, std::vector<uint8_t> bytes) {
    // The bytes are moved in first, so the context points at the stream's own copy.
    stream.ownedData = std::move(bytes);
    stream.ownsData = true;
    stream.readContext = memreadContextInit(stream.ownedData.data(), stream.ownedData.size());
    return openMemory(stream);
}

std::unique_ptr<VorbisAudioStream> VorbisAudioStream_createWithFile(const char* path) {
    auto stream = std::make_unique<VorbisAudioStream>();
    // On failure the stream is discarded. Its destructor clears the handle only if it is still
    // open.
    if (!VorbisAudioStream_initWithFile(*stream, path)) {
        return nullptr;
    }
    return stream;
}

std::unique_ptr<VorbisAudioStream> VorbisAudioStream_createWithData(const void* bytes, size_t length) {
    auto stream = std::make_unique<VorbisAudioStream>();
    if (!VorbisAudioStream_initWithData(*stream, bytes, length)) {
        return nullptr;
    }
    return stream;
}

std::unique_ptr<VorbisAudioStream> VorbisAudioStream_createWithData(std::vector<uint8_t> bytes) {
    auto stream = std::make_unique<VorbisAudioStream>();
    if (!VorbisAudioStream_initWithData(*stream, std::move(bytes))) {
        return nullptr;
    }
    return stream;
}

size_t VorbisAudioStream_read(VorbisAudioStream& stream, size_t byteCount, void* destination, bool loop) {
    // A zero request or a closed stream returns 0 without touching the destination.
    if (byteCount == 0 || !stream.fileOpen) {
        return 0;
    }
    auto* bytes = static_cast<char*>(destination);
    size_t filled = 0;
    // Set by a rewind and cleared by the first sample after it: a stream that ends again right there has
    // nothing to loop over.
    bool rewoundWithoutData = false;
    while (filled < byteCount) {
        size_t room = byteCount - filled;
        // ov_read takes an int length, so very large requests are asked for in INT_MAX pieces. It
        // may also return fewer bytes than asked.
        int asked = room > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(room);
        int bitstream = stream.currentBitstream;
        long got = ov_read(&stream.file, bytes + filled, asked, 0, 2, 1, &bitstream);
        // The current bitstream is kept across calls, so decoding resumes in the right logical
        // stream.
        stream.currentBitstream = bitstream;
        if (got > 0) {
            filled += static_cast<size_t>(got);
            rewoundWithoutData = false;
            continue;
        }
        if (got < 0) {
            std::fprintf(stderr, "Error: ov_read returned %ld\n", got);
            // A decode error stops the fill and returns what was already filled.
            break;
        }
        // At the end of the stream, looping rewinds to frame 0. For example, asking 8192 bytes
        // with 3000 left gives 3000, then a rewind, then 5192 from the start. It stops instead
        // without loop, after a rewind that gave no data (an empty stream would otherwise spin) or
        // when the rewind fails.
        if (!loop || rewoundWithoutData || ov_pcm_seek(&stream.file, 0) != 0) {
            break;
        }
        rewoundWithoutData = true;
    }
    return filled;
}

void VorbisAudioStream_seek(VorbisAudioStream& stream, int64_t frame, int whence) {
    if (!stream.fileOpen) {
        return;
    }
    // For example, with frameCount 44100, SEEK_END and -100 targets frame 44000. SEEK_CURRENT adds
    // the frame to ov_pcm_tell's position.
    ogg_int64_t target = frame;
    if (whence == PCM_AUDIO_STREAM_SEEK_CURRENT) {
        target = ov_pcm_tell(&stream.file) + frame;
    } else if (whence == PCM_AUDIO_STREAM_SEEK_END) {
        target = static_cast<ogg_int64_t>(stream.frameCount) + frame;
    }
    ov_pcm_seek(&stream.file, target);
}
