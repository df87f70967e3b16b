/*
 * Checks LevelSetModel, a named set of owned levels whose levels vector must always agree with
 * levelCount. The cases cover the 64-byte name limit, deep copies, and insertion, deletion and
 * swapping at and beyond the ends of the list. An index past the end is either ignored or makes
 * the call return false. A rejected level stays with the caller.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/LevelSetModel.h"

namespace {

// A set of count levels, level i marked by playerStartX = i.
std::unique_ptr<LevelSetModel> markedSet(uint32_t count) {
    // Each level is appended at index i, which equals the current count, so level i ends up at
    // position i with playerStartX = i.
    std::unique_ptr<LevelSetModel> set = LevelSetModel_create("marked");
    for (uint32_t i = 0; i < count; i++) {
        std::unique_ptr<LevelModel> level = LevelModel_create();
        level->playerStartX = static_cast<int32_t>(i);
        EXPECT_TRUE(LevelSetModel_addLevelAtIndex(*set, std::move(level), i));
    }
    return set;
}

std::vector<int32_t> marks(const LevelSetModel& set) {
    std::vector<int32_t> result;
    // Every check through marks also asserts that the vector size matches levelCount.
    EXPECT_EQ(set.levels.size(), set.levelCount);
    for (const auto& level : set.levels) {
        result.push_back(level->playerStartX);
    }
    return result;
}

} // namespace

TEST(LevelSetModel, NameKeepsAtMost64Bytes) {
    EXPECT_EQ(LevelSetModel_create("easy.lvl")->name, "easy.lvl");
    EXPECT_EQ(LevelSetModel_create(nullptr)->name, "");
    EXPECT_EQ(LevelSetModel_create(std::string(64, 'a').c_str())->name, std::string(64, 'a'));
    // A 200-byte name keeps only its first 64 bytes.
    EXPECT_EQ(LevelSetModel_create(std::string(200, 'b').c_str())->name, std::string(64, 'b'));
    // A character that would be cut in half is left out whole.
    std::string name = std::string(63, 'c') + "\xC3\xA9" + "tail";
    // 63 bytes plus the two-byte é would make 65, so the whole character is dropped. With 62 bytes
    // it fits in exactly 64.
    EXPECT_EQ(LevelSetModel_create(name.c_str())->name, std::string(63, 'c'));
    name = std::string(62, 'c') + "\xC3\xA9" + "tail";
    EXPECT_EQ(LevelSetModel_create(name.c_str())->name, std::string(62, 'c') + "\xC3\xA9");

    std::unique_ptr<LevelSetModel> set = markedSet(2);
    // Re-initialising with the set's own name string keeps the name and drops every level.
    EXPECT_TRUE(LevelSetModel_init(*set, set->name.c_str()));
    EXPECT_EQ(set->name, "marked");
    EXPECT_EQ(set->levelCount, 0u);
    EXPECT_TRUE(set->levels.empty());
}

TEST(LevelSetModel, CopiesDoNotAlias) {
    std::unique_ptr<LevelSetModel> set = markedSet(3);
    std::unique_ptr<LevelSetModel> copy = LevelSetModel_copy(*set);
    EXPECT_EQ(copy->name, "marked");
    EXPECT_EQ(marks(*copy), (std::vector<int32_t>{0, 1, 2}));
    for (uint32_t i = 0; i < 3; i++) {
        // Each copied level is a separate object with equal content.
        EXPECT_NE(copy->levels[i].get(), set->levels[i].get());
        EXPECT_EQ(*copy->levels[i], *set->levels[i]);
    }
    // Changing a level inside the copy and reordering the copy must leave the original untouched.
    copy->levels[1]->blocks[0].type = BLOCK_TYPE_FIRE;
    LevelSetModel_swapLevels(*copy, 0, 2);
    EXPECT_EQ(set->levels[1]->blocks[0].type, BLOCK_TYPE_NONE);
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{0, 1, 2}));

    LevelSetModel storage("other");
    EXPECT_TRUE(LevelSetModel_initCopy(storage, *set));
    EXPECT_EQ(storage.name, "marked");
    EXPECT_EQ(marks(storage), (std::vector<int32_t>{0, 1, 2}));

    std::unique_ptr<LevelModel> level = LevelSetModel_copyLevelAtIndex(*set, 2);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->playerStartX, 2);
    EXPECT_NE(level.get(), set->levels[2].get());
    // Index 3 equals the count, so no level is there and the result is nullptr.
    EXPECT_EQ(LevelSetModel_copyLevelAtIndex(*set, 3), nullptr);
}

TEST(LevelSetModel, InsertionAtItsLimits) {
    std::unique_ptr<LevelSetModel> set = markedSet(3);
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->playerStartX = 7;
    // Index 4 is past the end of a three-level set. The call fails without taking the level, so
    // the unique_ptr still holds it.
    EXPECT_FALSE(LevelSetModel_addLevelAtIndex(*set, std::move(level), 4)); // beyond the end
    ASSERT_NE(level, nullptr);                                              // still the caller's
    EXPECT_TRUE(LevelSetModel_addLevelAtIndex(*set, std::move(level), 1));
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{0, 7, 1, 2}));
    level = LevelModel_create();
    level->playerStartX = 8;
    // Now the count is 4, so index 4 appends.
    EXPECT_TRUE(LevelSetModel_addLevelAtIndex(*set, std::move(level), 4)); // at the end
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{0, 7, 1, 2, 8}));
    EXPECT_FALSE(LevelSetModel_addLevelAtIndex(*set, nullptr, 0));

    std::unique_ptr<LevelSetModel> full = markedSet(MAX_LEVELS_PER_SET);
    level = LevelModel_create();
    // A full set of MAX_LEVELS_PER_SET (100 here) refuses even an insert at index 0. The level
    // stays with the caller and the set is unchanged.
    EXPECT_FALSE(LevelSetModel_addLevelAtIndex(*full, std::move(level), 0));
    EXPECT_NE(level, nullptr);
    EXPECT_EQ(full->levelCount, 100u);
    EXPECT_EQ(full->levels[0]->playerStartX, 0);
}

TEST(LevelSetModel, DeletionAndSwappingAtTheirLimits) {
    std::unique_ptr<LevelSetModel> set = markedSet(4);
    // Index 4 equals the count, so nothing is deleted.
    LevelSetModel_deleteLevelAtIndex(*set, 4);
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{0, 1, 2, 3}));
    LevelSetModel_deleteLevelAtIndex(*set, 1);
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{0, 2, 3}));
    LevelSetModel_deleteLevelAtIndex(*set, 2);
    LevelSetModel_deleteLevelAtIndex(*set, 0);
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{2}));
    // Deleting never removes the only remaining level.
    LevelSetModel_deleteLevelAtIndex(*set, 0); // the last level stays
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{2}));

    set = markedSet(3);
    // A swap with index 3, one past the end, is ignored in either argument order. Swapping an
    // index with itself also changes nothing.
    LevelSetModel_swapLevels(*set, 0, 3);
    LevelSetModel_swapLevels(*set, 3, 0);
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{0, 1, 2}));
    LevelSetModel_swapLevels(*set, 2, 0);
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{2, 1, 0}));
    LevelSetModel_swapLevels(*set, 1, 1);
    EXPECT_EQ(marks(*set), (std::vector<int32_t>{2, 1, 0}));
}
