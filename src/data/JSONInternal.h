#pragma once

// Shared by the JSON modules (nodes, parser, emitter) only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A NUL-terminated copy of length bytes.
std::unique_ptr<char[]> copyTerminated(const char* bytes, size_t length);

// Unescapes the inside of a string token into out; false when an escape is bad. units is scratch space
// for \u runs, kept by the caller so that repeated calls do not allocate.
bool unescapeInto(const char* bytes, size_t length, std::string& out, std::vector<uint16_t>& units);

// Escapes into any sink with append(const char*, size_t).
template <class Sink> void appendEscaped(Sink& sink, const char* bytes, size_t length) {
    static const char hexDigits[] = "0123456789ABCDEF";
    size_t runStart = 0;
    for (size_t index = 0; index < length; index++) {
        const unsigned char byte = static_cast<unsigned char>(bytes[index]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        if (byte == '\t') {
            continue;
        }
        sink.append(bytes + runStart, index - runStart);
        runStart = index + 1;
        switch (byte) {
        case '"':
            sink.append("\\\"", 2);
            break;
        case '\\':
            sink.append("\\\\", 2);
            break;
        case 0x08:
            sink.append("\\b", 2);
            break;
        case 0x0A:
            sink.append("\\n", 2);
            break;
        case 0x0C:
            sink.append("\\f", 2);
            break;
        case 0x0D:
            sink.append("\\r", 2);
            break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
            sink.append(escape, 6);
            break;
        }
        }
    }
    sink.append(bytes + runStart, length - runStart);
}
