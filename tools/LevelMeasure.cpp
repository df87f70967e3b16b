/*
 * Runs a level's proof replay once with a step callback that records the player's height, the
 * water level and counts of idle, riding, hazard and underwater steps. From that recorded path it
 * then works out how far ahead the water could be before it catches or drowns the player, using
 * binary searches over simulated leads. For water that does not rise, it replays the proof after a
 * growing delay at the start instead. Optionally, each jump press is moved earlier and later and
 * the replay rerun to count misses, and all of these are weighted into one difficulty.
 */
#include "LevelMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/PlayerModel.h"

namespace {

// What the previous step left, to tell standing still and being carried apart.
struct PathRecorder {
    // The path the callback appends to; LevelPath_run points it at its local result before the run
    // starts.
    LevelPath* path = nullptr;
    // Player position after the previous step, seeded from the start position so the first step's
    // move is measured from the spawn point.
    float lastX = 0.0f;
    float lastY = 0.0f;
    // The block stood on in the previous step; riding is only recognised when the same block is
    // stood on two steps running.
    const Block* standing = nullptr;
    // That block's position at the previous step, to measure how far it moved since.
    float standingX = 0.0f;
    float standingY = 0.0f;
    // The current run of idle or riding steps, reset to 0 on any other step.
    int32_t wait = 0;
    // The current run of steps in water, reset when the player leaves it.
    int32_t dive = 0;
    // Filled once before the run so each step only scans these slots, not every block.
    std::vector<int32_t> hazardSlots; // deadly and fire blocks
};

constexpr float STILL = 0.01f;                   // pixels a step that count as not moving
// Tested per axis, so the reach is a square three tiles wide around each hazard centre, not a
// circle.
constexpr float HAZARD_REACH = 1.5f * TILE_SIZE; // centre to centre

// The step callback LevelPath_run hands to ReplayRunner_run together with the recorder as context.
void recordStep(const ReplayRunner& runner, void* context) {
    PathRecorder& recorder = *static_cast<PathRecorder*>(context);
    LevelPath& path = *recorder.path;
    const PlayerModel& player = *runner.player;
    path.playerY.push_back(player.y);
    path.waterLevel.push_back(runner.level->waterLevel);

    const float moveX = player.x - recorder.lastX;
    const float moveY = player.y - recorder.lastY;
    const Block* block = player.standingBlock;
    bool riding = false;
    // A block first landed on this step never counts as riding, since its previous position is
    // unknown.
    if (block != nullptr && block == recorder.standing && BlockType_isFreeMoving(block->type)) {
        const float blockX = block->x - recorder.standingX;
        const float blockY = block->y - recorder.standingY;
        // Riding needs the block to have moved and the player to have moved with it on both axes.
        // Example: block moves (2, 0), player (2.005, 0) → riding; player (3, 0) → neither riding
        // nor idle.
        riding = (std::fabs(blockX) > STILL || std::fabs(blockY) > STILL) &&
                 std::fabs(moveX - blockX) <= STILL && std::fabs(moveY - blockY) <= STILL;
    }
    // Idle excludes riding, so a step is counted in at most one of the two totals.
    const bool idle = !riding && std::fabs(moveX) <= STILL && std::fabs(moveY) <= STILL;
    path.rideSteps += riding ? 1 : 0;
    path.idleSteps += idle ? 1 : 0;
    // Idle and riding steps extend the same wait run, so longestWait spans a mix of both.
    recorder.wait = riding || idle ? recorder.wait + 1 : 0;
    path.longestWait = std::max(path.longestWait, recorder.wait);
    recorder.dive = player.inWater ? recorder.dive + 1 : 0;
    path.longestDive = std::max(path.longestDive, recorder.dive);

    // The break makes a step near several hazards count once.
    for (const int32_t slot : recorder.hazardSlots) {
        // The slot is a row-major index: column slot % LEVEL_WIDTH, row slot / LEVEL_WIDTH, then
        // the tile's centre in pixels.
        const float centreX = static_cast<float>((slot % LEVEL_WIDTH) * TILE_SIZE + HALF_TILE_SIZE);
        const float centreY = static_cast<float>((slot / LEVEL_WIDTH) * TILE_SIZE + HALF_TILE_SIZE);
        if (std::fabs(player.x - centreX) <= HAZARD_REACH && std::fabs(player.y - centreY) <= HAZARD_REACH) {
            path.hazardSteps++;
            break;
        }
    }

    recorder.lastX = player.x;
    recorder.lastY = player.y;
    // Set even to null, so leaving a block breaks any later riding match.
    recorder.standing = block;
    if (block != nullptr) {
        recorder.standingX = block->x;
        recorder.standingY = block->y;
    }
}

bool isHazard(int32_t type) {
    return type == BLOCK_TYPE_DEADLY || type == BLOCK_TYPE_FIRE;
}

// Whether the player, following the same path with the water `lead` steps ahead of its own, would drown
// (breath runs out) or, with catchOnly, would be under water at all.
bool caughtWithLead(const LevelModel& level, const LevelPath& path, int64_t lead, bool catchOnly) {
    // Breath counts down one per submerged step and refills fully on any step above water.
    int64_t breath = PLAYER_BREATH_MAX;
    for (size_t step = 0; step < path.playerY.size(); step++) {
        const int64_t ahead = static_cast<int64_t>(step) + lead;
        // The recorded water level where the run has one; beyond its end, the level's waterLevel
        // plus waterSpeed per step. Example: waterLevel 10, speed 0.5, ahead 99 → 10 + 0.5 × 100 =
        // 60.
        double water = ahead < static_cast<int64_t>(path.waterLevel.size())
                           ? path.waterLevel[static_cast<size_t>(ahead)]
                           : static_cast<double>(level.waterLevel) +
                                 static_cast<double>(level.waterSpeed) * static_cast<double>(ahead + 1);
        // The water can't rise past the level's full height.
        water = std::min(water, static_cast<double>(LEVEL_PIXEL_HEIGHT));
        // Water is a height from the bottom, so its surface sits at LEVEL_PIXEL_HEIGHT - water; a
        // larger player y counts as under it.
        if (path.playerY[step] > LEVEL_PIXEL_HEIGHT - water) {
            // With catchOnly the first submerged step counts; otherwise only PLAYER_BREATH_MAX
            // submerged steps in a row.
            if (catchOnly || --breath <= 0) {
                return true;
            }
        } else {
            breath = PLAYER_BREATH_MAX;
        }
    }
    return false;
}

// The largest lead the path survives, or -1 when the water never catches it (a path shorter than the
// breath can never drown, however high the water).
int64_t stepsToSpare(const LevelModel& level, const LevelPath& path, bool catchOnly) {
    constexpr int64_t LIMIT = 36000;
    // Not caught even 36000 steps ahead counts as never caught.
    if (!caughtWithLead(level, path, LIMIT, catchOnly)) {
        return -1;
    }
    if (caughtWithLead(level, path, 0, catchOnly)) {
        return 0;
    }
    // The search keeps low surviving and high caught, and stops when they are adjacent. Example:
    // from 0 and 36000 it tries 18000, then 9000 or 27000, and so on.
    int64_t low = 0; // survives
    int64_t high = LIMIT;
    while (high - low > 1) {
        const int64_t middle = (low + high) / 2;
        (caughtWithLead(level, path, middle, catchOnly) ? high : low) = middle;
    }
    return low;
}

// Whether the proof still reaches the top when the player stands still for `delay` steps at the start.
bool reachesTopDelayed(const LevelModel& level, const Replay& replay, int32_t delay) {
    // A press and release that start play without moving, then the proof, later.
    Replay delayed;
    delayed.events.push_back({0, true, REPLAY_ACTION_LEFT, 0});
    delayed.events.push_back({0, false, REPLAY_ACTION_LEFT, 0});
    for (ReplayEvent event : replay.events) {
        event.step += delay;
        delayed.events.push_back(event);
    }
    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, delayed);
    return ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr).outcome ==
           REPLAY_OUTCOME_TOP;
}

// For a water that sinks or stands: the longest wait at the start after which the proof still works.
int64_t stepsToSpareByDelay(const LevelModel& level, const Replay& replay) {
    constexpr int32_t LIMIT = 4000;
    // Still reaching the top after a 4000-step wait counts as never closing.
    if (reachesTopDelayed(level, replay, LIMIT)) {
        return -1;
    }
    // Here the roles flip: low still reaches the top, high no longer does.
    int32_t low = 0; // works
    int32_t high = LIMIT;
    while (high - low > 1) {
        const int32_t middle = (low + high) / 2;
        (reachesTopDelayed(level, replay, middle) ? low : high) = middle;
    }
    return low;
}

double clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

LevelPath LevelPath_run(const LevelModel& level, const Replay& replay) {
    LevelPath path;
    path.readable = true;
    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, replay);
    PathRecorder recorder;
    recorder.path = &path;
    recorder.lastX = runner->player->x;
    recorder.lastY = runner->player->y;
    // Hazard slots come from the caller's level, gathered before the run.
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        if (isHazard(level.blocks[slot].type)) {
            recorder.hazardSlots.push_back(slot);
        }
    }
    path.result = ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, recordStep, &recorder);
    // Read from the runner's own level after the run, not from the level argument.
    path.powerupsLeft = runner->level->powerupCount;
    return path;
}

LevelPath LevelPath_runFile(const LevelModel& level, const std::string& replayPath) {
    Replay replay;
    std::string error;
    if (!Replay_readFile(replayPath.c_str(), replay, error)) {
        // A failed read leaves readable false, with only the error filled in.
        LevelPath path;
        path.error = error;
        return path;
    }
    return LevelPath_run(level, replay);
}

double LevelMeasure_difficulty(const LevelMeasure& measure) {
    const LevelPath& path = measure.path;
    // Spare -1 gives no pressure; spare 0 → 1, 750 → 0.5, 1500 or more → 0.
    const double pressure =
        measure.spare < 0 ? 0.0 : clamp01((1500.0 - static_cast<double>(measure.spare)) / 1500.0);
    const double length = clamp01(path.result.steps / 3000.0);
    const double breath = clamp01(path.longestDive / 900.0);
    const double hazards = clamp01(path.hazardSteps / 300.0);
    const double kinds = clamp01(measure.kinds / 5.0);
    const double precision =
        measure.jumpsTried > 0 ? static_cast<double>(measure.jumpsMissed) / measure.jumpsTried : 0.0;
    // Each term lies in 0 to 1 and the weights sum to 100, so the result stays within 0 to 100.
    return 40.0 * pressure + 15.0 * length + 10.0 * breath + 10.0 * hazards + 15.0 * kinds + 10.0 * precision;
}

LevelMeasure LevelMeasure_measure(const LevelModel& level, const std::string& replayPath,
                                  bool withPrecision) {
    LevelMeasure measure;
    bool present[BLOCK_TYPE_COUNT] = {};
    for (const Block& block : level.blocks) {
        // Types outside the known range are skipped; hazards below still count every deadly or
        // fire block.
        if (block.type > BLOCK_TYPE_STONE && block.type < BLOCK_TYPE_COUNT) {
            present[block.type] = true;
        }
        measure.hazards += isHazard(block.type) ? 1 : 0;
    }
    for (int32_t type = BLOCK_TYPE_STONE + 1; type < BLOCK_TYPE_COUNT; type++) {
        measure.kinds += present[type] && type != BLOCK_TYPE_LADDER ? 1 : 0;
    }
    Replay replay;
    std::string error;
    // The block counts above are kept even when the replay can't be read.
    if (!Replay_readFile(replayPath.c_str(), replay, error)) {
        measure.path.error = error;
        return measure;
    }
    measure.path = LevelPath_run(level, replay);
    const LevelPath& path = measure.path;
    measure.proven = path.result.outcome == REPLAY_OUTCOME_TOP;
    // An unproven replay leaves spare and catchLead at -1 and difficulty at 0.
    if (!measure.proven) {
        return measure;
    }
    measure.spare = stepsToSpare(level, path, false);
    // Only a water that sinks or stands gets the delay search; rising water that never catches
    // keeps -1.
    if (measure.spare < 0 && level.waterSpeed <= 0.0f) {
        // The water never catches this path, but the level may still close behind a late player.
        measure.spare = stepsToSpareByDelay(level, replay);
    }
    measure.catchLead = stepsToSpare(level, path, true);
    measure.waitShare = path.result.steps > 0
                            ? static_cast<double>(path.idleSteps + path.rideSteps) / path.result.steps
                            : 0.0;
    if (withPrecision) {
        for (size_t index = 0; index < replay.events.size(); index++) {
            const ReplayEvent& event = replay.events[index];
            // Presses before PRECISION_SHIFT are skipped so the earlier move never lands before
            // step 0.
            if (!event.press || event.action != REPLAY_ACTION_JUMP || event.step < PRECISION_SHIFT) {
                continue;
            }
            for (const int32_t shift : {-PRECISION_SHIFT, PRECISION_SHIFT}) {
                // Each move works on a full copy, so the next shift starts again from the unmoved
                // replay.
                Replay moved = replay;
                moved.events[index].step += shift;
                // Keep the events in step order: the moved press slides past its neighbours.
                std::stable_sort(moved.events.begin(), moved.events.end(),
                                 [](const ReplayEvent& a, const ReplayEvent& b) { return a.step < b.step; });
                const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, moved);
                const ReplayResult result =
                    ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
                measure.jumpsTried++;
                // Each shift is one try, so every jump adds two tries.
                measure.jumpsMissed += result.outcome == REPLAY_OUTCOME_TOP ? 0 : 1;
            }
        }
    }
    measure.difficulty = LevelMeasure_difficulty(measure);
    return measure;
}

std::string LevelMeasure_kindsText(const LevelModel& level) {
    bool present[BLOCK_TYPE_COUNT] = {};
    for (const Block& block : level.blocks) {
        if (block.type > BLOCK_TYPE_STONE && block.type < BLOCK_TYPE_COUNT) {
            present[block.type] = true;
        }
    }
    std::string text;
    for (const LevelSourceLegendEntry& entry : LevelSource_legend()) {
        // Follows the legend's order, not block order, and unlike the kinds count it includes
        // ladders.
        if (entry.blockType > BLOCK_TYPE_STONE && present[entry.blockType]) {
            text += entry.character;
        }
    }
    return text.empty() ? "-" : text;
}

// Stops at the first set that fails; sets compiled before it stay in the vector.
bool LevelMeasure_compileAll(const std::string& levelsDir, std::vector<LevelSourceSet>& sets) {
    std::vector<std::string> names;
    std::string error;
    if (!LevelSource_readList(levelsDir + "/sets.txt", names, error)) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return false;
    }
    for (const std::string& name : names) {
        LevelSourceSet set;
        if (!LevelSource_compileSet(levelsDir + "/" + name, set, error)) {
            std::fprintf(stderr, "Error: %s\n", error.c_str());
            return false;
        }
        sets.push_back(std::move(set));
    }
    return true;
}
