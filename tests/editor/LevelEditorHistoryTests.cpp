// The editor's history without a screen: snapshots give back equal levels, steps splice the set both
// ways, and a full history of crowded levels stays small.
#include "editor/LevelEditorHistory.h"
#include "editor/LevelEditorStroke.h"

#include <gtest/gtest.h>

namespace {

// Every slot holds a block with fields set all over, and all 40 powerups are placed.
std::unique_ptr<LevelModel> crowdedLevel(int32_t seed) {
    // Fills every slot, each with a kind, tile position, one switch ID, x and velocity derived
    // from the slot and seed, so two seeds give two different levels.
    auto level = LevelModel_create();
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        Block& block = level->blocks[slot];
        // The kind cycles through 1 to 20: for seed 3, slot 0 gets kind 4 and slot 17 gets kind 1.
        initBlockToPlace(block, 1 + (slot + seed) % 20);
        block.tileX = slot % LEVEL_WIDTH;
        block.tileY = slot / LEVEL_WIDTH;
        // Each block sets only one of its switch IDs, chosen by the slot, to a value from 0 to 15.
        block.switchIDs[slot % SWITCH_ID_COUNT] = (slot + seed) % 16;
        block.x = static_cast<float>(slot) * 0.5f;
        block.velocityY = static_cast<int16_t>(-seed);
    }
    for (int32_t i = 0; i < MAX_POWERUPS; i++) {
        // Powerups cycle through types 1 to 3; their rows start at 1 and grow by one every
        // LEVEL_WIDTH powerups.
        level->powerups[i] = Powerup{1 + i % 3, i % LEVEL_WIDTH, 1 + i / LEVEL_WIDTH};
    }
    level->powerupCount = MAX_POWERUPS;
    level->playerStartX = seed % 32;
    level->waterLevel = 123.0f + static_cast<float>(seed);
    level->waterSpeed = 0.05f;
    // Nonzero reserved and tile-row values make these fields part of what the snapshot round trip
    // must give back too.
    level->reserved = 0xBEEF;
    level->waterTileRow = 7;
    return level;
}

// Appends each seed's crowded level at the current end, so the set's order follows the seed list.
std::unique_ptr<LevelSetModel> setOf(std::initializer_list<int32_t> seeds) {
    auto set = LevelSetModel_create("History");
    for (int32_t seed : seeds) {
        LevelSetModel_addLevelAtIndex(*set, crowdedLevel(seed), set->levelCount);
    }
    return set;
}

TEST(LevelEditorHistory, ASnapshotGivesBackAnEqualLevel) {
    // An empty level and two crowded ones: the round trip must hold for both.
    const std::unique_ptr<LevelModel> levels[] = {LevelModel_create(), crowdedLevel(3), crowdedLevel(17)};
    for (const auto& level : levels) {
        const LevelEditorSnapshot snapshot = LevelEditorSnapshot_take(*level);
        EXPECT_TRUE(*LevelEditorSnapshot_restore(snapshot) == *level);
        // The packed records must take less than a quarter of the raw block array's size in bytes.
        EXPECT_LT(snapshot.packedRecords.size(), sizeof level->blocks / 4)
            << "the zero runs are squeezed out";
    }
}

// Each case names the first level of the run a step covers, that run's length before the change
// and its length after.
TEST(LevelEditorHistory, StepsSpliceTheSetBothWaysAndAnUnchangedSetRecordsNothing) {
    struct Case {
        const char* name;
        uint32_t levelIndex, levelCount, afterCount;
        void (*change)(LevelSetModel&);
    };
    // For example "add" covers an empty run at index 2 that becomes one level, and "delete" a
    // one-level run at index 0 that becomes none.
    const Case cases[] = {
        {"change", 1, 1, 1, [](LevelSetModel& set) { set.levels[1]->blocks[5].type = BLOCK_TYPE_ICE; }},
        {"add", 2, 0, 1, [](LevelSetModel& set) { LevelSetModel_addLevelAtIndex(set, crowdedLevel(9), 2); }},
        {"delete", 0, 1, 0, [](LevelSetModel& set) { LevelSetModel_deleteLevelAtIndex(set, 0); }},
        {"swap", 1, 2, 2, [](LevelSetModel& set) { LevelSetModel_swapLevels(set, 1, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = setOf({1, 2, 3});
        const auto before = LevelSetModel_copy(*set);
        LevelEditorHistory history;
        // Recording a run that did not change returns false and leaves nothing to undo.
        LevelEditorChange unchanged = LevelEditorChange_begin(*set, c.levelIndex, c.levelCount, 0);
        EXPECT_FALSE(LevelEditorHistory_record(history, *set, unchanged, c.levelCount, 0));
        EXPECT_FALSE(LevelEditorHistory_canUndo(history));

        // The last argument of begin is what undo gives back (2), and the last argument of record
        // is what redo gives back (1).
        LevelEditorChange change = LevelEditorChange_begin(*set, c.levelIndex, c.levelCount, 2);
        c.change(*set);
        const auto after = LevelSetModel_copy(*set);
        ASSERT_TRUE(LevelEditorHistory_record(history, *set, change, c.afterCount, 1));
        EXPECT_EQ(LevelEditorHistory_undo(history, *set), std::optional<uint32_t>(2));
        ASSERT_EQ(set->levelCount, before->levelCount);
        for (uint32_t i = 0; i < set->levelCount; i++) {
            EXPECT_TRUE(*set->levels[i] == *before->levels[i]) << i;
        }
        EXPECT_EQ(LevelEditorHistory_redo(history, *set), std::optional<uint32_t>(1));
        ASSERT_EQ(set->levelCount, after->levelCount);
        for (uint32_t i = 0; i < set->levelCount; i++) {
            EXPECT_TRUE(*set->levels[i] == *after->levels[i]) << i;
        }
        // With the only step redone, a second redo has nothing left to apply.
        EXPECT_FALSE(LevelEditorHistory_redo(history, *set));
    }
}

// The step recorded the deletion of level 1 from a two-level set.
TEST(LevelEditorHistory, AStepThatNoLongerFitsTheSetIsDroppedNotApplied) {
    auto set = setOf({1, 2});
    LevelEditorHistory history;
    LevelEditorChange change = LevelEditorChange_begin(*set, 1, 1, 1);
    LevelSetModel_deleteLevelAtIndex(*set, 1);
    ASSERT_TRUE(LevelEditorHistory_record(history, *set, change, 0, 0));
    // Something else took the set down to one level and then swapped in a level of its own.
    set->levels[0] = crowdedLevel(5);
    // Adding at 1 and deleting it again leaves one level whose level 0 is not the one the step
    // saw.
    LevelSetModel_addLevelAtIndex(*set, crowdedLevel(6), 1);
    LevelSetModel_deleteLevelAtIndex(*set, 1);
    // Undo puts the deleted level back at index 1, so the set has two levels again.
    ASSERT_TRUE(LevelEditorHistory_undo(history, *set).has_value());
    EXPECT_EQ(set->levelCount, 2u);
    // Undo once more with nothing left, and a redo whose run lies beyond the set.
    EXPECT_FALSE(LevelEditorHistory_undo(history, *set).has_value());
    // With level 1 gone, the redo would delete a level that is not there: it is refused, and the
    // step is dropped rather than kept for later.
    LevelSetModel_deleteLevelAtIndex(*set, 1);
    EXPECT_FALSE(LevelEditorHistory_redo(history, *set).has_value()) << "level 1 is gone";
    EXPECT_EQ(set->levelCount, 1u);
    EXPECT_FALSE(LevelEditorHistory_canRedo(history));
}

// 120 records are more than the history keeps, so the oldest fall out and only
// LEVEL_EDITOR_HISTORY_LIMIT steps remain.
TEST(LevelEditorHistory, OneHundredStepsOfCrowdedLevelsStayWellUnderTenMegabytes) {
    auto set = setOf({0});
    LevelEditorHistory history;
    for (int32_t i = 1; i <= 120; i++) {
        LevelEditorChange change = LevelEditorChange_begin(*set, 0, 1, 0);
        set->levels[0] = crowdedLevel(i);
        ASSERT_TRUE(LevelEditorHistory_record(history, *set, change, 1, 0));
    }
    EXPECT_EQ(history.steps.size(), LEVEL_EDITOR_HISTORY_LIMIT);
    const size_t bytes = LevelEditorHistory_memoryBytes(history);
    std::printf("100 steps of crowded full-level snapshots hold %zu bytes\n", bytes);
    // The bound is 8 MiB, which leaves a margin below the ten named in the test.
    EXPECT_LT(bytes, 8u * 1024u * 1024u);

    // A step of a plain level (a stroke across one row) costs far less.
    LevelEditorHistory_clear(history);
    // A fresh level; each step then fills one slot, slot i for step i.
    set->levels[0] = LevelModel_create();
    for (int32_t i = 0; i < 100; i++) {
        LevelEditorChange change = LevelEditorChange_begin(*set, 0, 1, 0);
        initBlockToPlace(set->levels[0]->blocks[i % BLOCK_COUNT], 1 + i % 20);
        ASSERT_TRUE(LevelEditorHistory_record(history, *set, change, 1, 0));
    }
    std::printf("100 one-row steps of a plain level hold %zu bytes\n",
                LevelEditorHistory_memoryBytes(history));
    EXPECT_LT(LevelEditorHistory_memoryBytes(history), 2u * 1024u * 1024u);
}

} // namespace
