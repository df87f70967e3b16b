#pragma once

#include <cstddef>

// Base64 of RFC 4648 section 4 ("+" and "/", "=" as pad character, no line breaks). Both functions
// answer the full length whatever the buffer, so callers measure with a null buffer first.

// Stores the characters that fit in outBuffer, then a terminator (at the full length when it fits,
// otherwise in the buffer's last byte). Answers 4 characters per started group of 3 bytes.
size_t encodeBase64(const void* data, size_t length, char* outBuffer, size_t bufferSize);
// Characters outside the alphabet (pad, whitespace, anything else) are skipped. Stores the bytes that
// fit, then a zero byte at index count when it fits (not counted). Never fails.
size_t decodeBase64(const char* text, size_t length, void* outBuffer, size_t bufferSize);
