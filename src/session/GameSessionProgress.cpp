/*
 * Reads and writes each level set's progress in the preferences' "level_progress" table, keyed by
 * GameSession_levelSetKey. Reads go through GameSession_levelSetProgress, which rebuilds a
 * LevelSetProgress sized to the set's current level count and skips any stored value that does not
 * fit. Completing a level, beating the best score and trimming each read that progress first,
 * change it, and hand it to storeProgress. storeProgress rewrites only that set's entry in a fresh
 * table and saves the preferences. Forgetting a set deletes its entry but leaves the saving to the
 * caller.
 */
#include "session/GameSessionProgress.h"

#include "session/GameSession.h"

#include <limits>

namespace {

// Every type whose enum value lies from DATA_TYPE_INT8 to DATA_TYPE_UINT64 counts as a whole
// number; a null value does not.
bool isInteger(const DataValue* value) {
    return value != nullptr && value->type >= DATA_TYPE_INT8 && value->type <= DATA_TYPE_UINT64;
}

// A stored whole number that is not negative, or -1.
int64_t storedCount(const DataValue* value) {
    if (!isInteger(value)) {
        return -1;
    }
    // An unsigned value above the largest int64_t cannot be returned as a count, so it maps to -1
    // like a negative one; for example, 2^63 gives -1.
    if (value->type == DATA_TYPE_UINT64) {
        const uint64_t number = valueGetUInt64(value);
        return number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? -1
                   : static_cast<int64_t>(number);
    }
    // Every other integer type is read as int64_t, and a negative number gives -1, so callers test
    // for >= 0 to find a usable count.
    const int64_t number = valueGetInt64(value);
    return number < 0 ? -1 : number;
}

// Callers treat a nullptr result as no progress stored at all.
const HashTable* storedTable(const GameSession& session) {
    return valueGetHashTable(Preferences_get(*session.preferences, GAME_SESSION_PROGRESS_KEY));
}

// An index past levelSetCount, or an empty slot, gives 0 levels, so progress read for it has an
// empty completed vector.
uint32_t levelCountOf(const GameSession& session, uint32_t setIndex) {
    const LevelSetModel* set = setIndex < session.levelSetCount ? session.levelSets[setIndex].get() : nullptr;
    return set != nullptr ? set->levelCount : 0;
}

// Writes the set's entry from the progress (so a damaged entry comes out clean), keeping every other
// set's entry as it was, and saves the preferences.
void storeProgress(GameSession& session, const std::string& key, const LevelSetProgress& progress) {
    // Without a stored table, the entry goes into an empty one.
    const HashTable* stored = storedTable(session);
    std::unique_ptr<HashTable> table = stored != nullptr ? hashCopy(*stored) : hashCreate();
    // Only completed levels are written, as their indexes: completed {true, false, true} becomes
    // [0, 2].
    auto completed = arrayCreate();
    for (uint32_t i = 0; i < progress.completed.size(); i++) {
        if (progress.completed[i]) {
            arrayAppend(*completed, valueCreateUInt32(i));
        }
    }
    auto entry = hashCreate();
    hashSet(*entry, "completed", valueCreateArray(std::move(completed)));
    hashSet(*entry, "best_score", valueCreateInt64(progress.bestScore));
    // The set's whole entry is replaced, so any key it held besides "completed" and "best_score"
    // is dropped.
    hashSet(*table, key.c_str(), valueCreateHashTable(std::move(entry)));
    Preferences_set(*session.preferences, GAME_SESSION_PROGRESS_KEY, valueCreateHashTable(std::move(table)));
    GameSession_savePreferences(session);
}

} // namespace

// Levels past the vector are never reachable, and with an empty vector no level is. For example,
// with completed {true, false, false}, levels 0 and 1 are reachable and level 2 is not.
bool LevelSetProgress_isReachable(const LevelSetProgress& progress, uint32_t levelIndex) {
    if (levelIndex >= progress.completed.size()) {
        return false;
    }
    return levelIndex == 0 || progress.completed[levelIndex] || progress.completed[levelIndex - 1];
}

// For example, {true, true, false} gives 2. All completed gives 0, and so does an empty set.
uint32_t LevelSetProgress_firstOpenLevel(const LevelSetProgress& progress) {
    for (uint32_t i = 0; i < progress.completed.size(); i++) {
        if (!progress.completed[i] && LevelSetProgress_isReachable(progress, i)) {
            return i;
        }
    }
    return 0;
}

// Built-in sets are keyed by their resource file name, imported ones by entry setIndex - 4 of
// importedLevelSets, so setIndex 5 reads entry 1. A nullptr path gives an empty key, which every
// caller here treats as nothing stored.
std::string GameSession_levelSetKey(const GameSession& session, uint32_t setIndex) {
    if (setIndex >= session.levelSetCount) {
        return std::string();
    }
    if (setIndex < GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT) {
        return GameSession_builtInLevelSetFileName(setIndex);
    }
    const char* path = valueGetString(associativeArrayGetValueAtIndex(
        *session.importedLevelSets, setIndex - GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT));
    return path != nullptr ? std::string(path) : std::string();
}

// Only pointers are compared, so an equal copy such as testLevelSet gives -1, and so does a null
// set (the loop condition stops at once).
int32_t GameSession_indexOfLevelSet(const GameSession& session, const LevelSetModel* set) {
    for (uint32_t i = 0; set != nullptr && i < session.levelSetCount; i++) {
        if (session.levelSets[i].get() == set) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

LevelSetProgress GameSession_levelSetProgress(const GameSession& session, uint32_t setIndex) {
    LevelSetProgress progress;
    const uint32_t levelCount = levelCountOf(session, setIndex);
    // The completed vector always has the set's current level count, whatever is stored.
    progress.completed.assign(levelCount, false);
    const std::string key = GameSession_levelSetKey(session, setIndex);
    const HashTable* table = storedTable(session);
    const HashTable* entry =
        table != nullptr && !key.empty() ? valueGetHashTable(hashGet(*table, key.c_str())) : nullptr;
    // No key, no table or no entry leaves every level not completed and bestScore at 0.
    if (entry == nullptr) {
        return progress;
    }
    if (const DataArray* completed = valueGetArray(hashGet(*entry, "completed"))) {
        for (size_t i = 0; i < arrayGetCount(*completed); i++) {
            const int64_t level = storedCount(arrayGet(*completed, i));
            // Each index counts once, so completedCount is the number of distinct valid indexes:
            // [0, 0, 7] in a 5-level set gives completedCount 1.
            if (level >= 0 && level < static_cast<int64_t>(levelCount) && !progress.completed[level]) {
                progress.completed[level] = true;
                progress.completedCount++;
            }
        }
    }
    // A missing, negative or non-integer best_score gives -1 from storedCount, which is raised to
    // 0.
    progress.bestScore = std::max<int64_t>(storedCount(hashGet(*entry, "best_score")), 0);
    return progress;
}

void GameSession_recordLevelCompleted(GameSession& session, const LevelSetModel* set, uint32_t levelIndex) {
    const int32_t setIndex = GameSession_indexOfLevelSet(session, set);
    // setIndex is tested first, so set is dereferenced only when it was found among the sets and
    // is therefore not null.
    if (setIndex < 0 || levelIndex >= set->levelCount) {
        return;
    }
    // Reading back through the defensive reader means storeProgress writes a clean entry, even
    // when the stored one was damaged.
    LevelSetProgress progress = GameSession_levelSetProgress(session, static_cast<uint32_t>(setIndex));
    if (progress.completed[levelIndex]) {
        return; // already on file
    }
    progress.completed[levelIndex] = true;
    progress.completedCount++;
    storeProgress(session, GameSession_levelSetKey(session, static_cast<uint32_t>(setIndex)), progress);
}

bool GameSession_recordGameScore(GameSession& session, const LevelSetModel* set, int64_t score) {
    const int32_t setIndex = GameSession_indexOfLevelSet(session, set);
    if (setIndex < 0) {
        return false;
    }
    LevelSetProgress progress = GameSession_levelSetProgress(session, static_cast<uint32_t>(setIndex));
    // A score equal to the best changes nothing, and because bestScore starts at 0, a score of 0
    // or less is never recorded.
    if (score <= progress.bestScore) {
        return false;
    }
    progress.bestScore = score;
    storeProgress(session, GameSession_levelSetKey(session, static_cast<uint32_t>(setIndex)), progress);
    return true;
}

void GameSession_forgetProgress(GameSession& session, uint32_t setIndex) {
    // This must run while the set still sits at setIndex, because the key is looked up from that
    // slot.
    const std::string key = GameSession_levelSetKey(session, setIndex);
    const HashTable* stored = storedTable(session);
    if (key.empty() || stored == nullptr || !hashHas(*stored, key.c_str())) {
        return;
    }
    std::unique_ptr<HashTable> table = hashCopy(*stored);
    hashDelete(*table, key.c_str());
    // The new table replaces the stored one without saving.
    Preferences_set(*session.preferences, GAME_SESSION_PROGRESS_KEY, valueCreateHashTable(std::move(table)));
}

void GameSession_trimProgress(GameSession& session, uint32_t setIndex) {
    const std::string key = GameSession_levelSetKey(session, setIndex);
    const HashTable* stored = storedTable(session);
    const HashTable* entry =
        stored != nullptr && !key.empty() ? valueGetHashTable(hashGet(*stored, key.c_str())) : nullptr;
    const DataArray* completed = entry != nullptr ? valueGetArray(hashGet(*entry, "completed")) : nullptr;
    // An entry with no "completed" array has nothing to trim.
    if (completed == nullptr) {
        return;
    }
    const LevelSetProgress progress = GameSession_levelSetProgress(session, setIndex);
    // Rereading drops indexes that are out of range, duplicated or malformed, so a count different
    // from the stored array's length means something was dropped. For example, [0, 5, 6] after a
    // set shrinks to 5 levels gives 1 against 3, and the entry is rewritten.
    if (progress.completedCount != arrayGetCount(*completed)) {
        storeProgress(session, key, progress);
    }
}
