#pragma once

#include <optional>
#include <vector>

// Encodes interleaved float samples (-1..1) as one Ogg Vorbis stream in memory. The stream serial number
// is the caller's, so equal input gives equal bytes; title, when given, becomes the TITLE comment. Nothing
// when the encoder refuses the channel count, rate or quality. Used by the asset builder and by the tests
// that need real Ogg Vorbis input.
std::optional<std::vector<unsigned char>> OggVorbis_encode(const std::vector<float>& interleaved,
                                                           int channels, long rate, float quality, int serial,
                                                           const char* title);
