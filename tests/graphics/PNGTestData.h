#pragma once
// Builds small PNG files byte by byte, so tests control colour type, bit depth, interlacing and
// ancillary chunks exactly and can damage any part of the file.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

inline void appendUInt32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    appendUInt32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    appendUInt32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// scanlines: the raw image data as stored in IDAT before compression (each row starts with its
// filter byte; for interlaced images the passes one after another).
inline std::vector<uint8_t> makePNG(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                                    const std::vector<uint8_t>& scanlines,
                                    const std::vector<Chunk>& extraChunks = {}, uint8_t interlace = 0) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    appendUInt32(header, width);
    appendUInt32(header, height);
    header.insert(header.end(), {bitDepth, colorType, 0, 0, interlace});
    appendChunk(out, "IHDR", header);
    for (const Chunk& chunk : extraChunks) {
        appendChunk(out, chunk.type.c_str(), chunk.data);
    }
    uLongf compressedLength = compressBound(static_cast<uLong>(scanlines.size()));
    std::vector<uint8_t> compressed(compressedLength);
    compress(compressed.data(), &compressedLength, scanlines.data(), static_cast<uLong>(scanlines.size()));
    compressed.resize(compressedLength);
    appendChunk(out, "IDAT", compressed);
    appendChunk(out, "IEND", {});
    return out;
}

// Unfiltered scanlines from rows of packed samples.
inline std::vector<uint8_t> rawRows(const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& row : rows) {
        out.push_back(0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace pngtest
