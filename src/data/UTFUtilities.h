#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Conversions between UTF-8 (bytes), UTF-16 and UTF-32 (native-order units) with length measuring and
// well-formedness tests. Lengths count units of the string's own encoding and never a terminator; inputs
// are length-driven and may contain zero units. Every malformed part of an input becomes U+FFFD (never a
// failure); the length functions and the converters share the decoding rules, so a length function
// always equals its converter's count. No byte-order mark is written, expected or removed.

// Units before the first zero unit.
size_t utf8StringLength(const char* string);
size_t utf16StringLength(const uint16_t* string);
size_t utf32StringLength(const uint32_t* string);

bool utf8StringIsWellFormed(const char* string, size_t length);
bool utf16StringIsWellFormed(const uint16_t* string, size_t length);
bool utf32StringIsWellFormed(const uint32_t* string, size_t length);

// Target units that the conversion writes, terminator excluded.
size_t utf8StringUTF16Length(const char* string, size_t length);
size_t utf8StringUTF32Length(const char* string, size_t length);
size_t utf16StringUTF8Length(const uint16_t* string, size_t length);
size_t utf16StringUTF32Length(const uint16_t* string, size_t length);
size_t utf32StringUTF8Length(const uint32_t* string, size_t length);
size_t utf32StringUTF16Length(const uint32_t* string, size_t length);

// Write into outString (room for the target length plus a terminator) or, with a null outString, only
// count. outReplaced (optional) tells whether a U+FFFD was produced for malformed input. Answer the units
// written, terminator excluded.
size_t utf8StringToUTF16StringExtended(const char* string, size_t length, uint16_t* outString,
                                       bool* outReplaced);
size_t utf8StringToUTF32StringExtended(const char* string, size_t length, uint32_t* outString,
                                       bool* outReplaced);
size_t utf16StringToUTF8StringExtended(const uint16_t* string, size_t length, char* outString,
                                       bool* outReplaced);
size_t utf16StringToUTF32StringExtended(const uint16_t* string, size_t length, uint32_t* outString,
                                        bool* outReplaced);
size_t utf32StringToUTF8StringExtended(const uint32_t* string, size_t length, char* outString,
                                       bool* outReplaced);
size_t utf32StringToUTF16StringExtended(const uint32_t* string, size_t length, uint16_t* outString,
                                        bool* outReplaced);

// New buffers sized exactly: UTF-16 and UTF-32 results hold the conversion followed by one zero unit
// (size() = length + 1); UTF-8 results are std::string (terminated, size() = length).
std::vector<uint16_t> utf8StringToUTF16String(const char* string, size_t length);
std::vector<uint32_t> utf8StringToUTF32String(const char* string, size_t length);
std::string utf16StringToUTF8String(const uint16_t* string, size_t length);
std::vector<uint32_t> utf16StringToUTF32String(const uint16_t* string, size_t length);
std::string utf32StringToUTF8String(const uint32_t* string, size_t length);
std::vector<uint16_t> utf32StringToUTF16String(const uint32_t* string, size_t length);
