#pragma once

#include "audio/PCMAudio.h"
#include "framework/MemoryStream.h"

#include <cstddef>
#include <memory>
#include <vorbis/vorbisfile.h>

// Whole-file decoding of Ogg Vorbis (16-bit signed little-endian samples) and the memory callbacks
// that let libvorbisfile read from a buffer.

std::unique_ptr<PCMAudio> VorbisAudioIO_loadOggVorbisFile(const char* path);
std::unique_ptr<PCMAudio> VorbisAudioIO_loadOggVorbisData(const void* bytes, size_t length);
// Encoding is not supported: both always fail.
bool VorbisAudioIO_writeOggVorbisFile(const PCMAudio& audio, const char* path);
bool VorbisAudioIO_writeOggVorbisData(const PCMAudio& audio);

// libvorbisfile callbacks over a memreadContext passed as the data source.
ov_callbacks VorbisAudioIO_memoryCallbacks();
