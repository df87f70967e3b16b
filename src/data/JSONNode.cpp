#include "data/JSONNode.h"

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
// Nodes

namespace {

std::unique_ptr<char[]> copyTerminated(const char* bytes, size_t length) {
    std::unique_ptr<char[]> copy = std::make_unique_for_overwrite<char[]>(length + 1);
    if (length != 0) {
        std::memcpy(copy.get(), bytes, length);
    }
    copy[length] = '\0';
    return copy;
}

void copyScalars(const JSONNode& source, JSONNode& destination) {
    destination.type = source.type;
    destination.key = source.key ? copyTerminated(source.key.get(), source.keyLength) : nullptr;
    destination.keyLength = source.keyLength;
    destination.stringLength = source.stringLength;
    destination.value.number = source.value.number;
    destination.value.boolean = source.value.boolean;
    destination.value.string =
        source.value.string ? copyTerminated(source.value.string.get(), source.stringLength) : nullptr;
    destination.value.count = source.value.count;
}

// Breadth of the tree is handled by the vectors, depth by an explicit work list.
void copyTree(const JSONNode& source, JSONNode& destination) {
    copyScalars(source, destination);
    destination.subitems.clear();
    std::vector<std::pair<const JSONNode*, JSONNode*>> pending;
    pending.emplace_back(&source, &destination);
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->subitems.resize(from->subitems.size());
        for (size_t index = 0; index < from->subitems.size(); index++) {
            copyScalars(from->subitems[index], to->subitems[index]);
            if (!from->subitems[index].subitems.empty()) {
                pending.emplace_back(&from->subitems[index], &to->subitems[index]);
            }
        }
    }
}

} // namespace

JSONNode::JSONNode(const JSONNode& other) {
    copyTree(other, *this);
}

JSONNode& JSONNode::operator=(const JSONNode& other) {
    if (this != &other) {
        JSONNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSONNode& JSONNode::operator=(JSONNode&& other) noexcept = default;

JSONNode::~JSONNode() {
    if (subitems.empty()) {
        return;
    }
    // Detach every grandchild list before its parent list is destroyed, so no destructor below this one
    // finds a non-empty list and the depth of the tree costs no call stack.
    std::vector<std::vector<JSONNode>> pending;
    pending.push_back(std::move(subitems));
    while (!pending.empty()) {
        std::vector<JSONNode> list = std::move(pending.back());
        pending.pop_back();
        for (JSONNode& child : list) {
            if (!child.subitems.empty()) {
                pending.push_back(std::move(child.subitems));
            }
        }
    }
}

void JSONNode_disposeContents(JSONNode& node) {
    node = JSONNode();
}

std::unique_ptr<JSONNode> JSONNode_copy(const JSONNode& node) {
    return std::make_unique<JSONNode>(node);
}

void JSONNode_copyContents(const JSONNode& source, JSONNode& destination) {
    destination = source;
}

size_t JSONNode_subitemIndexForKey(const JSONNode& node, const char* key, size_t keyLength) {
    if (node.type != JSON_TYPE_OBJECT || key == nullptr) {
        return JSON_SUBITEM_NOT_FOUND;
    }
    if (keyLength == JSON_KEY_LENGTH_MEASURE) {
        keyLength = std::strlen(key);
    }
    const size_t count = std::min(node.value.count, node.subitems.size());
    for (size_t index = 0; index < count; index++) {
        const JSONNode& member = node.subitems[index];
        if (member.key && member.keyLength == keyLength &&
            std::memcmp(member.key.get(), key, keyLength) == 0) {
            return index;
        }
    }
    return JSON_SUBITEM_NOT_FOUND;
}

void JSONNode_setKey(JSONNode& node, const char* key, size_t keyLength) {
    node.key = copyTerminated(key, keyLength);
    node.keyLength = keyLength;
}

void JSONNode_setString(JSONNode& node, const char* string, size_t stringLength) {
    node.value.string = copyTerminated(string, stringLength);
    node.stringLength = stringLength;
}

JSONNode* JSONNode_appendSubitem(JSONNode& container, JSONNode&& child) {
    container.subitems.push_back(std::move(child));
    container.value.count = container.subitems.size();
    return &container.subitems.back();
}

// ---------------------------------------------------------------------------------------------------
// Escaping

namespace {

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

struct CountingSink {
    size_t length = 0;
    void append(const char*, size_t count) { length += count; }
};

struct BufferSink {
    char* cursor;
    void append(const char* bytes, size_t count) {
        if (count != 0) {
            std::memcpy(cursor, bytes, count);
            cursor += count;
        }
    }
};

bool isHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

// One \u escape's four bytes read as sscanf's "%4x" does (so leading blanks, a sign or "0x" are taken as
// that conversion takes them); false when it reads nothing.
bool readEscapeUnit(const char* fourBytes, uint16_t& outUnit) {
    if (isHexDigit(fourBytes[0]) && isHexDigit(fourBytes[1]) && isHexDigit(fourBytes[2]) &&
        isHexDigit(fourBytes[3])) {
        unsigned value = 0;
        std::from_chars(fourBytes, fourBytes + 4, value, 16);
        outUnit = static_cast<uint16_t>(value);
        return true;
    }
    char text[5] = {fourBytes[0], fourBytes[1], fourBytes[2], fourBytes[3], '\0'};
    unsigned value = 0;
    if (std::sscanf(text, "%4x", &value) != 1) {
        return false;
    }
    outUnit = static_cast<uint16_t>(value);
    return true;
}

// Unescapes the inside of a string token into out; false when an escape is bad. units is scratch space
// for \u runs, kept by the caller so that repeated calls do not allocate.
bool unescapeInto(const char* bytes, size_t length, std::string& out, std::vector<uint16_t>& units) {
    out.clear();
    size_t index = 0;
    while (index < length) {
        const char* backslash = static_cast<const char*>(std::memchr(bytes + index, '\\', length - index));
        if (backslash == nullptr) {
            out.append(bytes + index, length - index);
            break;
        }
        const size_t backslashIndex = static_cast<size_t>(backslash - bytes);
        out.append(bytes + index, backslashIndex - index);
        index = backslashIndex + 1;
        if (index >= length) {
            break; // a trailing lone backslash produces nothing
        }
        const char escaped = bytes[index];
        switch (escaped) {
        case 'b':
            out.push_back('\x08');
            index++;
            break;
        case 'f':
            out.push_back('\x0C');
            index++;
            break;
        case 'n':
            out.push_back('\x0A');
            index++;
            break;
        case 'r':
            out.push_back('\x0D');
            index++;
            break;
        case 't':
            out.push_back('\x09');
            index++;
            break;
        case 'u': {
            // A run of adjacent \u escapes is one UTF-16 sequence, so surrogate pairs decode.
            units.clear();
            size_t cursor = index - 1; // at the backslash
            while (cursor + 1 < length && bytes[cursor] == '\\' && bytes[cursor + 1] == 'u') {
                if (length - (cursor + 2) < 4) {
                    return false;
                }
                uint16_t unit;
                if (!readEscapeUnit(bytes + cursor + 2, unit)) {
                    return false;
                }
                units.push_back(unit);
                cursor += 6;
            }
            if (!utf16StringIsWellFormed(units.data(), units.size())) {
                return false;
            }
            const size_t written = out.size();
            out.resize(written + utf16StringUTF8Length(units.data(), units.size()));
            utf16StringToUTF8StringExtended(units.data(), units.size(), out.data() + written, nullptr);
            index = cursor;
            break;
        }
        default:
            out.push_back(escaped);
            index++;
            break;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<char[]> escapeJSONString(const char* bytes, size_t length, size_t* outLength) {
    CountingSink counter;
    appendEscaped(counter, bytes, length);
    std::unique_ptr<char[]> result = std::make_unique_for_overwrite<char[]>(counter.length + 1);
    BufferSink writer{result.get()};
    appendEscaped(writer, bytes, length);
    result[counter.length] = '\0';
    if (outLength != nullptr) {
        *outLength = counter.length;
    }
    return result;
}

std::unique_ptr<char[]> unescapeJSONString(const char* bytes, size_t length, size_t* outLength) {
    std::string text;
    std::vector<uint16_t> units;
    if (!unescapeInto(bytes, length, text, units)) {
        return nullptr;
    }
    if (outLength != nullptr) {
        *outLength = text.size();
    }
    return copyTerminated(text.data(), text.size());
}

// ---------------------------------------------------------------------------------------------------
// Tokenizer

namespace {

bool isDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

// Byte classes for the tokenizer, looked up once per byte instead of a chain of comparisons.
enum : uint8_t {
    BYTE_PLAIN = 0,       // inside a string: an ordinary byte
    BYTE_STRING_STOP = 1, // inside a string: quote, backslash or a control byte other than tab
    BYTE_WHITESPACE = 2,  // between tokens: space, tab, line feed, carriage return
};

constexpr std::array<uint8_t, 256> makeByteClasses() {
    std::array<uint8_t, 256> classes{};
    for (int byte = 0; byte < 0x20; byte++) {
        classes[byte] = BYTE_STRING_STOP;
    }
    classes['\t'] = BYTE_PLAIN;
    classes['"'] = BYTE_STRING_STOP;
    classes['\\'] = BYTE_STRING_STOP;
    classes[' '] |= BYTE_WHITESPACE;
    classes['\t'] |= BYTE_WHITESPACE;
    classes['\n'] |= BYTE_WHITESPACE;
    classes['\r'] |= BYTE_WHITESPACE;
    return classes;
}

constexpr std::array<uint8_t, 256> byteClasses = makeByteClasses();

inline uint8_t classOf(char byte) {
    return byteClasses[static_cast<unsigned char>(byte)];
}

inline bool isJSONWhitespace(char byte) {
    return (classOf(byte) & BYTE_WHITESPACE) != 0;
}

// Length of a valid number token at start, or 0 when it is malformed. The same grammar as a walk over
// nextNumberToken's parts: optional minus, digits without a leading zero, then optionally a fraction
// and an exponent, and no further sign, point or exponent mark straight after.
size_t numberTokenLength(const char* text, size_t length, size_t start) {
    size_t position = start;
    if (text[position] == '-') {
        position++;
    }
    if (position >= length || !isDigit(text[position])) {
        return 0;
    }
    if (text[position] == '0') {
        position++;
        if (position < length && isDigit(text[position])) {
            return 0;
        }
    } else {
        while (position < length && isDigit(text[position])) {
            position++;
        }
    }
    if (position >= length) {
        return position - start;
    }
    char next = text[position];
    if (next == '.') {
        position++;
        if (position >= length || !isDigit(text[position])) {
            return 0;
        }
        while (position < length && isDigit(text[position])) {
            position++;
        }
        if (position >= length) {
            return position - start;
        }
        next = text[position];
        if (next == '+' || next == '-' || next == '.') {
            return 0;
        }
    } else if (next == '+' || next == '-') {
        return 0;
    }
    if (next != 'e' && next != 'E') {
        return position - start;
    }
    position++;
    if (position < length && (text[position] == '+' || text[position] == '-')) {
        position++;
    }
    if (position >= length || !isDigit(text[position])) {
        return 0;
    }
    while (position < length && isDigit(text[position])) {
        position++;
    }
    if (position < length) {
        next = text[position];
        if (next == '+' || next == '-' || next == '.' || next == 'e' || next == 'E') {
            return 0;
        }
    }
    return position - start;
}

// Length of a valid string token (both quotes included) at start, or 0 when it is malformed. Tells
// whether the token holds a backslash, so that plain strings skip the unescaping pass.
inline size_t stringTokenLength(const char* text, size_t length, size_t start, bool& outHasEscape) {
    size_t position = start + 1;
    for (;;) {
        while (position < length && (classOf(text[position]) & BYTE_STRING_STOP) == 0) {
            position++;
        }
        if (position >= length) {
            return 0;
        }
        const char byte = text[position];
        if (byte == '"') {
            return position + 1 - start;
        }
        if (byte != '\\') {
            return 0; // a control byte
        }
        outHasEscape = true;
        position++;
        // The escaped byte may be anything but a control byte other than tab.
        if (position >= length ||
            (static_cast<unsigned char>(text[position]) < 0x20 && text[position] != '\t')) {
            return 0;
        }
        position++;
    }
}

bool matchesLiteral(const char* text, size_t length, size_t start, const char* literal,
                    size_t literalLength) {
    return length - start >= literalLength && std::memcmp(text + start, literal, literalLength) == 0;
}

struct Token {
    JSONTokenType type;
    size_t start;
    size_t length;
    bool hasEscape; // strings only
};

// The tokenizer proper, shared by nextJSONToken and the parser.
inline Token scanToken(const char* text, size_t length, size_t position) {
    while (position < length && isJSONWhitespace(text[position])) {
        position++;
    }
    Token token{JSON_TOKEN_END, position, 0, false};
    if (position >= length) {
        return token;
    }
    size_t tokenLength = 1;
    switch (text[position]) {
    case '[':
        token.type = JSON_TOKEN_ARRAY_OPEN;
        break;
    case '{':
        token.type = JSON_TOKEN_OBJECT_OPEN;
        break;
    case ']':
        token.type = JSON_TOKEN_ARRAY_CLOSE;
        break;
    case '}':
        token.type = JSON_TOKEN_OBJECT_CLOSE;
        break;
    case ':':
        token.type = JSON_TOKEN_COLON;
        break;
    case ',':
        token.type = JSON_TOKEN_COMMA;
        break;
    case 'n':
        token.type = JSON_TOKEN_NULL;
        tokenLength = matchesLiteral(text, length, position, "null", 4) ? 4 : 0;
        break;
    case 't':
        token.type = JSON_TOKEN_TRUE;
        tokenLength = matchesLiteral(text, length, position, "true", 4) ? 4 : 0;
        break;
    case 'f':
        token.type = JSON_TOKEN_FALSE;
        tokenLength = matchesLiteral(text, length, position, "false", 5) ? 5 : 0;
        break;
    case '"':
        token.type = JSON_TOKEN_STRING;
        tokenLength = stringTokenLength(text, length, position, token.hasEscape);
        break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        token.type = JSON_TOKEN_NUMBER;
        tokenLength = numberTokenLength(text, length, position);
        break;
    default:
        tokenLength = 0;
        break;
    }
    if (tokenLength == 0) {
        token.type = JSON_TOKEN_INVALID;
    }
    token.length = tokenLength;
    return token;
}

} // namespace

JSONNumberTokenType nextNumberToken(const char* text, size_t length, size_t* ioPosition, size_t* outLength) {
    const size_t position = *ioPosition;
    *outLength = 0;
    if (position >= length) {
        return JSON_NUMBER_TOKEN_NONE;
    }
    JSONNumberTokenType type;
    size_t partLength = 1;
    switch (text[position]) {
    case '+':
        type = JSON_NUMBER_TOKEN_PLUS;
        break;
    case '-':
        type = JSON_NUMBER_TOKEN_MINUS;
        break;
    case '.':
        type = JSON_NUMBER_TOKEN_DECIMAL_POINT;
        break;
    case 'e':
    case 'E':
        type = JSON_NUMBER_TOKEN_EXPONENT;
        break;
    default:
        if (!isDigit(text[position])) {
            return JSON_NUMBER_TOKEN_NONE;
        }
        type = JSON_NUMBER_TOKEN_DIGITS;
        while (position + partLength < length && isDigit(text[position + partLength])) {
            partLength++;
        }
        break;
    }
    *ioPosition = position + partLength;
    *outLength = partLength;
    return type;
}

JSONTokenType nextJSONToken(const char* text, size_t length, size_t* ioPosition, size_t* outLength) {
    const Token token = scanToken(text, length, *ioPosition);
    *ioPosition = token.start + token.length;
    *outLength = token.length;
    return token.type;
}

// ---------------------------------------------------------------------------------------------------
// Parser

namespace {

// Number tokens that the fast path below cannot convert exactly go through this scratch buffer to
// strtod in the "C" locale, so the decimal separator is "." whatever the process locale. One per
// thread, so parsing on several threads at once is safe.
thread_local std::vector<char> strtodBuffer;
thread_local size_t strtodBufferSize = 0;

locale_t cNumericLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

double convertNumberWithStrtod(const char* token, size_t tokenLength) {
    if (tokenLength >= strtodBufferSize) {
        strtodBufferSize = tokenLength + 1;
        strtodBuffer.resize(strtodBufferSize);
    }
    std::memcpy(strtodBuffer.data(), token, tokenLength);
    strtodBuffer[tokenLength] = '\0';
    return strtod_l(strtodBuffer.data(), nullptr, cNumericLocale());
}

// Powers of ten that a double holds exactly.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Converts a valid number token. When the significant digits form an integer of at most 2^53 and the
// decimal exponent is within +-22, both operands are exact doubles and one multiplication or division
// rounds exactly as strtod does (in the current rounding mode too, since the sign is applied first).
// Every other token (long mantissas, large exponents, overflow, underflow) is left to strtod.
double convertNumber(const char* token, size_t tokenLength) {
    constexpr uint64_t maxExactMantissa = uint64_t{1} << 53;
    const char* cursor = token;
    const char* const end = token + tokenLength;
    const bool negative = *cursor == '-';
    if (negative) {
        cursor++;
    }
    uint64_t mantissa = 0;
    int exponent = 0;
    for (; cursor != end && isDigit(*cursor); cursor++) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*cursor - '0');
        if (mantissa > maxExactMantissa) {
            return convertNumberWithStrtod(token, tokenLength);
        }
    }
    if (cursor != end && *cursor == '.') {
        for (cursor++; cursor != end && isDigit(*cursor); cursor++) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*cursor - '0');
            if (mantissa > maxExactMantissa) {
                return convertNumberWithStrtod(token, tokenLength);
            }
            exponent--;
        }
    }
    if (cursor != end) { // the exponent mark
        cursor++;
        const bool negativeExponent = *cursor == '-';
        if (*cursor == '-' || *cursor == '+') {
            cursor++;
        }
        int written = 0;
        for (; cursor != end; cursor++) {
            written = written * 10 + (*cursor - '0');
            if (written > 10000) {
                return convertNumberWithStrtod(token, tokenLength);
            }
        }
        exponent += negativeExponent ? -written : written;
    }
    if (mantissa == 0) {
        return negative ? -0.0 : 0.0;
    }
    if (exponent < -22 || exponent > 22) {
        return convertNumberWithStrtod(token, tokenLength);
    }
    const double significand = negative ? -static_cast<double>(mantissa) : static_cast<double>(mantissa);
    return exponent < 0 ? significand / exactPowersOfTen[-exponent]
                        : significand * exactPowersOfTen[exponent];
}

struct Parser {
    const char* text;
    size_t length;
    size_t position = 0;
    JSONParserError* error;
    std::string scratch;
    std::vector<uint16_t> units;

    Token next() {
        const Token token = scanToken(text, length, position);
        position = token.start + token.length;
        return token;
    }

    bool endsAtEnd(const Token& token) const { return token.start + token.length >= length; }

    std::nullptr_t fail(size_t charIndex, int status, const char* description) {
        if (error != nullptr) {
            error->charIndex = charIndex;
            uint32_t lineIndex = 0;
            size_t lineStart = 0;
            for (size_t index = 0; index < charIndex && index < length; index++) {
                if (text[index] == '\n') {
                    lineIndex++;
                    lineStart = index + 1;
                }
            }
            error->lineIndex = lineIndex;
            error->lineCharIndex = static_cast<uint32_t>(charIndex - lineStart);
            error->status = status;
            error->description = description;
        }
        return nullptr;
    }

    // Unescapes the inside of a string token; a token without a backslash is copied as it stands.
    bool unescapeToken(const Token& token, std::unique_ptr<char[]>& outBytes, size_t& outLength) {
        const char* inside = text + token.start + 1;
        const size_t insideLength = token.length - 2;
        if (!token.hasEscape) {
            outBytes = copyTerminated(inside, insideLength);
            outLength = insideLength;
            return true;
        }
        if (!unescapeInto(inside, insideLength, scratch, units)) {
            return false;
        }
        outBytes = copyTerminated(scratch.data(), scratch.size());
        outLength = scratch.size();
        return true;
    }
};

} // namespace

std::unique_ptr<JSONNode> JSONParser_loadString(const void* textBytes, size_t length,
                                                JSONParserError* outError) {
    Parser parser{static_cast<const char*>(textBytes), length, 0, outError, {}, {}};
    const char* text = parser.text;

    Token token = parser.next();
    if (token.type != JSON_TOKEN_ARRAY_OPEN && token.type != JSON_TOKEN_OBJECT_OPEN) {
        return parser.fail(token.start, JSON_PARSE_ERROR_NO_ROOT_CONTAINER,
                           "Didn't find \"[\" or \"{\" at beginning of document");
    }
    std::unique_ptr<JSONNode> root = std::make_unique<JSONNode>();
    root->type = token.type == JSON_TOKEN_ARRAY_OPEN ? JSON_TYPE_ARRAY : JSON_TYPE_OBJECT;

    // Enclosing containers of `current`. Each is the last member waiting in the level below it and gets
    // no new member while a container above it is open, so the pointers stay valid.
    std::vector<JSONNode*> stack;
    // The members of the open container at each depth wait here and move into a subitems array of
    // exactly their count when it closes: one allocation per container and no regrowth. The lists are
    // reused from one container to the next.
    std::vector<std::vector<JSONNode>> levels(1);
    JSONNode* current = root.get();
    std::unique_ptr<char[]> key;
    size_t keyLength = 0;
    for (;;) {
        token = parser.next();
        const bool isObject = current->type == JSON_TYPE_OBJECT;
        if (token.type == (isObject ? JSON_TOKEN_OBJECT_CLOSE : JSON_TOKEN_ARRAY_CLOSE)) {
            std::vector<JSONNode>& members = levels[stack.size()];
            current->subitems.assign(std::make_move_iterator(members.begin()),
                                     std::make_move_iterator(members.end()));
            members.clear();
            if (stack.empty()) {
                break;
            }
            current = stack.back();
            stack.pop_back();
            continue;
        }
        if (current->value.count == 0) {
            if (token.type == JSON_TOKEN_COMMA) {
                return parser.fail(token.start, JSON_PARSE_ERROR_UNEXPECTED_TOKEN,
                                   isObject ? "Unexpected comma when seeking key"
                                            : "Unexpected comma when seeking value");
            }
        } else {
            if (token.type != JSON_TOKEN_COMMA) {
                if (token.type == JSON_TOKEN_END) {
                    return parser.fail(token.start, JSON_PARSE_ERROR_UNEXPECTED_EOF,
                                       "Unexpected end of file when seeking comma");
                }
                return parser.fail(token.start, JSON_PARSE_ERROR_UNEXPECTED_TOKEN,
                                   "Unexpected token when seeking comma");
            }
            token = parser.next();
        }

        if (isObject) {
            if (token.type != JSON_TOKEN_STRING) {
                if (parser.endsAtEnd(token)) {
                    return parser.fail(token.start, JSON_PARSE_ERROR_UNEXPECTED_EOF,
                                       "Unexpected end of file when seeking object key");
                }
                return parser.fail(token.start, JSON_PARSE_ERROR_KEY_NOT_STRING,
                                   "Didn't get object key string when expected");
            }
            if (!parser.unescapeToken(token, key, keyLength)) {
                return parser.fail(token.start, JSON_PARSE_ERROR_INVALID_STRING,
                                   "Couldn't unescape key string");
            }
            token = parser.next();
            if (token.type != JSON_TOKEN_COLON) {
                return parser.fail(token.start, JSON_PARSE_ERROR_MISSING_COLON,
                                   "Object key not followed by colon");
            }
            token = parser.next();
        }

        // The member is built in place, once its value token is known to be good.
        JSONType type;
        switch (token.type) {
        case JSON_TOKEN_NULL:
            type = JSON_TYPE_NULL;
            break;
        case JSON_TOKEN_TRUE:
        case JSON_TOKEN_FALSE:
            type = JSON_TYPE_BOOLEAN;
            break;
        case JSON_TOKEN_NUMBER:
            type = JSON_TYPE_NUMBER;
            break;
        case JSON_TOKEN_STRING:
            type = JSON_TYPE_STRING;
            break;
        case JSON_TOKEN_ARRAY_OPEN:
            type = JSON_TYPE_ARRAY;
            break;
        case JSON_TOKEN_OBJECT_OPEN:
            type = JSON_TYPE_OBJECT;
            break;
        default:
            if (parser.endsAtEnd(token)) {
                return parser.fail(token.start, JSON_PARSE_ERROR_UNEXPECTED_EOF,
                                   "Unexpected end of file when seeking value");
            }
            return parser.fail(token.start, JSON_PARSE_ERROR_UNEXPECTED_TOKEN,
                               "Unexpected token when seeking value");
        }
        std::vector<JSONNode>& members = levels[stack.size()];
        JSONNode& member = members.emplace_back();
        current->value.count = members.size();
        member.type = type;
        if (isObject) {
            member.key = std::move(key);
            member.keyLength = keyLength;
        }
        switch (type) {
        case JSON_TYPE_BOOLEAN:
            member.value.boolean = token.type == JSON_TOKEN_TRUE;
            break;
        case JSON_TYPE_NUMBER:
            member.value.number = convertNumber(text + token.start, token.length);
            break;
        case JSON_TYPE_STRING:
            if (!parser.unescapeToken(token, member.value.string, member.stringLength)) {
                return parser.fail(token.start, JSON_PARSE_ERROR_INVALID_STRING,
                                   "Couldn't unescape value string");
            }
            break;
        case JSON_TYPE_ARRAY:
        case JSON_TYPE_OBJECT:
            stack.push_back(current);
            current = &member; // stays valid: only the outer list may move, not the lists' storage
            if (levels.size() == stack.size()) {
                levels.emplace_back();
            }
            break;
        default:
            break;
        }
    }

    size_t position = parser.position;
    while (position < length && isJSONWhitespace(text[position])) {
        position++;
    }
    if (position < length) {
        return parser.fail(position, JSON_PARSE_ERROR_UNEXPECTED_TOKEN,
                           "Extra data after expected end of file");
    }
    return root;
}

std::unique_ptr<JSONNode> JSONParser_loadFile(const char* path, JSONParserError* outError) {
    std::optional<std::vector<uint8_t>> bytes = readFileSimple(path);
    if (!bytes) {
        if (outError != nullptr) {
            outError->status = JSON_PARSE_ERROR_FILE_NOT_FOUND;
            outError->description = "File not found";
        }
        return nullptr;
    }
    return JSONParser_loadString(bytes->data(), bytes->size(), outError);
}

// ---------------------------------------------------------------------------------------------------
// Emitter

namespace {

struct StringSink {
    std::string& text;
    void append(const char* bytes, size_t count) { text.append(bytes, count); }
};

void appendTabs(std::string& text, size_t count) {
    text.append(count, '\t');
}

// "%.29g" in the "C" locale: to_chars is specified as that printf conversion and ignores the locale.
void appendNumber(std::string& text, double number) {
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 29);
    text.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

bool emitFail(JSONEmitterError* error, const JSONNode* node, int status, const char* description) {
    if (error != nullptr) {
        error->node = node;
        error->status = status;
        error->description = description;
    }
    return false;
}

bool containerIsConsistent(const JSONNode& node) {
    return node.value.count <= node.subitems.size();
}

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
        frame.index++;
        if (container.type == JSON_TYPE_OBJECT) {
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
