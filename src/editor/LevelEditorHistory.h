#pragma once

#include "model/LevelModel.h"
#include "model/LevelSetModel.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

// The editor's undo and redo. Every change to the edited set is one step: the levels it touched as they
// were before and as they are after. A step replaces a run of levels at one position, which covers
// every kind of change: a changed level (one level before, one after), an added level (none before, one
// after), a deleted level (one before, none after) and two swapped levels (two before, two after).
//
// Levels are held as compact snapshots: a level's blocks are mostly zero bytes, so a snapshot keeps its
// block and powerup records with the runs of zero bytes squeezed out, and gives back an equal level in
// every field.

struct LevelEditorSnapshot {
    int32_t playerStartX = 0;
    int32_t playerStartY = 0;
    uint32_t powerupCount = 0;
    float waterLevel = 0.0f;
    float waterSpeed = 0.0f;
    int32_t reserved = 0;
    int32_t waterTileRow = 0;
    std::vector<uint8_t> packedRecords; // the 960 blocks and 40 powerups, zero runs packed
};

LevelEditorSnapshot LevelEditorSnapshot_take(const LevelModel& level);
std::unique_ptr<LevelModel> LevelEditorSnapshot_restore(const LevelEditorSnapshot& snapshot);
// The heap memory the snapshot holds, its own record included.
size_t LevelEditorSnapshot_memoryBytes(const LevelEditorSnapshot& snapshot);

struct LevelEditorStep {
    uint32_t levelIndex = 0; // where the run of levels starts
    std::vector<LevelEditorSnapshot> before;
    std::vector<LevelEditorSnapshot> after;
    uint32_t shownBefore = 0; // the editor's current level before the change (shown after an undo)
    uint32_t shownAfter = 0;  // and after it (shown after a redo)
};

// Steps kept; a change beyond it forgets the oldest.
constexpr size_t LEVEL_EDITOR_HISTORY_LIMIT = 100;

struct LevelEditorHistory {
    std::deque<LevelEditorStep> steps; // oldest first
    size_t doneCount = 0;              // steps[0, doneCount) are applied; the rest can be redone
};

// A change in progress: the levels it may touch, copied before the change. A drag keeps one open from
// the press to the release.
struct LevelEditorChange {
    uint32_t levelIndex = 0;
    std::vector<std::unique_ptr<LevelModel>> before;
    uint32_t shownBefore = 0;
};

// Copies levelCount levels of the set from levelIndex (as many as there are).
LevelEditorChange LevelEditorChange_begin(const LevelSetModel& set, uint32_t levelIndex, uint32_t levelCount,
                                          uint32_t shownBefore);
// Ends the change with afterCount levels now at its position: answers false and records nothing when the
// set holds the same levels as before, otherwise records the step (forgetting the steps that could be
// redone, and the oldest beyond the limit) and answers true.
bool LevelEditorHistory_record(LevelEditorHistory& history, const LevelSetModel& set,
                               const LevelEditorChange& change, uint32_t afterCount, uint32_t shownAfter);
bool LevelEditorHistory_canUndo(const LevelEditorHistory& history);
bool LevelEditorHistory_canRedo(const LevelEditorHistory& history);
// Puts the set back as it was before the last applied step; answers the level to show, or nothing when
// there is no step to undo (or the set no longer fits the step, which then is dropped with the rest).
std::optional<uint32_t> LevelEditorHistory_undo(LevelEditorHistory& history, LevelSetModel& set);
// Applies the next undone step again; answers the level to show, or nothing.
std::optional<uint32_t> LevelEditorHistory_redo(LevelEditorHistory& history, LevelSetModel& set);
void LevelEditorHistory_clear(LevelEditorHistory& history);
// The heap memory the history holds.
size_t LevelEditorHistory_memoryBytes(const LevelEditorHistory& history);
