#pragma once

// Small scenario levels for the physics tests, and a way to run replays on them step by step.

#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "model/Collision.h"
#include "model/LevelModel.h"
#include "model/PlayerModel.h"
#include "model/Replay.h"

namespace physics_test {

// An empty level (stone floor in row 29) whose water stays far below unless a test raises it.
inline std::unique_ptr<LevelModel> makeLevel(int32_t startX = 16, int32_t startY = 28) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->playerStartX = startX;
    level->playerStartY = startY;
    level->waterSpeed = 0.0f;
    return level;
}

inline void setWater(LevelModel& level, float waterLevel, float waterSpeed = 0.0f) {
    LevelModel_setWaterLevel(level, waterLevel);
    level.waterSpeed = waterSpeed;
}

// Places a fresh block of a kind in a slot; free-moving kinds start at the slot's centre.
inline Block& place(LevelModel& level, int32_t column, int32_t row, int32_t type) {
    Block& block = level.blocks[column + LEVEL_WIDTH * row];
    block = Block();
    block.type = type;
    block.tileX = column;
    block.tileY = row;
    if (BlockType_isFreeMoving(type)) {
        block.x = static_cast<float>(16 * column + 8);
        block.y = static_cast<float>(16 * row + 8);
    }
    return block;
}

inline Block& blockAt(LevelModel& level, int32_t column, int32_t row) {
    return level.blocks[column + LEVEL_WIDTH * row];
}

inline int32_t slotOf(const LevelModel& level, const Block* block) {
    return block != nullptr ? static_cast<int32_t>(block - level.blocks) : -1;
}

inline void addPowerup(LevelModel& level, int32_t type, int32_t column, int32_t row) {
    Powerup& powerup = level.powerups[level.powerupCount++];
    powerup.type = type;
    powerup.tileX = column;
    powerup.tileY = row;
}

// The player's state after one step of a replay run.
struct Snapshot {
    int32_t step = 0;
    float x = 0.0f;
    float y = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    int32_t standing = -1;
    bool onLadder = false;
    bool inWater = false;
    int64_t breath = 0;
    int16_t keys = 0;
    uint16_t levelPoints = 0;
    int16_t lives = 0;
    uint8_t animationState = 0;
    std::vector<std::string> sounds; // played during this step
};

struct ReplayTrace {
    std::unique_ptr<ReplayRunner> runner;
    ReplayResult result;
    std::vector<Snapshot> steps; // steps[k - 1] is the state after step k

    const Snapshot& after(int32_t step) const { return steps.at(static_cast<size_t>(step - 1)); }
    LevelModel& level() const { return *runner->level; }
    PlayerModel& player() const { return *runner->player; }
    int32_t countSound(const std::string& name) const {
        int32_t count = 0;
        for (const Snapshot& snapshot : steps) {
            for (const std::string& sound : snapshot.sounds) {
                count += sound == name ? 1 : 0;
            }
        }
        return count;
    }
};

inline void recordStep(const ReplayRunner& runner, void* context) {
    ReplayTrace& run = *static_cast<ReplayTrace*>(context);
    const PlayerModel& player = *runner.player;
    Snapshot snapshot;
    snapshot.step = runner.tickCount;
    snapshot.x = player.x;
    snapshot.y = player.y;
    snapshot.velocityX = player.velocityX;
    snapshot.velocityY = player.velocityY;
    snapshot.standing = slotOf(*runner.level, player.standingBlock);
    snapshot.onLadder = player.onLadder;
    snapshot.inWater = player.inWater;
    snapshot.breath = player.breath;
    snapshot.keys = player.keys;
    snapshot.levelPoints = player.levelPoints;
    snapshot.lives = player.lives;
    snapshot.animationState = player.animationState;
    snapshot.sounds = AudioManager_playedSounds();
    AudioManager_clearPlayedSounds();
    run.steps.push_back(snapshot);
}

// Runs replay text on a copy of level for at most maxSteps steps. A malformed replay fails the caller's
// expectations through an empty run with outcome REPLAY_OUTCOME_NONE.
inline ReplayTrace runReplay(const LevelModel& level, const std::string& text, int32_t maxSteps) {
    ReplayTrace run;
    Replay replay;
    std::string error;
    if (!Replay_parse(text, replay, error)) {
        ADD_FAILURE() << "replay: " << error;
        return run;
    }
    run.runner = ReplayRunner_create(level, replay);
    AudioManager_clearPlayedSounds();
    run.result = ReplayRunner_run(*run.runner, maxSteps, recordStep, &run);
    return run;
}

} // namespace physics_test
