#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// In-memory JSON documents, the parser (text to tree, first error with its position) and the emitter
// (tree to text in one of three layouts). Neither the parser, the emitter, the copy nor the destructor
// recurses, so nesting depth costs no call stack.
//
// Accepted syntax: JSON, with a root that must be an object or an array, a raw tab allowed inside
// strings, runs of \u escapes decoded together as UTF-16 (so surrogate pairs work), and bytes of 0x80 and
// above passed through untouched. Numbers always use "." as the decimal separator, whatever the locale.

// The numbers are visible in messages.
enum JSONType : int32_t {
    JSON_TYPE_OBJECT = 0,
    JSON_TYPE_ARRAY = 1,
    JSON_TYPE_STRING = 2,
    JSON_TYPE_NUMBER = 3,
    JSON_TYPE_BOOLEAN = 4,
    JSON_TYPE_NULL = 5,
};

// "Not found" of JSONNode_subitemIndexForKey, and the key length that means "measure with strlen".
constexpr size_t JSON_SUBITEM_NOT_FOUND = SIZE_MAX;
constexpr size_t JSON_KEY_LENGTH_MEASURE = SIZE_MAX;

struct JSONNode {
    JSONType type = JSON_TYPE_NULL;
    // Member name of an object member, null for array elements and the root. Always followed by a
    // zero byte that keyLength does not count; may contain zero bytes.
    std::unique_ptr<char[]> key;
    size_t keyLength = 0;
    // Objects and arrays: the children in document order. value.count is the number of children and
    // must not exceed subitems.size() (the emitter rejects a tree where it does).
    std::vector<JSONNode> subitems;
    // Strings only: length of value.string in bytes.
    size_t stringLength = 0;
    struct {
        double number = 0.0;
        bool boolean = false;
        // Zero-terminated after stringLength bytes; may contain zero bytes.
        std::unique_ptr<char[]> string;
        size_t count = 0;
    } value;

    JSONNode() = default;
    // Deep copy (JSONNode_copyContents).
    JSONNode(const JSONNode& other);
    JSONNode& operator=(const JSONNode& other);
    JSONNode(JSONNode&& other) noexcept = default;
    JSONNode& operator=(JSONNode&& other) noexcept;
    // Releases the whole subtree without recursion.
    ~JSONNode();
};

// Filled by the parser on failure.
struct JSONParserError {
    size_t charIndex = 0;       // byte offset of the error
    uint32_t lineIndex = 0;     // newline bytes (0x0A only) before charIndex
    uint32_t lineCharIndex = 0; // charIndex minus the offset just after the last newline before it
    int status = 0;
    const char* description = nullptr; // static text
};

enum JSONParseErrorStatus : int {
    JSON_PARSE_ERROR_NO_ROOT_CONTAINER = 0,
    JSON_PARSE_ERROR_KEY_NOT_STRING = 1,
    JSON_PARSE_ERROR_INVALID_STRING = 2,
    JSON_PARSE_ERROR_MISSING_COLON = 3,
    JSON_PARSE_ERROR_UNEXPECTED_EOF = 4,
    JSON_PARSE_ERROR_UNEXPECTED_TOKEN = 5,
    JSON_PARSE_ERROR_FILE_NOT_FOUND = 6,
};

// Filled by the emitter on failure (the JSON serialization context reports its own codes through it too).
struct JSONEmitterError {
    const JSONNode* node = nullptr; // the node at fault, or null
    int status = 0;
    const char* description = nullptr;
};

enum JSONEmitErrorStatus : int {
    JSON_EMIT_ERROR_INVALID_TYPE = 0,
    JSON_EMIT_ERROR_NULL_KEY = 1,
    JSON_EMIT_ERROR_NULL_STRING = 2,
    JSON_EMIT_ERROR_NULL_SUBITEMS = 3,
    JSON_EMIT_ERROR_FILE_WRITE = 4,
};

enum JSONEmitterFormat : int {
    JSON_EMIT_COMPACT = 0,
    JSON_EMIT_SPACED = 1,
    JSON_EMIT_INDENTED = 2,
};

enum JSONTokenType : int {
    JSON_TOKEN_INVALID,
    JSON_TOKEN_ARRAY_OPEN,
    JSON_TOKEN_OBJECT_OPEN,
    JSON_TOKEN_ARRAY_CLOSE,
    JSON_TOKEN_OBJECT_CLOSE,
    JSON_TOKEN_COLON,
    JSON_TOKEN_COMMA,
    JSON_TOKEN_NULL,
    JSON_TOKEN_TRUE,
    JSON_TOKEN_FALSE,
    JSON_TOKEN_NUMBER,
    JSON_TOKEN_STRING,
    JSON_TOKEN_END,
};

enum JSONNumberTokenType : int {
    JSON_NUMBER_TOKEN_NONE,
    JSON_NUMBER_TOKEN_PLUS,
    JSON_NUMBER_TOKEN_MINUS,
    JSON_NUMBER_TOKEN_DIGITS,
    JSON_NUMBER_TOKEN_DECIMAL_POINT,
    JSON_NUMBER_TOKEN_EXPONENT,
};

// New root owned by the caller, or nothing (error filled in when given). The text need not be
// zero-terminated.
std::unique_ptr<JSONNode> JSONParser_loadString(const void* text, size_t length, JSONParserError* outError);
// Whole file through readFileSimple; a file that cannot be read gives JSON_PARSE_ERROR_FILE_NOT_FOUND.
std::unique_ptr<JSONNode> JSONParser_loadFile(const char* path, JSONParserError* outError);

// The text (it may contain zero bytes; std::string keeps the length), or nothing on error.
std::optional<std::string> JSONEmitter_writeString(const JSONNode& rootNode, JSONEmitterFormat format,
                                                   size_t* outLength, JSONEmitterError* outError);
// Writes the text atomically with writeFileSimple.
bool JSONEmitter_writeFile(const JSONNode& rootNode, JSONEmitterFormat format, const char* path,
                           JSONEmitterError* outError);

// Releases what the node owns and leaves it an empty null node (for nodes inside arrays or on the stack).
void JSONNode_disposeContents(JSONNode& node);
std::unique_ptr<JSONNode> JSONNode_copy(const JSONNode& node);
void JSONNode_copyContents(const JSONNode& source, JSONNode& destination);
// Index of the first member whose key has exactly these bytes; JSON_SUBITEM_NOT_FOUND when there is none
// or the node is not an object. keyLength JSON_KEY_LENGTH_MEASURE measures key with strlen.
size_t JSONNode_subitemIndexForKey(const JSONNode& node, const char* key, size_t keyLength);

// Building helpers: set the owned key or string (bytes copied, zero-terminated), append a member
// (keeping value.count in step) and answer the stored child.
void JSONNode_setKey(JSONNode& node, const char* key, size_t keyLength);
void JSONNode_setString(JSONNode& node, const char* string, size_t stringLength);
JSONNode* JSONNode_appendSubitem(JSONNode& container, JSONNode&& child);

// Escaped text (quote, backslash, \b \n \f \r, other control bytes as \u00XX; tab and bytes of 0x7F and
// above unchanged) with its exact length in outLength when given.
std::unique_ptr<char[]> escapeJSONString(const char* bytes, size_t length, size_t* outLength);
// The inside of a string token unescaped, zero-terminated; nothing when an escape is bad.
std::unique_ptr<char[]> unescapeJSONString(const char* bytes, size_t length, size_t* outLength);

// Tokenizer: skips whitespace, sets ioPosition to the token's first byte (end of text for the end token)
// and outLength to its length (0 for invalid and end), then moves ioPosition past a valid token.
JSONTokenType nextJSONToken(const char* text, size_t length, size_t* ioPosition, size_t* outLength);
// One part of a number token at ioPosition; moves past it.
JSONNumberTokenType nextNumberToken(const char* text, size_t length, size_t* ioPosition, size_t* outLength);
