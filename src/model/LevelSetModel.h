#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/VarnObject.h"
#include "model/LevelModel.h"

// An ordered, named set of levels. It owns its levels; levelCount always equals levels.size() as long
// as levels are added and removed only through the operations below.
struct LevelSetModel : VarnObject {
    uint32_t levelCount = 0;                         // 0 to MAX_LEVELS_PER_SET
    std::vector<std::unique_ptr<LevelModel>> levels; // in play order, never null
    std::string name;                                // at most LEVEL_SET_NAME_MAX bytes

    explicit LevelSetModel(const char* name);
    LevelSetModel(const LevelSetModel& other); // deep copy
    LevelSetModel& operator=(const LevelSetModel& other);
};

// A set with no levels and the first LEVEL_SET_NAME_MAX bytes of name (nullptr counts as "").
std::unique_ptr<LevelSetModel> LevelSetModel_create(const char* name);
// Resets set to an empty set of that name; answers true.
bool LevelSetModel_init(LevelSetModel& set, const char* name);
// Deep copy: every level is copied.
std::unique_ptr<LevelSetModel> LevelSetModel_copy(const LevelSetModel& set);
bool LevelSetModel_initCopy(LevelSetModel& storage, const LevelSetModel& set);

// A copy of the level at index, or nullptr when index is not below levelCount.
std::unique_ptr<LevelModel> LevelSetModel_copyLevelAtIndex(const LevelSetModel& set, uint32_t index);
// Exchanges two levels; nothing unless both indexes are below levelCount.
void LevelSetModel_swapLevels(LevelSetModel& set, uint32_t indexA, uint32_t indexB);
// Inserts level at index (0 to levelCount) and answers true. Refused (false, and level is left with the
// caller) when the set already holds MAX_LEVELS_PER_SET levels, index is above levelCount or level is
// null.
bool LevelSetModel_addLevelAtIndex(LevelSetModel& set, std::unique_ptr<LevelModel>&& level, uint32_t index);
// Disposes and removes the level at index; nothing when index is not below levelCount or the set has
// fewer than 2 levels, so a set never becomes empty this way.
void LevelSetModel_deleteLevelAtIndex(LevelSetModel& set, uint32_t index);
