/*
 * Searches for input sequences that carry the player to the top of a level, and runs goal-directed
 * scripts, both by driving one ReplayRunner step by step. The solver is a best-first search in
 * which each node holds one Decision for options.segment steps. Snapshots of the player and of the
 * level's changeable parts let a single runner be rewound to any queued state, and a hash of a
 * coarsened state drops states already reached no later. A winning path is rebuilt from parent
 * links into replay events and run again from the start before it is answered. Scripts take one
 * command a line and step the live runner, recording every press and release at the tick it
 * happens.
 */
#include "LevelSolver.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <queue>
#include <sstream>
#include <unordered_map>

#include "audio/AudioManager.h"
#include "model/Collision.h"

namespace {

// ---- Decisions ----

enum HeldBits : uint8_t { HELD_LEFT = 1, HELD_RIGHT = 2, HELD_UP = 4, HELD_DOWN = 8 };

// One choice the search can make at a segment boundary: the directions to keep held, plus optional
// jump and action presses.
struct Decision {
    uint8_t held; // the directions held through the segment
    bool jump;    // jump pressed at its start
    bool action;  // action pressed at its start
};

// The nine choices tried from every state: idle, each single direction, jump alone or with a side,
// and action. Node::decision stores an index into this table.
const Decision decisions[] = {
    {0, false, false},        {HELD_LEFT, false, false}, {HELD_RIGHT, false, false},
    {HELD_UP, false, false},  {HELD_DOWN, false, false}, {0, true, false},
    {HELD_LEFT, true, false}, {HELD_RIGHT, true, false}, {0, false, true},
};
constexpr int32_t DECISION_COUNT = sizeof decisions / sizeof decisions[0];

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
    // Indexed by bit position, so bit 0 (HELD_LEFT) maps to REPLAY_ACTION_LEFT, and so on through
    // HELD_DOWN.
    const ReplayAction directions[] = {REPLAY_ACTION_LEFT, REPLAY_ACTION_RIGHT, REPLAY_ACTION_UP,
                                       REPLAY_ACTION_DOWN};
    // Releases come first, so a direction held both before and after gets a release and then a
    // press at the same step.
    for (int32_t bit = 0; bit < 4; bit++) {
        if (before & (1 << bit)) {
            addEvent(replay, step, false, directions[bit]);
        }
    }
    for (int32_t bit = 0; bit < 4; bit++) {
        if (decision.held & (1 << bit)) {
            addEvent(replay, step, true, directions[bit]);
        }
    }
    if (decision.jump) {
        addEvent(replay, step, true, REPLAY_ACTION_JUMP);
    }
    if (decision.action) {
        addEvent(replay, step, true, REPLAY_ACTION_ACTION);
    }
}

// ---- Snapshots: only what a step can change ----

bool isDynamicKind(int32_t type) {
    // Block kinds whose state a step can change. Only these slots are snapshotted, restored and
    // hashed; every other block is never saved, so the runner's copy of it carries over from one
    // expansion to the next.
    switch (type) {
    case BLOCK_TYPE_CRUMBLING:
    case BLOCK_TYPE_SWITCHABLE:
    case BLOCK_TYPE_MOVING:
    case BLOCK_TYPE_FLOATING:
    case BLOCK_TYPE_LOCKED:
    case BLOCK_TYPE_PUSHABLE:
    case BLOCK_TYPE_FIRE:
    case BLOCK_TYPE_ICE:
    case BLOCK_TYPE_FALLING:
        return true;
    default:
        return false;
    }
}

// Everything needed to rewind the runner to a queued state. blocks lines up index for index with
// Search::dynamicSlots, and held is the direction mask in force, so the next decision knows what
// to release.
struct Snapshot {
    PlayerModel player;
    std::vector<Block> blocks; // the dynamic slots, in order
    uint32_t powerupCount = 0;
    std::vector<Powerup> powerups;
    float waterLevel = 0.0f;
    int32_t waterTileRow = 0;
    int32_t tick = 0;
    uint8_t held = 0;
    explicit Snapshot(const PlayerModel& player) : player(player) {}
};

// One step of a path. parent indexes into Search::nodes, with -1 only for the root; tick is the
// step at which the decision's events are stamped when the replay is rebuilt.
struct Node {
    int32_t parent;
    int8_t decision;
    int32_t tick; // steps run when the decision was taken
};

// The comparison is reversed so std::priority_queue yields the lowest priority first: of
// priorities 3.0 and 5.0, 3.0 comes out first, and on a tie the smaller order does.
struct OpenEntry {
    double priority;
    uint64_t order; // earlier pushes first on equal priority, so the search is deterministic
    int32_t node;
    std::shared_ptr<Snapshot> snapshot;
    bool operator<(const OpenEntry& other) const {
        return priority != other.priority ? priority > other.priority : order > other.order;
    }
};

// Search state shared by all expansions. The single runner is rewound with restore before each
// trial, so nothing else may keep stepping it in between.
struct Search {
    const LevelModel& base;
    const SolverOptions& options;
    std::unique_ptr<ReplayRunner> runner;
    std::vector<int32_t> dynamicSlots;
    std::vector<int32_t> phasingCycles;
    bool hasSponges = false;
    int64_t phasingPeriod = 0; // ticks after which every phasing block repeats, 0 when none
    std::vector<Node> nodes;
    // Keyed by stateHash; the value is the lowest tick at which that state was queued.
    std::unordered_map<uint64_t, int32_t> seen; // state hash -> earliest tick
    // One counter per tile, counting the states queued while the player stood in it; it feeds the
    // novelty term of the priority.
    std::vector<uint32_t> tileVisits = std::vector<uint32_t>(BLOCK_COUNT, 0);
    std::priority_queue<OpenEntry> open;
    uint64_t order = 0;

    // Finds the dynamic slots, notes whether any sponge exists, and folds every phasing block's
    // cycle into one common period.
    Search(const LevelModel& level, const SolverOptions& options) : base(level), options(options) {
        runner = ReplayRunner_create(level, Replay());
        int64_t period = 1;
        for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
            const Block& block = level.blocks[slot];
            if (isDynamicKind(block.type)) {
                dynamicSlots.push_back(slot);
            }
            if (block.type == BLOCK_TYPE_BLUE_SPONGE || block.type == BLOCK_TYPE_YELLOW_SPONGE) {
                hasSponges = true;
            }
            if (block.type == BLOCK_TYPE_PHASING) {
                // The cycle is 60 times the sum of the on and off periods; a block with both at 0
                // gives 0 and is skipped.
                const int64_t cycle = 60 * static_cast<int64_t>(block.onPeriod + block.offPeriod);
                // Cycles are combined by least common multiple, e.g. 120 and 180 give 360. A cycle
                // that already divides the period adds nothing, and once the period reaches 100000
                // it no longer grows.
                if (cycle > 0 && period % cycle != 0 && period < 100000) {
                    period = std::lcm(period, cycle);
                }
                // Set for each phasing block seen, so phasingPeriod stays 0 only when the level
                // has none.
                phasingPeriod = period;
            }
        }
    }

    // Copies the runner's player, its dynamic blocks, the live powerups, the water and the current
    // tick into a new snapshot tagged with the held mask.
    std::shared_ptr<Snapshot> capture(uint8_t held) const {
        auto snapshot = std::make_shared<Snapshot>(*runner->player);
        const LevelModel& level = *runner->level;
        snapshot->blocks.reserve(dynamicSlots.size());
        for (const int32_t slot : dynamicSlots) {
            snapshot->blocks.push_back(level.blocks[slot]);
        }
        snapshot->powerupCount = level.powerupCount;
        snapshot->powerups.assign(level.powerups, level.powerups + level.powerupCount);
        snapshot->waterLevel = level.waterLevel;
        snapshot->waterTileRow = level.waterTileRow;
        snapshot->tick = runner->tickCount;
        snapshot->held = held;
        return snapshot;
    }

    // The reverse of capture. It also clears the outcome and the runner's pending events and marks
    // play as started, so the runner resumes mid-run at the snapshot's tick with no leftover
    // input.
    void restore(const Snapshot& snapshot) {
        LevelModel& level = *runner->level;
        for (size_t index = 0; index < dynamicSlots.size(); index++) {
            level.blocks[dynamicSlots[index]] = snapshot.blocks[index];
        }
        level.powerupCount = snapshot.powerupCount;
        std::copy(snapshot.powerups.begin(), snapshot.powerups.end(), level.powerups);
        level.waterLevel = snapshot.waterLevel;
        level.waterTileRow = snapshot.waterTileRow;
        *runner->player = snapshot.player;
        runner->tickCount = snapshot.tick;
        runner->outcome = REPLAY_OUTCOME_NONE;
        runner->started = true;
        runner->replay.events.clear();
        runner->nextEvent = 0;
        touchedBlocks_clear(*runner->player);
    }

    // Folds one value into a 64-bit hash with a golden-ratio offset, shifts and a multiplicative
    // mix, so that the order of values matters.
    static void mix(uint64_t& hash, uint64_t value) {
        hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        hash *= 0xff51afd7ed558ccdull;
    }
    // Floors rather than truncates, so negative values go down a bucket: -0.5 with step 1.0 gives
    // -1, not 0.
    static int64_t quantise(float value, float step) {
        return static_cast<int64_t>(std::floor(value / step));
    }

    // A coarse fingerprint of the runner's state. Positions are taken to whole units and
    // velocities to buckets, so states that differ by less than a bucket count as the same state
    // and only the first one reached is kept.
    uint64_t stateHash(uint8_t held) const {
        const PlayerModel& player = *runner->player;
        const LevelModel& level = *runner->level;
        uint64_t hash = 0x12345;
        mix(hash, static_cast<uint64_t>(quantise(player.x, 1.0f)));
        mix(hash, static_cast<uint64_t>(quantise(player.y, 1.0f)));
        mix(hash, static_cast<uint64_t>(quantise(player.velocityX, 0.375f)));
        mix(hash, static_cast<uint64_t>(quantise(player.velocityY, 0.5f)));
        // Packs three flags into bits 0 to 2: on a ladder, a jump still buffered, in water.
        mix(hash, player.onLadder | (player.jumpBuffer > 0) << 1 | (player.inWater << 2));
        // The standing block is hashed by its slot index, with 9999 when the player stands on
        // nothing.
        mix(hash, player.standingBlock != nullptr ? static_cast<uint64_t>(player.standingBlock - level.blocks)
                                                  : 9999);
        mix(hash, static_cast<uint64_t>(player.keys));
        mix(hash, static_cast<uint64_t>(player.climbIntent + 2));
        mix(hash, held);
        // Breath counts only while it is below its maximum, and then only in buckets of 60.
        if (player.breath < PLAYER_BREATH_MAX) {
            mix(hash, static_cast<uint64_t>(player.breath / 60));
        }
        for (const int32_t slot : dynamicSlots) {
            const Block& block = level.blocks[slot];
            mix(hash, static_cast<uint64_t>(block.type) | static_cast<uint64_t>(block.destroyed) << 8 |
                          static_cast<uint64_t>(block.on) << 9 | static_cast<uint64_t>(block.falling) << 10 |
                          static_cast<uint64_t>(block.triggered) << 11 |
                          static_cast<uint64_t>(block.direction) << 12);
            // Position, fall speed and countdown are hashed only for kinds that move freely; the
            // others are told apart by their flags alone.
            if (BlockType_isFreeMoving(block.type)) {
                mix(hash, static_cast<uint64_t>(quantise(block.x, 1.0f)));
                mix(hash, static_cast<uint64_t>(quantise(block.y, 1.0f)));
                mix(hash, static_cast<uint64_t>(block.velocityY / 64));
                mix(hash, static_cast<uint64_t>(block.countdown / 10));
            }
        }
        mix(hash, level.powerupCount);
        for (uint32_t index = 0; index < level.powerupCount; index++) {
            // Each live powerup is hashed as tileX + 32 * tileY, so collecting any one of them
            // changes the hash.
            mix(hash, static_cast<uint64_t>(level.powerups[index].tileX + 32 * level.powerups[index].tileY));
        }
        if (hasSponges) {
            mix(hash, static_cast<uint64_t>(level.waterTileRow + 100));
        }
        // Adds the phase within the phasing period, bucketed by segment. With a period of 360 and
        // a segment of 8, tick 365 falls in bucket (365 % 360) / 8 = 0, the same as tick 5.
        if (phasingPeriod > 0) {
            mix(hash, static_cast<uint64_t>((runner->tickCount % phasingPeriod) / options.segment));
        }
        return hash;
    }

    // Queues the runner's current state as a child of parent unless an equal state was already
    // queued at the same tick or earlier.
    void push(int32_t parent, int8_t decision, int32_t decisionTick, uint8_t held) {
        const uint64_t hash = stateHash(held);
        const auto found = seen.find(hash);
        // A state seen again at an earlier tick is still queued, and seen is lowered to that tick.
        if (found != seen.end() && found->second <= runner->tickCount) {
            return;
        }
        seen[hash] = runner->tickCount;
        nodes.push_back(Node{parent, decision, decisionTick});
        const PlayerModel& player = *runner->player;
        uint32_t& visits = tileVisits[player.tileX + LEVEL_WIDTH * player.tileY];
        // Lower is better: y falls as the player climbs. With y 200 at tick 80, tickWeight 0.05
        // and noveltyWeight 0, the priority is 200 + 4 = 204. visits is read before it is
        // incremented, so the first state in a tile pays no novelty cost.
        const double priority = player.y + options.tickWeight * runner->tickCount +
                                options.noveltyWeight * static_cast<double>(visits);
        visits++;
        open.push(OpenEntry{priority, order++, static_cast<int32_t>(nodes.size()) - 1, capture(held)});
    }

    // Keeps the better half of the open list when it grows past the bound.
    void trim() {
        // Once the queue passes maxOpenNodes, only the maxOpenNodes / 2 entries with the lowest
        // priority are kept. Dropped entries stay in nodes and seen, so their states are not
        // queued again and paths through kept nodes remain valid.
        if (open.size() <= options.maxOpenNodes) {
            return;
        }
        std::priority_queue<OpenEntry> kept;
        for (size_t count = options.maxOpenNodes / 2; count > 0; count--) {
            kept.push(open.top());
            open.pop();
        }
        open.swap(kept);
    }

    // Walks parent links up from node, stopping at the root (index 0), which carries no decision,
    // then replays the decisions in order. held starts at 0 to match the root snapshot, so each
    // decision releases exactly what the previous one held.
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
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Best-first search from the level's start until a verified solution is found, the queue empties
// or options.seconds of wall time pass; result keeps the counters and the best height either way.
void LevelSolver_solve(const LevelModel& level, const SolverOptions& options, SolverResult& result) {
    const auto start = std::chrono::steady_clock::now();
    result = SolverResult();
    Search search(level, options);
    // bestY starts at the player's start y and only decreases, since a smaller y is higher.
    result.bestY = search.runner->player->y;
    // The root node sits at index 0 with a placeholder decision; replayTo never reads it.
    search.nodes.push_back(Node{-1, 0, 0});
    auto root = search.capture(0);
    // The fade value is set on the root snapshot's player, so every trial from the root starts
    // with it at 255.
    root->player.fade = 255;
    search.open.push(OpenEntry{0.0, search.order++, 0, root});
    while (!search.open.empty()) {
        // The clock is read and the played-sound list cleared only on expansions 0, 64, 128 and so
        // on.
        if ((result.statesExpanded & 63) == 0) {
            if (secondsSince(start) > options.seconds) {
                break;
            }
            AudioManager_clearPlayedSounds();
        }
        const OpenEntry entry = search.open.top();
        search.open.pop();
        result.statesExpanded++;
        for (int8_t choice = 0; choice < DECISION_COUNT; choice++) {
            const Decision& decision = decisions[choice];
            if (entry.node == 0 && decision.held == 0 && !decision.jump && !decision.action) {
                continue; // play starts with a press
            }
            // Each choice rewinds to the same snapshot, so the nine siblings all start from the
            // parent's exact state.
            search.restore(*entry.snapshot);
            Replay events;
            // The events are stamped at the snapshot's tick, the step the runner resumes at, and
            // they release the parent's held directions first.
            decisionEvents(events, entry.snapshot->tick, entry.snapshot->held, decision);
            search.runner->replay = events;
            for (int32_t step = 0; step < options.segment; step++) {
                ReplayRunner_step(*search.runner);
                // Stops at once on an ending so that a dying step does not count toward bestY.
                if (search.runner->outcome != REPLAY_OUTCOME_NONE) {
                    break;
                }
                result.bestY = std::min(result.bestY, search.runner->player->y);
            }
            if (search.runner->outcome == REPLAY_OUTCOME_TOP) {
                // The winning node is appended only so replayTo can reach it; it is never queued.
                search.nodes.push_back(Node{entry.node, choice, entry.snapshot->tick});
                Replay replay = search.replayTo(static_cast<int32_t>(search.nodes.size()) - 1);
                // Prove it from the start, exactly as the replay command will run it.
                const std::unique_ptr<ReplayRunner> proof = ReplayRunner_create(level, replay);
                const ReplayResult check =
                    ReplayRunner_run(*proof, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
                // A path that fails the fresh run from the start is dropped, and the remaining
                // choices of this state are still tried.
                if (check.outcome == REPLAY_OUTCOME_TOP) {
                    result.solved = true;
                    result.replay = replay;
                    result.steps = check.steps;
                    result.bestY = 0.0f;
                    result.statesSeen = search.seen.size();
                    result.seconds = secondsSince(start);
                    return;
                }
                continue;
            }
            // Any other ending, such as a death, is not expanded further.
            if (search.runner->outcome != REPLAY_OUTCOME_NONE) {
                continue;
            }
            search.push(entry.node, choice, entry.snapshot->tick, decision.held);
        }
        search.trim();
    }
    // Reached when the time budget ran out or the queue emptied without a verified solution.
    result.statesSeen = search.seen.size();
    result.seconds = secondsSince(start);
}

// One line per event, e.g. a press of left at step 40 becomes "40 +left" and its release "48
// -left", preceded by a "# " line when a comment is given.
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

// ---- Scripts ----

namespace {

// The step cap for every wait in a script except the 30-step take-off check of a jump.
constexpr int32_t SCRIPT_WAIT_LIMIT = 1200;

// A parsed "until" condition. COMPARE uses subject, op and value; the other kinds test one player
// or runner property.
struct Condition {
    enum Kind { NONE, COMPARE, STANDING, LADDER, WATER, LANDED, TOP } kind = NONE;
    // Holds the first letter of the word, so "row" is stored as 'r' and "column" as 'c'.
    char subject = 'x'; // x, y, r(ow), c(olumn)
    std::string op;
    double value = 0.0;
};

// Reads a condition from words[first] to the end of the line: either exactly one keyword or
// exactly three words "SUBJECT OP NUMBER". On failure it sets error and leaves kind unchanged.
bool parseCondition(const std::vector<std::string>& words, size_t first, Condition& condition,
                    std::string& error) {
    if (first >= words.size()) {
        error = "expected a condition after \"until\"";
        return false;
    }
    const std::string& subject = words[first];
    // A single word must be one of the five keywords; anything else is an error.
    if (words.size() == first + 1) {
        if (subject == "standing") {
            condition.kind = Condition::STANDING;
        } else if (subject == "ladder") {
            condition.kind = Condition::LADDER;
        } else if (subject == "water") {
            condition.kind = Condition::WATER;
        } else if (subject == "landed") {
            condition.kind = Condition::LANDED;
        } else if (subject == "top") {
            condition.kind = Condition::TOP;
        } else {
            error = "unknown condition \"" + subject + "\"";
            return false;
        }
        return true;
    }
    if (words.size() != first + 3 ||
        (subject != "x" && subject != "y" && subject != "row" && subject != "column")) {
        error = "expected \"x|y|row|column OP NUMBER\" or standing, ladder, water, landed, top";
        return false;
    }
    const std::string& op = words[first + 1];
    if (op != ">=" && op != "<=" && op != ">" && op != "<" && op != "=") {
        error = "unknown comparison \"" + op + "\"";
        return false;
    }
    char* end = nullptr;
    condition.value = std::strtod(words[first + 2].c_str(), &end);
    // The whole word must be a number: "3" and "-2.5" pass, "3px" and "" fail.
    if (end == words[first + 2].c_str() || *end != '\0') {
        error = "expected a number, got \"" + words[first + 2] + "\"";
        return false;
    }
    condition.kind = Condition::COMPARE;
    condition.subject = subject[0];
    condition.op = op;
    return true;
}

// Tests a condition against the runner's current state. A kind of NONE always holds.
bool holds(const Condition& condition, const ReplayRunner& runner) {
    const PlayerModel& player = *runner.player;
    switch (condition.kind) {
    case Condition::STANDING:
        return player.standingBlock != nullptr;
    case Condition::LADDER:
        return player.onLadder;
    case Condition::WATER:
        return player.inWater;
    case Condition::LANDED:
        // Standing while not rising, so a player touching a block on the way up does not count.
        return player.standingBlock != nullptr && player.velocityY >= 0.0f;
    case Condition::TOP:
        return runner.outcome == REPLAY_OUTCOME_TOP;
    case Condition::COMPARE: {
        // x and y are positions; 'r' reads tileY, and any other subject reads tileX.
        const double value = condition.subject == 'x'   ? player.x
                             : condition.subject == 'y' ? player.y
                             : condition.subject == 'r' ? player.tileY
                                                        : player.tileX;
        const std::string& op = condition.op;
        return op == ">="   ? value >= condition.value
               : op == "<=" ? value <= condition.value
               : op == ">"  ? value > condition.value
               : op == "<"  ? value < condition.value
                            : value == condition.value;
    }
    default:
        return true;
    }
}

// Finds the action whose ReplayAction_name equals the word, trying every action from 0 through
// REPLAY_ACTION_ACTION; action is left as it was when none matches.
bool actionFromWord(const std::string& word, ReplayAction& action) {
    for (int32_t candidate = 0; candidate <= REPLAY_ACTION_ACTION; candidate++) {
        if (word == ReplayAction_name(candidate)) {
            action = static_cast<ReplayAction>(candidate);
            return true;
        }
    }
    return false;
}

// A script run in progress: the runner being stepped and the replay the script is building.
struct ScriptRun {
    ReplayRunner& runner;
    Replay& replay;

    // Stamps the event at the runner's current tick and appends it to both the answered replay and
    // the runner's own replay, so the live run and the output hold the same events.
    void event(bool press, ReplayAction action) {
        ReplayEvent event;
        event.step = runner.tickCount;
        event.press = press;
        event.action = action;
        replay.events.push_back(event);
        runner.replay.events.push_back(event);
    }

    // Describes the player's position, tile and any outcome, for the end of error messages.
    std::string where() const {
        const PlayerModel& player = *runner.player;
        std::ostringstream text;
        text << "at step " << runner.tickCount << " the player is at x " << player.x << ", y " << player.y
             << " (column " << player.tileX << ", row " << player.tileY << ")"
             << (runner.outcome != REPLAY_OUTCOME_NONE
                     ? std::string(", outcome ") + ReplayOutcome_name(runner.outcome)
                     : std::string());
        return text.str();
    }

    // Steps until the condition holds after a step (at least one step); false on a limit or an outcome.
    bool stepUntil(const Condition& condition, int32_t limit, std::string& error) {
        // The condition is tested before the outcome, so "top" succeeds on the very step that ends
        // the run, while any other ending is a failure.
        for (int32_t count = 0; count < limit; count++) {
            ReplayRunner_step(runner);
            if (holds(condition, runner)) {
                return true;
            }
            if (runner.outcome != REPLAY_OUTCOME_NONE) {
                error = "the run ended before the condition held: " + where();
                return false;
            }
        }
        error = "the condition did not hold within " + std::to_string(limit) + " steps: " + where();
        return false;
    }
};

} // namespace

// Runs the script line by line against a fresh runner, building replay from the events it makes.
// On success the run is finished with ReplayRunner_run and result holds its outcome.
bool LevelScript_run(const LevelModel& level, const std::string& text, Replay& replay, ReplayResult& result,
                     std::string& error) {
    // Events from any earlier use of replay are discarded.
    replay.events.clear();
    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, Replay());
    ScriptRun run{*runner, replay};
    std::istringstream stream(text);
    int32_t lineNumber = 0;
    // Prefixes the message with the number of the line being run, giving "LINE: message".
    auto fail = [&](const std::string& message) {
        error = std::to_string(lineNumber) + ": " + message;
        return false;
    };
    for (std::string line; std::getline(stream, line);) {
        lineNumber++;
        // Everything from the first '#' on is ignored, so "wait 10 # settle" reads as "wait 10".
        const size_t hash = line.find('#');
        std::istringstream lineStream(hash == std::string::npos ? line : line.substr(0, hash));
        std::vector<std::string> words;
        for (std::string word; lineStream >> word;) {
            words.push_back(word);
        }
        if (words.empty()) {
            continue;
        }
        // A command after the run has ended, for instance after reaching the top, is an error;
        // blank and comment lines are not.
        if (runner->outcome != REPLAY_OUTCOME_NONE) {
            return fail("the run is already over: " + run.where());
        }
        const std::string& command = words[0];
        ReplayAction action = REPLAY_ACTION_LEFT;
        Condition condition;
        std::string message;
        // Raw presses and releases only add events; no step runs until a later command steps.
        if (command == "hold" || command == "release") {
            if (words.size() != 2 || !actionFromWord(words[1], action)) {
                return fail("expected \"" + command + " ACTION\"");
            }
            run.event(command == "hold", action);
            continue;
        }
        // Only "wait" is refused before play has started; every other command can start it with a
        // press.
        if (!runner->started && command == "wait") {
            return fail("play starts with the first press: nothing to wait for yet");
        }
        if (command == "wait") {
            if (words.size() == 2) {
                char* end = nullptr;
                const long count = std::strtol(words[1].c_str(), &end, 10);
                // The count must be all digits and from 1 to 36000; "wait 0" and "wait 5x" are
                // errors.
                if (*end != '\0' || count < 1 || count > 36000) {
                    return fail("expected \"wait STEPS\" (1 to 36000) or \"wait until CONDITION\"");
                }
                // Stops early without an error if the run ends during the wait.
                for (long step = 0; step < count && runner->outcome == REPLAY_OUTCOME_NONE; step++) {
                    ReplayRunner_step(*runner);
                }
                continue;
            }
            if (words.size() < 2 || words[1] != "until" || !parseCondition(words, 2, condition, message)) {
                return fail(message.empty() ? "expected \"wait STEPS\" or \"wait until CONDITION\""
                                            : message);
            }
            if (!run.stepUntil(condition, SCRIPT_WAIT_LIMIT, message)) {
                return fail(message);
            }
            continue;
        }
        if (command == "action") {
            if (words.size() != 1) {
                return fail("\"action\" takes nothing more");
            }
            // Presses action and runs exactly one step; no release event is added.
            run.event(true, REPLAY_ACTION_ACTION);
            ReplayRunner_step(*runner);
            continue;
        }
        if (command == "jump") {
            size_t next = 1;
            bool side = false;
            // An optional side word comes first, so "jump left until row < 10" holds left through
            // the jump.
            if (next < words.size() && (words[next] == "left" || words[next] == "right")) {
                side = true;
                actionFromWord(words[next], action);
                next++;
            }
            if (next < words.size()) {
                if (words[next] != "until" || !parseCondition(words, next + 1, condition, message)) {
                    return fail(message.empty() ? "expected \"jump [left|right] [until CONDITION]\""
                                                : message);
                }
            } else {
                // With no condition, the jump lasts until the player lands again.
                condition.kind = Condition::LANDED;
            }
            if (side) {
                run.event(true, action);
            }
            run.event(true, REPLAY_ACTION_JUMP);
            // A jump lands only after it has left the ground.
            if (condition.kind == Condition::LANDED) {
                Condition airborne;
                airborne.kind = Condition::COMPARE;
                airborne.subject = 'y';
                airborne.op = "<";
                // The target is the y at the press, so the player must rise above it within 30
                // steps; without this, a player already standing would count as landed at once.
                airborne.value = runner->player->y;
                if (!run.stepUntil(airborne, 30, message)) {
                    return fail("the jump never left the ground: " + run.where());
                }
            }
            if (!run.stepUntil(condition, SCRIPT_WAIT_LIMIT, message)) {
                return fail(message);
            }
            // The side is released only after the condition holds, so it stays held for the whole
            // jump.
            if (side) {
                run.event(false, action);
            }
            continue;
        }
        // Only actions up to REPLAY_ACTION_DOWN in enum order work as commands here; they are
        // pressed, held until the condition holds, then released.
        if (actionFromWord(command, action) && action <= REPLAY_ACTION_DOWN) {
            if (words.size() < 3 || words[1] != "until" || !parseCondition(words, 2, condition, message)) {
                return fail(message.empty() ? "expected \"" + command + " until CONDITION\"" : message);
            }
            run.event(true, action);
            if (!run.stepUntil(condition, SCRIPT_WAIT_LIMIT, message)) {
                return fail(message);
            }
            run.event(false, action);
            continue;
        }
        return fail("unknown command \"" + command + "\"");
    }
    // A script that never pressed anything never started play, so it has nothing to answer.
    if (!runner->started) {
        return fail("the script presses nothing");
    }
    // Whatever is still held keeps going until the run ends.
    result = ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
    // The answer is true whatever the final outcome; the caller reads it from result.
    return true;
}
