/*
 * Converts bytes to Base64 text and back with the standard alphabet of 64 characters. The inverse
 * table is built at compile time and maps each byte to its 6-bit value, or to -1 when the byte is
 * not in the alphabet. Both functions count every output unit whether or not it fits in the
 * buffer, so they answer the full length. This lets a caller pass a short or null buffer to
 * measure first.
 */
#include "data/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0 to 63 for alphabet characters, -1 for every other byte.
constexpr std::array<int8_t, 256> makeInverseAlphabet() {
    std::array<int8_t, 256> table{};
    for (size_t index = 0; index < 256; index++) {
        table[index] = -1;
    }
    for (int index = 0; index < 64; index++) {
        // The cast makes the index a value from 0 to 255, so the table is never indexed with a
        // negative number.
        table[static_cast<unsigned char>(base64Alphabet[index])] = static_cast<int8_t>(index);
    }
    return table;
}

constexpr std::array<int8_t, 256> inverseAlphabet = makeInverseAlphabet();

} // namespace

size_t encodeBase64(const void* data, size_t length, char* outBuffer, size_t bufferSize) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Every started group of 3 bytes takes 4 characters: 5 bytes give (5 + 2) / 3 * 4 = 8.
    const size_t fullLength = (length + 2) / 3 * 4;
    if (outBuffer == nullptr) {
        return fullLength;
    }
    size_t outIndex = 0;
    // Counts even when the character does not fit, so outIndex still reaches fullLength and the
    // loop needs no length checks.
    auto put = [&](char character) {
        if (outIndex < bufferSize) {
            outBuffer[outIndex] = character;
        }
        outIndex++;
    };
    for (size_t index = 0; index < length; index += 3) {
        const size_t remaining = length - index;
        // Packs up to 3 bytes into the low 24 bits, with missing bytes as zero. Each 6-bit slice
        // taken below then picks one alphabet character.
        const uint32_t group = static_cast<uint32_t>(bytes[index]) << 16 |
                               (remaining > 1 ? static_cast<uint32_t>(bytes[index + 1]) << 8 : 0) |
                               (remaining > 2 ? static_cast<uint32_t>(bytes[index + 2]) : 0);
        put(base64Alphabet[group >> 18 & 0x3F]);
        put(base64Alphabet[group >> 12 & 0x3F]);
        // When 1 byte remains only 12 bits are real, so the last two positions become '='; when 2
        // remain, only the last one does.
        put(remaining > 1 ? base64Alphabet[group >> 6 & 0x3F] : '=');
        put(remaining > 2 ? base64Alphabet[group & 0x3F] : '=');
    }
    if (bufferSize != 0) {
        // With fullLength 8 and bufferSize 8 the terminator goes to index 7 and overwrites the
        // last character, so the text is cut to 7.
        outBuffer[fullLength < bufferSize ? fullLength : bufferSize - 1] = '\0';
    }
    return fullLength;
}

size_t decodeBase64(const char* text, size_t length, void* outBuffer, size_t bufferSize) {
    uint8_t* out = static_cast<uint8_t*>(outBuffer);
    size_t count = 0;
    auto put = [&](uint8_t byte) {
        // A null buffer only counts, which is how a caller measures the decoded length.
        if (out != nullptr && count < bufferSize) {
            out[count] = byte;
        }
        count++;
    };
    uint32_t group = 0;
    unsigned groupCharacters = 0;
    for (size_t index = 0; index < length; index++) {
        // The unsigned char cast keeps bytes above 127 from indexing the table with a negative
        // number.
        const int8_t sextet = inverseAlphabet[static_cast<unsigned char>(text[index])];
        if (sextet < 0) {
            continue;
        }
        // Each character adds 6 bits, so after 4 characters the group holds exactly 24 bits, split
        // into 3 bytes below.
        group = group << 6 | static_cast<uint32_t>(sextet);
        groupCharacters++;
        if (groupCharacters == 4) {
            put(static_cast<uint8_t>(group >> 16));
            put(static_cast<uint8_t>(group >> 8));
            put(static_cast<uint8_t>(group));
            group = 0;
            groupCharacters = 0;
        }
    }
    // A partial group is padded with zero bits to whole bytes: one or two characters give one byte,
    // three give two.
    if (groupCharacters == 1) {
        put(static_cast<uint8_t>(group << 2));
    } else if (groupCharacters == 2) {
        put(static_cast<uint8_t>(group >> 4));
    } else if (groupCharacters == 3) {
        // Three characters carry 18 bits; shifting by 10 and by 2 takes the top 16 bits as two
        // bytes and drops the 2 padding bits.
        put(static_cast<uint8_t>(group >> 10));
        put(static_cast<uint8_t>(group >> 2));
    }
    // The zero byte comes after the counted bytes and is not part of the answer.
    if (out != nullptr && count < bufferSize) {
        out[count] = 0;
    }
    return count;
}
