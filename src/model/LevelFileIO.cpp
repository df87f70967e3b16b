/*
 * Converts level sets between the binary .lvl layout and LevelSetModel objects. Reading moves one
 * memreadContext through big-endian readers in order: the set count, then for each level the
 * player start, 960 block records decoded by kind, the powerup records and the water fields. A
 * failed read anywhere turns the whole set into nullptr. Writing mirrors each reader with a writer
 * into a growing memwriteContext, masking and clamping fields to their stored widths. The file
 * functions wrap the data functions with a regular-file check and a default name taken from the
 * path.
 */
#include "model/LevelFileIO.h"

#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include "framework/FileUtilities.h"
#include "framework/MemoryStream.h"

namespace {

// --- reading ---------------------------------------------------------------------------------------

// Every read answers false once the data has run out; the caller then drops the whole set, so a level
// never comes back with fields that were not in the file.
bool readUInt8(memreadContext& context, uint8_t& value) {
    return memread(context, 1, &value);
}

bool readUInt16(memreadContext& context, uint16_t& value) {
    uint8_t bytes[2];
    if (!memread(context, 2, bytes)) {
        return false;
    }
    // The first byte is the high one: bytes 0x01 0x02 give 258.
    value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return true;
}

bool readUInt32(memreadContext& context, uint32_t& value) {
    uint8_t bytes[4];
    if (!memread(context, 4, bytes)) {
        return false;
    }
    value = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
    return true;
}

bool skip(memreadContext& context, size_t count) {
    return memread(context, count, nullptr);
}

// A signed 16.16 value as a float.
bool readFixed(memreadContext& context, float& value) {
    uint32_t bits;
    if (!readUInt32(context, bits)) {
        return false;
    }
    // The bits are reinterpreted as a signed 32-bit value before scaling, so 0xFFFF0000 is -65536
    // and gives -1.0, while 0x00018000 gives 1.5.
    value = static_cast<float>(static_cast<int32_t>(bits)) * (1.0f / 65536.0f);
    return true;
}

void placeAtSlotCentre(Block& block, int32_t slot) {
    // Free-moving kinds start at their slot's pixel centre: slot 33 is column 1, row 1, giving
    // (24, 24).
    block.x = static_cast<float>(TILE_SIZE * (slot % LEVEL_WIDTH) + TILE_SIZE / 2);
    block.y = static_cast<float>(TILE_SIZE * (slot / LEVEL_WIDTH) + TILE_SIZE / 2);
}

// Bytes 1 to 15 of a block record, after the kind byte.
bool readBlockBody(memreadContext& context, Block& block, int32_t slot) {
    uint16_t word;
    // Every branch consumes exactly 15 bytes, so each block record is 16 bytes with its kind byte
    // and the next record always starts in the right place.
    switch (block.type) {
    case BLOCK_TYPE_SWITCHABLE: {
        uint8_t on;
        uint32_t moreIDs;
        // Layout: 8 unused bytes, the on byte, then twelve 4-bit switch IDs, four in the 16-bit
        // word and eight in the 32-bit word.
        if (!skip(context, 8) || !readUInt8(context, on) || !readUInt16(context, word) ||
            !readUInt32(context, moreIDs)) {
            return false;
        }
        block.on = on != 0;
        for (int32_t i = 0; i < 4; i++) {
            // Lowest nibble first: word 0x0321 gives switchIDs 1, 2, 3 and 0 for indices 0 to 3.
            block.switchIDs[i] = (word >> (4 * i)) & 0xF;
        }
        for (int32_t i = 0; i < 8; i++) {
            block.switchIDs[4 + i] = static_cast<int32_t>((moreIDs >> (4 * i)) & 0xF);
        }
        return true;
    }
    case BLOCK_TYPE_MOVING:
        if (!skip(context, 9) || !readUInt16(context, word) || !skip(context, 4)) {
            return false;
        }
        // Bits 0-1 hold the Direction and bits 2-6 the speed in eighths of a pixel: word 127 gives
        // direction 3 and speed 31 * 8192, the largest.
        block.direction = word & 0x3;
        block.speed = ((word >> 2) & 0x1F) * 8192;
        placeAtSlotCentre(block, slot);
        return true;
    case BLOCK_TYPE_PHASING:
        if (!skip(context, 9) || !readUInt16(context, word) || !skip(context, 4)) {
            return false;
        }
        // Three 5-bit fields and a top flag: word 0x8421 gives delay 1, on period 1, off period 1
        // and initiallyOn.
        block.initialDelay = word & 0x1F;
        block.onPeriod = (word >> 5) & 0x1F;
        block.offPeriod = (word >> 10) & 0x1F;
        block.initiallyOn = (word >> 15) != 0;
        return true;
    case BLOCK_TYPE_SWITCH:
    case BLOCK_TYPE_TELEPORT:
        if (!skip(context, 9) || !readUInt16(context, word) || !skip(context, 4)) {
            return false;
        }
        (block.type == BLOCK_TYPE_SWITCH ? block.switchID : block.teleportID) = word;
        return true;
    case BLOCK_TYPE_FLOATING:
    case BLOCK_TYPE_PUSHABLE:
    case BLOCK_TYPE_ICE:
    case BLOCK_TYPE_FALLING:
        // Velocity and the falling block's state start at zero as in any new block.
        placeAtSlotCentre(block, slot);
        // The body bytes of these kinds are not read; their position comes only from the slot.
        return skip(context, 15);
    default:
        // Other kinds, including values above BLOCK_TYPE_FALLING, keep only their type; their body
        // is passed over.
        return skip(context, 15);
    }
}

// Fields go into level as they are read, so a failure can leave it half filled; the caller then
// discards it.
bool readLevel(memreadContext& context, LevelModel& level) {
    uint16_t startX, startY;
    if (!readUInt16(context, startX) || !readUInt16(context, startY)) {
        return false;
    }
    level.playerStartX = startX;
    level.playerStartY = startY;

    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        Block block;
        // The slot index fixes the column and row; the record does not store them.
        block.tileX = slot % LEVEL_WIDTH;
        block.tileY = slot / LEVEL_WIDTH;
        uint8_t kind;
        if (!readUInt8(context, kind)) {
            return false;
        }
        // Any byte value is taken as the type, so unknown kinds come back through writeBlock's
        // default case.
        block.type = kind;
        if (!readBlockBody(context, block, slot)) {
            return false;
        }
        level.blocks[slot] = block;
    }

    uint16_t powerupCount;
    // Refused before any record is read, so the loop below never writes past the last of the
    // MAX_POWERUPS records.
    if (!readUInt16(context, powerupCount) || powerupCount > MAX_POWERUPS) {
        return false;
    }
    for (uint16_t index = 0; index < powerupCount; index++) {
        uint8_t kind;
        uint16_t tileX, tileY;
        // Each powerup record is 7 bytes: kind, 2 unused bytes, tile column, tile row.
        if (!readUInt8(context, kind) || !skip(context, 2) || !readUInt16(context, tileX) ||
            !readUInt16(context, tileY)) {
            return false;
        }
        level.powerups[index] = Powerup{kind, tileX, tileY};
    }
    // Set only after every record has been read, so the count never covers records absent from the
    // data.
    level.powerupCount = powerupCount;

    uint16_t reserved;
    if (!readFixed(context, level.waterLevel) || !readFixed(context, level.waterSpeed) ||
        !readUInt16(context, reserved)) {
        return false;
    }
    level.reserved = reserved;
    // The file holds no row; a water level of -100 gives -6, as in a new level.
    level.waterTileRow = LevelModel_waterTileRow(level.waterLevel);
    return true;
}

// --- writing ---------------------------------------------------------------------------------------

void writeUInt8(memwriteContext& context, uint8_t value) {
    memwrite(context, 1, &value);
}

void writeUInt16(memwriteContext& context, uint32_t value) {
    // Only the low 16 bits of value are written.
    uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    memwrite(context, 2, bytes);
}

void writeUInt32(memwriteContext& context, uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    memwrite(context, 4, bytes);
}

void writeZeros(memwriteContext& context, size_t count) {
    memwrite(context, count, nullptr);
}

// value * 65536 truncated towards zero. Values beyond the 16.16 range (a level whose water has risen
// for a very long time) are held at its ends instead of wrapping around to the other sign, and a
// value that is not a number is written as zero.
uint32_t toFixed(float value) {
    // The float-to-double product is exact before truncation: waterSpeed 0.3f gives 19660, which
    // reads back as about 0.29999, so a reloaded level can differ from the saved one in this
    // field.
    double scaled = std::trunc(static_cast<double>(value) * 65536.0);
    if (std::isnan(scaled)) {
        scaled = 0.0;
    }
    // Clamped while still a double, since converting an out-of-range double to int32_t is
    // undefined behaviour.
    if (scaled > 2147483647.0) {
        scaled = 2147483647.0;
    } else if (scaled < -2147483648.0) {
        scaled = -2147483648.0;
    }
    // Negative values keep their two's-complement bits: -1.0 scales to -65536 and is written as
    // 0xFFFF0000.
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

uint32_t u32(int32_t value) {
    return static_cast<uint32_t>(value);
}

// The one 16-bit word at bytes 10 and 11, between 9 and 4 zero bytes.
void writeWordRecord(memwriteContext& context, uint32_t word) {
    writeZeros(context, 9);
    // Matches the readers' layout of 9 skipped bytes, the word, then 4 skipped bytes.
    writeUInt16(context, word & 0xFFFF);
    writeZeros(context, 4);
}

// Fields are masked to their widths so that an out-of-range value never spills into its neighbour.
void writeBlock(memwriteContext& context, const Block& block) {
    writeUInt8(context, static_cast<uint8_t>(block.type));
    switch (block.type) {
    case BLOCK_TYPE_SWITCHABLE: {
        uint32_t word = 0;
        for (int32_t i = 0; i < 4; i++) {
            // Each ID is masked to 4 bits, so 17 would be stored as 1; IDs 0 to 15 come back
            // unchanged.
            word |= (u32(block.switchIDs[i]) & 0xF) << (4 * i);
        }
        uint32_t moreIDs = 0;
        for (int32_t i = 0; i < 8; i++) {
            moreIDs |= (u32(block.switchIDs[4 + i]) & 0xF) << (4 * i);
        }
        writeZeros(context, 8);
        writeUInt8(context, block.on ? 1 : 0);
        writeUInt16(context, word);
        writeUInt32(context, moreIDs);
        break;
    }
    case BLOCK_TYPE_MOVING:
        // Speed is stored in whole eighths, truncated: 12000 writes 1 and reads back as 8192. The
        // pixel position is not stored; loading puts the block back at its slot centre.
        writeWordRecord(context, (u32(block.direction) & 0x3) | (u32(block.speed / 8192) & 0x1F) << 2);
        break;
    case BLOCK_TYPE_PHASING:
        // Inverse of the phasing decode: delay 1, on 1, off 1 and initiallyOn give 0x8421.
        writeWordRecord(context, (u32(block.initialDelay) & 0x1F) | (u32(block.onPeriod) & 0x1F) << 5 |
                                     (u32(block.offPeriod) & 0x1F) << 10 |
                                     (block.initiallyOn ? 1u : 0u) << 15);
        break;
    case BLOCK_TYPE_SWITCH:
        writeWordRecord(context, u32(block.switchID));
        break;
    case BLOCK_TYPE_TELEPORT:
        writeWordRecord(context, u32(block.teleportID));
        break;
    default:
        // Floating, pushable, ice and falling blocks land here too, so their position, velocity
        // and falling state are not stored.
        writeZeros(context, 15);
        break;
    }
}

void writeLevel(memwriteContext& context, const LevelModel& level) {
    writeUInt16(context, u32(level.playerStartX) & 0xFFFF);
    writeUInt16(context, u32(level.playerStartY) & 0xFFFF);
    // Each block is written from its own slot: a free-moving block goes back to where it was placed.
    for (const Block& block : level.blocks) {
        writeBlock(context, block);
    }
    // Clamped so the loop never reads past the powerup array and the file never declares more
    // powerups than readLevel accepts.
    uint32_t powerupCount = level.powerupCount > static_cast<uint32_t>(MAX_POWERUPS)
                                ? static_cast<uint32_t>(MAX_POWERUPS)
                                : level.powerupCount;
    writeUInt16(context, powerupCount);
    for (uint32_t index = 0; index < powerupCount; index++) {
        const Powerup& powerup = level.powerups[index];
        writeUInt8(context, static_cast<uint8_t>(powerup.type));
        writeZeros(context, 2);
        writeUInt16(context, u32(powerup.tileX) & 0xFFFF);
        writeUInt16(context, u32(powerup.tileY) & 0xFFFF);
    }
    // Same order as readLevel: water level, water speed, then the reserved 16-bit value.
    writeUInt32(context, toFixed(level.waterLevel));
    writeUInt32(context, toFixed(level.waterSpeed));
    writeUInt16(context, u32(level.reserved) & 0xFFFF);
}

} // namespace

std::unique_ptr<LevelSetModel> LevelFileIO_createLevelSetFromData(const void* data, size_t length,
                                                                  const char* name) {
    // The context carries the read position through every reader below, so each level starts right
    // after the previous one.
    memreadContext context = memreadContextInit(data, length);
    uint16_t levelCount;
    // A count of 0 or above MAX_LEVELS_PER_SET is refused before anything is allocated.
    if (!readUInt16(context, levelCount) || levelCount == 0 || levelCount > MAX_LEVELS_PER_SET) {
        return nullptr;
    }
    std::unique_ptr<LevelSetModel> set = LevelSetModel_create(name);
    set->levels.reserve(levelCount);
    for (uint16_t index = 0; index < levelCount; index++) {
        std::unique_ptr<LevelModel> level = LevelModel_create();
        if (!readLevel(context, *level)) {
            // Returning destroys the set and every level already added, so truncated data yields
            // no partial set.
            return nullptr;
        }
        // The index passed is set->levelCount, so levels are handed over in file order.
        LevelSetModel_addLevelAtIndex(*set, std::move(level), set->levelCount);
    }
    return set;
}

std::string LevelFileIO_nameFromPath(const char* path) {
    if (path == nullptr) {
        return std::string();
    }
    const char* name = path;
    // Keeps what follows the last '/' or '\\': "a/b\\c.lvl" gives "c.lvl", and a path ending in a
    // separator gives "".
    for (const char* p = path; *p != '\0'; p++) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return std::string(name);
}

std::unique_ptr<LevelSetModel> LevelFileIO_createLevelSetFromFile(const char* path, const char* name) {
    // Only regular files: a folder or a device would not give a level set and may not even end.
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    std::optional<std::vector<uint8_t>> bytes = readFileSimple(path);
    if (!bytes) {
        return nullptr;
    }
    std::string derivedName;
    // derivedName lives until this function returns, so name stays valid for the parse call below.
    if (name == nullptr) {
        derivedName = LevelFileIO_nameFromPath(path);
        name = derivedName.c_str();
    }
    return LevelFileIO_createLevelSetFromData(bytes->data(), bytes->size(), name);
}

std::vector<uint8_t> LevelFileIO_writeLevelSetToData(const LevelSetModel& set) {
    memwriteContext context = memwriteContextInit(nullptr, 0, 0, true);
    // The smaller of the vector size and levelCount is used, so a set whose two counts disagree
    // never indexes past levels.
    size_t levelCount = set.levels.size() < set.levelCount ? set.levels.size() : set.levelCount;
    writeUInt16(context, static_cast<uint32_t>(levelCount) & 0xFFFF);
    for (size_t index = 0; index < levelCount; index++) {
        writeLevel(context, *set.levels[index]);
    }
    return memwriteContextBytes(context);
}

bool LevelFileIO_writeLevelSetToFile(const LevelSetModel& set, const char* path) {
    // The same limits the reader applies, plus levelCount matching the vector.
    if (path == nullptr || set.levelCount == 0 ||
        set.levelCount > static_cast<uint32_t>(MAX_LEVELS_PER_SET) || set.levelCount != set.levels.size()) {
        return false;
    }
    std::vector<uint8_t> data = LevelFileIO_writeLevelSetToData(set);
    return writeFileSimple(path, data.data(), data.size());
}
