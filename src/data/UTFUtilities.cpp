/*
 * Converts text between UTF-8, UTF-16 and UTF-32 by pairing one decoder per source encoding with
 * one encoder per target encoding inside one loop, convert. The loop reads a character, ORs its
 * replaced flag into a running result and appends the encoded units. With a null output the same
 * loop only counts, so each length function is the conversion run without writing. Each
 * buffer-returning wrapper runs it twice: once to size the buffer, once to fill it. The
 * well-formedness tests reuse the decoders and stop at the first replacement.
 */
#include "data/UTFUtilities.h"

#include <cstring>

namespace {

// Every decoder answers this for a malformed or truncated sequence; it lies below U+10000, so it
// encodes as one UTF-16 unit or three UTF-8 bytes, EF BF BD.
constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Each decoder answers the next character starting at index and moves index past it; malformed input
// becomes U+FFFD with replaced set. UTF-8 assembled values are not validated (overlong forms, surrogates
// and values above U+10FFFF pass through); fourByteSequence tells the UTF-16 encoder to write a pair.
struct DecodedCharacter {
    uint32_t value;
    bool replaced;
    bool fourByteSequence;
};

// Reads a lead byte, picks the continuation count from its range, keeps the lead's payload bits
// and shifts in six bits per continuation. Example: C3 A9 gives count 1 and value 0x03, then 0x03
// << 6 | 0x29 = 0xE9, with index advanced by two.
DecodedCharacter decodeUTF8(const unsigned char* string, size_t length, size_t& index) {
    const unsigned char lead = string[index++];
    if (lead < 0x80) {
        return {lead, false, false};
    }
    size_t continuationCount;
    uint32_t value;
    if (lead >= 0xC0 && lead <= 0xDF) {
        continuationCount = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuationCount = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        continuationCount = 3;
        value = lead & 0x07;
    } else {
        // Bytes 80–BF (a continuation with no lead) and F8–FF land here at one byte each, so three
        // stray continuations give three replacements.
        return {REPLACEMENT_CHARACTER, true, false};
    }
    for (size_t taken = 0; taken < continuationCount; taken++) {
        // Input ending inside a sequence gives one replacement for all the bytes read so far: E2
        // 82 at the end becomes a single U+FFFD with index at length.
        if (index >= length) {
            return {REPLACEMENT_CHARACTER, true, false};
        }
        // An interrupting byte is consumed with the replacement, even a plain character or a new lead.
        const unsigned char next = string[index++];
        if ((next & 0xC0) != 0x80) {
            return {REPLACEMENT_CHARACTER, true, false};
        }
        value = value << 6 | (next & 0x3F);
    }
    return {value, false, continuationCount == 3};
}

// A high surrogate D800–DBFF must be followed by a low one DC00–DFFF, and their ten-bit halves
// combine above 0x10000. Example: D83D DE00 gives 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
DecodedCharacter decodeUTF16(const uint16_t* string, size_t length, size_t& index) {
    const uint16_t unit = string[index++];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (index >= length) {
            return {REPLACEMENT_CHARACTER, true, false};
        }
        const uint16_t low = string[index++];
        // The unit after the high surrogate is consumed with the replacement, so D800 0041 yields
        // one U+FFFD and no 'A'.
        if (low < 0xDC00 || low > 0xDFFF) {
            return {REPLACEMENT_CHARACTER, true, false};
        }
        return {0x10000 + ((static_cast<uint32_t>(unit & 0x3FF) << 10) | (low & 0x3FF)), false, false};
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return {REPLACEMENT_CHARACTER, true, false};
    }
    return {unit, false, false};
}

// One unit is one character, so length is unused; surrogates D800–DFFF and values above 0x10FFFF
// are replaced.
DecodedCharacter decodeUTF32(const uint32_t* string, size_t, size_t& index) {
    const uint32_t unit = string[index++];
    if (unit < 0xD800 || (unit >= 0xE000 && unit <= 0x10FFFF)) {
        return {unit, false, false};
    }
    return {REPLACEMENT_CHARACTER, true, false};
}

// Encoders write at out + count when out is given and answer the units written.
size_t encodeUTF8(const DecodedCharacter& character, char* out) {
    const uint32_t value = character.value;
    unsigned char bytes[4];
    size_t count;
    // The value's size picks 1 to 4 bytes, and each continuation byte carries six bits under the
    // 10 prefix. Example: 0xE9 is below 0x800, giving 0xC0 | 0xE9 >> 6 = C3, then 0x80 | 0x29 =
    // A9.
    if (value < 0x80) {
        bytes[0] = static_cast<unsigned char>(value);
        count = 1;
    } else if (value < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | value >> 6);
        bytes[1] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        count = 2;
    } else if (value < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | value >> 12);
        bytes[1] = static_cast<unsigned char>(0x80 | (value >> 6 & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        count = 3;
    } else {
        // Values above U+10FFFF never reach here: only the UTF-16 and UTF-32 decoders feed this encoder.
        bytes[0] = static_cast<unsigned char>(0xF0 | (value >> 18 & 0x07));
        bytes[1] = static_cast<unsigned char>(0x80 | (value >> 12 & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (value >> 6 & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        count = 4;
    }
    if (out != nullptr) {
        std::memcpy(out, bytes, count);
    }
    return count;
}

size_t encodeUTF16(const DecodedCharacter& character, uint16_t* out) {
    const uint32_t value = character.value;
    // From UTF-8, 2- and 3-byte sequences give one unit (truncated) and 4-byte ones always a pair.
    const bool pair = character.fourByteSequence || value >= 0x10000;
    if (!pair) {
        if (out != nullptr) {
            out[0] = static_cast<uint16_t>(value);
        }
        return 1;
    }
    if (out != nullptr) {
        // Subtracting 0x10000 leaves 20 bits: the high ten go in the first unit and the low ten in
        // the second. The low half can mask value directly because 0x10000 has no low bits set;
        // 0x1F600 gives D83D DE00.
        out[0] = static_cast<uint16_t>(0xD800 | static_cast<uint16_t>((value - 0x10000) >> 10));
        out[1] = static_cast<uint16_t>(0xDC00 | (value & 0x3FF));
    }
    return 2;
}

size_t encodeUTF32(const DecodedCharacter& character, uint32_t* out) {
    if (out != nullptr) {
        out[0] = character.value;
    }
    return 1;
}

// Each decoder advances index by at least one, so the loop ends. count is both the number of units
// written and the offset of the next write, so the encoder appends at outString + count.
template <class Source, class Target, class Decoder, class Encoder>
size_t convert(const Source* string, size_t length, Target* outString, bool* outReplaced, Decoder decode,
               Encoder encode) {
    size_t count = 0;
    bool replaced = false;
    size_t index = 0;
    while (index < length) {
        const DecodedCharacter character = decode(string, length, index);
        replaced = replaced || character.replaced;
        count += encode(character, outString != nullptr ? outString + count : nullptr);
    }
    // The terminator goes after the last unit, so outString needs count + 1 units, while the
    // length functions answer count alone.
    if (outString != nullptr) {
        outString[count] = 0;
    }
    if (outReplaced != nullptr) {
        *outReplaced = replaced;
    }
    return count;
}

template <class Source, class Decoder>
bool isWellFormed(const Source* string, size_t length, Decoder decode) {
    size_t index = 0;
    while (index < length) {
        if (decode(string, length, index).replaced) {
            return false;
        }
    }
    return true;
}

const unsigned char* bytesOf(const char* string) {
    return reinterpret_cast<const unsigned char*>(string);
}

} // namespace

// Counts up to the first zero byte, whereas the conversions take a length and pass zero bytes
// through.
size_t utf8StringLength(const char* string) {
    return std::strlen(string);
}

size_t utf16StringLength(const uint16_t* string) {
    size_t length = 0;
    while (string[length] != 0) {
        length++;
    }
    return length;
}

size_t utf32StringLength(const uint32_t* string) {
    size_t length = 0;
    while (string[length] != 0) {
        length++;
    }
    return length;
}

bool utf8StringIsWellFormed(const char* string, size_t length) {
    return isWellFormed(bytesOf(string), length, decodeUTF8);
}

bool utf16StringIsWellFormed(const uint16_t* string, size_t length) {
    return isWellFormed(string, length, decodeUTF16);
}

bool utf32StringIsWellFormed(const uint32_t* string, size_t length) {
    return isWellFormed(string, length, decodeUTF32);
}

size_t utf8StringToUTF16StringExtended(const char* string, size_t length, uint16_t* outString,
                                       bool* outReplaced) {
    return convert(bytesOf(string), length, outString, outReplaced, decodeUTF8, encodeUTF16);
}

size_t utf8StringToUTF32StringExtended(const char* string, size_t length, uint32_t* outString,
                                       bool* outReplaced) {
    return convert(bytesOf(string), length, outString, outReplaced, decodeUTF8, encodeUTF32);
}

size_t utf16StringToUTF8StringExtended(const uint16_t* string, size_t length, char* outString,
                                       bool* outReplaced) {
    return convert(string, length, outString, outReplaced, decodeUTF16, encodeUTF8);
}

size_t utf16StringToUTF32StringExtended(const uint16_t* string, size_t length, uint32_t* outString,
                                        bool* outReplaced) {
    return convert(string, length, outString, outReplaced, decodeUTF16, encodeUTF32);
}

size_t utf32StringToUTF8StringExtended(const uint32_t* string, size_t length, char* outString,
                                       bool* outReplaced) {
    return convert(string, length, outString, outReplaced, decodeUTF32, encodeUTF8);
}

size_t utf32StringToUTF16StringExtended(const uint32_t* string, size_t length, uint16_t* outString,
                                        bool* outReplaced) {
    return convert(string, length, outString, outReplaced, decodeUTF32, encodeUTF16);
}

size_t utf8StringUTF16Length(const char* string, size_t length) {
    return utf8StringToUTF16StringExtended(string, length, nullptr, nullptr);
}

size_t utf8StringUTF32Length(const char* string, size_t length) {
    return utf8StringToUTF32StringExtended(string, length, nullptr, nullptr);
}

size_t utf16StringUTF8Length(const uint16_t* string, size_t length) {
    return utf16StringToUTF8StringExtended(string, length, nullptr, nullptr);
}

size_t utf16StringUTF32Length(const uint16_t* string, size_t length) {
    return utf16StringToUTF32StringExtended(string, length, nullptr, nullptr);
}

size_t utf32StringUTF8Length(const uint32_t* string, size_t length) {
    return utf32StringToUTF8StringExtended(string, length, nullptr, nullptr);
}

size_t utf32StringUTF16Length(const uint32_t* string, size_t length) {
    return utf32StringToUTF16StringExtended(string, length, nullptr, nullptr);
}

// The vector is zero-filled and one unit longer than the count; the second pass writes the
// terminator into its last element. Example: C3 A9 (length 2) counts 1 unit, so the vector holds
// 0x00E9 then 0.
std::vector<uint16_t> utf8StringToUTF16String(const char* string, size_t length) {
    std::vector<uint16_t> result(utf8StringUTF16Length(string, length) + 1);
    utf8StringToUTF16StringExtended(string, length, result.data(), nullptr);
    return result;
}

std::vector<uint32_t> utf8StringToUTF32String(const char* string, size_t length) {
    std::vector<uint32_t> result(utf8StringUTF32Length(string, length) + 1);
    utf8StringToUTF32StringExtended(string, length, result.data(), nullptr);
    return result;
}

std::string utf16StringToUTF8String(const uint16_t* string, size_t length) {
    // std::string keeps its own terminator after size() bytes, which is where the conversion puts one.
    std::string result(utf16StringUTF8Length(string, length), '\0');
    utf16StringToUTF8StringExtended(string, length, result.data(), nullptr);
    return result;
}

std::vector<uint32_t> utf16StringToUTF32String(const uint16_t* string, size_t length) {
    std::vector<uint32_t> result(utf16StringUTF32Length(string, length) + 1);
    utf16StringToUTF32StringExtended(string, length, result.data(), nullptr);
    return result;
}

std::string utf32StringToUTF8String(const uint32_t* string, size_t length) {
    std::string result(utf32StringUTF8Length(string, length), '\0');
    utf32StringToUTF8StringExtended(string, length, result.data(), nullptr);
    return result;
}

std::vector<uint16_t> utf32StringToUTF16String(const uint32_t* string, size_t length) {
    std::vector<uint16_t> result(utf32StringUTF16Length(string, length) + 1);
    utf32StringToUTF16StringExtended(string, length, result.data(), nullptr);
    return result;
}
