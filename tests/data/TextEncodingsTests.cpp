/*
 * Tests the Base64 encoder and decoder and the UTF-8, UTF-16 and UTF-32 converters. Sizing works
 * in two passes: a call with a null buffer returns the full length, and a second call fills a
 * buffer. The tests also cover truncation, skipped characters, one U+FFFD replacement per
 * malformed part, values passed through unchecked, and empty input.
 */
#include "data/Base64.h"
#include "data/UTFUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The returned length excludes the terminator. A buffer one byte longer, pre-filled with 'x',
// shows that a NUL is written at text[length].
std::string encode(const std::string& bytes) {
    const size_t length = encodeBase64(bytes.data(), bytes.size(), nullptr, 0);
    std::string text(length + 1, 'x');
    EXPECT_EQ(encodeBase64(bytes.data(), bytes.size(), text.data(), text.size()), length);
    EXPECT_EQ(text[length], '\0');
    text.resize(length);
    return text;
}

// Decoding writes no terminator here, because the buffer has exactly the returned length.
std::string decode(const std::string& text) {
    const size_t length = decodeBase64(text.data(), text.size(), nullptr, 0);
    std::string bytes(length, 'x');
    EXPECT_EQ(decodeBase64(text.data(), text.size(), bytes.data(), bytes.size()), length);
    return bytes;
}

} // namespace

// Every started group of three bytes becomes four characters: 1..3 bytes give 4, and 4..6 give 8.
// 0xFB 0xFF 0x00 uses the two symbol characters of the alphabet.
TEST(Base64, EncodesGroupsWithPadding) {
    EXPECT_EQ(encode("abc"), "YWJj");
    EXPECT_EQ(encode("a"), "YQ==");
    EXPECT_EQ(encode("ab"), "YWI=");
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode(std::string("\xFB\xFF\x00", 3)), "+/8A");
    for (size_t length = 1; length <= 3; length++) {
        EXPECT_EQ(encodeBase64("abcdef", length, nullptr, 0), 4u);
    }
    for (size_t length = 4; length <= 6; length++) {
        EXPECT_EQ(encodeBase64("abcdef", length, nullptr, 0), 8u);
    }
}

// The full length 4 is still returned, but a 4-byte buffer holds only 3 characters plus the NUL. A
// 1-byte buffer gets just the NUL.
TEST(Base64, TooSmallBufferGetsTruncatedTerminatedText) {
    char buffer[4];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(encodeBase64("abc", 3, buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "YWJ");
    char one[1] = {'x'};
    EXPECT_EQ(encodeBase64("abc", 3, one, 1), 4u);
    EXPECT_EQ(one[0], '\0');
}

// Whitespace and padding are skipped, missing padding is accepted, and a string with no valid
// characters decodes to nothing.
TEST(Base64, DecodingSkipsForeignBytesAndHandlesPartialGroups) {
    EXPECT_EQ(decode("YWJj"), "abc");
    EXPECT_EQ(decode("Y W\nJ\r\tj=="), "abc");
    EXPECT_EQ(decode("YQ=="), "a");
    EXPECT_EQ(decode("YQ"), "a");
    EXPECT_EQ(decode("YWI"), "ab");
    // A single leftover character gives one byte: its six bits shifted left by two.
    EXPECT_EQ(decode("YWJjZ"), std::string("abc") + static_cast<char>(25 << 2));
    EXPECT_EQ(decode(""), "");
    EXPECT_EQ(decode("!!*"), "");
    const std::string all = [] {
        std::string bytes;
        for (int value = 0; value < 256; value++) {
            bytes.push_back(static_cast<char>(value));
        }
        return bytes;
    }();
    // All 256 byte values must round-trip.
    EXPECT_EQ(decode(encode(all)), all);
}

// The full decoded count 3 is returned even when only 2 bytes fit. No terminator is written
// without room, so buffer[2] keeps its 'x'.
TEST(Base64, DecodingIntoSmallBufferCountsEverythingAndTerminatesWhenRoom) {
    char buffer[5];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(decodeBase64("YWJj", 4, buffer, 2), 3u);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(buffer[2], 'x');
    EXPECT_EQ(decodeBase64("YWJj", 4, buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
}

// Vector results end with a 0 unit, while the length functions exclude it.
TEST(UTF8, ConvertsWellFormedSequences) {
    const char eAcute[] = "\xC3\xA9";
    std::vector<uint16_t> utf16 = utf8StringToUTF16String(eAcute, 2);
    EXPECT_EQ(utf16, (std::vector<uint16_t>{0x00E9, 0}));

    const char grinning[] = "\xF0\x9F\x98\x80";
    EXPECT_EQ(utf8StringToUTF16String(grinning, 4), (std::vector<uint16_t>{0xD83D, 0xDE00, 0}));
    EXPECT_EQ(utf8StringToUTF32String(grinning, 4), (std::vector<uint32_t>{0x1F600, 0}));
    // The code point needs a surrogate pair, so 2 UTF-16 units but 1 UTF-32 unit.
    EXPECT_EQ(utf8StringUTF16Length(grinning, 4), 2u);
    EXPECT_EQ(utf8StringUTF32Length(grinning, 4), 1u);
    EXPECT_TRUE(utf8StringIsWellFormed(grinning, 4));

    // Zero units inside the given length are converted like any character.
    EXPECT_EQ(utf8StringToUTF32String("a\0b", 3), (std::vector<uint32_t>{'a', 0, 'b', 0}));
}

// Each malformed part becomes one U+FFFD. The count excludes the terminator written at out[count],
// and matches utf8StringUTF32Length.
TEST(UTF8, MalformedPartsBecomeOneReplacementEach) {
    struct Case {
        std::string input;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"\xC3\x41", {0xFFFD}},             // the interrupting byte is consumed with the replacement
        {"\xC3\xC3\xA9", {0xFFFD, 0xFFFD}}, // even a new lead, whose continuation is then stray
        {"\x80", {0xFFFD}},                 // continuation outside a sequence
        {"\xE2\x82", {0xFFFD}},             // input ends inside a sequence
        {"\xF8z", {0xFFFD, 'z'}},           // invalid byte
        {"a\xFF\xC3\xA9", {'a', 0xFFFD, 0xE9}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        bool replaced = false;
        std::vector<uint32_t> out(testCase.input.size() + 1);
        const size_t count = utf8StringToUTF32StringExtended(testCase.input.data(), testCase.input.size(),
                                                             out.data(), &replaced);
        EXPECT_TRUE(replaced);
        ASSERT_EQ(count, testCase.expected.size());
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + static_cast<long>(count)),
                  testCase.expected);
        EXPECT_EQ(out[count], 0u);
        EXPECT_FALSE(utf8StringIsWellFormed(testCase.input.data(), testCase.input.size()));
        EXPECT_EQ(utf8StringUTF32Length(testCase.input.data(), testCase.input.size()), count);
    }
}

// Sequences are decoded only by bit pattern, so overlong forms, surrogates and values above
// U+10FFFF come out as raw numbers.
TEST(UTF8, AssembledValuesAreNotValidated) {
    // Overlong zero.
    EXPECT_EQ(utf8StringToUTF32String("\xC0\x80", 2), (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(utf8StringIsWellFormed("\xC0\x80", 2));
    // Encoded surrogate passes through as a value.
    EXPECT_EQ(utf8StringToUTF16String("\xED\xA0\x80", 3), (std::vector<uint16_t>{0xD800, 0}));
    // Above U+10FFFF from a 0xF4..0xF7 lead.
    EXPECT_EQ(utf8StringToUTF32String("\xF7\xBF\xBF\xBF", 4), (std::vector<uint32_t>{0x1FFFFF, 0}));
    // replaced starts true, so this shows the call clears it on clean input. The return of 1
    // counts units without the terminator.
    bool replaced = true;
    uint16_t out[3];
    EXPECT_EQ(utf8StringToUTF16StringExtended("\xC3\xA9", 2, out, &replaced), 1u);
    EXPECT_FALSE(replaced);
}

TEST(UTF16, SurrogateRules) {
    const uint16_t pair[] = {0xD83D, 0xDE00};
    EXPECT_EQ(utf16StringToUTF8String(pair, 2), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16StringToUTF32String(pair, 2), (std::vector<uint32_t>{0x1F600, 0}));
    EXPECT_TRUE(utf16StringIsWellFormed(pair, 2));

    const uint16_t interrupted[] = {0xD83D, 0x0041};
    // The high surrogate and the unit after it become a single U+FFFD, so 'A' is not emitted.
    EXPECT_EQ(utf16StringToUTF32String(interrupted, 2), (std::vector<uint32_t>{0xFFFD, 0}));
    EXPECT_FALSE(utf16StringIsWellFormed(interrupted, 2));

    const uint16_t loneLow[] = {0xDE00};
    // A lone low surrogate is encoded as the three UTF-8 bytes of U+FFFD.
    EXPECT_EQ(utf16StringToUTF8String(loneLow, 1), "\xEF\xBF\xBD");

    const uint16_t highAtEnd[] = {0x41, 0xD83D};
    char out[8];
    std::memset(out, 'x', sizeof out);
    bool replaced = false;
    // 'A' plus three replacement bytes gives 4, with the terminator at out[4].
    EXPECT_EQ(utf16StringToUTF8StringExtended(highAtEnd, 2, out, &replaced), 4u);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(std::string(out, 5), std::string("A\xEF\xBF\xBD\0", 5));
}

TEST(UTF32, InvalidUnitsAndEncodingForms) {
    const uint32_t invalid[] = {0xD800, 0x110000, 0x10FFFF};
    // 0xD800 and 0x110000 are each replaced, while 0x10FFFF becomes the pair 0xDBFF 0xDFFF.
    EXPECT_EQ(utf32StringToUTF16String(invalid, 3),
              (std::vector<uint16_t>{0xFFFD, 0xFFFD, 0xDBFF, 0xDFFF, 0}));
    EXPECT_FALSE(utf32StringIsWellFormed(invalid, 3));
    EXPECT_TRUE(utf32StringIsWellFormed(invalid + 2, 1));
    EXPECT_TRUE(utf32StringIsWellFormed(invalid, 0));

    // The boundary values take 1, 2, 2, 3, 3 and 4 bytes, 15 in all. In UTF-16 only 0x10000 needs
    // two units, giving 7.
    const uint32_t forms[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000};
    EXPECT_EQ(utf32StringToUTF8String(forms, 6),
              "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80");
    EXPECT_EQ(utf32StringUTF8Length(forms, 6), 1u + 2 + 2 + 3 + 3 + 4);
    EXPECT_EQ(utf32StringUTF16Length(forms, 6), 7u);
}

// Null pointers with zero length are accepted everywhere. Vectors hold just the terminator, and
// strings come out empty.
TEST(UTF, EmptyInputsAndTerminatedLengths) {
    EXPECT_EQ(utf8StringUTF16Length("", 0), 0u);
    EXPECT_EQ(utf8StringUTF32Length("", 0), 0u);
    EXPECT_EQ(utf16StringUTF8Length(nullptr, 0), 0u);
    EXPECT_EQ(utf16StringUTF32Length(nullptr, 0), 0u);
    EXPECT_EQ(utf32StringUTF8Length(nullptr, 0), 0u);
    EXPECT_EQ(utf32StringUTF16Length(nullptr, 0), 0u);
    EXPECT_EQ(utf8StringToUTF16String("", 0), std::vector<uint16_t>{0});
    EXPECT_EQ(utf8StringToUTF32String("", 0), std::vector<uint32_t>{0});
    EXPECT_EQ(utf16StringToUTF8String(nullptr, 0), "");
    EXPECT_EQ(utf16StringToUTF32String(nullptr, 0), std::vector<uint32_t>{0});
    EXPECT_EQ(utf32StringToUTF8String(nullptr, 0), "");
    EXPECT_EQ(utf32StringToUTF16String(nullptr, 0), std::vector<uint16_t>{0});

    const uint16_t text16[] = {1, 2, 3, 0, 5};
    const uint32_t text32[] = {1, 2, 0};
    // The terminated-length functions stop at the first zero unit, so {1,2,3,0,5} counts 3.
    EXPECT_EQ(utf8StringLength("abc"), 3u);
    EXPECT_EQ(utf16StringLength(text16), 3u);
    EXPECT_EQ(utf32StringLength(text32), 2u);
}
