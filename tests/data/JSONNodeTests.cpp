/*
 * Exercises the JSON parser, emitter, string escaping, number conversion, node copying and file
 * helpers by turning text into a node tree and back. Most tests parse input through the helpers
 * below, emit the tree in one of three layouts and compare the exact text, so both directions are
 * checked at once. Rejected input is checked by its status, message and byte position, not just by
 * failure. Two tests depend on process-wide state: one switches the global locale and restores it,
 * and the file test empties the AutoFreePool after reading an emitter message that lives there.
 */
#include "data/JSONNode.h"

#include "framework/AutoFreePool.h"
#include "framework/FileUtilities.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Passes the buffer and its size rather than a C string, so text with embedded zero bytes is
// parsed whole; a null result means rejection, and callers that don't care about the reason may
// leave the error pointer null.
std::unique_ptr<JSONNode> parse(const std::string& text, JSONParserError* error = nullptr) {
    return JSONParser_loadString(text.data(), text.size(), error);
}

// A failed emission records a non-fatal failure carrying the emitter's description and returns an
// empty string, so the caller's comparison fails as well instead of reading an empty optional.
std::string emit(const JSONNode& node, JSONEmitterFormat format) {
    JSONEmitterError error;
    std::optional<std::string> text = JSONEmitter_writeString(node, format, nullptr, &error);
    EXPECT_TRUE(text.has_value()) << (error.description ? error.description : "");
    return text.value_or("");
}

// Builds the string from the stored length, not up to the first zero byte, so a key such as "a\0b"
// keeps all 3 bytes.
std::string keyOf(const JSONNode& node) {
    return std::string(node.key.get(), node.keyLength);
}

// Same length-based copy as keyOf, for string values that may hold zero bytes.
std::string stringOf(const JSONNode& node) {
    return std::string(node.value.string.get(), node.stringLength);
}

} // namespace

// Duplicate keys survive in order, an unknown escape such as \q yields the bare letter, raw bytes
// 0xFF 0xFE pass through unchanged and a literal tab inside a string is kept as is. 2.5e-3 comes
// back with many digits, not its shortest form; a later test shows such output still reads back to
// the same double.
TEST(JSONParser, AcceptedDocumentsRoundTripCompactly) {
    // Input, and its compact emission.
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "[]"},
        {" \t\r\n{}\n ", "{}"},
        {"[null,true,false]", "[null,true,false]"},
        {"[-0, 0.5, 1e5, 1E+5, 2.5e-3, 12, -7]",
         "[-0,0.5,100000,100000,0.0025000000000000000520417042793,12,-7]"},
        {"{\"a\":{\"b\":[[],{}]},\"a\":1}", "{\"a\":{\"b\":[[],{}]},\"a\":1}"},
        {"[\"tab\there\"]", "[\"tab\there\"]"},
        {"[\"\\u00e9\\/\\q\"]", "[\"\xC3\xA9/q\"]"},
        {"[\"\xFF\xFE raw\"]", "[\"\xFF\xFE raw\"]"},
        {"[1]  ", "[1]"},
        {"{\"k\" : \"v\" , \"\" : []}", "{\"k\":\"v\",\"\":[]}"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        JSONParserError error;
        std::unique_ptr<JSONNode> root = parse(input, &error);
        ASSERT_TRUE(root) << error.description;
        EXPECT_EQ(emit(*root, JSON_EMIT_COMPACT), expected);
    }
}

// charIndex is the zero-based byte offset where the parser stopped: for "  \n " it is 4, past all
// the whitespace, while a leading byte-order mark is not skipped and fails at 0. "[1,]" and "[1,]
// " differ only in the trailing space, yet report different statuses, so the position of a bracket
// at the very end of the text matters.
TEST(JSONParser, RejectedDocumentsReportStatusMessageAndPosition) {
    struct Case {
        std::string text;
        int status;
        const char* description;
        size_t charIndex;
    };
    const Case cases[] = {
        {"", 0, "Didn't find \"[\" or \"{\" at beginning of document", 0},
        {"  \n ", 0, "Didn't find \"[\" or \"{\" at beginning of document", 4},
        {"1", 0, "Didn't find \"[\" or \"{\" at beginning of document", 0},
        {"\xEF\xBB\xBF[]", 0, "Didn't find \"[\" or \"{\" at beginning of document", 0},
        {"[] x", 5, "Extra data after expected end of file", 3},
        {"[1,]", 4, "Unexpected end of file when seeking value", 3},
        {"[1,] ", 5, "Unexpected token when seeking value", 3},
        {"[,1]", 5, "Unexpected comma when seeking value", 1},
        {"{,}", 5, "Unexpected comma when seeking key", 1},
        {"[1 2]", 5, "Unexpected token when seeking comma", 3},
        {"[1", 4, "Unexpected end of file when seeking comma", 2},
        {"[1}", 5, "Unexpected token when seeking comma", 2},
        {"{\"a\" 1}", 3, "Object key not followed by colon", 5},
        {"{1:2}", 1, "Didn't get object key string when expected", 1},
        {"{1", 4, "Unexpected end of file when seeking object key", 1},
        {"{\"a\":}", 4, "Unexpected end of file when seeking value", 5},
        {"{\"a\":} ", 5, "Unexpected token when seeking value", 5},
        {"{\"a\":", 4, "Unexpected end of file when seeking value", 5},
        {"[\"\\uD83D\"]", 2, "Couldn't unescape value string", 1},
        {"{\"\\u12\":1}", 2, "Couldn't unescape key string", 1},
        {"[\"a\nb\"]", 5, "Unexpected token when seeking value", 1},
        {"[\"abc", 5, "Unexpected token when seeking value", 1},
        {"[nul]", 5, "Unexpected token when seeking value", 1},
        {"[1]]", 5, "Extra data after expected end of file", 3},
    };
    // Each case pins the integer status alongside its message, so renumbering statuses or
    // rewording messages breaks these expectations.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        JSONParserError error;
        EXPECT_FALSE(parse(testCase.text, &error));
        EXPECT_EQ(error.status, testCase.status);
        EXPECT_STREQ(error.description, testCase.description);
        EXPECT_EQ(error.charIndex, testCase.charIndex);
    }
}

// Valid numbers are checked inside an array because a bare number is not an accepted document.
TEST(JSONParser, NumberGrammar) {
    for (const char* good : {"-0", "0.5", "1e5", "1E+5", "2.5e-3", "0", "10", "-12.75E-0"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(parse(std::string("[") + good + "]"));
    }
    // Invalid spellings go straight to the tokenizer; "1-2" must fail as one token instead of
    // splitting into 1 and -2.
    for (const char* bad : {"01", "-", "+1", ".5", "1.", "1.e5", "1e", "1e5.3", "1-2", "--1", "1e+", "00"}) {
        SCOPED_TRACE(bad);
        const std::string text = std::string(bad);
        size_t position = 0;
        // Starting length at 99 proves the tokenizer writes 0 on failure, not just leaves the
        // value alone.
        size_t length = 99;
        EXPECT_EQ(nextJSONToken(text.data(), text.size(), &position, &length), JSON_TOKEN_INVALID);
        EXPECT_EQ(position, 0u);
        EXPECT_EQ(length, 0u);
    }
}

TEST(JSONParser, ErrorPositionCountsLinesByLineFeedsOnly) {
    JSONParserError error;
    EXPECT_FALSE(parse("[1,\n2,\n3,4 x]", &error));
    EXPECT_EQ(error.lineIndex, 2u);
    EXPECT_EQ(error.lineCharIndex, 4u);

    EXPECT_FALSE(parse("[1,\r2,\r\n3,\r4 x]", &error));
    EXPECT_EQ(error.lineIndex, 1u);
    EXPECT_EQ(error.lineCharIndex, 5u);
}

// Zero bytes inside keys and strings are stored with their lengths, and duplicate keys are kept
// rather than merged.
TEST(JSONParser, KeysAndStringsKeepZeroBytesAndDuplicates) {
    const std::string text = "{\"a\\u0000b\":\"x\\u0000y\",\"d\":1,\"d\":2}";
    std::unique_ptr<JSONNode> root = parse(text);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->value.count, 3u);
    EXPECT_EQ(keyOf(root->subitems[0]), std::string("a\0b", 3));
    EXPECT_EQ(stringOf(root->subitems[0]), std::string("x\0y", 3));
    // With two "d" members the lookup returns the first one, at index 1.
    EXPECT_EQ(JSONNode_subitemIndexForKey(*root, "d", JSON_KEY_LENGTH_MEASURE), 1u);
    // Passing the length 3 explicitly is what lets the lookup match a key that contains a zero
    // byte.
    EXPECT_EQ(JSONNode_subitemIndexForKey(*root, "a\0b", 3), 0u);
    // "a" is only a prefix of the stored key "a\0b" and does not match.
    EXPECT_EQ(JSONNode_subitemIndexForKey(*root, "a", JSON_KEY_LENGTH_MEASURE), JSON_SUBITEM_NOT_FOUND);
    std::unique_ptr<JSONNode> array = parse("[1]");
    // Looking up a key in an array gives the not-found value rather than an error.
    EXPECT_EQ(JSONNode_subitemIndexForKey(*array, "a", JSON_KEY_LENGTH_MEASURE), JSON_SUBITEM_NOT_FOUND);
    // Emitting keeps the zero bytes (as escapes).
    EXPECT_EQ(emit(*root, JSON_EMIT_COMPACT), "{\"a\\u0000b\":\"x\\u0000y\",\"d\":1,\"d\":2}");
}

// A surrogate pair is combined into one 4-byte UTF-8 character, but a lone, reversed or separated
// surrogate fails the whole string, as do fewer than four hex digits.
TEST(JSONStrings, Unescaping) {
    struct Case {
        std::string escaped;
        bool ok;
        std::string expected;
    };
    const Case cases[] = {
        {"\\u00e9", true, "\xC3\xA9"},
        {"\\uD83D\\uDE00", true, "\xF0\x9F\x98\x80"},
        {"\\uD83D", false, ""},
        {"\\uDE00\\uD83D", false, ""},
        {"\\uD83Dx\\uDE00", false, ""},
        {"\\u12", false, ""},
        {"\\u0041\\u12", false, ""},
        {"\\uzzzz", false, ""},
        {"\\q\\\"\\\\\\/", true, "q\"\\/"},
        {"\\b\\f\\n\\r\\t", true, "\b\f\n\r\t"},
        {"ab\\", true, "ab"},
        {"", true, ""},
        {"\\u0000", true, std::string("\0", 1)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.escaped);
        // Prefilled with 999 so a stale value can't pass the comparison below.
        size_t length = 999;
        std::unique_ptr<char[]> result =
            unescapeJSONString(testCase.escaped.data(), testCase.escaped.size(), &length);
        ASSERT_EQ(static_cast<bool>(result), testCase.ok);
        if (result) {
            EXPECT_EQ(std::string(result.get(), length), testCase.expected);
            // The result is zero-terminated one byte past the reported length, so it can also be
            // read as a C string.
            EXPECT_EQ(result[length], '\0');
        }
    }
}

TEST(JSONStrings, Escaping) {
    const std::string input = std::string("\"\\\b\n\f\r\t\x01\x1F/\x7F\xC3\xA9", 13);
    size_t length = 0;
    std::unique_ptr<char[]> escaped = escapeJSONString(input.data(), input.size(), &length);
    EXPECT_EQ(std::string(escaped.get(), length), "\\\"\\\\\\b\\n\\f\\r\t\\u0001\\u001F/\x7F\xC3\xA9");
    // Empty input still yields a non-null, zero-terminated buffer of length 0.
    escaped = escapeJSONString("", 0, &length);
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(escaped.get(), "");
}

// The spaced layout adds a space after each colon and comma; the indented one puts every member on
// its own line, indented with one tab per depth.
TEST(JSONEmitter, Layouts) {
    std::unique_ptr<JSONNode> root = parse("{\"a\":[true,null]}");
    ASSERT_TRUE(root);
    EXPECT_EQ(emit(*root, JSON_EMIT_COMPACT), "{\"a\":[true,null]}");
    EXPECT_EQ(emit(*root, JSON_EMIT_SPACED), "{\"a\": [true, null]}");
    EXPECT_EQ(emit(*root, JSON_EMIT_INDENTED), "{\n\t\"a\": [\n\t\ttrue,\n\t\tnull\n\t]\n}");

    std::unique_ptr<JSONNode> nested = parse("{\"a\":1,\"c\":{}}");
    // An empty container in indented form still gets a line break, with its closing bracket
    // indented to its own depth, so an empty object nested at depth 1 becomes "{\n\t}".
    EXPECT_EQ(emit(*nested, JSON_EMIT_INDENTED), "{\n\t\"a\": 1,\n\t\"c\": {\n\t}\n}");
    EXPECT_EQ(emit(*parse("{}"), JSON_EMIT_INDENTED), "{\n}");
    EXPECT_EQ(emit(*parse("[]"), JSON_EMIT_SPACED), "[]");

    size_t length = 0;
    // The optional length output must equal the size of the returned text.
    std::optional<std::string> text = JSONEmitter_writeString(*nested, JSON_EMIT_COMPACT, &length, nullptr);
    ASSERT_TRUE(text);
    EXPECT_EQ(length, text->size());
}

// Each broken shape fails with its own status, and error.node points at the offending node.
TEST(JSONEmitter, RejectsBrokenTrees) {
    JSONEmitterError error;
    // A number is valid as a member but not as the root; only arrays and objects may be emitted at
    // the top.
    JSONNode scalar;
    scalar.type = JSON_TYPE_NUMBER;
    EXPECT_FALSE(JSONEmitter_writeString(scalar, JSON_EMIT_COMPACT, nullptr, &error));
    EXPECT_EQ(error.status, JSON_EMIT_ERROR_INVALID_TYPE);
    EXPECT_STREQ(error.description, "Invalid root node type");
    EXPECT_EQ(error.node, &scalar);

    JSONNode object;
    object.type = JSON_TYPE_OBJECT;
    JSONNode member;
    member.type = JSON_TYPE_NULL;
    // The member was moved into the parent, so the error points at the stored copy returned here,
    // not at the local.
    const JSONNode* stored = JSONNode_appendSubitem(object, std::move(member));
    EXPECT_FALSE(JSONEmitter_writeString(object, JSON_EMIT_COMPACT, nullptr, &error));
    EXPECT_EQ(error.status, JSON_EMIT_ERROR_NULL_KEY);
    EXPECT_EQ(error.node, stored);

    JSONNode array;
    array.type = JSON_TYPE_ARRAY;
    JSONNode string;
    string.type = JSON_TYPE_STRING;
    JSONNode_appendSubitem(array, std::move(string));
    EXPECT_FALSE(JSONEmitter_writeString(array, JSON_EMIT_COMPACT, nullptr, &error));
    EXPECT_EQ(error.status, JSON_EMIT_ERROR_NULL_STRING);
    EXPECT_STREQ(error.description, "Null value string");

    // A value outside the JSONType enumerators gets the generic invalid-type message.
    array.subitems[0].type = static_cast<JSONType>(9);
    EXPECT_FALSE(JSONEmitter_writeString(array, JSON_EMIT_COMPACT, nullptr, &error));
    EXPECT_STREQ(error.description, "Invalid node type");

    JSONNode inconsistent;
    inconsistent.type = JSON_TYPE_ARRAY;
    // A nonzero count with an empty subitem list is caught, not walked.
    inconsistent.value.count = 2;
    EXPECT_FALSE(JSONEmitter_writeString(inconsistent, JSON_EMIT_COMPACT, nullptr, &error));
    EXPECT_EQ(error.status, JSON_EMIT_ERROR_NULL_SUBITEMS);
    EXPECT_STREQ(error.description, "Null subitems with nonzero count");
}

TEST(JSONEmitter, ControlBytesAndTabsRoundTrip) {
    JSONNode root;
    root.type = JSON_TYPE_ARRAY;
    JSONNode string;
    string.type = JSON_TYPE_STRING;
    JSONNode_setString(string, "a\tb\x01", 4);
    JSONNode_appendSubitem(root, std::move(string));
    const std::string text = emit(root, JSON_EMIT_COMPACT);
    EXPECT_EQ(text, "[\"a\tb\\u0001\"]");
    std::unique_ptr<JSONNode> back = parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(stringOf(back->subitems[0]), "a\tb\x01");
}

// Random bit patterns from a fixed seed keep the run repeatable; non-finite values are dropped
// because the emitter writes them in a form the parser refuses, as the last loop checks.
TEST(JSONEmitter, DoublesComeBackBitForBitAndNonFiniteIsRejectedOnRead) {
    std::mt19937_64 random(42);
    JSONNode root;
    root.type = JSON_TYPE_ARRAY;
    std::vector<double> numbers = {0.1, -0.0, 1e-310, 5e-324, 1.7976931348623157e308, 123456789.0, 1.0 / 3.0};
    for (int index = 0; index < 1000; index++) {
        uint64_t bits = random();
        double number;
        std::memcpy(&number, &bits, sizeof number);
        if (std::isfinite(number)) {
            numbers.push_back(number);
        }
    }
    for (double number : numbers) {
        JSONNode member;
        member.type = JSON_TYPE_NUMBER;
        member.value.number = number;
        JSONNode_appendSubitem(root, std::move(member));
    }
    std::unique_ptr<JSONNode> back = parse(emit(root, JSON_EMIT_COMPACT));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->value.count, numbers.size());
    for (size_t index = 0; index < numbers.size(); index++) {
        // memcmp, not ==, so that -0.0 must come back as -0.0 and not just compare equal to 0.0.
        EXPECT_EQ(std::memcmp(&back->subitems[index].value.number, &numbers[index], sizeof(double)), 0)
            << index;
    }

    for (double special : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        JSONNode array;
        array.type = JSON_TYPE_ARRAY;
        JSONNode member;
        member.type = JSON_TYPE_NUMBER;
        member.value.number = special;
        JSONNode_appendSubitem(array, std::move(member));
        const std::string text = emit(array, JSON_EMIT_COMPACT);
        // The emitter does not refuse infinities or NaN; it writes text that is not valid JSON,
        // and parsing it fails.
        EXPECT_TRUE(text == "[inf]" || text == "[-inf]" || text == "[nan]") << text;
        EXPECT_FALSE(parse(text));
    }
}

// Every number token must convert exactly as strtod does in the "C" locale: the same rounding, -0,
// denormals, overflow to infinity, underflow to zero, and long or huge digit strings.
TEST(JSONNumbers, ConversionMatchesStrtodInTheCLocale) {
    std::vector<std::string> tokens = {
        "0",
        "-0",
        "-0.0",
        "0e5",
        "-0e-5",
        "0.000",
        "1",
        "-1",
        "9007199254740992",
        "9007199254740993",
        "-9007199254740993",
        "18446744073709551615",
        "18446744073709551616",
        "123456789012345678901234567890",
        "0.1",
        "0.10000000000000001",
        "0.30000000000000004",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "4.9e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1e-400",
        "-1e-400",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.8e308",
        "1e309",
        "-1e309",
        "1e22",
        "1e23",
        "9999999999999999e22",
        "123456789012345e-22",
        "1e-22",
        "1e-23",
        "3.141592653589793238462643383279",
        "1E+0",
        "1e0000000000000000000000000005",
        "1e-99999999999999999999",
        "1e99999999999999999999",
        "0.0000000000000000000000000000000000000000001",
        "100000000000000000000000",
        "6666.333333",
        "-42.25e-3",
        "4503599627370496.5",
        "4503599627370497.5",
        "2.5e-3",
        "1e15",
        "1e16",
        "12345678901234567",
        "1234567890123456.7",
        "8.98846567431158e307",
        "-2.5e-3",
    };
    // 400 nines is about 1e400 and must overflow to infinity.
    tokens.push_back(std::string(400, '9'));
    // A 1 followed by 310 zeros is 1e310, also past the largest double.
    tokens.push_back(std::string(311, '0'));
    tokens.back()[0] = '1';
    // "0." followed by 330 zeros and a final 1 is 1e-331, below the smallest denormal, so it must
    // round to zero.
    tokens.push_back(std::string(333, '0'));
    tokens.back()[1] = '.';
    tokens.back().back() = '1';
    std::mt19937_64 random(7);
    for (int index = 0; index < 3000; index++) {
        // Mantissas of up to 20 digits with exponents around the range a fast path might take.
        std::string token = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 20);
        // fractionDigits is below digits, so the point never comes before the first digit. With
        // digits 3 and fractionDigits 1 the loop emits d, d, then '.' at index 2, then d.
        const int fractionDigits = static_cast<int>(random() % static_cast<unsigned>(digits));
        // A nonzero first digit avoids leading zeros, which the grammar rejects.
        token.push_back(static_cast<char>('1' + random() % 9));
        for (int digit = 1; digit < digits; digit++) {
            if (digit == digits - fractionDigits) {
                token.push_back('.');
            }
            token.push_back(static_cast<char>('0' + random() % 10));
        }
        if (random() % 2) {
            token.push_back('e');
            // Exponents run from -40 to 39.
            token.append(std::to_string(static_cast<int>(random() % 80) - 40));
        }
        tokens.push_back(token);
    }

    // strtod_l with its own "C" locale gives a reference that does not depend on the process-wide
    // locale.
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(cLocale, static_cast<locale_t>(nullptr));
    std::string text = "[";
    for (const std::string& token : tokens) {
        text.append(token).push_back(',');
    }
    text.back() = ']';
    std::unique_ptr<JSONNode> root = parse(text);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->value.count, tokens.size());
    for (size_t index = 0; index < tokens.size(); index++) {
        const double expected = strtod_l(tokens[index].c_str(), nullptr, cLocale);
        EXPECT_EQ(std::memcmp(&root->subitems[index].value.number, &expected, sizeof(double)), 0)
            << tokens[index] << " gave " << root->subitems[index].value.number;
    }
    freelocale(cLocale);
}

TEST(JSONNumbers, DecimalPointIsIndependentOfTheLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Skips rather than fails where the locale is not installed.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not available";
    }
    char probe[16];
    // Confirms that printf in this locale really writes a comma, so the checks below mean
    // something.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the locale really uses a comma

    std::unique_ptr<JSONNode> root = parse("[0.5,2.5e-3,-1234.75]");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->subitems[0].value.number, 0.5);
    EXPECT_EQ(root->subitems[1].value.number, 2.5e-3);
    EXPECT_EQ(root->subitems[2].value.number, -1234.75);
    EXPECT_EQ(emit(*root, JSON_EMIT_COMPACT), "[0.5,0.0025000000000000000520417042793,-1234.75]");
    // The global locale is shared by every later test and must be put back.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(JSONNode, DeepNestingCostsNoCallStack) {
    // 100000 nested levels; parsing, emitting and copying all handle this depth without a
    // call-stack overflow.
    constexpr size_t depth = 100000;
    std::string text(depth, '[');
    text += std::string(depth, ']');
    std::unique_ptr<JSONNode> root = parse(text);
    ASSERT_TRUE(root);
    EXPECT_EQ(emit(*root, JSON_EMIT_COMPACT), text);
    // The indented layout grows with the square of the depth, so it is checked on a shallower tree.
    std::unique_ptr<JSONNode> shallower = parse(std::string(1000, '[') + std::string(1000, ']'));
    ASSERT_TRUE(shallower);
    // Per level: two brackets and the newline after the opening one; a newline before every closing
    // bracket but the innermost; tabs(d + 1) before the member and tabs(d) before the closing bracket.
    EXPECT_EQ(emit(*shallower, JSON_EMIT_INDENTED).size(), 3u * 1000 + 999 + 999 * 999 + 999);
    std::unique_ptr<JSONNode> copy = JSONNode_copy(*root);
    // Destroying the original before emitting the copy shows the copy holds no storage of its own
    // from it.
    root.reset();
    EXPECT_EQ(emit(*copy, JSON_EMIT_COMPACT), text);

    std::string objects;
    for (size_t index = 0; index < depth; index++) {
        objects += "{\"k\":";
    }
    objects += "1";
    objects += std::string(depth, '}');
    objects = "[" + objects + "]";
    std::unique_ptr<JSONNode> objectRoot = parse(objects);
    ASSERT_TRUE(objectRoot);
    EXPECT_EQ(emit(*objectRoot, JSON_EMIT_COMPACT), objects);

    JSONParserError error;
    // Dropping the last closing bracket leaves the text ending inside a container.
    EXPECT_FALSE(parse(text.substr(0, text.size() - 1), &error));
    EXPECT_EQ(error.status, JSON_PARSE_ERROR_UNEXPECTED_EOF);
}

TEST(JSONNode, CopiesAreDeepAndIndependent) {
    std::unique_ptr<JSONNode> root = parse("{\"a\":[\"x\",{\"b\":2}],\"c\":true}");
    ASSERT_TRUE(root);
    JSONNode copy;
    // The copy lands in a stack node, so only its contents are allocated.
    JSONNode_copyContents(*root, copy);
    // Changing a string and a key in the original must leave the copy's emitted text unchanged,
    // which proves both were duplicated.
    root->subitems[0].subitems[0].value.string[0] = 'y';
    root->subitems[0].key[0] = 'z';
    EXPECT_EQ(emit(copy, JSON_EMIT_COMPACT), "{\"a\":[\"x\",{\"b\":2}],\"c\":true}");
    EXPECT_EQ(copy.subitems[0].subitems[1].subitems[0].value.number, 2.0);
    // Disposing resets the node to null type with no subitems and no key, leaving it reusable.
    JSONNode_disposeContents(copy);
    EXPECT_EQ(copy.type, JSON_TYPE_NULL);
    EXPECT_TRUE(copy.subitems.empty());
    EXPECT_FALSE(copy.key);
}

TEST(JSONFiles, LoadAndWrite) {
    JSONParserError error;
    EXPECT_FALSE(JSONParser_loadFile("/nonexistent/dir/file.json", &error));
    EXPECT_EQ(error.status, JSON_PARSE_ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(error.description, "File not found");

    // The trailing Xs form the template for the unique part of the name.
    std::optional<std::string> path = temporaryFilePath("jsontestXXXXXX", nullptr);
    ASSERT_TRUE(path);
    std::unique_ptr<JSONNode> root = parse("{\"a\":[1,2]}");
    ASSERT_TRUE(JSONEmitter_writeFile(*root, JSON_EMIT_SPACED, path->c_str(), nullptr));
    std::optional<std::vector<uint8_t>> bytes = readFileSimple(path->c_str());
    ASSERT_TRUE(bytes);
    // The spaced layout writes no trailing newline to the file.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "{\"a\": [1, 2]}");
    std::unique_ptr<JSONNode> loaded = JSONParser_loadFile(path->c_str(), &error);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(emit(*loaded, JSON_EMIT_COMPACT), "{\"a\":[1,2]}");

    // An empty file reports the missing-root error at byte 0, like an empty string.
    ASSERT_TRUE(writeFileSimple(path->c_str(), "", 0));
    EXPECT_FALSE(JSONParser_loadFile(path->c_str(), &error));
    EXPECT_EQ(error.status, JSON_PARSE_ERROR_NO_ROOT_CONTAINER);
    EXPECT_EQ(error.charIndex, 0u);
    unlink(path->c_str());

    JSONEmitterError emitError;
    EXPECT_FALSE(JSONEmitter_writeFile(*root, JSON_EMIT_SPACED, "/nonexistent/dir/file.json", &emitError));
    EXPECT_EQ(emitError.status, JSON_EMIT_ERROR_FILE_WRITE);
    // rfind at position 0 is a prefix test; the errno value that follows may vary.
    EXPECT_EQ(std::string(emitError.description).rfind("writeFileSimple failed with errno ", 0), 0u);
    AutoFreePool_empty(); // the message lives in the pool until it is emptied
}
