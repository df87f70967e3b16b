#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/VarnObject.h"
#include "model/LevelModel.h"
#include "model/LevelPlay.h"
#include "model/PlayerModel.h"

// A replay: the input events of one attempt at one level, as text, one event a line:
//
//   <step> <+|-><action>     # comment
//
// action is one of left, right, up, down, jump, action; + presses and - releases it. An event at step k
// is applied after k player steps have run, in file order; steps never decrease. Play starts with the
// first press, and no step runs before it, so that press and every event before it are at step 0. A press
// of an action that is already held reads as a release and a press at the same step, as a key must come up
// before it can go down again.

enum ReplayAction : int32_t {
    REPLAY_ACTION_LEFT = PLAY_ACTION_LEFT,
    REPLAY_ACTION_RIGHT = PLAY_ACTION_RIGHT,
    REPLAY_ACTION_UP = PLAY_ACTION_UP,
    REPLAY_ACTION_DOWN = PLAY_ACTION_DOWN,
    REPLAY_ACTION_JUMP = PLAY_ACTION_JUMP,
    REPLAY_ACTION_ACTION = PLAY_ACTION_ACTION,
};

struct ReplayEvent {
    int32_t step = 0;
    bool press = true;
    ReplayAction action = REPLAY_ACTION_LEFT;
    int32_t line = 0; // 1-based line of the text it came from
};

struct Replay {
    std::vector<ReplayEvent> events;
};

// Reads replay text. On failure answers false and sets error to a message that names the line, such as
// "line 3: unknown action \"fly\"".
bool Replay_parse(std::string_view text, Replay& replay, std::string& error);
// The same for a file; an unreadable file is an error too.
bool Replay_readFile(const char* path, Replay& replay, std::string& error);
// The text form of an action ("left" ... "action"); nullptr for any other value.
const char* ReplayAction_name(int32_t action);

enum ReplayOutcome : int32_t {
    REPLAY_OUTCOME_NONE = 0, // still running
    REPLAY_OUTCOME_TOP = 1,
    REPLAY_OUTCOME_FELL = 2,
    REPLAY_OUTCOME_KILLED = 3,
    REPLAY_OUTCOME_TIMEOUT = 4,
};
// "top", "fell", "killed", "timeout"; "none" for REPLAY_OUTCOME_NONE.
const char* ReplayOutcome_name(int32_t outcome);

constexpr int32_t REPLAY_DEFAULT_MAX_STEPS = 36000; // ten minutes of play

// One run of a replay on its own copy of a level, started and stepped through LevelPlay as the gameplay
// screen does.
struct ReplayRunner : VarnObject {
    std::unique_ptr<LevelModel> level;
    std::unique_ptr<PlayerModel> player;
    Replay replay;
    size_t nextEvent = 0;
    int32_t tickCount = 0; // player steps run so far
    bool started = false;  // the first press has come
    ReplayOutcome outcome = REPLAY_OUTCOME_NONE;
    // The slots whose blocks a step can move, change or empty, ascending: what a saved state holds.
    std::vector<int16_t> changingSlots;
    // The slots a step visits: the changing ones and the phasing blocks, ascending (PlayerModel_stepSlots).
    std::vector<int16_t> stepSlots;
    // Visit every slot each step instead, as the gameplay screen does; the outcome is the same.
    bool visitsEverySlot = false;
    std::vector<Powerup> startPowerups; // the level's powerups before play, for saved states
    // Steps empty the auto-free pool after them, as the gameplay screen's do. A run in a thread of its own
    // turns it off: its simulation adds nothing to the pool, and the pool belongs to the main thread.
    bool emptiesPool = true;
};

// A copy of level with a new player at its start, standing on the block below the start tile when that is
// solid; the touched-block list is emptied.
std::unique_ptr<ReplayRunner> ReplayRunner_create(const LevelModel& level, const Replay& replay);
// Applies the events due now and, once play has started, runs one player step (emptying the auto-free
// pool after it). Answers false when no step ran: the run is over, or play never started.
bool ReplayRunner_step(ReplayRunner& runner);

// Applies one press or release now, as an event due at this step would be.
void ReplayRunner_apply(ReplayRunner& runner, bool press, ReplayAction action);

// The changing part of one block slot.
struct ReplayBlockState {
    float x = 0.0f;
    float y = 0.0f;
    int32_t countdown = 0;
    int16_t velocityY = 0;
    int8_t type = 0;
    int8_t direction = 0;
    uint8_t flags = 0; // REPLAY_BLOCK_ON, _TRIGGERED, _FALLING, _DESTROYED
    uint8_t carriedFlags = 0;
};
enum ReplayBlockFlags : uint8_t {
    REPLAY_BLOCK_ON = 1,
    REPLAY_BLOCK_TRIGGERED = 2,
    REPLAY_BLOCK_FALLING = 4,
    REPLAY_BLOCK_DESTROYED = 8,
};

// The player between two steps. The touched blocks are left out: a step starts by forgetting them.
struct ReplayPlayerState {
    float x = 0.0f;
    float y = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    int64_t breath = 0;
    int64_t score = 0;
    int64_t animationCounter = 0;
    int32_t tileX = 0;
    int32_t tileY = 0;
    int32_t fade = 0;
    int16_t standingSlot = -1; // -1: standing on nothing
    int16_t keys = 0;
    int16_t lives = 0;
    uint16_t levelPoints = 0;
    int8_t climbIntent = 0;
    int8_t jumpBuffer = 0;
    uint8_t animationState = 0;
    bool inWater = false;
    bool onLadder = false;
    bool fadeRising = false;
};

// Everything a step can change in a run, so that a search can go back to an earlier point: the player,
// the changing block slots (in the order of changingSlots), which of the level's first 64 powerups are
// still there, the water and the step count. The replay and its next event are not part of it.
struct ReplayRunnerState {
    ReplayPlayerState player;
    std::vector<ReplayBlockState> blocks;
    uint64_t powerupsLeft = 0; // bit i: the starting level's powerup i is still there
    float waterLevel = 0.0f;
    int32_t waterTileRow = 0;
    int32_t tickCount = 0;
    bool started = false;
    ReplayOutcome outcome = REPLAY_OUTCOME_NONE;
};

// Saves the run's state; restore puts a state saved from the same runner back, exactly as it was.
void ReplayRunner_save(const ReplayRunner& runner, ReplayRunnerState& state);
void ReplayRunner_restore(ReplayRunner& runner, const ReplayRunnerState& state);
// The same for one part, for searches that keep their states packed.
void ReplayRunner_savePlayer(const ReplayRunner& runner, ReplayPlayerState& player);
void ReplayRunner_restorePlayer(ReplayRunner& runner, const ReplayPlayerState& player);
void ReplayRunner_saveBlocks(const ReplayRunner& runner, ReplayBlockState* blocks);
void ReplayRunner_restoreBlocks(ReplayRunner& runner, const ReplayBlockState* blocks);
// Which of the starting level's powerups are left, and putting them back.
uint64_t ReplayRunner_powerupsLeft(const ReplayRunner& runner);
void ReplayRunner_restorePowerups(ReplayRunner& runner, uint64_t powerupsLeft);

struct ReplayResult {
    ReplayOutcome outcome = REPLAY_OUTCOME_NONE;
    int32_t steps = 0;
    uint16_t levelPoints = 0;
    int16_t keys = 0;
};

// Runs until the top is reached, the player falls out or is killed, or maxSteps steps have run (timeout;
// also when play never starts). onStep, when given, is called after every step.
ReplayResult ReplayRunner_run(ReplayRunner& runner, int32_t maxSteps,
                              void (*onStep)(const ReplayRunner& runner, void* context), void* context);
