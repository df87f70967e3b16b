// Simulation steps per second: the player step with the level simulation inside it, on an ordinary level
// and on one crowded with free-moving blocks.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "audio/AudioManager.h"
#include "model/LevelModel.h"
#include "model/Replay.h"

namespace {

Block& place(LevelModel& level, int32_t column, int32_t row, int32_t type) {
    Block& block = level.blocks[column + LEVEL_WIDTH * row];
    block = Block();
    block.type = type;
    block.tileX = column;
    block.tileY = row;
    block.x = static_cast<float>(TILE_SIZE * column + HALF_TILE_SIZE);
    block.y = static_cast<float>(TILE_SIZE * row + HALF_TILE_SIZE);
    return block;
}

// Platforms every four rows with ladders, a few of each special kind, a handful of free blocks and slowly
// rising water: the mix of a typical level.
std::unique_ptr<LevelModel> ordinaryLevel() {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->waterLevel = -100.0f;
    level->waterSpeed = 0.05f;
    for (int32_t row = 25; row >= 5; row -= 4) {
        for (int32_t column = 2; column < 30; column++) {
            if (column % 9 != row % 9) {
                place(*level, column, row, column % 7 == 0 ? BLOCK_TYPE_STICKY : BLOCK_TYPE_STONE);
            }
        }
        for (int32_t ladderRow = row; ladderRow < row + 4; ladderRow++) {
            place(*level, (row * 5) % 28 + 2, ladderRow, BLOCK_TYPE_LADDER);
        }
    }
    Block& phasing = place(*level, 6, 24, BLOCK_TYPE_PHASING);
    phasing.onPeriod = 2;
    phasing.offPeriod = 1;
    place(*level, 9, 20, BLOCK_TYPE_BLUE_SPONGE);
    place(*level, 12, 16, BLOCK_TYPE_YELLOW_SPONGE);
    place(*level, 14, 28, BLOCK_TYPE_SWITCH).switchID = 1;
    place(*level, 20, 24, BLOCK_TYPE_SWITCHABLE).switchIDs[0] = 1;
    place(*level, 24, 28, BLOCK_TYPE_PUSHABLE);
    place(*level, 8, 12, BLOCK_TYPE_FLOATING);
    place(*level, 18, 16, BLOCK_TYPE_ICE);
    Block& lift = place(*level, 27, 20, BLOCK_TYPE_MOVING);
    lift.direction = DIRECTION_LEFT;
    lift.speed = 8192 * 8;
    Block& shuttle = place(*level, 4, 10, BLOCK_TYPE_MOVING);
    shuttle.direction = DIRECTION_RIGHT;
    shuttle.speed = 8192 * 4;
    for (int32_t index = 0; index < 20; index++) {
        Powerup& powerup = level->powerups[level->powerupCount++];
        powerup.type = 1 + index % 3;
        powerup.tileX = 2 + index;
        powerup.tileY = 28 - 4 * (index % 6);
    }
    return level;
}

// Rows of floating, pushable and ice blocks stacked on each other from firstRow down, with moving blocks
// among them when asked for, in water that rises through them from waterLevel.
std::unique_ptr<LevelModel> crowdedLevel(int32_t firstRow, bool withMovingBlocks, float waterLevel) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->waterLevel = waterLevel;
    level->waterSpeed = 0.2f;
    const int32_t kinds[] = {BLOCK_TYPE_FLOATING, BLOCK_TYPE_PUSHABLE, BLOCK_TYPE_ICE};
    for (int32_t row = firstRow; row < LEVEL_HEIGHT - 2; row++) {
        for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
            if (column == 16 || (row + column) % 3 == 0) {
                continue;
            }
            if (withMovingBlocks && (row * 7 + column) % 11 == 0) {
                Block& moving = place(*level, column, row, BLOCK_TYPE_MOVING);
                moving.direction = (row + column) % 2; // along the rows
                moving.speed = 8192 * (1 + (row + column) % 8);
            } else {
                place(*level, column, row, kinds[(row + column) % 3]);
            }
        }
    }
    return level;
}

// Walks back and forth, jumps now and then, climbs and acts: about ten minutes of play.
Replay playerInput() {
    std::string text = "0 +right\n";
    for (int32_t step = 1; step < REPLAY_DEFAULT_MAX_STEPS; step += 45) {
        text += std::to_string(step) + " +jump\n";
        if (step % 4 == 1) {
            text += std::to_string(step) + (step % 8 == 1 ? " +left\n" : " +right\n");
        }
        if (step % 5 == 2) {
            text += std::to_string(step) + " +up\n" + std::to_string(step + 20) + " -up\n";
            text += std::to_string(step + 20) + " +action\n";
        }
    }
    Replay replay;
    std::string error;
    Replay_parse(text, replay, error);
    return replay;
}

void runSteps(benchmark::State& state, const LevelModel& level) {
    const Replay replay = playerInput();
    std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, replay);
    int64_t steps = 0;
    for (auto _ : state) {
        if (runner->outcome != REPLAY_OUTCOME_NONE || runner->tickCount >= REPLAY_DEFAULT_MAX_STEPS) {
            state.PauseTiming();
            runner = ReplayRunner_create(level, replay);
            AudioManager_clearPlayedSounds();
            state.ResumeTiming();
        }
        ReplayRunner_step(*runner);
        steps++;
        if ((steps & 4095) == 0) {
            state.PauseTiming();
            AudioManager_clearPlayedSounds();
            state.ResumeTiming();
        }
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

void BM_OrdinaryLevel(benchmark::State& state) {
    const std::unique_ptr<LevelModel> level = ordinaryLevel();
    runSteps(state, *level);
}

void runCrowded(benchmark::State& state, const LevelModel& level) {
    int32_t freeBlocks = 0;
    for (const Block& block : level.blocks) {
        freeBlocks += BlockType_isFreeMoving(block.type) ? 1 : 0;
    }
    state.counters["free_blocks"] = freeBlocks;
    runSteps(state, level);
}

// Nearly every tile of rows 4 to 27 holds a free block: the worst a level can get.
void BM_CrowdedLevel(benchmark::State& state) {
    runCrowded(state, *crowdedLevel(4, true, 0.0f));
}

// About 220 floating, pushable and ice blocks in water: a crowded level that a designer might make.
void BM_CrowdedLooseBlocks(benchmark::State& state) {
    runCrowded(state, *crowdedLevel(17, false, 160.0f));
}

BENCHMARK(BM_OrdinaryLevel);
BENCHMARK(BM_CrowdedLevel);
BENCHMARK(BM_CrowdedLooseBlocks);

} // namespace
