// floodspire-tool levels: compile the level sources into the built-in .lvl files, prove every level by
// its replay, and show the difficulty curve.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelSource.h"
#include "Tool.h"
#include "model/LevelFileIO.h"
#include "model/PlayerModel.h"
#include "model/Replay.h"

namespace {

const char* const usageLine =
    "levels build LEVELS_DIR OUT_DIR | levels verify LEVELS_DIR RESOURCES_DIR | "
    "levels stats LEVELS_DIR [SET...] | levels solve LEVELS_DIR [SET...] [--seconds N]";

bool compileAll(const std::string& levelsDir, std::vector<LevelSourceSet>& sets) {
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

int build(const std::string& levelsDir, const std::string& outDir) {
    std::vector<LevelSourceSet> sets;
    if (!compileAll(levelsDir, sets)) {
        return 1;
    }
    // A fresh output folder is made here, so a first build into a new scratch folder just works.
    std::error_code folderError;
    std::filesystem::create_directories(outDir, folderError);
    if (folderError) {
        std::fprintf(stderr, "Error: Couldn't make the folder %s: %s\n", outDir.c_str(),
                     folderError.message().c_str());
        return 1;
    }
    for (const LevelSourceSet& set : sets) {
        const std::string path = outDir + "/" + set.name + ".lvl";
        if (!LevelFileIO_writeLevelSetToFile(*set.set, path.c_str())) {
            std::fprintf(stderr, "Error: Couldn't save %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

struct Proof {
    bool readable = false;
    std::string error;
    ReplayResult result;
    std::vector<float> playerY;    // after each step
    std::vector<float> waterLevel; // after each step
};

void recordStep(const ReplayRunner& runner, void* context) {
    Proof& proof = *static_cast<Proof*>(context);
    proof.playerY.push_back(runner.player->y);
    proof.waterLevel.push_back(runner.level->waterLevel);
}

Proof prove(const LevelModel& level, const std::string& replayPath) {
    Proof proof;
    Replay replay;
    if (!Replay_readFile(replayPath.c_str(), replay, proof.error)) {
        return proof;
    }
    proof.readable = true;
    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, replay);
    proof.result = ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, recordStep, &proof);
    return proof;
}

int verify(const std::string& levelsDir, const std::string& resourcesDir) {
    std::vector<LevelSourceSet> sets;
    if (!compileAll(levelsDir, sets)) {
        return 1;
    }
    int failures = 0;
    int proven = 0;
    for (const LevelSourceSet& source : sets) {
        const std::string path = resourcesDir + "/" + source.name + ".lvl";
        const std::unique_ptr<LevelSetModel> built =
            LevelFileIO_createLevelSetFromFile(path.c_str(), nullptr);
        if (!built || built->levelCount != source.levelNames.size()) {
            std::fprintf(stderr, "FAIL %s: missing, unreadable or out of date (%zu levels in the sources)\n",
                         path.c_str(), source.levelNames.size());
            failures++;
            continue;
        }
        for (uint32_t index = 0; index < built->levelCount; index++) {
            const std::string& name = source.levelNames[index];
            const std::string replayPath = source.folder + "/" + name + ".replay";
            const Proof proof = prove(*built->levels[index], replayPath);
            if (!proof.readable) {
                std::printf("FAIL %s %u %s: %s\n", source.name.c_str(), index, name.c_str(),
                            proof.error.c_str());
                failures++;
            } else if (proof.result.outcome != REPLAY_OUTCOME_TOP) {
                std::printf("FAIL %s %u %s: the replay ends \"%s\" at step %d\n", source.name.c_str(), index,
                            name.c_str(), ReplayOutcome_name(proof.result.outcome), proof.result.steps);
                failures++;
            } else {
                std::printf("ok   %s %u %s: top at step %d\n", source.name.c_str(), index, name.c_str(),
                            proof.result.steps);
                proven++;
            }
        }
    }
    std::printf("levels verify: %d proven, %d failed\n", proven, failures);
    return failures == 0 ? 0 : 1;
}

// Whether the player, following the same path with the water `lead` steps ahead of its own, would drown
// (breath runs out) or, with catchOnly, would be under water at all.
bool caughtWithLead(const LevelModel& level, const Proof& proof, int64_t lead, bool catchOnly) {
    int64_t breath = PLAYER_BREATH_MAX;
    for (size_t step = 0; step < proof.playerY.size(); step++) {
        const int64_t ahead = static_cast<int64_t>(step) + lead;
        double water = ahead < static_cast<int64_t>(proof.waterLevel.size())
                           ? proof.waterLevel[static_cast<size_t>(ahead)]
                           : static_cast<double>(level.waterLevel) +
                                 static_cast<double>(level.waterSpeed) * static_cast<double>(ahead + 1);
        water = std::min(water, static_cast<double>(LEVEL_PIXEL_HEIGHT));
        if (proof.playerY[step] > LEVEL_PIXEL_HEIGHT - water) {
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
int64_t stepsToSpare(const LevelModel& level, const Proof& proof, bool catchOnly) {
    constexpr int64_t LIMIT = 36000;
    if (!caughtWithLead(level, proof, LIMIT, catchOnly)) {
        return -1;
    }
    if (caughtWithLead(level, proof, 0, catchOnly)) {
        return 0;
    }
    int64_t low = 0; // survives
    int64_t high = LIMIT;
    while (high - low > 1) {
        const int64_t middle = (low + high) / 2;
        (caughtWithLead(level, proof, middle, catchOnly) ? high : low) = middle;
    }
    return low;
}

std::string kindsText(const LevelModel& level) {
    bool present[BLOCK_TYPE_COUNT] = {};
    for (const Block& block : level.blocks) {
        if (block.type > BLOCK_TYPE_STONE && block.type < BLOCK_TYPE_COUNT) {
            present[block.type] = true;
        }
    }
    std::string text;
    for (const LevelSourceLegendEntry& entry : LevelSource_legend()) {
        if (entry.blockType > BLOCK_TYPE_STONE && present[entry.blockType]) {
            text += entry.character;
        }
    }
    return text.empty() ? "-" : text;
}

std::string powerupsText(const LevelModel& level, uint32_t left) {
    int32_t counts[4] = {};
    for (uint32_t index = 0; index < level.powerupCount; index++) {
        const int32_t type = level.powerups[index].type;
        counts[type >= 1 && type <= 3 ? type : 0]++;
    }
    std::string text;
    const char marks[] = {'?', 'k', 'h', '*'};
    for (int32_t type = 1; type <= 3; type++) {
        if (counts[type] > 0) {
            text += std::to_string(counts[type]) + marks[type];
        }
    }
    if (text.empty()) {
        return "-";
    }
    return text + " (" + std::to_string(level.powerupCount - left) + " taken)";
}

int stats(const std::string& levelsDir, const std::vector<std::string>& only) {
    std::vector<LevelSourceSet> sets;
    if (!compileAll(levelsDir, sets)) {
        return 1;
    }
    int status = 0;
    std::printf("%-13s %3s  %-22s %6s %6s %6s %6s  %-12s %s\n", "set", "#", "level", "steps", "spare",
                "catch", "water", "kinds", "powerups");
    for (const LevelSourceSet& source : sets) {
        if (!only.empty() && std::find(only.begin(), only.end(), source.name) == only.end()) {
            continue;
        }
        for (uint32_t index = 0; index < source.set->levelCount; index++) {
            const LevelModel& level = *source.set->levels[index];
            const std::string& name = source.levelNames[index];
            Proof proof = prove(level, source.folder + "/" + name + ".replay");
            char steps[24] = "-";
            char spare[24] = "-";
            char caught[24] = "-";
            uint32_t left = level.powerupCount;
            if (proof.readable && proof.result.outcome == REPLAY_OUTCOME_TOP) {
                std::snprintf(steps, sizeof steps, "%d", proof.result.steps);
                const int64_t lead = stepsToSpare(level, proof, false);
                if (lead >= 0) {
                    std::snprintf(spare, sizeof spare, "%lld", static_cast<long long>(lead));
                }
                const int64_t catchLead = stepsToSpare(level, proof, true);
                if (catchLead >= 0) {
                    std::snprintf(caught, sizeof caught, "%lld", static_cast<long long>(catchLead));
                }
                // Rerun to count what the path collected.
                Replay replay;
                std::string error;
                Replay_readFile((source.folder + "/" + name + ".replay").c_str(), replay, error);
                const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(level, replay);
                ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
                left = runner->level->powerupCount;
            } else {
                std::snprintf(steps, sizeof steps, "FAIL");
                status = 1;
            }
            std::printf("%-13s %3u  %-22s %6s %6s %6s %6.3g  %-12s %s\n", source.name.c_str(), index,
                        name.c_str(), steps, spare, caught, static_cast<double>(level.waterSpeed),
                        kindsText(level).c_str(), powerupsText(level, left).c_str());
        }
    }
    std::printf(
        "\nsteps: the replay's steps to the top\n"
        "spare: steps the water could be ahead on the same path before it drowns the player (- never)\n"
        "catch: steps the water could be ahead before it reaches the player at all (- never)\n"
        "kinds: the legend characters of the blocks other than stone; powerups: in the level (taken on "
        "the path)\n");
    return status;
}

int runLevels(int argc, char** argv) {
    const char* command = argc >= 2 ? argv[1] : "";
    if (std::strcmp(command, "build") == 0 && argc == 4) {
        return build(argv[2], argv[3]);
    }
    if (std::strcmp(command, "verify") == 0 && argc == 4) {
        return verify(argv[2], argv[3]);
    }
    if (std::strcmp(command, "solve") == 0 && argc >= 3) {
        return ToolSolve_levels(argc - 1, argv + 1);
    }
    if (std::strcmp(command, "stats") == 0 && argc >= 3) {
        return stats(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    std::fprintf(stderr, "Usage: floodspire-tool %s\n", usageLine);
    return 2;
}

const bool registered = Tool_register({"levels", usageLine, runLevels});

} // namespace
