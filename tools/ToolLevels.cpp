// floodspire-tool levels: compile the level sources into the built-in .lvl files, prove every level by
// its replay, measure and plot the difficulty curve, and look for traps.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelMeasure.h"
#include "LevelPlot.h"
#include "LevelSource.h"
#include "LevelTraps.h"
#include "Tool.h"
#include "model/LevelFileIO.h"
#include "model/PlayerModel.h"
#include "model/Replay.h"

namespace {

const char* const usageLine =
    "levels build LEVELS_DIR OUT_DIR | levels verify LEVELS_DIR RESOURCES_DIR | "
    "levels stats LEVELS_DIR [SET...] [--plot OUT.png] | levels traps LEVELS_DIR [SET...] | "
    "levels solve LEVELS_DIR [SET...] [--seconds N]";

// Compiles every source set first, so nothing is written unless all of them compile. It then saves
// one NAME.lvl per set and stops at the first save that fails, leaving any files already written
// in place.
int build(const std::string& levelsDir, const std::string& outDir) {
    std::vector<LevelSourceSet> sets;
    if (!LevelMeasure_compileAll(levelsDir, sets)) {
        return 1;
    }
    // A fresh output folder is made here, so a first build into a new scratch folder just works.
    std::error_code folderError;
    // create_directories reports no error when the folder already exists, so rebuilding into the
    // same folder works too.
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

// Checks the .lvl files in RESOURCES_DIR against the sources. Each built set must load and hold as
// many levels as its source set, and each level's replay, run on the built level rather than the
// freshly compiled one, must reach the top. Every failure is counted and the run goes on; status 1
// if there was any.
int verify(const std::string& levelsDir, const std::string& resourcesDir) {
    std::vector<LevelSourceSet> sets;
    if (!LevelMeasure_compileAll(levelsDir, sets)) {
        return 1;
    }
    int failures = 0;
    int proven = 0;
    for (const LevelSourceSet& source : sets) {
        const std::string path = resourcesDir + "/" + source.name + ".lvl";
        const std::unique_ptr<LevelSetModel> built =
            LevelFileIO_createLevelSetFromFile(path.c_str(), nullptr);
        // A different level count is taken as a stale build: that set's levels are not replayed,
        // and the whole set counts as one failure.
        if (!built || built->levelCount != source.levelNames.size()) {
            std::fprintf(stderr, "FAIL %s: missing, unreadable or out of date (%zu levels in the sources)\n",
                         path.c_str(), source.levelNames.size());
            failures++;
            continue;
        }
        // Indices here count from 0, as positions in the file, while stats and traps print them
        // from 1.
        for (uint32_t index = 0; index < built->levelCount; index++) {
            const std::string& name = source.levelNames[index];
            const LevelPath path =
                LevelPath_runFile(*built->levels[index], source.folder + "/" + name + ".replay");
            if (!path.readable) {
                std::printf("FAIL %s %u %s: %s\n", source.name.c_str(), index, name.c_str(),
                            path.error.c_str());
                failures++;
            } else if (path.result.outcome != REPLAY_OUTCOME_TOP) {
                std::printf("FAIL %s %u %s: the replay ends \"%s\" at step %d\n", source.name.c_str(), index,
                            name.c_str(), ReplayOutcome_name(path.result.outcome), path.result.steps);
                failures++;
            } else {
                std::printf("ok   %s %u %s: top at step %d\n", source.name.c_str(), index, name.c_str(),
                            path.result.steps);
                proven++;
            }
        }
    }
    std::printf("levels verify: %d proven, %d failed\n", proven, failures);
    return failures == 0 ? 0 : 1;
}

// Summarises the powerups as a count per type followed by that type's mark. For example, two of
// type 1 and one of type 3, with one left on the path, give "2k1* (2 taken)", since powerupCount 3
// minus left 1 is 2.
std::string powerupsText(const LevelModel& level, uint32_t left) {
    int32_t counts[4] = {};
    for (uint32_t index = 0; index < level.powerupCount; index++) {
        const int32_t type = level.powerups[index].type;
        // Types outside 1..3 are tallied in slot 0, which is never printed, but they still count
        // in powerupCount and so in the taken number.
        counts[type >= 1 && type <= 3 ? type : 0]++;
    }
    std::string text;
    const char marks[] = {'?', 'k', 'h', '*'};
    for (int32_t type = 1; type <= 3; type++) {
        if (counts[type] > 0) {
            text += std::to_string(counts[type]) + marks[type];
        }
    }
    // "-" when no powerup of types 1..3 is present.
    if (text.empty()) {
        return "-";
    }
    return text + " (" + std::to_string(level.powerupCount - left) + " taken)";
}

// The median of the spares that are numbers, and how many paths the water never drowns.
std::string medianSpareText(const std::vector<int64_t>& values) {
    // Negative spares stand for paths the water never drowns. They are left out of the median and
    // counted apart, e.g. {12, -1, 4, 9} sorts to {4, 9, 12} and gives "9 (1 never)".
    std::vector<int64_t> finite;
    for (const int64_t value : values) {
        if (value >= 0) {
            finite.push_back(value);
        }
    }
    const size_t never = values.size() - finite.size();
    if (finite.empty()) {
        return "never";
    }
    std::sort(finite.begin(), finite.end());
    // With an even count the lower middle is taken: {4, 9, 12, 20} gives index (4-1)/2 = 1, so 9.
    return std::to_string(finite[(finite.size() - 1) / 2]) +
           (never > 0 ? " (" + std::to_string(never) + " never)" : "");
}

// Lower-middle median of a copy; the vector is taken by value, so sorting leaves the caller's
// alone. An empty vector answers T{}, which is 0 for the number types used here.
template <typename T> T median(std::vector<T> values) {
    if (values.empty()) {
        return T{};
    }
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

// Measures each compiled level along its replay and prints one table row per level, then one
// summary line per set, a legend and, when asked, a plot. A level its replay doesn't prove prints
// FAIL and sets status 1. It is left out of the spare and wait medians and the plot, though its
// water speed still counts in the speed median.
int stats(const std::string& levelsDir, const std::vector<std::string>& only, const std::string& plotPath) {
    std::vector<LevelSourceSet> sets;
    if (!LevelMeasure_compileAll(levelsDir, sets)) {
        return 1;
    }
    int status = 0;
    std::vector<LevelPlotSet> plots;
    std::printf("%-13s %3s  %-22s %5s %5s %5s %5s %4s %4s %5s %3s %4s %-12s %4s %5s  %s\n", "set", "#",
                "level", "steps", "spare", "catch", "water", "idle", "ride", "wait", "haz", "near", "kinds",
                "prec", "diff", "powerups");
    std::string summary;
    for (const LevelSourceSet& source : sets) {
        // An empty set list means every set; otherwise only the named sets are measured.
        if (!only.empty() && std::find(only.begin(), only.end(), source.name) == only.end()) {
            continue;
        }
        LevelPlotSet plot;
        plot.name = source.set->name;
        std::vector<int64_t> spares;
        std::vector<float> speeds;
        std::vector<double> waits;
        for (uint32_t index = 0; index < source.set->levelCount; index++) {
            const LevelModel& level = *source.set->levels[index];
            const std::string& name = source.levelNames[index];
            const LevelMeasure measure =
                LevelMeasure_measure(level, source.folder + "/" + name + ".replay", true);
            const LevelPath& path = measure.path;
            speeds.push_back(level.waterSpeed);
            if (!measure.proven) {
                std::printf("%-13s %3u  %-22s %5s\n", source.name.c_str(), index + 1, name.c_str(), "FAIL");
                status = 1;
                continue;
            }
            // A negative lead means the water never gets there, shown as "-".
            const auto leadText = [](int64_t lead) {
                return lead < 0 ? std::string("-") : std::to_string(lead);
            };
            // At least 1, so a replay of 0 steps doesn't divide by zero in the idle and ride
            // shares; e.g. 40 idle steps of 200 print 20%.
            const double steps = std::max(1, path.result.steps);
            std::printf("%-13s %3u  %-22s %5d %5s %5s %5.3g %3.0f%% %3.0f%% %5d %3d %4d %zu %-10s %3.0f%% "
                        "%5.1f  %s\n",
                        source.name.c_str(), index + 1, name.c_str(), path.result.steps,
                        leadText(measure.spare).c_str(), leadText(measure.catchLead).c_str(),
                        static_cast<double>(level.waterSpeed), 100.0 * path.idleSteps / steps,
                        100.0 * path.rideSteps / steps, path.longestWait, measure.hazards, path.hazardSteps,
                        static_cast<size_t>(measure.kinds), LevelMeasure_kindsText(level).c_str(),
                        measure.jumpsTried > 0 ? 100.0 * measure.jumpsMissed / measure.jumpsTried : 0.0,
                        measure.difficulty, powerupsText(level, path.powerupsLeft).c_str());
            spares.push_back(measure.spare);
            waits.push_back(measure.waitShare);
            plot.difficulty.push_back(measure.difficulty);
            plot.spare.push_back(measure.spare);
            plot.steps.push_back(path.result.steps);
        }
        // Each set's summary is formatted into this buffer and appended to summary, so all
        // summaries print together after the whole table.
        char line[200];
        std::snprintf(line, sizeof line,
                      "%-13s median spare %s, median water speed %.3g, idle+riding median %.0f%% max %.0f%%, "
                      "%d over 35%%\n",
                      source.name.c_str(), medianSpareText(spares).c_str(),
                      static_cast<double>(median(speeds)), 100.0 * median(waits),
                      waits.empty() ? 0.0 : 100.0 * *std::max_element(waits.begin(), waits.end()),
                      static_cast<int>(std::count_if(waits.begin(), waits.end(),
                                                     [](double share) { return share > 0.35; })));
        summary += line;
        plots.push_back(std::move(plot));
    }
    std::printf("\n%s", summary.c_str());
    // PRECISION_SHIFT fills the %d in the prec legend.
    std::printf(
        "\nsteps: the replay's steps to the top (# counts from 1, as the game shows)\n"
        "spare: steps the water could be ahead on the same path before it drowns the player (- never)\n"
        "catch: steps the water could be ahead before it reaches the player at all (- never)\n"
        "idle, ride: shares of the steps standing still and carried by a free-moving block; wait: the "
        "longest "
        "run of both\n"
        "haz: deadly and fire blocks; near: steps within a tile and a half of one\n"
        "kinds: how many special kinds (not stone or ladder), and the legend characters of the kinds other "
        "than stone\n"
        "prec: share of the proof's jumps that lose the top when pressed %d steps earlier or later\n"
        "diff: 40 water pressure + 15 length + 10 breath + 10 hazards + 15 kinds + 10 precision "
        "(tools/LevelMeasure.h)\n"
        "powerups: in the level (taken on the path)\n",
        PRECISION_SHIFT);
    // The plot is written only after the table and legend are printed, and a failed write answers
    // 1 even when every level was proven.
    if (!plotPath.empty() && !LevelPlot_write(plots, plotPath)) {
        return 1;
    }
    return status;
}

// Runs LevelTraps_check on each level, with its replay as the proof. A replay that can't be read
// counts toward trapped without counting as checked. Status 1 when anything was trapped or
// unreadable.
int traps(const std::string& levelsDir, const std::vector<std::string>& only) {
    std::vector<LevelSourceSet> sets;
    if (!LevelMeasure_compileAll(levelsDir, sets)) {
        return 1;
    }
    int trapped = 0;
    int checked = 0;
    for (const LevelSourceSet& source : sets) {
        if (!only.empty() && std::find(only.begin(), only.end(), source.name) == only.end()) {
            continue;
        }
        for (uint32_t index = 0; index < source.set->levelCount; index++) {
            const std::string& name = source.levelNames[index];
            Replay proof;
            std::string error;
            if (!Replay_readFile((source.folder + "/" + name + ".replay").c_str(), proof, error)) {
                std::printf("FAIL %s %u %s: %s\n", source.name.c_str(), index + 1, name.c_str(),
                            error.c_str());
                trapped++;
                continue;
            }
            const LevelTrapReport report = LevelTraps_check(*source.set->levels[index], proof);
            checked++;
            if (report.trapped) {
                std::printf("TRAP %s %u %s: %s\n", source.name.c_str(), index + 1, name.c_str(),
                            report.trap.c_str());
                trapped++;
            } else {
                std::printf("ok   %s %u %s: %d held-up runs, %d stalled and escaped\n", source.name.c_str(),
                            index + 1, name.c_str(), report.runs, report.stalled);
            }
        }
    }
    std::printf("levels traps: %d checked, %d trapped\n", checked, trapped);
    return trapped == 0 ? 0 : 1;
}

int runLevels(int argc, char** argv) {
    // A missing word becomes "", so strcmp always has a string to compare; it matches nothing and
    // falls through to the usage line with status 2.
    const char* command = argc >= 2 ? argv[1] : "";
    if (std::strcmp(command, "build") == 0 && argc == 4) {
        return build(argv[2], argv[3]);
    }
    if (std::strcmp(command, "verify") == 0 && argc == 4) {
        return verify(argv[2], argv[3]);
    }
    if (std::strcmp(command, "solve") == 0 && argc >= 3) {
        // argv + 1 makes argv[0] the word "solve", as ToolSolve_levels expects.
        return ToolSolve_levels(argc - 1, argv + 1);
    }
    if (std::strcmp(command, "stats") == 0 && argc >= 3) {
        std::vector<std::string> only;
        std::string plotPath;
        for (int index = 3; index < argc; index++) {
            // "--plot" takes the next argument as the image path; a "--plot" at the very end, with
            // nothing after it, is taken as a set name instead. Every other argument after
            // LEVELS_DIR names a set.
            if (std::strcmp(argv[index], "--plot") == 0 && index + 1 < argc) {
                plotPath = argv[++index];
            } else {
                only.emplace_back(argv[index]);
            }
        }
        return stats(argv[2], only, plotPath);
    }
    if (std::strcmp(command, "traps") == 0 && argc >= 3) {
        // Every argument after LEVELS_DIR is a set name; no options are read here.
        return traps(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    std::fprintf(stderr, "Usage: floodspire-tool %s\n", usageLine);
    return 2;
}

const bool registered = Tool_register({"levels", usageLine, runLevels});

} // namespace
