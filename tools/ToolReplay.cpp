// floodspire-tool replay: runs a replay file against one level of a level set, as the game would play it.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tool.h"
#include "model/LevelFileIO.h"
#include "model/Replay.h"

namespace {

const char* const usage = "replay FILE.lvl LEVEL_INDEX REPLAY [--max-steps N] [--trace]";

// Shortest text that reads back as the same float; JSON has no NaN or infinity, so those print as null.
std::string floatText(float value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char buffer[64];
    // A float's shortest form needs far fewer than 64 characters, so the conversion always fits
    // and result.ptr marks where the text ends.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Takes the whole text as a decimal count from 0 to limit: "+5" and "12x" fail because from_chars
// stops before the end, "-3" parses but fails the value >= 0 test, and a number too large for
// int64_t fails through ec.
bool parseCount(const char* text, int64_t limit, int64_t& value) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    const char* end = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end && value >= 0 && value <= limit;
}

// Trace callback for each step of the run: writes one JSON object per line from the runner's
// player and level. The standing block is given as its index in level.blocks, found by pointer
// difference, or -1 when the player stands on none.
void printStep(const ReplayRunner& runner, void* /*context*/) {
    const PlayerModel& player = *runner.player;
    const LevelModel& level = *runner.level;
    const long standing =
        player.standingBlock != nullptr ? static_cast<long>(player.standingBlock - level.blocks) : -1;
    std::printf(
        "{\"step\":%d,\"x\":%s,\"y\":%s,\"velocityX\":%s,\"velocityY\":%s,\"tileX\":%d,\"tileY\":%d,"
        "\"standing\":%ld,\"onLadder\":%s,\"inWater\":%s,\"breath\":%lld,\"keys\":%d,\"levelPoints\":%u,"
        "\"lives\":%d,\"waterLevel\":%s}\n",
        runner.tickCount, floatText(player.x).c_str(), floatText(player.y).c_str(),
        floatText(player.velocityX).c_str(), floatText(player.velocityY).c_str(), player.tileX, player.tileY,
        standing, player.onLadder ? "true" : "false", player.inWater ? "true" : "false",
        static_cast<long long>(player.breath), player.keys, static_cast<unsigned>(player.levelPoints),
        player.lives, floatText(level.waterLevel).c_str());
}

// Options may come before, between or after the three positional words. Exit status is 2 for any
// usage or loading error, 1 when the run ends in any outcome but REPLAY_OUTCOME_TOP and 0 when it
// reaches the top; the summary line is printed in both run cases.
int runReplay(int argc, char** argv) {
    const char* positional[3] = {};
    int positionalCount = 0;
    int64_t maxSteps = REPLAY_DEFAULT_MAX_STEPS;
    bool trace = false;
    for (int index = 1; index < argc; index++) {
        if (std::strcmp(argv[index], "--trace") == 0) {
            trace = true;
        } else if (std::strcmp(argv[index], "--max-steps") == 0) {
            // The cap is INT32_MAX because the count is later cast to int32_t for
            // ReplayRunner_run.
            if (index + 1 >= argc || !parseCount(argv[index + 1], INT32_MAX, maxSteps)) {
                std::fprintf(
                    stderr,
                    "Error: --max-steps needs a whole number from 0 to %d\nUsage: floodspire-tool %s\n",
                    INT32_MAX, usage);
                return 2;
            }
            // Skips the value so the next pass does not take it as a positional word.
            index++;
        } else if (argv[index][0] == '-' && argv[index][1] == '-') {
            std::fprintf(stderr, "Error: unknown option \"%s\"\nUsage: floodspire-tool %s\n", argv[index],
                         usage);
            return 2;
        } else if (positionalCount < 3) {
            positional[positionalCount++] = argv[index];
        } else {
            std::fprintf(stderr, "Error: too many arguments\nUsage: floodspire-tool %s\n", usage);
            return 2;
        }
    }
    if (positionalCount != 3) {
        std::fprintf(stderr, "Usage: floodspire-tool %s\n", usage);
        return 2;
    }
    int64_t levelIndex = 0;
    // Only the int32 range is checked here; a null copy at the next step is reported as a missing
    // level.
    if (!parseCount(positional[1], INT32_MAX, levelIndex)) {
        std::fprintf(stderr, "Error: LEVEL_INDEX must be a whole number from 0, got \"%s\"\n", positional[1]);
        return 2;
    }
    const std::unique_ptr<LevelSetModel> set = LevelFileIO_createLevelSetFromFile(positional[0], nullptr);
    if (!set) {
        std::fprintf(stderr, "Error: Couldn't load %s as a level file\n", positional[0]);
        return 2;
    }
    const std::unique_ptr<LevelModel> level =
        LevelSetModel_copyLevelAtIndex(*set, static_cast<uint32_t>(levelIndex));
    if (!level) {
        std::fprintf(stderr, "Error: %s has %u levels; there is no level %lld\n", positional[0],
                     set->levelCount, static_cast<long long>(levelIndex));
        return 2;
    }
    Replay replay;
    std::string error;
    if (!Replay_readFile(positional[2], replay, error)) {
        std::fprintf(stderr, "Error: %s: %s\n", positional[2], error.c_str());
        return 2;
    }
    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, replay);
    const ReplayResult result =
        ReplayRunner_run(*runner, static_cast<int32_t>(maxSteps), trace ? printStep : nullptr, nullptr);
    std::printf("{\"outcome\":\"%s\",\"step\":%d,\"levelPoints\":%u,\"keys\":%d}\n",
                ReplayOutcome_name(result.outcome), result.steps, static_cast<unsigned>(result.levelPoints),
                result.keys);
    return result.outcome == REPLAY_OUTCOME_TOP ? 0 : 1;
}

// Registers the command during static initialisation; the constant gives the call a place to run.
const bool registered = Tool_register({"replay", usage, runReplay});

} // namespace
