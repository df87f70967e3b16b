/*
 * Turns a JSONNode tree into JSON text, either as a string or written to a file. emitTree walks
 * the tree with an explicit stack of EmitFrame entries rather than by recursion, so nesting depth
 * costs heap instead of call stack; each frame records which member of its container comes next.
 * Compact output has no spaces, spaced output puts a space after each comma, and indented output
 * puts each member on its own line with one tab per depth; every format except compact puts a
 * space after a key's colon. The first malformed node stops the walk and is reported through
 * JSONEmitterError, and no partial text is returned.
 */
#include "data/JSONNode.h"

#include "data/JSONInternal.h"
#include "data/UTFUtilities.h"
#include "framework/AutoFreePool.h"
#include "framework/FileUtilities.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <utility>

// ---------------------------------------------------------------------------------------------------
// Emitter

namespace {

// Lets appendEscaped write escaped keys and strings straight into the output string.
struct StringSink {
    std::string& text;
    void append(const char* bytes, size_t count) { text.append(bytes, count); }
};

void appendTabs(std::string& text, size_t count) {
    text.append(count, '\t');
}

// "%.29g" in the "C" locale: to_chars is specified as that printf conversion and ignores the locale.
void appendNumber(std::string& text, double number) {
    // Whole values print without a decimal point, e.g. 3.0 becomes "3", because the %g conversion
    // drops trailing zeros; 64 bytes hold 29 significant digits plus sign, point and exponent.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 29);
    text.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

// Fills in the error only when the caller supplied one, and always returns false so callers can
// return its result directly.
bool emitFail(JSONEmitterError* error, const JSONNode* node, int status, const char* description) {
    if (error != nullptr) {
        error->node = node;
        error->status = status;
        error->description = description;
    }
    return false;
}

bool containerIsConsistent(const JSONNode& node) {
    // A container may hold more subitems than count says but never fewer, because the emitter
    // indexes subitems up to count.
    return node.value.count <= node.subitems.size();
}

// index is the next member of container to write; once it reaches value.count, the closing bracket
// is due.
struct EmitFrame {
    const JSONNode* container;
    size_t index;
};

bool emitTree(const JSONNode& root, JSONEmitterFormat format, std::string& text, JSONEmitterError* error) {
    if (root.type != JSON_TYPE_OBJECT && root.type != JSON_TYPE_ARRAY) {
        return emitFail(error, &root, JSON_EMIT_ERROR_INVALID_TYPE, "Invalid root node type");
    }
    if (!containerIsConsistent(root)) {
        return emitFail(error, &root, JSON_EMIT_ERROR_NULL_SUBITEMS, "Null subitems with nonzero count");
    }
    const bool indented = format == JSON_EMIT_INDENTED;
    StringSink sink{text};
    text.push_back(root.type == JSON_TYPE_OBJECT ? '{' : '[');
    if (indented) {
        text.push_back('\n');
    }
    std::vector<EmitFrame> stack;
    stack.push_back({&root, 0});
    while (!stack.empty()) {
        EmitFrame& frame = stack.back();
        const JSONNode& container = *frame.container;
        const size_t depth = stack.size() - 1;
        // When closing an indented container, an empty one gets no extra newline: an empty root
        // array prints as "[\n]", while [1] prints as "[\n\t1\n]".
        if (frame.index >= container.value.count) {
            if (indented) {
                if (container.value.count > 0) {
                    text.push_back('\n');
                }
                appendTabs(text, depth);
            }
            text.push_back(container.type == JSON_TYPE_OBJECT ? '}' : ']');
            stack.pop_back();
            continue;
        }
        const JSONNode& member = container.subitems[frame.index];
        // The first member gets only indentation; each later member is preceded by a comma and the
        // separator for the format.
        if (frame.index == 0) {
            if (indented) {
                appendTabs(text, depth + 1);
            }
        } else {
            text.push_back(',');
            if (format == JSON_EMIT_SPACED) {
                text.push_back(' ');
            } else if (indented) {
                text.push_back('\n');
                appendTabs(text, depth + 1);
            }
        }
        // Advanced before a nested container is pushed, so when the child's frame pops, the parent
        // resumes at its next member.
        frame.index++;
        if (container.type == JSON_TYPE_OBJECT) {
            // Object members must have keys; keys of array members are ignored.
            if (!member.key) {
                return emitFail(error, &member, JSON_EMIT_ERROR_NULL_KEY, "Null key string");
            }
            text.push_back('"');
            appendEscaped(sink, member.key.get(), member.keyLength);
            text.append(format == JSON_EMIT_COMPACT ? "\":" : "\": ");
        }
        switch (member.type) {
        case JSON_TYPE_NUMBER:
            appendNumber(text, member.value.number);
            break;
        case JSON_TYPE_STRING:
            if (!member.value.string) {
                return emitFail(error, &member, JSON_EMIT_ERROR_NULL_STRING, "Null value string");
            }
            text.push_back('"');
            appendEscaped(sink, member.value.string.get(), member.stringLength);
            text.push_back('"');
            break;
        case JSON_TYPE_BOOLEAN:
            text.append(member.value.boolean ? "true" : "false");
            break;
        case JSON_TYPE_NULL:
            text.append("null");
            break;
        case JSON_TYPE_OBJECT:
        case JSON_TYPE_ARRAY:
            // Nested containers get the same count check as the root before any of their members
            // are read.
            if (!containerIsConsistent(member)) {
                return emitFail(error, &member, JSON_EMIT_ERROR_NULL_SUBITEMS,
                                "Null subitems with nonzero count");
            }
            text.push_back(member.type == JSON_TYPE_OBJECT ? '{' : '[');
            if (indented) {
                text.push_back('\n');
            }
            stack.push_back({&member, 0}); // invalidates `frame`, which is not used again
            break;
        default:
            return emitFail(error, &member, JSON_EMIT_ERROR_INVALID_TYPE, "Invalid node type");
        }
    }
    return true;
}

} // namespace

// The text is built completely before it is returned; on failure, outLength is left untouched.
std::optional<std::string> JSONEmitter_writeString(const JSONNode& rootNode, JSONEmitterFormat format,
                                                   size_t* outLength, JSONEmitterError* outError) {
    std::string text;
    if (!emitTree(rootNode, format, text, outError)) {
        return std::nullopt;
    }
    if (outLength != nullptr) {
        *outLength = text.size();
    }
    return text;
}

bool JSONEmitter_writeFile(const JSONNode& rootNode, JSONEmitterFormat format, const char* path,
                           JSONEmitterError* outError) {
    std::optional<std::string> text = JSONEmitter_writeString(rootNode, format, nullptr, outError);
    if (!text) {
        return false;
    }
    // errno is captured at once, before snprintf or the allocation can change it; description
    // points into the string handed to AutoFreePool.
    if (!writeFileSimple(path, text->data(), text->size())) {
        const int savedErrno = errno;
        if (outError != nullptr) {
            char message[64];
            std::snprintf(message, sizeof message, "writeFileSimple failed with errno %d", savedErrno);
            outError->node = nullptr;
            outError->status = JSON_EMIT_ERROR_FILE_WRITE;
            outError->description = AutoFreePool_add(std::make_unique<std::string>(message))->c_str();
        }
        return false;
    }
    return true;
}
