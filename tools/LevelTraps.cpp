#include "LevelTraps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "model/PlayerModel.h"

namespace {

constexpr int32_t CHECKPOINTS = 8;
constexpr int32_t HOLDS[] = {60, 200, 400, -1}; // steps the player stops; -1 stops for good
constexpr int32_t SETTLE = 1800;                // steps a run goes on after its last input
constexpr int32_t RISE_WINDOW = 600;            // the water must rise within these last steps ...
constexpr float RISE_MIN = 0.5f;                // ... by at least this many pixels
constexpr int32_t ESCAPE_STEPS = 1500;
constexpr int32_t RANDOM_ESCAPES = 12;
constexpr float ESCAPE_CLIMB = 5.0f * TILE_SIZE; // an escape that climbs this far is out of the trap

constexpr ReplayAction DIRECTIONS[] = {REPLAY_ACTION_LEFT, REPLAY_ACTION_RIGHT, REPLAY_ACTION_UP,
                                       REPLAY_ACTION_DOWN};

void add(Replay& replay, int32_t step, bool press, ReplayAction action) {
    replay.events.push_back({step, press, action, 0});
}

// The proof with the player stopping `hold` steps at step `at` (or for good when hold < 0): the held
// directions are let go, then pressed again, and every later event comes that much later.
Replay heldUp(const Replay& proof, int32_t at, int32_t hold) {
    Replay replay;
    bool held[4] = {};
    size_t index = 0;
    for (; index < proof.events.size() && proof.events[index].step < at; index++) {
        const ReplayEvent& event = proof.events[index];
        replay.events.push_back(event);
        if (event.action <= REPLAY_ACTION_DOWN) {
            held[event.action] = event.press;
        }
    }
    for (const ReplayAction action : DIRECTIONS) {
        if (held[action]) {
            add(replay, at, false, action);
        }
    }
    if (hold < 0) {
        return replay;
    }
    for (const ReplayAction action : DIRECTIONS) {
        if (held[action]) {
            add(replay, at + hold, true, action);
        }
    }
    for (; index < proof.events.size(); index++) {
        ReplayEvent event = proof.events[index];
        event.step += hold;
        replay.events.push_back(event);
    }
    return replay;
}

int32_t lastStep(const Replay& replay) {
    return replay.events.empty() ? 0 : replay.events.back().step;
}

// Lets go of every direction at step `at`.
void releaseAll(Replay& replay, int32_t at) {
    for (const ReplayAction action : DIRECTIONS) {
        add(replay, at, false, action);
    }
}

struct WaterWatch {
    int32_t watchStep;
    float waterThen = 0.0f;
};

void watchWater(const ReplayRunner& runner, void* context) {
    WaterWatch& watch = *static_cast<WaterWatch*>(context);
    if (runner.tickCount == watch.watchStep) {
        watch.waterThen = runner.level->waterLevel;
    }
}

// A small seeded generator, the same on every machine.
struct Random {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int32_t below(int32_t bound) { return static_cast<int32_t>(next() % static_cast<uint32_t>(bound)); }
};

// The escapes tried from a stalled state reached at step `from`: going on with the proof from each of
// the resume points, then simple moves.
std::vector<Replay> escapes(const Replay& stalled, int32_t from, const Replay& proof,
                            const std::vector<int32_t>& resumes) {
    std::vector<Replay> result;
    const auto start = [&]() {
        Replay replay = stalled;
        releaseAll(replay, from);
        return replay;
    };
    for (const int32_t resume : resumes) {
        Replay replay = start();
        bool held[4] = {};
        std::vector<ReplayEvent> moved;
        for (ReplayEvent event : proof.events) {
            if (event.step >= resume) {
                event.step += from - resume;
                moved.push_back(event);
            } else if (event.action <= REPLAY_ACTION_DOWN) {
                held[event.action] = event.press;
            }
        }
        // The directions held at the resume point are pressed again first.
        for (const ReplayAction action : DIRECTIONS) {
            if (held[action]) {
                add(replay, from, true, action);
            }
        }
        replay.events.insert(replay.events.end(), moved.begin(), moved.end());
        result.push_back(replay);
    }
    for (const ReplayAction action : DIRECTIONS) {
        Replay replay = start();
        add(replay, from, true, action);
        result.push_back(replay);
    }
    // Each way: jumping all along, climbing all along, and a walk of a while before a climb.
    for (const ReplayAction side : {REPLAY_ACTION_LEFT, REPLAY_ACTION_RIGHT}) {
        Replay replay = start();
        add(replay, from, true, side);
        for (int32_t step = from; step < from + ESCAPE_STEPS; step += 40) {
            add(replay, step, true, REPLAY_ACTION_JUMP);
        }
        result.push_back(replay);
        replay = start();
        add(replay, from, true, side);
        add(replay, from, true, REPLAY_ACTION_UP);
        result.push_back(replay);
        // Jumping along a while with up held, which climbs a ladder once the jumps stop.
        for (const int32_t jumps : {120, 400}) {
            replay = start();
            add(replay, from, true, side);
            add(replay, from, true, REPLAY_ACTION_UP);
            for (int32_t step = from; step < from + jumps; step += 40) {
                add(replay, step, true, REPLAY_ACTION_JUMP);
            }
            result.push_back(replay);
        }
        for (const int32_t walk : {100, 300}) {
            replay = start();
            add(replay, from, true, side);
            add(replay, from + walk, false, side);
            add(replay, from + walk, true, REPLAY_ACTION_UP);
            result.push_back(replay);
        }
    }
    for (int32_t seed = 0; seed < RANDOM_ESCAPES; seed++) {
        Replay replay = start();
        Random random{static_cast<uint64_t>(seed) * 7919u + 17u};
        bool held[4] = {};
        for (int32_t step = from; step < from + ESCAPE_STEPS; step += 20 + random.below(100)) {
            for (const ReplayAction action : DIRECTIONS) {
                const bool want = random.below(3) == 0;
                if (want != held[action]) {
                    add(replay, step, want, action);
                    held[action] = want;
                }
            }
            if (random.below(2) == 0) {
                add(replay, step, true, REPLAY_ACTION_JUMP);
            }
            if (random.below(6) == 0) {
                add(replay, step, true, REPLAY_ACTION_ACTION);
            }
        }
        result.push_back(replay);
    }
    return result;
}

struct Climb {
    int32_t from;
    float highest; // the smallest y after step `from`
};

void watchClimb(const ReplayRunner& runner, void* context) {
    Climb& climb = *static_cast<Climb*>(context);
    if (runner.tickCount > climb.from) {
        climb.highest = std::min(climb.highest, runner.player->y);
    }
}

// Whether the escape ends the run (the top, or the player's life) or climbs well above where it stalled.
bool escaped(const LevelModel& level, const Replay& replay, int32_t from, float stalledY) {
    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, replay);
    Climb climb{from, stalledY};
    const ReplayResult result = ReplayRunner_run(*runner, from + ESCAPE_STEPS, watchClimb, &climb);
    return result.outcome != REPLAY_OUTCOME_TIMEOUT || climb.highest < stalledY - ESCAPE_CLIMB;
}

} // namespace

LevelTrapReport LevelTraps_check(const LevelModel& level, const Replay& proof) {
    LevelTrapReport report;
    const int32_t proofSteps = lastStep(proof);
    // Checkpoints lie after the first press, which starts play.
    std::vector<int32_t> checkpoints;
    for (int32_t checkpoint = 0; checkpoint < CHECKPOINTS; checkpoint++) {
        checkpoints.push_back(1 + proofSteps * checkpoint / CHECKPOINTS);
    }
    for (const int32_t at : checkpoints) {
        if (report.trapped) {
            break;
        }
        for (const int32_t hold : HOLDS) {
            const Replay replay = heldUp(proof, at, hold);
            const int32_t end = std::max(lastStep(replay), at) + SETTLE;
            WaterWatch watch{end - RISE_WINDOW};
            const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, replay);
            const ReplayResult result = ReplayRunner_run(*runner, end, watchWater, &watch);
            report.runs++;
            if (result.outcome != REPLAY_OUTCOME_TIMEOUT ||
                runner->level->waterLevel - watch.waterThen >= RISE_MIN) {
                continue; // it ended, or the rising water will end it
            }
            report.stalled++;
            std::vector<int32_t> resumes = checkpoints;
            resumes.push_back(at);
            const std::vector<Replay> tries = escapes(replay, end, proof, resumes);
            if (std::none_of(tries.begin(), tries.end(), [&](const Replay& escape) {
                    return escaped(level, escape, end, runner->player->y);
                })) {
                report.trapped = true;
                const PlayerModel& player = *runner->player;
                report.trap =
                    "stopping " + (hold < 0 ? std::string("for good") : std::to_string(hold) + " steps") +
                    " at step " + std::to_string(at) + " leaves the player alive at " +
                    std::to_string(static_cast<int32_t>(player.x)) + "," +
                    std::to_string(static_cast<int32_t>(player.y)) + " (step " + std::to_string(end) +
                    ", water " + std::to_string(static_cast<int32_t>(runner->level->waterLevel)) +
                    ") with no escape";
                break;
            }
        }
    }
    return report;
}
