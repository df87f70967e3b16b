/*
 * Keeps the level editor's undo history as steps that each replace a run of levels at one index,
 * with each level held as a snapshot whose block and powerup bytes are packed as zero runs. A
 * change starts with LevelEditorChange_begin copying the levels it may touch.
 * LevelEditorHistory_record then compares the set with those copies and, if anything differs,
 * snapshots both sides into a step. Undo and redo move doneCount across the deque and call splice,
 * which restores snapshots into the set through the set's add and delete operations. Blocks and
 * then powerups are packed and unpacked in that order, through one byte vector and one read
 * position.
 */
#include "editor/LevelEditorHistory.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// packRegion reads, and unpackRegion writes, the Block and Powerup arrays through byte pointers
// with memcpy and memset, which gives back equal records only for trivially copyable types.
static_assert(std::is_trivially_copyable_v<Block> && std::is_trivially_copyable_v<Powerup>,
              "snapshots copy the records as bytes");

// --- zero runs ---------------------------------------------------------------------------------------
// A region of bytes is packed as runs, each a count of zero bytes, then a count of literal bytes and
// those bytes; the counts are little-endian base-128 numbers (7 bits a byte, the high bit set on every
// byte but the last). The runs of one region add up to exactly its size.

void writeCount(std::vector<uint8_t>& out, size_t count) {
    // Emits the low 7 bits with the high bit set until fewer than 8 bits remain; the uint8_t cast
    // drops the higher bits. For 300 this gives 0xAC then 0x02, and readCount rebuilds 44 + (2 <<
    // 7) = 300.
    while (count >= 0x80) {
        out.push_back(static_cast<uint8_t>(count | 0x80));
        count >>= 7;
    }
    out.push_back(static_cast<uint8_t>(count));
}

bool readCount(const std::vector<uint8_t>& in, size_t& position, size_t& count) {
    // Accepts at most five bytes (shifts 0 to 28). Input that ends mid-number, or a fifth byte
    // with its high bit set, answers false with position left past the bytes read.
    count = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (position >= in.size()) {
            return false;
        }
        const uint8_t byte = in[position++];
        count |= static_cast<size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

void packRegion(std::vector<uint8_t>& out, const uint8_t* bytes, size_t size) {
    // Each pass emits one run, so an empty region emits nothing and an all-zero region emits a
    // single run of size zeros and no literals. For bytes 0 0 5 0 7 0 0 the first run is 2 zeros
    // with literals 5 0 7, and the second is 2 zeros with none: 02 03 05 00 07 02 00.
    size_t i = 0;
    while (i < size) {
        const size_t zerosStart = i;
        while (i < size && bytes[i] == 0) {
            i++;
        }
        // A zero in the last byte also ends the literals (i + 1 >= size), so it is emitted as a
        // one-zero run of its own.
        const size_t literalsStart = i;
        // A literal run ends at the first zero pair: a single zero costs less as a literal than as a run.
        while (i < size && !(bytes[i] == 0 && (i + 1 >= size || bytes[i + 1] == 0))) {
            i++;
        }
        writeCount(out, literalsStart - zerosStart);
        writeCount(out, i - literalsStart);
        out.insert(out.end(), bytes + literalsStart, bytes + i);
    }
}

bool unpackRegion(const std::vector<uint8_t>& in, size_t& position, uint8_t* bytes, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        size_t zeros = 0;
        size_t literals = 0;
        // Each count is checked against what is left before it is used. Zeros are checked first,
        // so size - filled - zeros cannot wrap; literals are then checked against both the space
        // left in bytes and the input left after position. Any failure answers false with bytes
        // filled only up to the last good run.
        if (!readCount(in, position, zeros) || !readCount(in, position, literals) || zeros > size - filled ||
            literals > size - filled - zeros || literals > in.size() - position) {
            return false;
        }
        std::memset(bytes + filled, 0, zeros);
        filled += zeros;
        std::memcpy(bytes + filled, in.data() + position, literals);
        position += literals;
        filled += literals;
    }
    return true;
}

// Views a whole fixed-size record array as its bytes; callers pair it with sizeof of the same
// array, so the region spans all N records.
template <typename Record, size_t N> const uint8_t* bytesOf(const Record (&records)[N]) {
    return reinterpret_cast<const uint8_t*>(records);
}

template <typename Record, size_t N> uint8_t* bytesOf(Record (&records)[N]) {
    return reinterpret_cast<uint8_t*>(records);
}

// Called only after LevelEditorHistory_record has checked that levelIndex + afterCount stays
// within the set, so every levels entry read here exists. Pairs are compared in order with the
// levels' operator==.
bool sameLevels(const LevelSetModel& set, const LevelEditorChange& change, uint32_t afterCount) {
    if (afterCount != change.before.size()) {
        return false;
    }
    for (uint32_t i = 0; i < afterCount; i++) {
        if (!(*set.levels[change.levelIndex + i] == *change.before[i])) {
            return false;
        }
    }
    return true;
}

// Replaces the run of `removed` levels at index by the snapshots, through the set's own operations.
// Answers false, changing nothing, when the set does not hold that run or the result would not be a set.
bool splice(LevelSetModel& set, uint32_t index, size_t removed,
            const std::vector<LevelEditorSnapshot>& inserted) {
    // The result must keep between 1 and MAX_LEVELS_PER_SET levels. With count 5, index 4 and
    // removed 2, the run is not in the set and nothing changes.
    const size_t count = set.levelCount;
    if (index > count || removed > count - index || count - removed + inserted.size() < 1 ||
        count - removed + inserted.size() > static_cast<size_t>(MAX_LEVELS_PER_SET)) {
        return false;
    }
    // Overwrites the first min(removed, inserted) levels in place, adds any extra snapshots after
    // them, then deletes the surplus; each delete at index + kept shifts the next surplus level
    // into that slot. Undoing an added level (one after, none before) runs only the delete loop,
    // and undoing a deletion runs only the add loop.
    const size_t kept = std::min(removed, inserted.size());
    for (size_t i = 0; i < kept; i++) {
        set.levels[index + i] = LevelEditorSnapshot_restore(inserted[i]);
    }
    for (size_t i = kept; i < inserted.size(); i++) {
        LevelSetModel_addLevelAtIndex(set, LevelEditorSnapshot_restore(inserted[i]),
                                      static_cast<uint32_t>(index + i));
    }
    for (size_t i = kept; i < removed; i++) {
        LevelSetModel_deleteLevelAtIndex(set, static_cast<uint32_t>(index + kept));
    }
    return true;
}

// An index past the end is pulled back to the last level, as after an undo that removed levels; an
// empty set leaves it as given.
void clampShown(const LevelSetModel& set, uint32_t& shown) {
    if (set.levelCount > 0 && shown >= set.levelCount) {
        shown = set.levelCount - 1;
    }
}

} // namespace

LevelEditorSnapshot LevelEditorSnapshot_take(const LevelModel& level) {
    LevelEditorSnapshot snapshot;
    snapshot.playerStartX = level.playerStartX;
    snapshot.playerStartY = level.playerStartY;
    snapshot.powerupCount = level.powerupCount;
    snapshot.waterLevel = level.waterLevel;
    snapshot.waterSpeed = level.waterSpeed;
    snapshot.reserved = level.reserved;
    snapshot.waterTileRow = level.waterTileRow;
    // Blocks and then powerups go into one vector, the order in which LevelEditorSnapshot_restore
    // reads them back.
    packRegion(snapshot.packedRecords, bytesOf(level.blocks), sizeof level.blocks);
    packRegion(snapshot.packedRecords, bytesOf(level.powerups), sizeof level.powerups);
    // Asks to drop spare capacity, since LevelEditorSnapshot_memoryBytes counts capacity and a
    // history holds many snapshots.
    snapshot.packedRecords.shrink_to_fit();
    return snapshot;
}

std::unique_ptr<LevelModel> LevelEditorSnapshot_restore(const LevelEditorSnapshot& snapshot) {
    // Starts from a fresh LevelModel_create level and overwrites every field the snapshot keeps.
    auto level = LevelModel_create();
    level->playerStartX = snapshot.playerStartX;
    level->playerStartY = snapshot.playerStartY;
    level->powerupCount = snapshot.powerupCount;
    level->waterLevel = snapshot.waterLevel;
    level->waterSpeed = snapshot.waterSpeed;
    level->reserved = snapshot.reserved;
    level->waterTileRow = snapshot.waterTileRow;
    size_t position = 0;
    // Snapshots are only ever made by LevelEditorSnapshot_take, so the runs always fit.
    unpackRegion(snapshot.packedRecords, position, bytesOf(level->blocks), sizeof level->blocks);
    unpackRegion(snapshot.packedRecords, position, bytesOf(level->powerups), sizeof level->powerups);
    return level;
}

size_t LevelEditorSnapshot_memoryBytes(const LevelEditorSnapshot& snapshot) {
    return sizeof snapshot + snapshot.packedRecords.capacity();
}

LevelEditorChange LevelEditorChange_begin(const LevelSetModel& set, uint32_t levelIndex, uint32_t levelCount,
                                          uint32_t shownBefore) {
    LevelEditorChange change;
    // levelIndex is clamped to the level count, so a change at the very end of the set copies
    // nothing. With 5 levels, index 3 and levelCount 4, only levels 3 and 4 are copied.
    change.levelIndex = std::min(levelIndex, set.levelCount);
    change.shownBefore = shownBefore;
    for (uint32_t i = change.levelIndex; i < set.levelCount && i - change.levelIndex < levelCount; i++) {
        change.before.push_back(LevelModel_copy(*set.levels[i]));
    }
    return change;
}

bool LevelEditorHistory_record(LevelEditorHistory& history, const LevelSetModel& set,
                               const LevelEditorChange& change, uint32_t afterCount, uint32_t shownAfter) {
    // The bounds checks come before sameLevels so that it reads only levels that exist. A change
    // that left the levels equal records nothing and keeps the redo steps.
    if (change.levelIndex > set.levelCount || afterCount > set.levelCount - change.levelIndex ||
        sameLevels(set, change, afterCount)) {
        return false;
    }
    LevelEditorStep step;
    step.levelIndex = change.levelIndex;
    step.shownBefore = change.shownBefore;
    step.shownAfter = shownAfter;
    for (const auto& level : change.before) {
        step.before.push_back(LevelEditorSnapshot_take(*level));
    }
    for (uint32_t i = 0; i < afterCount; i++) {
        step.after.push_back(LevelEditorSnapshot_take(*set.levels[change.levelIndex + i]));
    }
    // Recording after undos drops the undone steps, which can no longer be redone. Beyond the
    // limit the oldest step goes: with 100 steps all applied, the new step makes 101 and one is
    // popped. doneCount then covers every kept step.
    history.steps.resize(history.doneCount);
    history.steps.push_back(std::move(step));
    while (history.steps.size() > LEVEL_EDITOR_HISTORY_LIMIT) {
        history.steps.pop_front();
    }
    history.doneCount = history.steps.size();
    return true;
}

bool LevelEditorHistory_canUndo(const LevelEditorHistory& history) {
    return history.doneCount > 0;
}

bool LevelEditorHistory_canRedo(const LevelEditorHistory& history) {
    return history.doneCount < history.steps.size();
}

std::optional<uint32_t> LevelEditorHistory_undo(LevelEditorHistory& history, LevelSetModel& set) {
    if (!LevelEditorHistory_canUndo(history)) {
        return std::nullopt;
    }
    // The last applied step is undone by removing its after levels at levelIndex and inserting its
    // before snapshots.
    const LevelEditorStep& step = history.steps[history.doneCount - 1];
    // When the set no longer holds that run or the result would not fit, the whole history is
    // dropped and no level is answered.
    if (!splice(set, step.levelIndex, step.after.size(), step.before)) {
        LevelEditorHistory_clear(history);
        return std::nullopt;
    }
    history.doneCount--;
    // The stored index is clamped because the set may now hold fewer levels than when it was
    // recorded.
    uint32_t shown = step.shownBefore;
    clampShown(set, shown);
    return shown;
}

std::optional<uint32_t> LevelEditorHistory_redo(LevelEditorHistory& history, LevelSetModel& set) {
    if (!LevelEditorHistory_canRedo(history)) {
        return std::nullopt;
    }
    // doneCount indexes the first undone step; redo mirrors undo by removing before.size() levels
    // and inserting the after snapshots.
    const LevelEditorStep& step = history.steps[history.doneCount];
    if (!splice(set, step.levelIndex, step.before.size(), step.after)) {
        LevelEditorHistory_clear(history);
        return std::nullopt;
    }
    history.doneCount++;
    uint32_t shown = step.shownAfter;
    clampShown(set, shown);
    return shown;
}

void LevelEditorHistory_clear(LevelEditorHistory& history) {
    history.steps.clear();
    history.doneCount = 0;
}

size_t LevelEditorHistory_memoryBytes(const LevelEditorHistory& history) {
    size_t bytes = 0;
    for (const LevelEditorStep& step : history.steps) {
        // Adds each step's record, the unused slots in its two snapshot vectors, and each
        // snapshot's own record and packed bytes.
        bytes += sizeof step;
        for (const auto* snapshots : {&step.before, &step.after}) {
            bytes += (snapshots->capacity() - snapshots->size()) * sizeof(LevelEditorSnapshot);
            for (const LevelEditorSnapshot& snapshot : *snapshots) {
                bytes += LevelEditorSnapshot_memoryBytes(snapshot);
            }
        }
    }
    return bytes;
}
