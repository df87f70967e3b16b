#include "model/LevelSetModel.h"

#include <cstring>
#include <utility>

namespace {

// The first LEVEL_SET_NAME_MAX bytes, cut back to the start of a UTF-8 sequence so that a name that is
// too long never ends in half a character (names end up in the JSON preferences).
std::string limitName(const char* name) {
    if (name == nullptr) {
        return std::string();
    }
    size_t length = strnlen(name, LEVEL_SET_NAME_MAX + 1);
    if (length <= static_cast<size_t>(LEVEL_SET_NAME_MAX)) {
        return std::string(name, length);
    }
    length = LEVEL_SET_NAME_MAX;
    // name[length] is the first byte left out; while it continues a sequence, leave out its lead too.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
        length--;
    }
    return std::string(name, length);
}

} // namespace

LevelSetModel::LevelSetModel(const char* name) : name(limitName(name)) {}

LevelSetModel::LevelSetModel(const LevelSetModel& other)
    : VarnObject(other), levelCount(other.levelCount), name(other.name) {
    levels.reserve(other.levels.size());
    for (const std::unique_ptr<LevelModel>& level : other.levels) {
        levels.push_back(LevelModel_copy(*level));
    }
}

LevelSetModel& LevelSetModel::operator=(const LevelSetModel& other) {
    if (this != &other) {
        LevelSetModel copy(other);
        levelCount = copy.levelCount;
        levels = std::move(copy.levels);
        name = std::move(copy.name);
    }
    return *this;
}

std::unique_ptr<LevelSetModel> LevelSetModel_create(const char* name) {
    return std::make_unique<LevelSetModel>(name);
}

bool LevelSetModel_init(LevelSetModel& set, const char* name) {
    // The name may point into the set's own name, so it is taken before the set is cleared.
    std::string limited = limitName(name);
    set.levels.clear();
    set.levelCount = 0;
    set.name = std::move(limited);
    return true;
}

std::unique_ptr<LevelSetModel> LevelSetModel_copy(const LevelSetModel& set) {
    return std::make_unique<LevelSetModel>(set);
}

bool LevelSetModel_initCopy(LevelSetModel& storage, const LevelSetModel& set) {
    storage = set;
    return true;
}

std::unique_ptr<LevelModel> LevelSetModel_copyLevelAtIndex(const LevelSetModel& set, uint32_t index) {
    if (index >= set.levelCount || index >= set.levels.size()) {
        return nullptr;
    }
    return LevelModel_copy(*set.levels[index]);
}

void LevelSetModel_swapLevels(LevelSetModel& set, uint32_t indexA, uint32_t indexB) {
    if (indexA >= set.levelCount || indexB >= set.levelCount || set.levelCount > set.levels.size()) {
        return;
    }
    std::swap(set.levels[indexA], set.levels[indexB]);
}

bool LevelSetModel_addLevelAtIndex(LevelSetModel& set, std::unique_ptr<LevelModel>&& level, uint32_t index) {
    if (level == nullptr || set.levelCount >= static_cast<uint32_t>(MAX_LEVELS_PER_SET) ||
        index > set.levelCount || set.levelCount != set.levels.size()) {
        return false;
    }
    set.levels.insert(set.levels.begin() + index, std::move(level));
    set.levelCount++;
    return true;
}

void LevelSetModel_deleteLevelAtIndex(LevelSetModel& set, uint32_t index) {
    if (index >= set.levelCount || set.levelCount < 2 || set.levelCount != set.levels.size()) {
        return;
    }
    set.levels.erase(set.levels.begin() + index);
    set.levelCount--;
}
