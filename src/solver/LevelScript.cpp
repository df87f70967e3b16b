/*
 * Turns a line-based script of commands into replay events for one level, playing it on a
 * ReplayRunner as it goes. Each event is stamped with the runner's tick count at that moment and
 * pushed into both the caller's replay and the runner's replay. Commands either add presses and
 * releases or step the runner until a count, a condition or an outcome. The first failure stops
 * the run and reports the line number, usually with the player's position. When the script ends,
 * ReplayRunner_run carries on from the current step and fills in the result.
 */
#include "solver/LevelScript.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// This is the number of steps a "wait until", a direction "until" or a jump may take before it
// fails.
constexpr int32_t SCRIPT_WAIT_LIMIT = 1200;

// A parsed "until" test: COMPARE uses subject, op and value, and every other kind tests one flag
// of the player or the runner's outcome.
struct Condition {
    enum Kind { NONE, COMPARE, STANDING, LADDER, WATER, LANDED, TOP } kind = NONE;
    char subject = 'x'; // x, y, r(ow), c(olumn)
    std::string op;
    double value = 0.0;
};

// The condition starts at words[first] and must run to the end of the line: one word for a named
// flag, or three for a comparison. On failure, error holds the message, and condition.value may
// already have been set.
bool parseCondition(const std::vector<std::string>& words, size_t first, Condition& condition,
                    std::string& error) {
    if (first >= words.size()) {
        error = "expected a condition after \"until\"";
        return false;
    }
    const std::string& subject = words[first];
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
    // For example, "row >= 3" gives subject 'r', op ">=" and value 3; "column" likewise becomes
    // 'c'.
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
    // strtod must consume the whole word, so "3" and "-1.5" pass while "3x" fails.
    if (end == words[first + 2].c_str() || *end != '\0') {
        error = "expected a number, got \"" + words[first + 2] + "\"";
        return false;
    }
    condition.kind = Condition::COMPARE;
    condition.subject = subject[0];
    condition.op = op;
    return true;
}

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
        // A jump is seen as y falling below its start, so y grows downward, and velocityY >= 0
        // therefore means the player is not rising.
        return player.standingBlock != nullptr && player.velocityY >= 0.0f;
    case Condition::TOP:
        return runner.outcome == REPLAY_OUTCOME_TOP;
    case Condition::COMPARE: {
        // Row compares tileY and column compares tileX. "=" is an exact double comparison, so "x =
        // 3.5" holds only at exactly 3.5.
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
        // NONE, the default kind, always holds.
        return true;
    }
}

bool actionFromWord(const std::string& word, ReplayAction& action) {
    // Every action number from 0 to REPLAY_ACTION_ACTION is matched against ReplayAction_name, so
    // only those names are accepted as commands or arguments.
    for (int32_t candidate = 0; candidate <= REPLAY_ACTION_ACTION; candidate++) {
        if (word == ReplayAction_name(candidate)) {
            action = static_cast<ReplayAction>(candidate);
            return true;
        }
    }
    return false;
}

// Binds the runner being played to the replay being written; where() supplies the position text
// for error messages.
struct ScriptRun {
    ReplayRunner& runner;
    Replay& replay;

    void event(bool press, ReplayAction action) {
        ReplayEvent event;
        event.step = runner.tickCount;
        event.press = press;
        event.action = action;
        replay.events.push_back(event);
        runner.replay.events.push_back(event);
    }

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
        // The condition is checked before the outcome, so a "top" condition met by the step that
        // ends the run still succeeds.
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

bool LevelScript_run(const LevelModel& level, const std::string& text, Replay& replay, ReplayResult& result,
                     std::string& error) {
    // The replay is cleared first, so after a failure it holds the events written before the
    // failing line.
    replay.events.clear();
    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, Replay());
    ScriptRun run{*runner, replay};
    std::istringstream stream(text);
    int32_t lineNumber = 0;
    // Each message is prefixed with the line number, as in "3: unknown command \"fly\"".
    auto fail = [&](const std::string& message) {
        error = std::to_string(lineNumber) + ": " + message;
        return false;
    };
    for (std::string line; std::getline(stream, line);) {
        lineNumber++;
        // A "#" starts a comment that runs to the end of the line. Blank and comment-only lines
        // are skipped but still counted.
        const size_t hash = line.find('#');
        std::istringstream lineStream(hash == std::string::npos ? line : line.substr(0, hash));
        std::vector<std::string> words;
        for (std::string word; lineStream >> word;) {
            words.push_back(word);
        }
        if (words.empty()) {
            continue;
        }
        // Once the run has an outcome, any further command fails, even "hold" or "release".
        if (runner->outcome != REPLAY_OUTCOME_NONE) {
            return fail("the run is already over: " + run.where());
        }
        const std::string& command = words[0];
        ReplayAction action = REPLAY_ACTION_LEFT;
        Condition condition;
        std::string message;
        if (command == "hold" || command == "release") {
            if (words.size() != 2 || !actionFromWord(words[1], action)) {
                return fail("expected \"" + command + " ACTION\"");
            }
            run.event(command == "hold", action);
            continue;
        }
        if (!runner->started && command == "wait") {
            return fail("play starts with the first press: nothing to wait for yet");
        }
        if (command == "wait") {
            if (words.size() == 2) {
                char* end = nullptr;
                const long count = std::strtol(words[1].c_str(), &end, 10);
                // strtol must consume the whole word and give a value from 1 to 36000, so "wait 0"
                // and "wait 5s" fail. The loop stops early on an outcome without an error; any
                // later command then fails.
                if (*end != '\0' || count < 1 || count > 36000) {
                    return fail("expected \"wait STEPS\" (1 to 36000) or \"wait until CONDITION\"");
                }
                for (long step = 0; step < count && runner->outcome == REPLAY_OUTCOME_NONE; step++) {
                    ReplayRunner_step(*runner);
                }
                continue;
            }
            // message stays empty when the shape is wrong before parseCondition runs, which
            // selects the general usage text.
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
            // The press is followed by one step and is never released here.
            run.event(true, REPLAY_ACTION_ACTION);
            ReplayRunner_step(*runner);
            continue;
        }
        // Without "until", a jump waits until it lands. With a side, that direction is held for
        // the whole jump and released once the condition holds.
        if (command == "jump") {
            size_t next = 1;
            bool side = false;
            if (next < words.size() && (words[next] == "left" || words[next] == "right")) {
                side = true;
                // The word is already known to be "left" or "right", so the lookup's answer is not
                // needed.
                actionFromWord(words[next], action);
                next++;
            }
            if (next < words.size()) {
                if (words[next] != "until" || !parseCondition(words, next + 1, condition, message)) {
                    return fail(message.empty() ? "expected \"jump [left|right] [until CONDITION]\""
                                                : message);
                }
            } else {
                condition.kind = Condition::LANDED;
            }
            if (side) {
                run.event(true, action);
            }
            run.event(true, REPLAY_ACTION_JUMP);
            // A jump lands only after it has left the ground.
            if (condition.kind == Condition::LANDED) {
                // stepUntil takes at least one step, so a "landed" test alone could hold on the
                // very first step while the player is still standing. Waiting up to 30 steps for y
                // to drop below its value at the press makes sure the jump left the ground first.
                Condition airborne;
                airborne.kind = Condition::COMPARE;
                airborne.subject = 'y';
                airborne.op = "<";
                airborne.value = runner->player->y;
                if (!run.stepUntil(airborne, 30, message)) {
                    return fail("the jump never left the ground: " + run.where());
                }
            }
            if (!run.stepUntil(condition, SCRIPT_WAIT_LIMIT, message)) {
                return fail(message);
            }
            if (side) {
                run.event(false, action);
            }
            continue;
        }
        // Action names numbered up to REPLAY_ACTION_DOWN work as moving commands: "NAME until x >
        // 40" presses the action, steps until the condition holds, then releases it.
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
    // A script that never got the runner started has no run to finish, so it fails with the number
    // of the last line.
    if (!runner->started) {
        return fail("the script presses nothing");
    }
    // Whatever is still held keeps going until the run ends.
    result = ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
    return true;
}
