/*
 * Computes 32-bit hashes of word arrays and byte strings. A seed built from the length and a
 * caller value fills three registers. Each full block is added and mixed, then the last block is
 * added and scrambled by final. The result is c, plus b for the two-output forms. hashBytes takes
 * the block reader as a template argument, so the little- and big-endian byte variants share one
 * loop.
 */
#include "framework/lookup3.h"

// lookup3 by Bob Jenkins: mixes 12 bytes at a time into three 32-bit registers and finishes with an
// avalanche of the last block. The byte-wise readers below give the same values as the word-wise
// readers of the original on little-endian machines, whatever the alignment of the key.

namespace {

inline uint32_t rot(uint32_t x, int k) {
    // k must lie in 1..31, because a shift by 32 is undefined for uint32_t; every call here passes
    // a constant in that range.
    return (x << k) | (x >> (32 - k));
}

// Runs only between blocks, so keys of up to 12 bytes or 3 words never reach it. The shift amounts
// and statement order fix every hash value.
inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= c;
    a ^= rot(c, 4);
    c += b;
    b -= a;
    b ^= rot(a, 6);
    a += c;
    c -= b;
    c ^= rot(b, 8);
    b += a;
    a -= c;
    a ^= rot(c, 16);
    c += b;
    b -= a;
    b ^= rot(a, 19);
    a += c;
    c -= b;
    c ^= rot(b, 4);
    b += a;
}

// Runs once, on the registers after the last block has been added.
inline void final(uint32_t& a, uint32_t& b, uint32_t& c) {
    c ^= b;
    c -= rot(b, 14);
    a ^= c;
    a -= rot(c, 11);
    b ^= a;
    b -= rot(a, 25);
    c ^= b;
    c -= rot(b, 16);
    a ^= c;
    a -= rot(c, 4);
    b ^= a;
    b -= rot(a, 14);
    c ^= b;
    c -= rot(b, 24);
}

inline uint32_t little(const uint8_t* k, int i) {
    // Widening to uint32_t before shifting avoids signed overflow: a byte of 255 shifted by 24
    // does not fit in an int.
    return static_cast<uint32_t>(k[i]);
}

// Adds the 12-byte block (or the tail of length bytes) to a, b, c in little-endian byte order.
void addLittle(const uint8_t* k, size_t length, uint32_t& a, uint32_t& b, uint32_t& c) {
    // Tail lengths fall through to lower cases. A 5-byte tail adds k[4] to b, then k[3] down to
    // k[0] into a, and leaves c untouched.
    switch (length) {
    case 12:
        c += little(k, 11) << 24;
        [[fallthrough]];
    case 11:
        c += little(k, 10) << 16;
        [[fallthrough]];
    case 10:
        c += little(k, 9) << 8;
        [[fallthrough]];
    case 9:
        c += little(k, 8);
        [[fallthrough]];
    case 8:
        b += little(k, 7) << 24;
        [[fallthrough]];
    case 7:
        b += little(k, 6) << 16;
        [[fallthrough]];
    case 6:
        b += little(k, 5) << 8;
        [[fallthrough]];
    case 5:
        b += little(k, 4);
        [[fallthrough]];
    case 4:
        a += little(k, 3) << 24;
        [[fallthrough]];
    case 3:
        a += little(k, 2) << 16;
        [[fallthrough]];
    case 2:
        a += little(k, 1) << 8;
        [[fallthrough]];
    case 1:
        a += little(k, 0);
        break;
    default:
        break;
    }
}

void addBig(const uint8_t* k, size_t length, uint32_t& a, uint32_t& b, uint32_t& c) {
    // Same register layout with the byte order reversed inside each register: byte 0 lands in the
    // top 8 bits of a.
    switch (length) {
    case 12:
        c += little(k, 11);
        [[fallthrough]];
    case 11:
        c += little(k, 10) << 8;
        [[fallthrough]];
    case 10:
        c += little(k, 9) << 16;
        [[fallthrough]];
    case 9:
        c += little(k, 8) << 24;
        [[fallthrough]];
    case 8:
        b += little(k, 7);
        [[fallthrough]];
    case 7:
        b += little(k, 6) << 8;
        [[fallthrough]];
    case 6:
        b += little(k, 5) << 16;
        [[fallthrough]];
    case 5:
        b += little(k, 4) << 24;
        [[fallthrough]];
    case 4:
        a += little(k, 3);
        [[fallthrough]];
    case 3:
        a += little(k, 2) << 8;
        [[fallthrough]];
    case 2:
        a += little(k, 1) << 16;
        [[fallthrough]];
    case 1:
        a += little(k, 0) << 24;
        break;
    default:
        break;
    }
}

// The byte-oriented core shared by hashlittle, hashlittle2 and hashbig. Answers false when the key
// was empty (the registers are then returned without the final mix).
template <void (*Add)(const uint8_t*, size_t, uint32_t&, uint32_t&, uint32_t&)>
bool hashBytes(const void* key, size_t length, uint32_t& a, uint32_t& b, uint32_t& c) {
    const uint8_t* k = static_cast<const uint8_t*>(key);
    // The test is > rather than >= so the last block always goes to final. A 24-byte key is mixed
    // once, then bytes 12 to 23 are finalised.
    while (length > 12) {
        Add(k, 12, a, b, c);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }
    // Zero is reached only for an empty key, since subtracting 12 from more than 12 leaves 1 to
    // 12. The registers keep their seed values.
    if (length == 0) {
        return false;
    }
    Add(k, length, a, b, c);
    final(a, b, c);
    return true;
}

void hashWords(const uint32_t* k, size_t length, uint32_t& a, uint32_t& b, uint32_t& c) {
    // The word loop also stops at 3 remaining words, so the last word block is finalised rather
    // than mixed.
    while (length > 3) {
        a += k[0];
        b += k[1];
        c += k[2];
        mix(a, b, c);
        length -= 3;
        k += 3;
    }
    switch (length) {
    case 3:
        c += k[2];
        [[fallthrough]];
    case 2:
        b += k[1];
        [[fallthrough]];
    case 1:
        a += k[0];
        final(a, b, c);
        break;
    // With no words left, final is skipped and the seeded registers are returned.
    default:
        break;
    }
}

} // namespace

uint32_t hashword(const uint32_t* key, size_t length, uint32_t initval) {
    // The seed adds the word count times four to initval. A zero-length key therefore hashes to
    // this seed.
    uint32_t a = 0xdeadbeef + (static_cast<uint32_t>(length) << 2) + initval;
    uint32_t b = a;
    uint32_t c = a;
    hashWords(key, length, a, b, c);
    return c;
}

void hashword2(const uint32_t* key, size_t length, uint32_t* pc, uint32_t* pb) {
    // *pc seeds all three registers and *pb is added to c alone, so different *pb values give
    // independent pairs of outputs.
    uint32_t a = 0xdeadbeef + (static_cast<uint32_t>(length << 2)) + *pc;
    uint32_t b = a;
    uint32_t c = a + *pb;
    hashWords(key, length, a, b, c);
    *pc = c;
    *pb = b;
}

uint32_t hashlittle(const void* key, size_t length, uint32_t initval) {
    // The byte functions add the length unscaled, unlike the word functions.
    uint32_t a = 0xdeadbeef + static_cast<uint32_t>(length) + initval;
    uint32_t b = a;
    uint32_t c = a;
    hashBytes<addLittle>(key, length, a, b, c);
    return c;
}

void hashlittle2(const void* key, size_t length, uint32_t* pc, uint32_t* pb) {
    uint32_t a = 0xdeadbeef + static_cast<uint32_t>(length) + *pc;
    uint32_t b = a;
    uint32_t c = a + *pb;
    hashBytes<addLittle>(key, length, a, b, c);
    *pc = c;
    *pb = b;
}

uint32_t hashbig(const void* key, size_t length, uint32_t initval) {
    uint32_t a = 0xdeadbeef + static_cast<uint32_t>(length) + initval;
    uint32_t b = a;
    uint32_t c = a;
    // Same seed as hashlittle; only the byte order inside each register differs.
    hashBytes<addBig>(key, length, a, b, c);
    return c;
}
