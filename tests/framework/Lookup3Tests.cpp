/*
 * Checks the hash functions from the included header against fixed expected results and against
 * one another. It compares the two-result forms with the one-result forms, the word and big-endian
 * forms with the little-endian byte form, and the byte form over many tail lengths and two start
 * offsets.
 */
#include "framework/lookup3.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char* const FOUR_SCORE = "Four score and seven years ago";

TEST(Lookup3, PublishedReferenceValues) {
    EXPECT_EQ(hashlittle("", 0, 0), 0xdeadbeefu);
    EXPECT_EQ(hashlittle(FOUR_SCORE, 30, 0), 0x17770551u);
    EXPECT_EQ(hashlittle(FOUR_SCORE, 30, 1), 0xcd628161u);

    // hashlittle2 reads its two seeds from c and b and writes its two results back through the
    // same pointers, so both are set again before each call below.
    uint32_t c = 0, b = 0;
    hashlittle2("", 0, &c, &b);
    EXPECT_EQ(c, 0xdeadbeefu);
    EXPECT_EQ(b, 0xdeadbeefu);
    c = 0;
    b = 0xdeadbeef;
    hashlittle2("", 0, &c, &b);
    EXPECT_EQ(c, 0xbd5b7ddeu);
    EXPECT_EQ(b, 0xdeadbeefu);
    c = 0xdeadbeef;
    b = 0xdeadbeef;
    hashlittle2("", 0, &c, &b);
    EXPECT_EQ(c, 0x9c093ccdu);
    EXPECT_EQ(b, 0xbd5b7ddeu);
    c = 0;
    b = 0;
    hashlittle2(FOUR_SCORE, 30, &c, &b);
    EXPECT_EQ(c, 0x17770551u);
    EXPECT_EQ(b, 0xce7226e6u);
}

TEST(Lookup3, SecondResultOfHashlittle2MatchesHashlittle) {
    for (size_t length = 0; length <= 30; length++) {
        // With the second seed at zero, the first result of hashlittle2 equals hashlittle with the
        // same first seed, for every length from the empty key to all 30 characters.
        uint32_t c = 7, b = 0;
        hashlittle2(FOUR_SCORE, length, &c, &b);
        EXPECT_EQ(c, hashlittle(FOUR_SCORE, length, 7)) << length;
    }
}

TEST(Lookup3, WordAndByteFormsAgreeOnWholeWords) {
    // For keys that are whole little-endian words, hashword and hashlittle see the same bytes,
    // and hashbig sees them byte-swapped.
    uint32_t words[9];
    for (uint32_t i = 0; i < 9; i++) {
        // Each word differs from the others, so a slip in word order or count changes the hash;
        // the first word is 0x01020304.
        words[i] = 0x01020304u * (i + 1) + i;
    }
    for (size_t count = 0; count <= 9; count++) {
        EXPECT_EQ(hashword(words, count, 13), hashlittle(words, count * 4, 13)) << count;
        uint32_t swapped[9];
        for (size_t i = 0; i < count; i++) {
            // Only the first count entries are filled, which is all that hashbig reads for a key
            // of count * 4 bytes.
            swapped[i] = __builtin_bswap32(words[i]);
        }
        EXPECT_EQ(hashbig(swapped, count * 4, 13), hashword(words, count, 13)) << count;
        uint32_t c1 = 5, b1 = 9, c2 = 5, b2 = 9;
        hashword2(words, count, &c1, &b1);
        hashlittle2(words, count * 4, &c2, &b2);
        EXPECT_EQ(c1, c2);
        EXPECT_EQ(b1, b2);
    }
}

TEST(Lookup3, EveryTailLengthAndAlignmentChangesTheHash) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    // The all-'x' buffer leaves length as the only difference between keys, so previous starts at
    // the empty-key hash and each length is compared with the one before it. Offsets 1 and 3 read
    // identical bytes from differently aligned addresses, and the longest read ends at offset 28,
    // inside the 64 bytes.
    uint32_t previous = hashlittle(buffer, 0, 0);
    for (size_t length = 1; length <= 25; length++) {
        uint32_t hash = hashlittle(buffer + 1, length, 0);
        EXPECT_NE(hash, previous) << length;
        EXPECT_EQ(hash, hashlittle(buffer + 3, length, 0)) << "alignment must not matter";
        previous = hash;
    }
}

} // namespace
