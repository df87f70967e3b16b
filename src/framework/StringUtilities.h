#pragma once

#include <cstdarg>
#include <cstddef>

// Bounded formatting and copying that always terminate the output at index size - 1.
int snprintf_safe(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vsnprintf_safe(char* buffer, size_t size, const char* format, va_list arguments);
char* strncpy_safe(char* destination, const char* source, size_t size);

// Bytes as upper-case hex pairs separated by spaces ("AB 01"), cut to fit the text buffer.
char* printHexString(const void* data, size_t length, char* outText, size_t textSize);
