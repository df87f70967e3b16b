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
