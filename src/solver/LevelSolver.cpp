#include "solver/LevelSolver.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>
#include <queue>
#include <sstream>
#include <thread>

#include "model/Collision.h"
#include "model/SoundSink.h"

namespace {

// ---- Decisions ----

enum HeldBits : uint8_t { HELD_LEFT = 1, HELD_RIGHT = 2, HELD_UP = 4, HELD_DOWN = 8 };

struct Decision {
    uint8_t held; // the directions held through the segment
    bool jump;    // jump pressed at its start
    bool action;  // action pressed at its start
};

const Decision decisions[] = {
    {0, false, false},        {HELD_LEFT, false, false}, {HELD_RIGHT, false, false},
    {HELD_UP, false, false},  {HELD_DOWN, false, false}, {0, true, false},
    {HELD_LEFT, true, false}, {HELD_RIGHT, true, false}, {0, false, true},
};
constexpr int32_t DECISION_COUNT = sizeof decisions / sizeof decisions[0];

const ReplayAction heldActions[] = {REPLAY_ACTION_LEFT, REPLAY_ACTION_RIGHT, REPLAY_ACTION_UP,
                                    REPLAY_ACTION_DOWN};

void addEvent(Replay& replay, int32_t step, bool press, ReplayAction action) {
    ReplayEvent event;
    event.step = step;
    event.press = press;
    event.action = action;
    replay.events.push_back(event);
}

// The events that change from holding `before` to the decision: every held direction is released and
// pressed again, so that a press the player has since lost (a ladder grabbed, a wall met) is renewed.
void decisionEvents(Replay& replay, int32_t step, uint8_t before, const Decision& decision) {
    for (int32_t bit = 0; bit < 4; bit++) {
        if (before & (1 << bit)) {
            addEvent(replay, step, false, heldActions[bit]);
        }
    }
    for (int32_t bit = 0; bit < 4; bit++) {
        if (decision.held & (1 << bit)) {
            addEvent(replay, step, true, heldActions[bit]);
        }
    }
    if (decision.jump) {
        addEvent(replay, step, true, REPLAY_ACTION_JUMP);
    }
    if (decision.action) {
        addEvent(replay, step, true, REPLAY_ACTION_ACTION);
    }
}

// The same events applied to a running simulation at once, in the same order.
void applyDecision(ReplayRunner& runner, uint8_t before, const Decision& decision) {
    for (int32_t bit = 0; bit < 4; bit++) {
        if (before & (1 << bit)) {
            ReplayRunner_apply(runner, false, heldActions[bit]);
        }
    }
    for (int32_t bit = 0; bit < 4; bit++) {
        if (decision.held & (1 << bit)) {
            ReplayRunner_apply(runner, true, heldActions[bit]);
        }
    }
    if (decision.jump) {
        ReplayRunner_apply(runner, true, REPLAY_ACTION_JUMP);
    }
    if (decision.action) {
        ReplayRunner_apply(runner, true, REPLAY_ACTION_ACTION);
    }
}

// ---- The state key ----
//
// Two states with equal keys are taken to be the same place in the search; the one reached first wins.
// Each part quantises what it keeps by a named step; what cannot change the rest of the run (the score,
// the animation, the water while nothing moves it) is left out.

constexpr float KEY_POSITION_STEP = 1.0f;         // pixels: the player's and the free-moving blocks' centres
constexpr float KEY_PLAYER_SPEED_X_STEP = 0.375f; // pixels per tick
constexpr float KEY_PLAYER_SPEED_Y_STEP = 0.5f;   // pixels per tick
constexpr int64_t KEY_BREATH_STEP = LEVEL_STEPS_PER_SECOND; // ticks of air, kept only while it runs out
constexpr int32_t KEY_BLOCK_SPEED_STEP = 64; // 1/256 pixel per tick: a free-moving block's fall
constexpr int32_t KEY_COUNTDOWN_STEP = 10;   // ticks before a falling block comes loose
constexpr int32_t KEY_PHASE_STEP = 8;        // ticks of the phasing blocks' common cycle

// The words of a key, in order.
enum KeyPart : int32_t {
    KEY_PLAYER_X,
    KEY_PLAYER_Y,
    KEY_PLAYER_SPEED_X,
    KEY_PLAYER_SPEED_Y,
    KEY_PLAYER_FLAGS, // on a ladder, a jump pending, in water, the held directions, the climb intent
    KEY_STANDING_SLOT,
    KEY_KEYS,
    KEY_BREATH,
    KEY_POWERUPS_LOW,
    KEY_POWERUPS_HIGH,
    KEY_WATER_ROW, // only with sponges, which can lower the water
    KEY_PHASE,     // only with phasing blocks
    KEY_PLAYER_PART_COUNT,
    // Then, for each changing slot, its kind and flags, and for the free-moving kinds four more words:
    // centre x and y, fall speed and countdown.
};
constexpr int32_t KEY_FREE_BLOCK_WORDS = 4;

uint32_t quantise(float value, float step) {
    return static_cast<uint32_t>(static_cast<int32_t>(std::floor(value / step)));
}

uint64_t hashWords(const uint32_t* words, size_t count) {
    uint64_t hash = 0x9e3779b97f4a7c15ull;
    for (size_t index = 0; index < count; index++) {
        hash ^= words[index];
        hash *= 0xff51afd7ed558ccdull;
        hash ^= hash >> 29;
    }
    return hash;
}

// Keys seen so far, each with the earliest step it was reached at: open addressing on the hash, the keys
// themselves compared in full, so two states are never taken for one by a hash collision.
struct SeenTable {
    struct Entry {
        uint64_t hash = 0;
        uint32_t key = UINT32_MAX; // index in keys / keyWords; UINT32_MAX for an empty entry
        int32_t tick = 0;
    };
    size_t keyWords = 0;
    std::vector<uint32_t> keys;
    std::vector<Entry> entries = std::vector<Entry>(1 << 16);
    size_t count = 0;

    // Answers true when the key is new or now reached earlier (and records it); false when it was reached
    // at this step or before.
    bool visit(const uint32_t* words, int32_t tick) {
        if (2 * (count + 1) > entries.size()) {
            grow();
        }
        const uint64_t hash = hashWords(words, keyWords);
        const size_t mask = entries.size() - 1;
        for (size_t index = hash & mask;; index = (index + 1) & mask) {
            Entry& entry = entries[index];
            if (entry.key == UINT32_MAX) {
                entry.hash = hash;
                entry.key = static_cast<uint32_t>(count++);
                entry.tick = tick;
                keys.insert(keys.end(), words, words + keyWords);
                return true;
            }
            if (entry.hash == hash &&
                std::memcmp(&keys[entry.key * keyWords], words, keyWords * sizeof(uint32_t)) == 0) {
                if (entry.tick <= tick) {
                    return false;
                }
                entry.tick = tick;
                return true;
            }
        }
    }

    void grow() {
        std::vector<Entry> old(entries.size() * 2);
        old.swap(entries);
        const size_t mask = entries.size() - 1;
        for (const Entry& entry : old) {
            if (entry.key == UINT32_MAX) {
                continue;
            }
            size_t index = entry.hash & mask;
            while (entries[index].key != UINT32_MAX) {
                index = (index + 1) & mask;
            }
            entries[index] = entry;
        }
    }
};

// ---- The search ----

struct Node {
    int32_t parent;
    int8_t decision;
    int32_t tick; // steps run when the decision was taken
};

struct OpenEntry {
    double priority;
    uint64_t order; // earlier pushes first on equal priority, so the search is deterministic
    int32_t node;
    uint32_t state; // slot in the state pool
    bool operator<(const OpenEntry& other) const {
        return priority != other.priority ? priority > other.priority : order > other.order;
    }
};

// The states of the open list, packed: the changing blocks of slot s are blocks[s * changing ...].
struct StatePool {
    size_t changing = 0;
    std::vector<ReplayPlayerState> players;
    std::vector<ReplayBlockState> blocks;
    std::vector<uint64_t> powerups;
    std::vector<float> waterLevels;
    std::vector<int32_t> waterRows;
    std::vector<int32_t> ticks;
    std::vector<uint8_t> held;
    std::vector<uint32_t> free;

    uint32_t take() {
        if (!free.empty()) {
            const uint32_t slot = free.back();
            free.pop_back();
            return slot;
        }
        const uint32_t slot = static_cast<uint32_t>(players.size());
        players.emplace_back();
        blocks.resize(blocks.size() + changing);
        powerups.push_back(0);
        waterLevels.push_back(0.0f);
        waterRows.push_back(0);
        ticks.push_back(0);
        held.push_back(0);
        return slot;
    }
    void release(uint32_t slot) { free.push_back(slot); }

    void save(uint32_t slot, const ReplayRunner& runner, uint8_t heldNow) {
        ReplayRunner_savePlayer(runner, players[slot]);
        ReplayRunner_saveBlocks(runner, blocks.data() + slot * changing);
        powerups[slot] = ReplayRunner_powerupsLeft(runner);
        waterLevels[slot] = runner.level->waterLevel;
        waterRows[slot] = runner.level->waterTileRow;
        ticks[slot] = runner.tickCount;
        held[slot] = heldNow;
    }

    void restore(uint32_t slot, ReplayRunner& runner) const {
        ReplayRunner_restorePlayer(runner, players[slot]);
        ReplayRunner_restoreBlocks(runner, blocks.data() + slot * changing);
        if (!runner.startPowerups.empty()) {
            ReplayRunner_restorePowerups(runner, powerups[slot]);
        }
        runner.level->waterLevel = waterLevels[slot];
        runner.level->waterTileRow = waterRows[slot];
        runner.tickCount = ticks[slot];
        runner.outcome = REPLAY_OUTCOME_NONE;
    }
};

// Tiles from each tile to the top row through tiles the player can ever be in, a teleport counting as a
// step to every teleport of its ring; ROUTE_UNREACHABLE where no such route exists. Walls for good are the
// kinds that are always solid and never change (stone, deadly, trampoline, sand, sticky); every other tile
// may open at some time. The player's rectangle spans a whole tile's height, so it passes from tile to tile
// only through a shared edge, never a corner.
constexpr int32_t ROUTE_UNREACHABLE = LEVEL_WIDTH * LEVEL_HEIGHT;

bool isWallForGood(const Block& block) {
    switch (block.type) {
    case BLOCK_TYPE_STONE:
    case BLOCK_TYPE_DEADLY:
    case BLOCK_TYPE_TRAMPOLINE:
    case BLOCK_TYPE_SAND:
    case BLOCK_TYPE_STICKY:
        return true;
    default:
        return false;
    }
}

std::vector<int32_t> routeDistances(const LevelModel& level) {
    std::vector<int32_t> distance(BLOCK_COUNT, ROUTE_UNREACHABLE);
    std::deque<int32_t> queue;
    auto reach = [&](int32_t slot, int32_t steps) {
        if (!isWallForGood(level.blocks[slot]) && distance[slot] == ROUTE_UNREACHABLE) {
            distance[slot] = steps;
            queue.push_back(slot);
        }
    };
    for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
        reach(column, 0);
    }
    while (!queue.empty()) {
        const int32_t slot = queue.front();
        queue.pop_front();
        const int32_t column = slot % LEVEL_WIDTH;
        const int32_t row = slot / LEVEL_WIDTH;
        const int32_t steps = distance[slot] + 1;
        if (column > 0) {
            reach(slot - 1, steps);
        }
        if (column + 1 < LEVEL_WIDTH) {
            reach(slot + 1, steps);
        }
        if (row > 0) {
            reach(slot - LEVEL_WIDTH, steps);
        }
        if (row + 1 < LEVEL_HEIGHT) {
            reach(slot + LEVEL_WIDTH, steps);
        }
        const Block& block = level.blocks[slot];
        if (block.type == BLOCK_TYPE_TELEPORT) {
            for (int32_t other = 0; other < BLOCK_COUNT; other++) {
                if (level.blocks[other].type == BLOCK_TYPE_TELEPORT &&
                    level.blocks[other].teleportID == block.teleportID) {
                    reach(other, steps);
                }
            }
        }
    }
    return distance;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Jobs taking turns on fewer threads than there are jobs, widening together: in round r every job runs
// until it has made SOLVER_TURN_FIRST_STATES << r states (or ends), at most `threads` of them at once, and
// none starts round r + 1 before every job still going has finished round r. Each job's search is the
// same whatever the turns, so the answer is too.
constexpr uint64_t SOLVER_TURN_FIRST_STATES = 65536;

struct Turns {
    std::mutex mutex;
    std::condition_variable changed;
    size_t threads = 1;
    size_t running = 0; // jobs holding a thread
    size_t going = 0;   // jobs not yet ended
    size_t arrived = 0; // jobs that finished the current round
    uint32_t round = 0;
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* cancel = nullptr; // the caller's, seen by waiting jobs at once
};

bool Turns_stopped(const Turns& turns) {
    return turns.stop->load() || (turns.cancel != nullptr && turns.cancel->load());
}

// Waits until the condition holds or the jobs are stopped, looking again every few milliseconds: a cancel
// comes from outside without a notification.
template <typename Condition>
void Turns_wait(Turns& turns, std::unique_lock<std::mutex>& lock, Condition condition) {
    while (!condition() && !Turns_stopped(turns)) {
        turns.changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}

uint64_t Turns_roundLimit(uint32_t round) {
    return round < 40 ? SOLVER_TURN_FIRST_STATES << round : UINT64_MAX;
}

// Waits for a free thread. The caller holds the lock.
void Turns_take(Turns& turns, std::unique_lock<std::mutex>& lock) {
    Turns_wait(turns, lock, [&] { return turns.running < turns.threads; });
    turns.running++;
}

// A job leaves the current round: by finishing it, or for good. The last to leave opens the next.
void Turns_arrive(Turns& turns, bool ended) {
    turns.running--;
    if (ended) {
        turns.going--;
    } else {
        turns.arrived++;
    }
    if (turns.going > 0 && turns.arrived == turns.going) {
        turns.arrived = 0;
        turns.round++;
    }
    turns.changed.notify_all();
}

// Counters a job publishes for the thread that watches it.
struct JobCounters {
    std::atomic<uint64_t> states{0};
    std::atomic<uint64_t> expanded{0};
    std::atomic<float> bestY{480.0f};
    // The job ends once it has this many states: another job solved the level within as many.
    std::atomic<uint64_t> limit{UINT64_MAX};
    // When jobs take turns: the turns, and the states at which this job's round ends (its own thread's).
    Turns* turns = nullptr;
    uint64_t roundLimit = UINT64_MAX;
    // The caller's cancel, looked at beside the jobs' own stop, so that it ends them at once.
    const std::atomic<bool>* cancel = nullptr;
};

// The job's round is over: hands its thread on and waits for its next round and a thread.
void Turns_next(JobCounters& counters) {
    Turns& turns = *counters.turns;
    std::unique_lock<std::mutex> lock(turns.mutex);
    const uint32_t round = turns.round;
    Turns_arrive(turns, false);
    Turns_wait(turns, lock, [&] { return turns.round != round; });
    Turns_take(turns, lock);
    counters.roundLimit = Turns_roundLimit(turns.round);
}

struct Search {
    const LevelModel& base;
    const SolverOptions& options;
    std::unique_ptr<ReplayRunner> runner;
    std::vector<int32_t> freeSlots; // the changing slots whose kind moves freely
    std::vector<int32_t> route;
    bool hasSponges = false;
    int64_t phasingPeriod = 0; // ticks after which every phasing block repeats, 0 when none
    std::vector<Node> nodes;
    SeenTable seen;
    std::vector<uint32_t> key;
    std::vector<uint32_t> tileVisits = std::vector<uint32_t>(BLOCK_COUNT, 0);
    std::priority_queue<OpenEntry> open;
    StatePool pool;
    uint64_t order = 0;
    bool dropped = false; // the open list was trimmed: running out of states proves nothing

    Search(const LevelModel& level, const SolverOptions& options) : base(level), options(options) {
        runner = ReplayRunner_create(level, Replay());
        runner->emptiesPool = false;
        int64_t period = 1;
        for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
            const Block& block = level.blocks[slot];
            if (block.type == BLOCK_TYPE_BLUE_SPONGE || block.type == BLOCK_TYPE_YELLOW_SPONGE) {
                hasSponges = true;
            }
            if (block.type == BLOCK_TYPE_PHASING) {
                const int64_t cycle =
                    LEVEL_STEPS_PER_SECOND * static_cast<int64_t>(block.onPeriod + block.offPeriod);
                if (cycle > 0 && period % cycle != 0 && period < 100000) {
                    period = std::lcm(period, cycle);
                }
                phasingPeriod = period;
            }
        }
        size_t keyWords = KEY_PLAYER_PART_COUNT;
        for (const int16_t slot : runner->changingSlots) {
            keyWords++;
            if (BlockType_isFreeMoving(level.blocks[slot].type)) {
                keyWords += KEY_FREE_BLOCK_WORDS;
            }
        }
        seen.keyWords = keyWords;
        key.resize(keyWords);
        pool.changing = runner->changingSlots.size();
        route = routeDistances(level);
    }

    void makeKey(uint8_t held) {
        const PlayerModel& player = *runner->player;
        const LevelModel& level = *runner->level;
        uint32_t* words = key.data();
        words[KEY_PLAYER_X] = quantise(player.x, KEY_POSITION_STEP);
        words[KEY_PLAYER_Y] = quantise(player.y, KEY_POSITION_STEP);
        words[KEY_PLAYER_SPEED_X] = quantise(player.velocityX, KEY_PLAYER_SPEED_X_STEP);
        words[KEY_PLAYER_SPEED_Y] = quantise(player.velocityY, KEY_PLAYER_SPEED_Y_STEP);
        words[KEY_PLAYER_FLAGS] =
            static_cast<uint32_t>(player.onLadder) | static_cast<uint32_t>(player.jumpBuffer > 0) << 1 |
            static_cast<uint32_t>(player.inWater) << 2 | static_cast<uint32_t>(held) << 3 |
            static_cast<uint32_t>(player.climbIntent + 2) << 7;
        words[KEY_STANDING_SLOT] = player.standingBlock != nullptr
                                       ? static_cast<uint32_t>(player.standingBlock - level.blocks)
                                       : UINT32_MAX;
        words[KEY_KEYS] = static_cast<uint32_t>(player.keys);
        words[KEY_BREATH] = player.breath < PLAYER_BREATH_MAX
                                ? static_cast<uint32_t>(player.breath / KEY_BREATH_STEP)
                                : UINT32_MAX;
        const uint64_t powerups = runner->startPowerups.empty() ? 0 : ReplayRunner_powerupsLeft(*runner);
        words[KEY_POWERUPS_LOW] = static_cast<uint32_t>(powerups);
        words[KEY_POWERUPS_HIGH] = static_cast<uint32_t>(powerups >> 32);
        words[KEY_WATER_ROW] = hasSponges ? static_cast<uint32_t>(level.waterTileRow) : 0;
        words[KEY_PHASE] = phasingPeriod > 0
                               ? static_cast<uint32_t>((runner->tickCount % phasingPeriod) / KEY_PHASE_STEP)
                               : 0;
        uint32_t* word = words + KEY_PLAYER_PART_COUNT;
        for (const int16_t slot : runner->changingSlots) {
            const Block& block = level.blocks[slot];
            *word++ = static_cast<uint32_t>(block.type) | static_cast<uint32_t>(block.destroyed) << 8 |
                      static_cast<uint32_t>(block.on) << 9 | static_cast<uint32_t>(block.falling) << 10 |
                      static_cast<uint32_t>(block.triggered) << 11 |
                      static_cast<uint32_t>(block.direction) << 12;
            if (BlockType_isFreeMoving(base.blocks[slot].type)) {
                *word++ = quantise(block.x, KEY_POSITION_STEP);
                *word++ = quantise(block.y, KEY_POSITION_STEP);
                *word++ = static_cast<uint32_t>(block.velocityY / KEY_BLOCK_SPEED_STEP);
                *word++ = static_cast<uint32_t>(block.countdown / KEY_COUNTDOWN_STEP);
            }
        }
    }

    void push(int32_t parent, int8_t decision, int32_t decisionTick, uint8_t held) {
        makeKey(held);
        if (!seen.visit(key.data(), runner->tickCount)) {
            return;
        }
        nodes.push_back(Node{parent, decision, decisionTick});
        const PlayerModel& player = *runner->player;
        uint32_t& visits = tileVisits[player.tileX + LEVEL_WIDTH * player.tileY];
        double priority = player.y + options.tickWeight * runner->tickCount +
                          options.noveltyWeight * static_cast<double>(visits);
        if (options.routeWeight != 0.0) {
            priority += options.routeWeight * TILE_SIZE * route[player.tileX + LEVEL_WIDTH * player.tileY];
        }
        visits++;
        const uint32_t slot = pool.take();
        pool.save(slot, *runner, held);
        open.push(OpenEntry{priority, order++, static_cast<int32_t>(nodes.size()) - 1, slot});
    }

    // Keeps the better half of the open list when it grows past the bound.
    void trim() {
        if (open.size() <= options.maxOpenNodes) {
            return;
        }
        std::priority_queue<OpenEntry> kept;
        for (size_t count = options.maxOpenNodes / 2; count > 0; count--) {
            kept.push(open.top());
            open.pop();
        }
        dropped = true;
        while (!open.empty()) {
            pool.release(open.top().state);
            open.pop();
        }
        open.swap(kept);
    }

    Replay replayTo(int32_t node) const {
        std::vector<int32_t> path;
        for (int32_t index = node; index > 0; index = nodes[index].parent) {
            path.push_back(index);
        }
        Replay replay;
        uint8_t held = 0;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const Decision& decision = decisions[nodes[*it].decision];
            decisionEvents(replay, nodes[*it].tick, held, decision);
            held = decision.held;
        }
        return replay;
    }

    // Runs one move from the restored state: `segment` steps, and with macro moves on, further while the
    // player is in the air. Answers the outcome.
    ReplayOutcome runMove(float& bestY) {
        const int32_t limit = std::max(options.segment, options.maxSegment);
        for (int32_t step = 0; step < limit; step++) {
            ReplayRunner_step(*runner);
            if (runner->outcome != REPLAY_OUTCOME_NONE) {
                return runner->outcome;
            }
            bestY = std::min(bestY, runner->player->y);
            if (step + 1 >= options.segment) {
                const PlayerModel& player = *runner->player;
                if (player.standingBlock != nullptr || player.onLadder || player.inWater) {
                    break;
                }
            }
        }
        return REPLAY_OUTCOME_NONE;
    }
};

// One pass of the search with the open list bounded by passOptions.maxOpenNodes. Answers true when the
// search is over (solved, exhausted, out of budget or cancelled; result tells which), false when the
// bounded open list ran empty after dropping states, so that a wider pass may find more.
bool searchPass(const LevelModel& level, const SolverOptions& options, const SolverOptions& passOptions,
                SolverResult& result, const std::atomic<bool>* cancel, JobCounters* counters,
                std::chrono::steady_clock::time_point start) {
    Search search(level, passOptions);
    SolverProgress& progress = result.progress;
    progress.bestY = std::min(progress.bestY, search.runner->player->y);
    auto finish = [&](SolverStatus status) {
        result.status = status;
        progress.seconds = secondsSince(start);
        return true;
    };
    search.nodes.push_back(Node{-1, 0, 0});
    const PlayerModel& player = *search.runner->player;
    if (search.route[player.tileX + LEVEL_WIDTH * player.tileY] == ROUTE_UNREACHABLE) {
        return finish(SOLVER_STATUS_EXHAUSTED); // walled off from the top: nothing to try
    }
    {
        const uint32_t root = search.pool.take();
        search.pool.save(root, *search.runner, 0);
        search.open.push(OpenEntry{0.0, search.order++, 0, root});
    }
    uint64_t nextCheck = progress.states;
    while (!search.open.empty()) {
        if (progress.states >= nextCheck) {
            nextCheck = progress.states + 256;
            if (counters != nullptr) {
                counters->states.store(progress.states, std::memory_order_relaxed);
                counters->expanded.store(progress.expanded, std::memory_order_relaxed);
                counters->bestY.store(progress.bestY, std::memory_order_relaxed);
            }
            if ((cancel != nullptr && cancel->load(std::memory_order_relaxed)) ||
                (counters != nullptr && counters->cancel != nullptr &&
                 counters->cancel->load(std::memory_order_relaxed))) {
                return finish(SOLVER_STATUS_CANCELLED);
            }
            const uint64_t limit =
                counters != nullptr ? std::min(options.maxStates, counters->limit.load()) : options.maxStates;
            if (progress.states >= limit || secondsSince(start) > options.seconds) {
                return finish(SOLVER_STATUS_BUDGET);
            }
            if (counters != nullptr && counters->turns != nullptr &&
                progress.states >= counters->roundLimit) {
                Turns_next(*counters);
            }
        }
        const OpenEntry entry = search.open.top();
        search.open.pop();
        progress.expanded++;
        const uint8_t heldBefore = search.pool.held[entry.state];
        const int32_t tick = search.pool.ticks[entry.state];
        for (int8_t choice = 0; choice < DECISION_COUNT; choice++) {
            const Decision& decision = decisions[choice];
            if (entry.node == 0 && decision.held == 0 && !decision.jump && !decision.action) {
                continue; // play starts with a press
            }
            search.pool.restore(entry.state, *search.runner);
            search.runner->started = entry.node != 0;
            applyDecision(*search.runner, heldBefore, decision);
            progress.states++;
            const ReplayOutcome outcome = search.runMove(progress.bestY);
            if (outcome == REPLAY_OUTCOME_TOP) {
                search.nodes.push_back(Node{entry.node, choice, tick});
                Replay replay = search.replayTo(static_cast<int32_t>(search.nodes.size()) - 1);
                // Prove it from the start, exactly as the replay command will run it.
                const std::unique_ptr<ReplayRunner> proof = ReplayRunner_create(level, replay);
                proof->emptiesPool = false;
                const ReplayResult check =
                    ReplayRunner_run(*proof, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
                if (check.outcome == REPLAY_OUTCOME_TOP) {
                    result.solved = true;
                    result.replay = replay;
                    result.steps = check.steps;
                    progress.bestY = 0.0f;
                    return finish(SOLVER_STATUS_SOLVED);
                }
                continue;
            }
            if (outcome != REPLAY_OUTCOME_NONE) {
                continue;
            }
            search.push(entry.node, choice, tick, decision.held);
        }
        search.pool.release(entry.state);
        search.trim();
    }
    if (!search.dropped) {
        return finish(SOLVER_STATUS_EXHAUSTED);
    }
    return false;
}

// The search, widening: with firstOpenNodes set, a first pass keeps only that many open states (a narrow
// beam that goes straight up where it can); each pass that runs dry doubles the bound, up to
// maxOpenNodes. The states of every pass count against the one budget.
void solveSearch(const LevelModel& level, const SolverOptions& options, SolverResult& result,
                 const std::atomic<bool>* cancel, JobCounters* counters) {
    const auto start = std::chrono::steady_clock::now();
    result = SolverResult();
    // The search's sounds go nowhere.
    const SoundSinkScope silence{SoundSink{}};
    SolverOptions passOptions = options;
    if (options.firstOpenNodes > 0 && options.firstOpenNodes < options.maxOpenNodes) {
        passOptions.maxOpenNodes = options.firstOpenNodes;
    }
    while (!searchPass(level, options, passOptions, result, cancel, counters, start)) {
        if (passOptions.maxOpenNodes >= options.maxOpenNodes) {
            result.status = SOLVER_STATUS_BUDGET; // states were dropped: running dry proves nothing
            result.progress.seconds = secondsSince(start);
            return;
        }
        passOptions.maxOpenNodes = std::min(2 * passOptions.maxOpenNodes, options.maxOpenNodes);
    }
}

} // namespace

void LevelSolver_solve(const LevelModel& level, const SolverOptions& options, SolverResult& result,
                       const std::atomic<bool>* cancel) {
    solveSearch(level, options, result, cancel, nullptr);
}

constexpr size_t SOLVER_FIRST_OPEN_NODES = 2048;

SolverOptions LevelSolver_jobOptions(int32_t job, uint64_t maxStates, double seconds) {
    SolverOptions options;
    options.maxStates = maxStates;
    options.seconds = seconds;
    // The first job takes macro moves and follows the route the walls leave; the second spreads out
    // sideways with fixed segments; the third mixes both; the fourth is a plain best-first search upwards.
    // On a sample of the built-in levels the first solved more, in fewer states, than the plain search.
    struct Settings {
        int32_t segment;
        int32_t maxSegment;
        double tickWeight;
        double noveltyWeight;
        double routeWeight;
    };
    const Settings settings[] = {
        {8, 32, 0.05, 0.0, 1.0},
        {8, 0, 0.05, 0.5, 0.0},
        {8, 32, 0.05, 0.5, 0.5},
        {8, 0, 0.05, 0.0, 0.0},
    };
    const Settings& chosen = settings[job % 4];
    options.segment = chosen.segment;
    options.maxSegment = chosen.maxSegment;
    options.tickWeight = chosen.tickWeight;
    options.noveltyWeight = chosen.noveltyWeight;
    options.routeWeight = chosen.routeWeight;
    // Every job widens: on a sample of 20 intermediate and advanced levels at a million states a job, a
    // first pass of 2048 open states solved 5 instead of 4 (first job) and 7 instead of 5 (second job).
    options.firstOpenNodes = SOLVER_FIRST_OPEN_NODES;
    return options;
}

void LevelSolver_solveJobs(const LevelModel& level, const std::vector<SolverOptions>& jobs,
                           SolverResult& result, const std::atomic<bool>* cancel,
                           void (*onProgress)(const SolverProgress& progress, void* context), void* context,
                           int32_t threadCount) {
    const auto start = std::chrono::steady_clock::now();
    const size_t count = jobs.size();
    std::vector<SolverResult> results(count);
    std::vector<JobCounters> counters(count);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    size_t running = count;
    Turns turns;
    turns.threads = threadCount > 0 ? static_cast<size_t>(threadCount) : count;
    turns.going = count;
    turns.stop = &stop;
    turns.cancel = cancel;
    const bool takingTurns = turns.threads < count;
    for (JobCounters& job : counters) {
        job.turns = takingTurns ? &turns : nullptr;
        job.roundLimit = Turns_roundLimit(0);
        job.cancel = cancel;
    }
    // The answer is the solution found within the fewest states, the lower job on a tie. A job that solves
    // the level after n states lets the others go on only up to n states, so any that could still do better
    // finds it, whichever thread runs faster.
    std::vector<std::thread> threads;
    for (size_t job = 0; job < count; job++) {
        threads.emplace_back([&, job] {
            if (takingTurns) {
                std::unique_lock<std::mutex> lock(turns.mutex);
                Turns_take(turns, lock);
            }
            solveSearch(level, jobs[job], results[job], &stop, &counters[job]);
            if (takingTurns) {
                std::lock_guard<std::mutex> lock(turns.mutex);
                Turns_arrive(turns, true);
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (results[job].solved) {
                const uint64_t states = results[job].progress.states;
                for (size_t other = 0; other < count; other++) {
                    const uint64_t limit = other < job ? states + 1 : states;
                    if (counters[other].limit.load() > limit) {
                        counters[other].limit = limit;
                    }
                }
            }
            running--;
            changed.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            changed.wait_for(lock, std::chrono::milliseconds(100));
            if (cancel != nullptr && cancel->load() && !stop.load()) {
                stop = true;
                // Jobs waiting for their turn wake to see it.
                std::lock_guard<std::mutex> turnsLock(turns.mutex);
                turns.changed.notify_all();
            }
            if (onProgress != nullptr && running > 0) {
                SolverProgress total;
                for (const JobCounters& job : counters) {
                    total.states += job.states.load(std::memory_order_relaxed);
                    total.expanded += job.expanded.load(std::memory_order_relaxed);
                    total.bestY = std::min(total.bestY, job.bestY.load(std::memory_order_relaxed));
                }
                total.seconds = secondsSince(start);
                lock.unlock();
                onProgress(total, context);
                lock.lock();
            }
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    result = SolverResult();
    SolverProgress total;
    bool anyExhausted = false;
    for (size_t job = 0; job < count; job++) {
        const SolverResult& one = results[job];
        total.states += one.progress.states;
        total.expanded += one.progress.expanded;
        total.bestY = std::min(total.bestY, one.progress.bestY);
        anyExhausted = anyExhausted || one.status == SOLVER_STATUS_EXHAUSTED;
        if (one.solved && (!result.solved || one.progress.states < result.progress.states)) {
            result = one;
            result.job = static_cast<int32_t>(job);
        }
    }
    if (!result.solved) {
        // One job that tried every state its moves reach is proof enough; otherwise the budget or a cancel
        // ended the search.
        const bool cancelled = stop.load() || (cancel != nullptr && cancel->load());
        result.status = anyExhausted ? SOLVER_STATUS_EXHAUSTED
                        : cancelled  ? SOLVER_STATUS_CANCELLED
                                     : SOLVER_STATUS_BUDGET;
    }
    result.progress = total;
    result.progress.seconds = secondsSince(start);
}

std::string LevelSolver_replayText(const Replay& replay, const std::string& comment) {
    std::ostringstream text;
    if (!comment.empty()) {
        text << "# " << comment << "\n";
    }
    for (const ReplayEvent& event : replay.events) {
        text << event.step << ' ' << (event.press ? '+' : '-') << ReplayAction_name(event.action) << "\n";
    }
    return text.str();
}
