/*
 * Checks the level-set file format by writing sets to bytes or files and reading them back. Small
 * helpers wrap one level in a set, slice a 16-byte block record out of the first level, and
 * compare every field the file stores; the TemporaryFolder fixture hands out paths in a fresh /tmp
 * folder and deletes them after each test. The tests fix the byte layout: a big-endian level
 * count, then for each level the player start, the block records, a powerup count with 7-byte
 * powerup records, 16.16 water level and speed, and a reserved word. They also pin which damaged,
 * oversized or unusual files the reader refuses.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes are 4 of player start, 960 block records of 16 bytes (928 empty plus 32 of kind 1 in a
// new level) and 12 trailing bytes: 4 + 15360 + 12 = 15376. Each powerup adds 7 bytes.
constexpr size_t LEVEL_RECORD_SIZE = 15376; // without powerups
// This offset holds only for the first level; later levels start after the previous level's record
// and its powerups.
constexpr size_t BLOCKS_OFFSET = 2 + 4;     // level count, player start

// Puts the level at index 0 of a set named "test", so a lone level can be handed to the writer.
std::unique_ptr<LevelSetModel> setOf(std::unique_ptr<LevelModel> level) {
    std::unique_ptr<LevelSetModel> set = LevelSetModel_create("test");
    LevelSetModel_addLevelAtIndex(*set, std::move(level), 0);
    return set;
}

// The 16-byte record of one slot in the first level of a written file.
Bytes blockRecord(const Bytes& file, int32_t slot) {
    // For example, slot 40 starts at 6 + 16 * 40 = 646.
    size_t offset = BLOCKS_OFFSET + 16 * static_cast<size_t>(slot);
    return Bytes(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + 16));
}

// Expected record for kinds whose whole stored value is one 16-bit word: the kind in byte 0, the
// word big-endian in bytes 10 and 11, and zero everywhere else.
Bytes recordWithWord(uint8_t kind, uint8_t high, uint8_t low) {
    Bytes record(16, 0);
    record[0] = kind;
    record[10] = high;
    record[11] = low;
    return record;
}

// Every set read through this helper is named "read", which the first test checks.
std::unique_ptr<LevelSetModel> read(const Bytes& bytes) {
    return LevelFileIO_createLevelSetFromData(bytes.data(), bytes.size(), "read");
}

// Writes the set and answers what reading the bytes gives; the bytes go to written when asked for.
std::unique_ptr<LevelSetModel> roundTrip(const LevelSetModel& set, Bytes* written = nullptr) {
    Bytes bytes = LevelFileIO_writeLevelSetToData(set);
    if (written != nullptr) {
        *written = bytes;
    }
    // Reads exactly the bytes just written, so a null result means the reader refuses the writer's
    // own output.
    return read(bytes);
}

// Equal in every field the file stores (and in what reading derives from it).
void expectSameStoredFields(const LevelModel& a, const LevelModel& b) {
    EXPECT_EQ(a.playerStartX, b.playerStartX);
    EXPECT_EQ(a.playerStartY, b.playerStartY);
    EXPECT_EQ(a.powerupCount, b.powerupCount);
    // Bounding by both counts avoids reading past the shorter list; a count mismatch has already
    // failed above.
    for (uint32_t i = 0; i < a.powerupCount && i < b.powerupCount; i++) {
        EXPECT_EQ(a.powerups[i], b.powerups[i]) << "powerup " << i;
    }
    EXPECT_EQ(a.waterLevel, b.waterLevel);
    EXPECT_EQ(a.waterSpeed, b.waterSpeed);
    EXPECT_EQ(a.reserved, b.reserved);
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const Block& x = a.blocks[slot];
        const Block& y = b.blocks[slot];
        // ASSERT returns from this helper at the first differing kind, because which fields are
        // compared next depends on the kind.
        ASSERT_EQ(x.type, y.type) << "slot " << slot;
        // Only the fields the writer stores for each kind are compared; positions, velocities and
        // other kinds' fields are left out because reading recomputes or zeroes them.
        switch (x.type) {
        case BLOCK_TYPE_SWITCHABLE:
            EXPECT_EQ(x.on, y.on) << slot;
            for (int32_t i = 0; i < SWITCH_ID_COUNT; i++) {
                EXPECT_EQ(x.switchIDs[i], y.switchIDs[i]) << slot;
            }
            break;
        case BLOCK_TYPE_MOVING:
            EXPECT_EQ(x.direction, y.direction) << slot;
            EXPECT_EQ(x.speed, y.speed) << slot;
            break;
        case BLOCK_TYPE_PHASING:
            EXPECT_EQ(x.initialDelay, y.initialDelay) << slot;
            EXPECT_EQ(x.onPeriod, y.onPeriod) << slot;
            EXPECT_EQ(x.offPeriod, y.offPeriod) << slot;
            EXPECT_EQ(x.initiallyOn, y.initiallyOn) << slot;
            break;
        case BLOCK_TYPE_SWITCH:
            EXPECT_EQ(x.switchID, y.switchID) << slot;
            break;
        case BLOCK_TYPE_TELEPORT:
            EXPECT_EQ(x.teleportID, y.teleportID) << slot;
            break;
        default:
            break;
        }
    }
}

class TemporaryFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the six X's in place, so pattern then names the folder it created.
        char pattern[] = "/tmp/fs_lvl_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    // Files go first because rmdir only removes an empty folder.
    void TearDown() override {
        for (const std::string& file : created) {
            std::remove(file.c_str());
        }
        rmdir(folder.c_str());
    }
    // Each path handed out is recorded for deletion, whether or not the test creates that file.
    std::string path(const std::string& name) {
        created.push_back(folder + "/" + name);
        return created.back();
    }
    std::string folder;
    std::vector<std::string> created;
};

} // namespace

TEST(LevelFileIO, OneNewLevelIsTheExpected15378Bytes) {
    Bytes bytes = LevelFileIO_writeLevelSetToData(*setOf(LevelModel_create()));
    // That is the 2-byte level count plus one 15376-byte level with no powerups.
    ASSERT_EQ(bytes.size(), 15378u);

    // Level count 1, then the new level's player start as two big-endian 16-bit values.
    Bytes expected = {0x00, 0x01, 0x00, 0x10, 0x00, 0x1C};
    expected.resize(expected.size() + 928 * 16, 0);
    for (int32_t i = 0; i < 32; i++) {
        expected.push_back(0x01);
        expected.resize(expected.size() + 15, 0);
    }
    // Powerup count 0, water level -100 in 16.16 (0xFF9C0000), water speed 0x00004CCC, and a zero
    // reserved word.
    for (uint8_t byte : {0x00, 0x00, 0xFF, 0x9C, 0x00, 0x00, 0x00, 0x00, 0x4C, 0xCC, 0x00, 0x00}) {
        expected.push_back(byte);
    }
    EXPECT_EQ(bytes, expected);

    std::unique_ptr<LevelSetModel> set = read(bytes);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->name, "read");
    ASSERT_EQ(set->levelCount, 1u);
    // Read back, it is a new level in every field but the water speed, which 16.16 cannot hold exactly.
    LevelModel expectedLevel;
    // 0.3 is stored as 0x4CCC = 19660, and 19660 / 65536 = 0.29998779296875.
    expectedLevel.waterSpeed = 0.29998779296875f;
    EXPECT_EQ(*set->levels[0], expectedLevel);
}

TEST(LevelFileIO, WaterEncodings) {
    struct Case {
        float level, speed;
        uint32_t storedLevel, storedSpeed;
        float readLevel, readSpeed;
        int32_t tileRow;
    };
    // Each stored word is the value times 65536, truncated, in two's complement: 47.9 gives 47 *
    // 65536 + 58982 = 0x002FE666, read back as 47.899993896484375. The expected tile rows equal
    // the level over 16 truncated toward zero: -100 gives -6, -15.5 gives 0.
    const Case cases[] = {
        {-100.0f, 0.3f, 0xFF9C0000u, 19660u, -100.0f, 0.29998779296875f, -6},
        {47.9f, 1.0f, 0x002FE666u, 0x00010000u, 47.899993896484375f, 1.0f, 2},
        {-15.5f, -0.25f, 0xFFF08000u, 0xFFFFC000u, -15.5f, -0.25f, 0},
        {480.0f, 0.0f, 0x01E00000u, 0u, 480.0f, 0.0f, 30},
    };
    for (const Case& c : cases) {
        std::unique_ptr<LevelModel> level = LevelModel_create();
        level->waterLevel = c.level;
        level->waterSpeed = c.speed;
        Bytes bytes;
        std::unique_ptr<LevelSetModel> set = roundTrip(*setOf(std::move(level)), &bytes);
        // The last 10 bytes of a one-level file are water level, water speed and the reserved
        // word.
        size_t water = bytes.size() - 10;
        // Casting the top byte to uint32_t keeps a byte such as 0xFF from being shifted into the
        // sign bit of an int.
        uint32_t storedLevel = static_cast<uint32_t>(bytes[water]) << 24 | bytes[water + 1] << 16 |
                               bytes[water + 2] << 8 | bytes[water + 3];
        uint32_t storedSpeed = static_cast<uint32_t>(bytes[water + 4]) << 24 | bytes[water + 5] << 16 |
                               bytes[water + 6] << 8 | bytes[water + 7];
        EXPECT_EQ(storedLevel, c.storedLevel) << c.level;
        EXPECT_EQ(storedSpeed, c.storedSpeed) << c.speed;
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->levels[0]->waterLevel, c.readLevel);
        EXPECT_EQ(set->levels[0]->waterSpeed, c.readSpeed);
        EXPECT_EQ(set->levels[0]->waterTileRow, c.tileRow) << c.level;
    }
}

// 40000 lies above the 16.16 range, whose largest value is just under 32768, so it reads back
// above 32767; -1e9 reads back as the smallest value, -32768.
TEST(LevelFileIO, WaterOutsideTheFixedPointRangeIsHeldAtItsEnds) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->waterLevel = 40000.0f;
    level->waterSpeed = -1e9f;
    std::unique_ptr<LevelSetModel> set = roundTrip(*setOf(std::move(level)));
    ASSERT_NE(set, nullptr);
    EXPECT_GT(set->levels[0]->waterLevel, 32767.0f);
    EXPECT_EQ(set->levels[0]->waterSpeed, -32768.0f);
}

TEST(LevelFileIO, BlockWordsOfEachKind) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    // Slot 40 is column 8 of row 1, which the position checks below rely on.
    Block& moving = level->blocks[40];
    moving.type = BLOCK_TYPE_MOVING;
    moving.direction = DIRECTION_RIGHT;
    moving.speed = 65536;
    moving.x = 123.25f; // where it has moved to: not stored
    moving.y = 7.0f;
    Block& phasing = level->blocks[41];
    phasing.type = BLOCK_TYPE_PHASING;
    phasing.initialDelay = 2;
    phasing.onPeriod = 3;
    phasing.offPeriod = 4;
    phasing.initiallyOn = true;
    Block& switchable = level->blocks[42];
    switchable.type = BLOCK_TYPE_SWITCHABLE;
    switchable.switchIDs[0] = 1;
    switchable.switchIDs[1] = 2;
    switchable.on = true;
    Block& allIDs = level->blocks[43];
    allIDs.type = BLOCK_TYPE_SWITCHABLE;
    for (int32_t i = 0; i < SWITCH_ID_COUNT; i++) {
        allIDs.switchIDs[i] = (i + 6) % 16; // 6, 7, ... 15, 0, 1
    }
    Block& switchBlock = level->blocks[44];
    switchBlock.type = BLOCK_TYPE_SWITCH;
    switchBlock.switchID = 0x1234;
    Block& teleport = level->blocks[45];
    teleport.type = BLOCK_TYPE_TELEPORT;
    teleport.teleportID = 15;
    Block& fastest = level->blocks[46];
    fastest.type = BLOCK_TYPE_MOVING;
    fastest.direction = DIRECTION_DOWN;
    fastest.speed = 31 * 8192; // 3.875
    Block& floating = level->blocks[47];
    floating.type = BLOCK_TYPE_FLOATING;
    floating.velocityY = 300;
    floating.switchID = 9; // a field the kind does not use is not written

    Bytes bytes;
    std::unique_ptr<LevelSetModel> set = roundTrip(*setOf(std::move(level)), &bytes);
    // The moving block's word holds only direction and speed; its x and y are dropped.
    EXPECT_EQ(blockRecord(bytes, 40), recordWithWord(7, 0x00, 0x21));
    // As bits, 0x9062 is the initiallyOn flag at the top, then 5-bit fields 4, 3 and 2 for off
    // period, on period and initial delay.
    EXPECT_EQ(blockRecord(bytes, 41), recordWithWord(9, 0x90, 0x62));
    // Switch IDs take 4 bits each, ID 0 in the lowest nibble and ID 1 next, giving 0x0021; byte 9
    // holds the on flag.
    Bytes expectedSwitchable = recordWithWord(5, 0x00, 0x21);
    expectedSwitchable[9] = 1;
    EXPECT_EQ(blockRecord(bytes, 42), expectedSwitchable);
    // The IDs 6 to 15, 0, 1 fill the word from its low nibble (0x9876 holds 6 to 9), then bytes 15
    // down to 12, low nibble first: 0xBA holds 10 and 11, and 0x10 holds 0 and 1. Byte 9 stays 0
    // because on is false.
    Bytes expectedAllIDs = recordWithWord(5, 0x98, 0x76);
    expectedAllIDs[12] = 0x10;
    expectedAllIDs[13] = 0xFE;
    expectedAllIDs[14] = 0xDC;
    expectedAllIDs[15] = 0xBA;
    EXPECT_EQ(blockRecord(bytes, 43), expectedAllIDs);
    // A switch block's ID fills the whole word, so 0x1234 is kept in full rather than cut to 4
    // bits.
    EXPECT_EQ(blockRecord(bytes, 44), recordWithWord(12, 0x12, 0x34));
    EXPECT_EQ(blockRecord(bytes, 45), recordWithWord(15, 0x00, 0x0F));
    EXPECT_EQ(blockRecord(bytes, 46), recordWithWord(7, 0x00, 0x7F));
    // The floating block's velocityY and switchID are not written, so its record is its kind
    // alone.
    EXPECT_EQ(blockRecord(bytes, 47), recordWithWord(8, 0x00, 0x00));

    ASSERT_NE(set, nullptr);
    const LevelModel& back = *set->levels[0];
    EXPECT_EQ(back.blocks[40].speed, 65536);
    EXPECT_EQ(back.blocks[40].direction, DIRECTION_RIGHT);
    // Reading puts each block at the centre of its 16-pixel tile: column 8 gives 16 * 8 + 8 = 136,
    // and row 1 gives 24.
    EXPECT_EQ(back.blocks[40].x, 16.0f * 8 + 8); // slot 40 is column 8, row 1
    EXPECT_EQ(back.blocks[40].y, 24.0f);
    EXPECT_EQ(back.blocks[46].speed, 31 * 8192);
    // Fields that were not written come back as zero.
    EXPECT_EQ(back.blocks[47].velocityY, 0);
    EXPECT_EQ(back.blocks[47].x, 16.0f * 15 + 8);
    EXPECT_EQ(back.blocks[47].switchID, 0);
    EXPECT_EQ(back.blocks[44].switchID, 0x1234);
    EXPECT_TRUE(back.blocks[42].on);
    EXPECT_FALSE(back.blocks[43].on);
    for (int32_t i = 0; i < SWITCH_ID_COUNT; i++) {
        EXPECT_EQ(back.blocks[43].switchIDs[i], (i + 6) % 16);
    }
}

TEST(LevelFileIO, ReaderIgnoresUnnamedBytesAndKeepsUnknownKinds) {
    Bytes bytes = LevelFileIO_writeLevelSetToData(*setOf(LevelModel_create()));
    // Records are overwritten in place, so the rest of the file stays a valid one-level set.
    auto recordAt = [&](int32_t slot) {
        return bytes.begin() + static_cast<long>(BLOCKS_OFFSET + 16 * slot);
    };
    // A switchable block with a nonzero `on` byte other than 1 and junk in its unnamed bytes.
    Bytes switchable = {5, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x0F, 0, 0, 0, 0};
    // Bytes 1 to 8 are junk, byte 9 is 0x80, and the word 0x000F puts 15 in switch ID 0.
    std::copy(switchable.begin(), switchable.end(), recordAt(0));
    // A kind that does not exist, full of junk.
    Bytes unknown(16, 0xEE);
    unknown[0] = 200;
    std::copy(unknown.begin(), unknown.end(), recordAt(1));
    // A pushable block with junk where nothing is stored.
    Bytes pushable(16, 0x77);
    pushable[0] = 13;
    std::copy(pushable.begin(), pushable.end(), recordAt(2));
    // A falling block likewise.
    Bytes falling(16, 0x55);
    falling[0] = 20;
    std::copy(falling.begin(), falling.end(), recordAt(3));

    std::unique_ptr<LevelSetModel> set = read(bytes);
    ASSERT_NE(set, nullptr);
    const LevelModel& level = *set->levels[0];
    // Any nonzero on byte reads as on.
    EXPECT_TRUE(level.blocks[0].on);
    EXPECT_EQ(level.blocks[0].switchIDs[0], 15);
    EXPECT_EQ(level.blocks[0].switchIDs[1], 0);
    // An unknown kind is kept as it is rather than refused.
    EXPECT_EQ(level.blocks[1].type, 200);
    // A pushable record full of junk reads as a default block with only its kind and tile
    // position: slot 2 is column 2 of row 0, centred at x = 40, y = 8.
    Block expectedPushable;
    expectedPushable.type = 13;
    expectedPushable.tileX = 2;
    expectedPushable.x = 40.0f;
    expectedPushable.y = 8.0f;
    EXPECT_EQ(level.blocks[2], expectedPushable);
    Block expectedFalling = expectedPushable;
    expectedFalling.type = 20;
    expectedFalling.tileX = 3;
    expectedFalling.x = 56.0f;
    EXPECT_EQ(level.blocks[3], expectedFalling);

    // Written again, the junk is gone but the unknown kind stays.
    Bytes again = LevelFileIO_writeLevelSetToData(*set);
    Bytes unknownAgain(16, 0);
    unknownAgain[0] = 200;
    // The unknown kind keeps only its kind byte; the 0xEE junk is not written again.
    EXPECT_EQ(blockRecord(again, 1), unknownAgain);
    EXPECT_EQ(blockRecord(again, 2), recordWithWord(13, 0, 0));
    // The 0x80 on byte is written back as 1.
    EXPECT_EQ(blockRecord(again, 0)[9], 1);
}

TEST(LevelFileIO, RoundTripOfEveryKind) {
    std::unique_ptr<LevelSetModel> set = LevelSetModel_create("all");
    for (int32_t n = 0; n < 3; n++) {
        std::unique_ptr<LevelModel> level = LevelModel_create();
        level->playerStartX = 3 + n;
        level->playerStartY = 20 - n;
        level->reserved = 0xBEEF;
        level->waterLevel = -32.5f + static_cast<float>(n);
        level->waterSpeed = 0.125f;
        // Only the first 928 slots are changed. Each one gets every field set, so the comparison
        // shows which fields survive for its kind.
        for (int32_t slot = 0; slot < 928; slot++) {
            Block& block = level->blocks[slot];
            // The % 21 cycles through kinds 0 to 20, shifted by one per level, so a slot holds a
            // different kind in each level.
            block.type = (slot + n) % 21;
            block.on = slot % 3 == 0;
            for (int32_t i = 0; i < SWITCH_ID_COUNT; i++) {
                block.switchIDs[i] = (slot + i) % 16;
            }
            block.direction = slot % 4;
            // Speeds are whole multiples of 8192 up to 31 * 8192, and periods stay below 32, as in
            // the block tests above.
            block.speed = (slot % 32) * 8192;
            block.initialDelay = slot % 32;
            block.onPeriod = (slot / 2) % 32;
            block.offPeriod = (slot / 3) % 32;
            block.initiallyOn = slot % 2 == 1;
            block.switchID = slot % 16;
            block.teleportID = slot;
        }
        level->powerupCount = 3;
        level->powerups[0] = Powerup{POWERUP_TYPE_KEY, 0, 0};
        level->powerups[1] = Powerup{POWERUP_TYPE_HEART, 31, 29};
        level->powerups[2] = Powerup{POWERUP_TYPE_GEM, 12, 3 + n};
        LevelSetModel_addLevelAtIndex(*set, std::move(level), set->levelCount);
    }
    Bytes bytes;
    std::unique_ptr<LevelSetModel> back = roundTrip(*set, &bytes);
    // Each level is 15376 + 3 * 7 = 15397 bytes, so the file is 2 + 3 * 15397 = 46193 bytes.
    EXPECT_EQ(bytes.size(), 2 + 3 * (LEVEL_RECORD_SIZE + 3 * 7));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->levelCount, 3u);
    for (uint32_t n = 0; n < 3; n++) {
        expectSameStoredFields(*back->levels[n], *set->levels[n]);
    }
    // Writing what was read gives the same bytes.
    EXPECT_EQ(LevelFileIO_writeLevelSetToData(*back), bytes);
}

TEST(LevelFileIO, LevelCountBounds) {
    Bytes one = LevelFileIO_writeLevelSetToData(*setOf(LevelModel_create()));
    // One level's bytes without the 2-byte count, so fileOf can repeat them behind any declared
    // count.
    Bytes levelRecord(one.begin() + 2, one.end());
    auto fileOf = [&](uint16_t declared, size_t present) {
        Bytes file = {static_cast<uint8_t>(declared >> 8), static_cast<uint8_t>(declared)};
        for (size_t i = 0; i < present; i++) {
            file.insert(file.end(), levelRecord.begin(), levelRecord.end());
        }
        return file;
    };
    // Only counts 1 to 100 load: 0, 101 and 0xFFFF give no set, even when enough levels follow.
    EXPECT_EQ(read(fileOf(0, 1)), nullptr);
    EXPECT_EQ(read(fileOf(101, 101)), nullptr);
    EXPECT_EQ(read(fileOf(0xFFFF, 1)), nullptr);
    std::unique_ptr<LevelSetModel> hundred = read(fileOf(100, 100));
    ASSERT_NE(hundred, nullptr);
    EXPECT_EQ(hundred->levelCount, 100u);
    EXPECT_EQ(hundred->levels.size(), 100u);

    // Declared levels that are not all there: no set. Extra bytes after the last level: ignored.
    EXPECT_EQ(read(fileOf(3, 2)), nullptr);
    // One level is declared and two are present, so the second level's bytes are trailing data.
    Bytes trailing = fileOf(1, 2);
    std::unique_ptr<LevelSetModel> set = read(trailing);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->levelCount, 1u);
    EXPECT_EQ(read(Bytes{}), nullptr);
    EXPECT_EQ(read(Bytes{0x00}), nullptr);
    // Null data of length 0 gives no set.
    EXPECT_EQ(LevelFileIO_createLevelSetFromData(nullptr, 0, "x"), nullptr);
}

TEST(LevelFileIO, DamagedFilesAreRejected) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->powerupCount = 2;
    level->powerups[0] = Powerup{POWERUP_TYPE_KEY, 1, 2};
    level->powerups[1] = Powerup{POWERUP_TYPE_GEM, 3, 4};
    // Two powerups let the cuts fall inside powerup records; the file is 2 + 15376 + 14 = 15392
    // bytes.
    Bytes good = LevelFileIO_writeLevelSetToData(*setOf(std::move(level)));
    ASSERT_NE(read(good), nullptr);

    // Cut anywhere before the last byte: in the start, in a block, in a powerup, in the water, in the
    // reserved word.
    for (size_t length : {size_t{1}, size_t{2}, size_t{5}, size_t{777}, good.size() - 20, good.size() - 13,
                          good.size() - 5, good.size() - 1}) {
        // Counted from the end, -20 and -13 fall in the first and second powerup records, -5 in
        // the water speed and -1 in the reserved word.
        Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
        EXPECT_EQ(read(cut), nullptr) << "length " << length;
    }

    // More powerups declared than a level can hold, even when the records are all there.
    size_t countOffset = 2 + LEVEL_RECORD_SIZE - 12;
    for (uint16_t declared : {41, 0xFFFF}) {
        // Keeps everything up to the count, then rebuilds the count, the records and the tail.
        Bytes many(good.begin(), good.begin() + static_cast<long>(countOffset));
        many.push_back(static_cast<uint8_t>(declared >> 8));
        many.push_back(static_cast<uint8_t>(declared));
        for (uint16_t i = 0; i < declared; i++) {
            many.insert(many.end(), {3, 0, 0, 0, 1, 0, 1});
        }
        // Ten zero bytes stand in for water level, water speed and the reserved word.
        many.resize(many.size() + 10, 0);
        EXPECT_EQ(read(many), nullptr) << declared;
        if (declared == 41) {
            // Forty is the most there may be.
            many[countOffset + 1] = 40;
            many.erase(many.end() - 17, many.end() - 10);
            std::unique_ptr<LevelSetModel> set = read(many);
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->levels[0]->powerupCount, 40u);
            EXPECT_EQ(set->levels[0]->powerups[39], (Powerup{3, 1, 1}));
        }
    }
}

TEST(LevelFileIO, NameFromPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/.config/floodspireclassic/My Set.lvl", "My Set.lvl"},
        {"C:\\levels\\old\\easy.lvl", "easy.lvl"},
        {"mixed/dir\\name.lvl", "name.lvl"},
        {"plain.lvl", "plain.lvl"},
        {"folder/", ""},
    };
    for (const auto& [path, name] : cases) {
        // The name is the text after the last / or \, whichever appears; a trailing separator
        // gives an empty name.
        EXPECT_EQ(LevelFileIO_nameFromPath(path), name) << path;
    }
}

TEST_F(TemporaryFolder, FilesAreWrittenAndReadBack) {
    std::unique_ptr<LevelSetModel> set = setOf(LevelModel_create());
    set->levels[0]->blocks[3].type = BLOCK_TYPE_ICE;
    std::string file = path("My Set.lvl");
    ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*set, file.c_str()));

    // With nullptr the set is named after the file; a given name overrides it.
    std::unique_ptr<LevelSetModel> named = LevelFileIO_createLevelSetFromFile(file.c_str(), nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name, "My Set.lvl");
    EXPECT_EQ(named->levels[0]->blocks[3].type, BLOCK_TYPE_ICE);
    std::unique_ptr<LevelSetModel> given = LevelFileIO_createLevelSetFromFile(file.c_str(), "Given");
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->name, "Given");

    EXPECT_EQ(LevelFileIO_createLevelSetFromFile(path("missing.lvl").c_str(), nullptr), nullptr);
    // A folder is not a set file and gives no set.
    EXPECT_EQ(LevelFileIO_createLevelSetFromFile(folder.c_str(), nullptr), nullptr);
}

TEST_F(TemporaryFolder, FilesThatCannotBeSetsAreRefusedBeforeTheyAreRead) {
    // The largest valid set: 100 levels of 40 powerups each, followed by nothing.
    auto full = LevelSetModel_create("full");
    // The largest set is 2 + 100 * (15376 + 40 * 7) = 1565602 bytes, which must equal
    // LEVEL_FILE_MAX_BYTES.
    for (uint32_t i = 0; i < 100; i++) {
        auto level = LevelModel_create();
        for (int32_t p = 0; p < MAX_POWERUPS; p++) {
            // Powerups are laid out row by row, LEVEL_WIDTH to a row.
            level->powerups[p] = Powerup{POWERUP_TYPE_GEM, p % LEVEL_WIDTH, p / LEVEL_WIDTH};
        }
        level->powerupCount = MAX_POWERUPS;
        LevelSetModel_addLevelAtIndex(*full, std::move(level), i);
    }
    const Bytes largest = LevelFileIO_writeLevelSetToData(*full);
    ASSERT_EQ(largest.size(), LEVEL_FILE_MAX_BYTES);
    const Bytes one = LevelFileIO_writeLevelSetToData(*setOf(LevelModel_create()));
    Bytes hundredOne = one;
    // Only the low byte of the count changes, so each file holds one level's bytes but declares
    // 101 or 0.
    hundredOne[1] = 101;
    Bytes zero = one;
    zero[1] = 0;

    // make builds the file at the given path, given the largest set's bytes and the one-level
    // set's bytes.
    struct Case {
        const char* name;
        bool loads;
        void (*make)(const std::string& path, const Bytes& largest, const Bytes& other);
    };
    // Used only for the two files with a damaged count below.
    auto write = [](const std::string& file, const Bytes& bytes) {
        ASSERT_TRUE(writeFileSimple(file.c_str(), bytes.data(), bytes.size()));
    };
    const Case cases[] = {
        {"largest.lvl", true,
         [](const std::string& f, const Bytes& l, const Bytes&) {
             ASSERT_TRUE(writeFileSimple(f.c_str(), l.data(), l.size()));
         }},
        // One byte more than any set (trailing bytes are otherwise ignored), and several gigabytes of
        // holes, which must not even be read.
        {"oversized.lvl", false,
         [](const std::string& f, const Bytes& l, const Bytes&) {
             ASSERT_TRUE(writeFileSimple(f.c_str(), l.data(), l.size()));
             // One byte past the largest possible set; it is refused, although bytes after the
             // last level are otherwise ignored.
             ASSERT_EQ(truncate(f.c_str(), static_cast<off_t>(l.size() + 1)), 0);
         }},
        {"huge.lvl", false,
         [](const std::string& f, const Bytes& l, const Bytes&) {
             ASSERT_TRUE(writeFileSimple(f.c_str(), l.data(), l.size()));
             // 6 << 30 is 6 GiB; truncate extends the file with a hole rather than written data.
             ASSERT_EQ(truncate(f.c_str(), static_cast<off_t>(6) << 30), 0);
         }},
        {"empty.lvl", false,
         [](const std::string& f, const Bytes&, const Bytes&) {
             ASSERT_TRUE(writeFileSimple(f.c_str(), "", 0));
         }},
        {"truncated.lvl", false,
         [](const std::string& f, const Bytes&, const Bytes& o) {
             // Three bytes short of a one-level set.
             ASSERT_TRUE(writeFileSimple(f.c_str(), o.data(), o.size() - 3));
         }},
        {"directory.lvl", false,
         [](const std::string& f, const Bytes&, const Bytes&) { ASSERT_EQ(mkdir(f.c_str(), 0700), 0); }},
        // Opening a pipe for reading would wait for a writer for ever.
        {"fifo.lvl", false,
         [](const std::string& f, const Bytes&, const Bytes&) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        const std::string file = path(c.name);
        c.make(file, largest, one);
        EXPECT_EQ(LevelFileIO_createLevelSetFromFile(file.c_str(), nullptr) != nullptr, c.loads) << c.name;
        // rmdir succeeds only for directory.lvl; the other entries are files that TearDown deletes
        // through the list filled by path.
        rmdir(file.c_str());
    }
    for (const auto& [name, bytes] : {std::pair{"zero.lvl", zero}, std::pair{"101.lvl", hundredOne}}) {
        const std::string file = path(name);
        write(file, bytes);
        EXPECT_EQ(LevelFileIO_createLevelSetFromFile(file.c_str(), nullptr), nullptr) << name;
    }
}

TEST_F(TemporaryFolder, FailedWritesLeaveTheOldFile) {
    std::unique_ptr<LevelSetModel> set = setOf(LevelModel_create());
    std::string file = path("kept.lvl");
    ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*set, file.c_str()));
    std::optional<Bytes> before = readFileSimple(file.c_str());
    ASSERT_TRUE(before.has_value());

    // A set without levels would write a file that cannot be loaded again.
    std::unique_ptr<LevelSetModel> empty = LevelSetModel_create("empty");
    // Writing a set with no levels returns false, and the existing file keeps its earlier bytes.
    EXPECT_FALSE(LevelFileIO_writeLevelSetToFile(*empty, file.c_str()));
    EXPECT_EQ(readFileSimple(file.c_str()), before);

    // The parent folder does not exist, so the write fails; no path is recorded because path() is
    // not used here.
    EXPECT_FALSE(LevelFileIO_writeLevelSetToFile(*set, (folder + "/no/such/folder.lvl").c_str()));
}
