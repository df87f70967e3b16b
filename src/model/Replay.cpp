/*
 * Parses replay text into timed press and release events and plays them back on a private copy of
 * a level, one player step at a time. Replay_parse splits the text into lines, strips comments and
 * blanks, checks each line with parseEvent and enforces step order, turning a repeated press into
 * a release plus a press. ReplayRunner_create copies the level, starts a player and records which
 * block slots a step can touch. ReplayRunner_step applies every event due at the current tick
 * before running one step, and ReplayRunner_run repeats it until there is an outcome. The save and
 * restore functions copy only the player, the changing block slots, the surviving powerups and the
 * water, so a search can rewind a runner.
 */
#include "model/Replay.h"

#include <algorithm>
#include <cstring>

#include "framework/FileUtilities.h"
#include "model/Collision.h"
#include "model/LevelPlay.h"

namespace {

// parseEvent casts the matched index straight to ReplayAction, so position i here must be the
// action whose enum value is i.
const char* const actionNames[] = {"left", "right", "up", "down", "jump", "action"};
// Length of actionNames; it also sizes the held array in Replay_parse.
constexpr int32_t ACTION_COUNT = 6;

// Newline is not included because Replay_parse has already split on it, so it never appears inside
// a line.
bool isBlank(char character) {
    return character == ' ' || character == '\t' || character == '\r' || character == '\v' ||
           character == '\f';
}

// Returns a narrower view of the same characters and copies nothing; an all-blank input becomes
// empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lineError(int32_t line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + message;
}

// One non-empty line without its comment. Answers false with error set when it is not an event.
bool parseEvent(std::string_view text, int32_t line, ReplayEvent& event, std::string& error) {
    // Built up front with the whole offending line, because two of the failure paths below report
    // it.
    const std::string expected = "expected \"<step> <+|-><action>\", got \"" + std::string(text) + "\"";
    size_t position = 0;
    int64_t step = 0;
    // Accumulates the leading digits in 64 bits and stops as soon as the value passes INT32_MAX,
    // so the int64 never overflows however many digits follow. For example, "12 +jump" leaves step
    // 12 and position 2.
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        step = step * 10 + (text[position] - '0');
        if (step > INT32_MAX) {
            error = lineError(line, "step number too large");
            return false;
        }
        position++;
    }
    // Rejects a line with no digits, a line of digits only, and digits followed directly by
    // something else such as "12+jump"; a blank must separate the step from the sign.
    if (position == 0 || position == text.size() || !isBlank(text[position])) {
        error = lineError(line, expected);
        return false;
    }
    // Blanks after the sign are not trimmed: "+ jump" leaves " jump", which matches no name and
    // fails below.
    std::string_view rest = trim(text.substr(position));
    if (rest.empty() || (rest.front() != '+' && rest.front() != '-')) {
        error = lineError(line, expected);
        return false;
    }
    const bool press = rest.front() == '+';
    rest.remove_prefix(1);
    // The comparison is exact and case-sensitive. Only a match fills event's four fields; on
    // failure event is left untouched.
    for (int32_t action = 0; action < ACTION_COUNT; action++) {
        if (rest == actionNames[action]) {
            event.step = static_cast<int32_t>(step);
            event.press = press;
            event.action = static_cast<ReplayAction>(action);
            event.line = line;
            return true;
        }
    }
    error = lineError(line, "unknown action \"" + std::string(rest) +
                                "\" (expected left, right, up, down, jump or action)");
    return false;
}

// Only the first call has an effect, setting the fade to full; later presses keep whatever fade
// the player has by then.
void startPlay(ReplayRunner& runner) {
    if (!runner.started) {
        runner.started = true;
        runner.player->fade = PLAYER_FADE_FULL;
    }
}

// The kinds whose slot a step can change: blocks that move, fall, toggle, open, melt or crumble.
bool isChangingKind(int32_t type) {
    // Phasing blocks are not listed here. ReplayRunner_create adds them to stepSlots only, so they
    // are visited but never saved.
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

// As the gameplay screen handles action presses and releases.
void applyEvent(ReplayRunner& runner, const ReplayEvent& event) {
    // Only a press can start play, so a run whose events are all releases never starts, and
    // ReplayRunner_step never steps it.
    if (event.press) {
        startPlay(runner);
        LevelPlay_pressAction(*runner.player, event.action);
    } else {
        LevelPlay_releaseAction(*runner.player, event.action);
    }
}

} // namespace

// The range check comes first, so negative and too-large values give nullptr instead of reading
// outside actionNames.
const char* ReplayAction_name(int32_t action) {
    return action >= 0 && action < ACTION_COUNT ? actionNames[action] : nullptr;
}

const char* ReplayOutcome_name(int32_t outcome) {
    switch (outcome) {
    case REPLAY_OUTCOME_TOP:
        return "top";
    case REPLAY_OUTCOME_FELL:
        return "fell";
    case REPLAY_OUTCOME_KILLED:
        return "killed";
    case REPLAY_OUTCOME_TIMEOUT:
        return "timeout";
    default:
        return "none";
    }
}

// Every failure empties replay.events, so a caller never sees a partial list. error is cleared
// first and stays empty on success.
bool Replay_parse(std::string_view text, Replay& replay, std::string& error) {
    replay.events.clear();
    error.clear();
    int32_t line = 0;
    int32_t lastStep = 0;
    bool pressSeen = false;
    bool held[ACTION_COUNT] = {};
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view content = text.substr(start, end - start);
        start = end + 1;
        line++;
        // Everything from the first '#' on is a comment, so '#' can never be part of an event.
        const size_t comment = content.find('#');
        if (comment != std::string_view::npos) {
            content = content.substr(0, comment);
        }
        content = trim(content);
        if (content.empty()) {
            continue;
        }
        ReplayEvent event;
        if (!parseEvent(content, line, event, error)) {
            replay.events.clear();
            return false;
        }
        // Equal steps are allowed, and events at the same step keep their file order.
        if (event.step < lastStep) {
            error = lineError(line, "step " + std::to_string(event.step) + " comes after step " +
                                        std::to_string(lastStep) + " (steps never decrease)");
            replay.events.clear();
            return false;
        }
        // The check runs before pressSeen is updated, so the first press itself must also be at
        // step 0. For example, "0 -left" followed by "5 +jump" fails on the second line.
        if (!pressSeen && event.step != 0) {
            error = lineError(line, "no step runs before the first press, so it and every event before it "
                                    "must be at step 0");
            replay.events.clear();
            return false;
        }
        pressSeen = pressSeen || event.press;
        lastStep = event.step;
        // A key that is held down cannot go down again without coming up: a press of a held action is
        // read as a release and a press in the same step, which is what the gameplay screen sees.
        if (event.press && held[event.action]) {
            ReplayEvent release = event;
            release.press = false;
            replay.events.push_back(release);
        }
        // A release of an action that is not held is kept rather than rejected; it only marks the
        // action as up.
        held[event.action] = event.press;
        replay.events.push_back(event);
    }
    return true;
}

// The message substitutes an empty string for a null path instead of printing the pointer.
bool Replay_readFile(const char* path, Replay& replay, std::string& error) {
    const std::optional<std::vector<uint8_t>> data = readFileSimple(path);
    if (!data) {
        replay.events.clear();
        error = std::string("couldn't read \"") + (path != nullptr ? path : "") + "\"";
        return false;
    }
    // The bytes are viewed as characters without a copy; data outlives the parse that reads the
    // view.
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    return Replay_parse(text, replay, error);
}

// The runner owns its level copy, so stepping never changes the caller's level, and the player
// started here points into that copy.
std::unique_ptr<ReplayRunner> ReplayRunner_create(const LevelModel& level, const Replay& replay) {
    auto runner = std::make_unique<ReplayRunner>();
    runner->level = LevelModel_copy(level);
    runner->player = LevelPlay_start(*runner->level);
    runner->replay = replay;
    // Slots are visited in ascending order, so both lists come out ascending. changingSlots fixes
    // the order of the block entries in a saved state.
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const bool changing = isChangingKind(level.blocks[slot].type);
        if (changing) {
            runner->changingSlots.push_back(static_cast<int16_t>(slot));
        }
        if (changing || level.blocks[slot].type == BLOCK_TYPE_PHASING) {
            runner->stepSlots.push_back(static_cast<int16_t>(slot));
        }
    }
    // At most 64 powerups are recorded, one for each bit of the uint64_t mask used by
    // ReplayRunner_powerupsLeft.
    runner->startPowerups.assign(level.powerups, level.powerups + std::min<uint32_t>(level.powerupCount, 64));
    return runner;
}

// step and line keep their defaults here; applyEvent reads neither, so this acts exactly as a due
// event would.
void ReplayRunner_apply(ReplayRunner& runner, bool press, ReplayAction action) {
    ReplayEvent event;
    event.press = press;
    event.action = action;
    applyEvent(runner, event);
}

void ReplayRunner_savePlayer(const ReplayRunner& runner, ReplayPlayerState& state) {
    const PlayerModel& player = *runner.player;
    state.x = player.x;
    state.y = player.y;
    state.velocityX = player.velocityX;
    state.velocityY = player.velocityY;
    state.breath = player.breath;
    state.score = player.score;
    state.animationCounter = player.animationCounter;
    state.tileX = player.tileX;
    state.tileY = player.tileY;
    state.fade = player.fade;
    // The standing block is saved as an index into the runner's own level, because a pointer would
    // not survive a restore. A pointer to blocks[7] is saved as 7.
    state.standingSlot = player.standingBlock != nullptr
                             ? static_cast<int16_t>(player.standingBlock - runner.level->blocks)
                             : -1;
    state.keys = player.keys;
    state.lives = player.lives;
    state.levelPoints = player.levelPoints;
    state.climbIntent = player.climbIntent;
    state.jumpBuffer = player.jumpBuffer;
    state.animationState = player.animationState;
    state.inWater = player.inWater;
    state.onLadder = player.onLadder;
    state.fadeRising = player.fadeRising;
}

void ReplayRunner_restorePlayer(ReplayRunner& runner, const ReplayPlayerState& state) {
    PlayerModel& player = *runner.player;
    player.x = state.x;
    player.y = state.y;
    player.velocityX = state.velocityX;
    player.velocityY = state.velocityY;
    player.breath = state.breath;
    player.score = state.score;
    player.animationCounter = state.animationCounter;
    player.tileX = state.tileX;
    player.tileY = state.tileY;
    player.fade = state.fade;
    // Turns the index back into a pointer into this runner's level, so a state must be restored
    // into the runner whose level it indexes.
    player.standingBlock = state.standingSlot >= 0 ? &runner.level->blocks[state.standingSlot] : nullptr;
    player.keys = state.keys;
    player.lives = state.lives;
    player.levelPoints = state.levelPoints;
    player.climbIntent = state.climbIntent;
    player.jumpBuffer = state.jumpBuffer;
    player.animationState = state.animationState;
    player.inWater = state.inWater;
    player.onLadder = state.onLadder;
    player.fadeRising = state.fadeRising;
    // Cleared so that nothing touched before the restore remains in the list.
    touchedBlocks_clear(player);
}

void ReplayRunner_saveBlocks(const ReplayRunner& runner, ReplayBlockState* blocks) {
    // Writes one entry per changingSlots element, in that order, advancing the caller's pointer;
    // blocks must have room for changingSlots.size() entries.
    for (const int16_t slot : runner.changingSlots) {
        const Block& block = runner.level->blocks[slot];
        ReplayBlockState& state = *blocks++;
        state.x = block.x;
        state.y = block.y;
        state.countdown = block.countdown;
        state.velocityY = block.velocityY;
        state.type = static_cast<int8_t>(block.type);
        state.direction = static_cast<int8_t>(block.direction);
        // The four booleans are packed into one byte. For example, a block that is on and falling
        // gives 1 | 4 = 5.
        state.flags = static_cast<uint8_t>(
            (block.on ? REPLAY_BLOCK_ON : 0) | (block.triggered ? REPLAY_BLOCK_TRIGGERED : 0) |
            (block.falling ? REPLAY_BLOCK_FALLING : 0) | (block.destroyed ? REPLAY_BLOCK_DESTROYED : 0));
        state.carriedFlags = block.carriedFlags;
    }
}

void ReplayRunner_restoreBlocks(ReplayRunner& runner, const ReplayBlockState* blocks) {
    // Reads entries in the same order saveBlocks wrote them. Slots outside changingSlots are not
    // touched.
    for (const int16_t slot : runner.changingSlots) {
        Block& block = runner.level->blocks[slot];
        const ReplayBlockState& state = *blocks++;
        block.x = state.x;
        block.y = state.y;
        block.countdown = state.countdown;
        block.velocityY = state.velocityY;
        // Type is part of the saved state, so a block whose kind changed during play gets its
        // earlier kind back.
        block.type = state.type;
        block.direction = state.direction;
        block.on = (state.flags & REPLAY_BLOCK_ON) != 0;
        block.triggered = (state.flags & REPLAY_BLOCK_TRIGGERED) != 0;
        block.falling = (state.flags & REPLAY_BLOCK_FALLING) != 0;
        block.destroyed = (state.flags & REPLAY_BLOCK_DESTROYED) != 0;
        block.carriedFlags = state.carriedFlags;
    }
}

uint64_t ReplayRunner_powerupsLeft(const ReplayRunner& runner) {
    // Play only ever removes powerups, keeping the order of the rest: the list left is a subsequence.
    const LevelModel& level = *runner.level;
    // This greedy walk matches each starting powerup against the next one still in the level.
    // Starting with A B C and B C left: A differs from B, B matches, C matches, giving bits 1 and
    // 2 (0b110). With equal powerups the earlier one takes the bit, and restoring gives the same
    // list.
    uint64_t left = 0;
    uint32_t index = 0;
    for (size_t start = 0; start < runner.startPowerups.size() && index < level.powerupCount; start++) {
        if (runner.startPowerups[start] == level.powerups[index]) {
            left |= uint64_t{1} << start;
            index++;
        }
    }
    return left;
}

void ReplayRunner_restorePowerups(ReplayRunner& runner, uint64_t powerupsLeft) {
    LevelModel& level = *runner.level;
    // Rebuilds the list from scratch in starting order, so the result does not depend on what the
    // level held before. Bits at or above startPowerups.size() are ignored.
    level.powerupCount = 0;
    for (size_t start = 0; start < runner.startPowerups.size(); start++) {
        if ((powerupsLeft >> start) & 1u) {
            level.powerups[level.powerupCount++] = runner.startPowerups[start];
        }
    }
}

void ReplayRunner_save(const ReplayRunner& runner, ReplayRunnerState& state) {
    ReplayRunner_savePlayer(runner, state.player);
    // Sized to match changingSlots so that saveBlocks can write straight into it.
    state.blocks.resize(runner.changingSlots.size());
    ReplayRunner_saveBlocks(runner, state.blocks.data());
    state.powerupsLeft = ReplayRunner_powerupsLeft(runner);
    state.waterLevel = runner.level->waterLevel;
    state.waterTileRow = runner.level->waterTileRow;
    state.tickCount = runner.tickCount;
    state.started = runner.started;
    state.outcome = runner.outcome;
}

void ReplayRunner_restore(ReplayRunner& runner, const ReplayRunnerState& state) {
    ReplayRunner_restorePlayer(runner, state.player);
    // state.blocks needs at least changingSlots.size() entries, which holds for any state saved
    // from the same runner.
    ReplayRunner_restoreBlocks(runner, state.blocks.data());
    ReplayRunner_restorePowerups(runner, state.powerupsLeft);
    runner.level->waterLevel = state.waterLevel;
    runner.level->waterTileRow = state.waterTileRow;
    runner.tickCount = state.tickCount;
    runner.started = state.started;
    runner.outcome = state.outcome;
}

bool ReplayRunner_step(ReplayRunner& runner) {
    // A finished run stays finished: no further events are applied once an outcome is set.
    if (runner.outcome != REPLAY_OUTCOME_NONE) {
        return false;
    }
    const std::vector<ReplayEvent>& events = runner.replay.events;
    // Applies every event whose step is at or below tickCount, in order, so events at step k apply
    // once k steps have run. Nothing in this file increments tickCount; it is handed to the step
    // function below.
    while (runner.nextEvent < events.size() && events[runner.nextEvent].step <= runner.tickCount) {
        applyEvent(runner, events[runner.nextEvent]);
        runner.nextEvent++;
    }
    // Before the first press no step runs, tickCount stays where it is, and the caller gets false.
    if (!runner.started) {
        return false;
    }
    // The game's step, visiting only the slots that can change: the same outcome for less.
    static const int16_t noSlot = 0; // a list of none is still a list, unlike nullptr
    // A nullptr list asks the step function to visit every slot. An empty stepSlots is therefore
    // passed as a pointer to a dummy with a count of 0.
    const int16_t* slots = runner.visitsEverySlot     ? nullptr
                           : runner.stepSlots.empty() ? &noSlot
                                                      : runner.stepSlots.data();
    const auto count = static_cast<int32_t>(runner.stepSlots.size());
    const PlayerStepOutcome outcome =
        runner.emptiesPool ? LevelPlay_stepSlots(*runner.player, runner.tickCount, slots, count)
                           : PlayerModel_stepSlots(*runner.player, runner.tickCount, slots, count);
    // Any other outcome leaves the run going. The function still answers true on the step that
    // ends the run, because that step did run.
    switch (outcome) {
    case PLAYER_STEP_OUTCOME_TOP_REACHED:
        runner.outcome = REPLAY_OUTCOME_TOP;
        break;
    case PLAYER_STEP_OUTCOME_FELL_OUT:
        runner.outcome = REPLAY_OUTCOME_FELL;
        break;
    case PLAYER_STEP_OUTCOME_KILLED:
        runner.outcome = REPLAY_OUTCOME_KILLED;
        break;
    default:
        break;
    }
    return true;
}

ReplayResult ReplayRunner_run(ReplayRunner& runner, int32_t maxSteps,
                              void (*onStep)(const ReplayRunner& runner, void* context), void* context) {
    // The limit is checked against tickCount before each step. A pass that runs no step because
    // play never started also ends as a timeout, so the loop cannot spin forever.
    while (runner.outcome == REPLAY_OUTCOME_NONE) {
        if (runner.tickCount >= maxSteps || !ReplayRunner_step(runner)) {
            runner.outcome = REPLAY_OUTCOME_TIMEOUT;
            break;
        }
        // onStep sees the runner after each step that ran, including the one that set the outcome.
        if (onStep != nullptr) {
            onStep(runner, context);
        }
    }
    ReplayResult result;
    result.outcome = runner.outcome;
    result.steps = runner.tickCount;
    result.levelPoints = runner.player->levelPoints;
    result.keys = runner.player->keys;
    return result;
}
