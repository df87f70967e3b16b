#pragma once

#include "audio/PCMAudioStream.h"
#include "framework/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include <vorbis/vorbisfile.h>

// An Ogg Vorbis file or buffer decoded on demand into 16-bit signed little-endian samples.
struct VorbisAudioStream : PCMAudioStream {
    memreadContext readContext;   // over the encoded bytes when the stream reads from memory
    bool ownsData = false;        // the bytes are ownedData and go with the stream
    bool fileOpen = false;        // file holds an open libvorbisfile handle
    OggVorbis_File file = {};     // refers to readContext, so the stream never moves once open
    int32_t currentBitstream = 0; // logical bitstream of the last decoded piece
    std::vector<uint8_t> ownedData;

    VorbisAudioStream() = default;
    VorbisAudioStream(const VorbisAudioStream&) = delete;
    VorbisAudioStream& operator=(const VorbisAudioStream&) = delete;
    ~VorbisAudioStream() override;

    size_t read(size_t byteCount, void* destination, bool loop) override;
    void seek(int64_t frame, int whence) override;
};

// Opens the file with ov_fopen; nothing (after an error line) when it is not Ogg Vorbis.
std::unique_ptr<VorbisAudioStream> VorbisAudioStream_createWithFile(const char* path);
// Decodes from the caller's bytes, which must outlive the stream.
std::unique_ptr<VorbisAudioStream> VorbisAudioStream_createWithData(const void* bytes, size_t length);
// Decodes from bytes the stream takes over.
std::unique_ptr<VorbisAudioStream> VorbisAudioStream_createWithData(std::vector<uint8_t> bytes);
// The same on a stream that is not open yet; false (and the stream left closed) on failure.
bool VorbisAudioStream_initWithFile(VorbisAudioStream& stream, const char* path);
bool VorbisAudioStream_initWithData(VorbisAudioStream& stream, const void* bytes, size_t length);
bool VorbisAudioStream_initWithData(VorbisAudioStream& stream, std::vector<uint8_t> bytes);

// Fills up to byteCount bytes; with loop the stream starts again at frame 0 when it ends. Answers the
// bytes filled, fewer than asked at the end without loop, on a decoding error, or when the stream
// yields nothing even from its start (so an empty stream cannot loop forever).
size_t VorbisAudioStream_read(VorbisAudioStream& stream, size_t byteCount, void* destination, bool loop);
// whence CURRENT counts from the current PCM position, END from frameCount, anything else from 0.
void VorbisAudioStream_seek(VorbisAudioStream& stream, int64_t frame, int whence);
