#include "model/Replay.h"

#include <cstring>

#include "framework/FileUtilities.h"
#include "model/LevelPlay.h"

namespace {

const char* const actionNames[] = {"left", "right", "up", "down", "jump", "action"};
constexpr int32_t ACTION_COUNT = 6;

bool isBlank(char character) {
    return character == ' ' || character == '\t' || character == '\r' || character == '\v' ||
           character == '\f';
}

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
    const std::string expected = "expected \"<step> <+|-><action>\", got \"" + std::string(text) + "\"";
    size_t position = 0;
    int64_t step = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        step = step * 10 + (text[position] - '0');
        if (step > INT32_MAX) {
            error = lineError(line, "step number too large");
            return false;
        }
        position++;
    }
    if (position == 0 || position == text.size() || !isBlank(text[position])) {
        error = lineError(line, expected);
        return false;
    }
    std::string_view rest = trim(text.substr(position));
    if (rest.empty() || (rest.front() != '+' && rest.front() != '-')) {
        error = lineError(line, expected);
        return false;
    }
    const bool press = rest.front() == '+';
    rest.remove_prefix(1);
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

void startPlay(ReplayRunner& runner) {
    if (!runner.started) {
        runner.started = true;
        runner.player->fade = 255;
    }
}

// As the gameplay screen handles action presses and releases.
void applyEvent(ReplayRunner& runner, const ReplayEvent& event) {
    if (event.press) {
        startPlay(runner);
        LevelPlay_pressAction(*runner.player, event.action);
    } else {
        LevelPlay_releaseAction(*runner.player, event.action);
    }
}

} // namespace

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

bool Replay_parse(std::string_view text, Replay& replay, std::string& error) {
    replay.events.clear();
    error.clear();
    int32_t line = 0;
    int32_t lastStep = 0;
    bool pressSeen = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view content = text.substr(start, end - start);
        start = end + 1;
        line++;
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
        if (event.step < lastStep) {
            error = lineError(line, "step " + std::to_string(event.step) + " comes after step " +
                                        std::to_string(lastStep) + " (steps never decrease)");
            replay.events.clear();
            return false;
        }
        if (!pressSeen && event.step != 0) {
            error = lineError(line, "no step runs before the first press, so it and every event before it "
                                    "must be at step 0");
            replay.events.clear();
            return false;
        }
        pressSeen = pressSeen || event.press;
        lastStep = event.step;
        replay.events.push_back(event);
    }
    return true;
}

bool Replay_readFile(const char* path, Replay& replay, std::string& error) {
    const std::optional<std::vector<uint8_t>> data = readFileSimple(path);
    if (!data) {
        replay.events.clear();
        error = std::string("couldn't read \"") + (path != nullptr ? path : "") + "\"";
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    return Replay_parse(text, replay, error);
}

std::unique_ptr<ReplayRunner> ReplayRunner_create(const LevelModel& level, const Replay& replay) {
    auto runner = std::make_unique<ReplayRunner>();
    runner->level = LevelModel_copy(level);
    runner->player = LevelPlay_start(*runner->level);
    runner->replay = replay;
    return runner;
}

bool ReplayRunner_step(ReplayRunner& runner) {
    if (runner.outcome != REPLAY_OUTCOME_NONE) {
        return false;
    }
    const std::vector<ReplayEvent>& events = runner.replay.events;
    while (runner.nextEvent < events.size() && events[runner.nextEvent].step <= runner.tickCount) {
        applyEvent(runner, events[runner.nextEvent]);
        runner.nextEvent++;
    }
    if (!runner.started) {
        return false;
    }
    const PlayerStepOutcome outcome = LevelPlay_step(*runner.player, runner.tickCount);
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
    while (runner.outcome == REPLAY_OUTCOME_NONE) {
        if (runner.tickCount >= maxSteps || !ReplayRunner_step(runner)) {
            runner.outcome = REPLAY_OUTCOME_TIMEOUT;
            break;
        }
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
