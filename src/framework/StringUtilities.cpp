/*
 * Wraps the C formatting and copying functions so that a non-empty output buffer always ends in a
 * terminator. Also prints bytes as spaced hex pairs.
 */
#include "framework/StringUtilities.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

int vsnprintf_safe(char* buffer, size_t size, const char* format, va_list arguments) {
    // The result is the length the full text would need, so a value of size or more means the
    // output was cut.
    int result = std::vsnprintf(buffer, size, format, arguments);
    // A zero-size buffer is never written to.
    if (size > 0) {
        buffer[size - 1] = '\0';
    }
    return result;
}

int snprintf_safe(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = vsnprintf_safe(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

char* strncpy_safe(char* destination, const char* source, size_t size) {
    if (size == 0) {
        return destination;
    }
    // Copy at most size - 1 bytes and zero-fill the rest, as a bounded copy that always terminates.
    size_t length = strnlen(source, size - 1);
    std::memcpy(destination, source, length);
    // Copying "abc" with size 8 copies 3 bytes and zeroes the remaining 5.
    std::memset(destination + length, 0, size - length);
    return destination;
}

char* printHexString(const void* data, size_t length, char* outText, size_t textSize) {
    if (textSize == 0) {
        return outText;
    }
    outText[0] = '\0';
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t used = 0;
    for (size_t i = 0; i < length; i++) {
        if (used + 3 >= textSize) {
            return outText; // cut: three more characters would reach the end of the buffer
        }
        snprintf_safe(outText + used, textSize - used, "%02X ", bytes[i]);
        // Each byte takes three characters: two hex digits and a separating space.
        used += 3;
    }
    if (used > 0) {
        // The last separator becomes the terminator: two bytes fill "AB 01 " and end as "AB 01".
        outText[used - 1] = '\0';
    }
    return outText;
}
