// floodspire-tool solve and script: make a level's replay without a person at the keyboard.

#include <charconv>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "LevelSource.h"
#include "Tool.h"
#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"
#include "solver/LevelScript.h"
#include "solver/LevelSolver.h"

namespace {

const char* const solveUsage = "solve SET.lvl INDEX [--out REPLAY] [--seconds N] [--states N] [--jobs N "
                               "[--threads N] | --job K] [--quiet]";
const char* const scriptUsage = "script SET.lvl INDEX SCRIPT [--out REPLAY]";
const char* const levelsSolveUsage = "levels solve LEVELS_DIR [SET...] [--seconds N] [--states N] [--jobs N "
                                     "[--threads N] | --job K] [--quiet]";

// Loads the set and takes INDEX as the whole text of an unsigned decimal below levelCount; for a
// set of 3 levels "2" works, while "3", "-1" and "1a" print the error and give null.
std::unique_ptr<LevelModel> loadLevel(const char* path, const char* indexText) {
    const std::unique_ptr<LevelSetModel> set = LevelFileIO_createLevelSetFromFile(path, nullptr);
    if (!set) {
        std::fprintf(stderr, "Error: Couldn't load %s as a level file\n", path);
        return nullptr;
    }
    uint32_t index = 0;
    const char* end = indexText + std::strlen(indexText);
    const std::from_chars_result parsed = std::from_chars(indexText, end, index);
    if (parsed.ec != std::errc() || parsed.ptr != end || index >= set->levelCount) {
        std::fprintf(stderr, "Error: %s has %u levels; there is no level \"%s\"\n", path, set->levelCount,
                     indexText);
        return nullptr;
    }
    return LevelSetModel_copyLevelAtIndex(*set, index);
}

// A null out sends the text to stdout, and success there means only that the flush worked; a file
// path is written with writeFileSimple and a failure is reported.
bool writeReplay(const char* out, const std::string& text) {
    if (out == nullptr) {
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0;
    }
    if (!writeFileSimple(out, text.data(), text.size())) {
        std::fprintf(stderr, "Error: Couldn't write %s\n", out);
        return false;
    }
    return true;
}

// The shared command-line budget of solve and levels solve.
struct SolveSettings {
    double seconds = SolverOptions().seconds; // the solver's own budget unless an option says otherwise
    uint64_t states = SolverOptions().maxStates;
    // Two jobs by default; solveWithSettings splits the state budget among them.
    long jobs = 2;
    long threads = 0;  // --threads N: the jobs take turns on N threads; 0: a thread each
    long firstJob = 0; // --job K: only job K, to measure one way of searching
    bool quiet = false;
};

// Reads one of the budget options at argv[index]; answers 1 when it took it (and its value), 0 when the
// word is not one of them, -1 on a bad value (the error is written).
int readSolveOption(int argc, char** argv, int& index, SolveSettings& settings, const char* usage) {
    // hasValue is taken once, before any value is consumed; an option that needs a value but is
    // the last word is not taken and returns 0, so the caller decides what the bare word means.
    // Values are consumed through the index reference, and the caller's loop then steps past them.
    const bool hasValue = index + 1 < argc;
    if (std::strcmp(argv[index], "--quiet") == 0) {
        settings.quiet = true;
        return 1;
    }
    if (std::strcmp(argv[index], "--seconds") == 0 && hasValue) {
        char* end = nullptr;
        settings.seconds = std::strtod(argv[++index], &end);
        // The negated range test also rejects NaN, since every comparison with NaN is false; a
        // text with no number leaves end at its first character and fails the '\0' test.
        if (*end != '\0' || !(settings.seconds > 0.0 && settings.seconds <= 86400.0)) {
            std::fprintf(stderr, "Error: --seconds needs a number above 0\nUsage: floodspire-tool %s\n",
                         usage);
            return -1;
        }
        return 1;
    }
    if (std::strcmp(argv[index], "--states") == 0 && hasValue) {
        char* end = nullptr;
        const long long states = std::strtoll(argv[++index], &end, 10);
        // A count below 1, such as 0 or -5, is refused, so the split in solveWithSettings starts
        // from at least one state.
        if (*end != '\0' || states < 1) {
            std::fprintf(stderr, "Error: --states needs a whole number above 0\nUsage: floodspire-tool %s\n",
                         usage);
            return -1;
        }
        settings.states = static_cast<uint64_t>(states);
        return 1;
    }
    // The small counts: "--job" 0 to 3 (only that job), "--jobs" and "--threads" 1 to 4.
    const struct {
        const char* name;
        long minimum;
        long* value;
    } counts[] = {
        {"--job", 0, &settings.firstJob}, {"--jobs", 1, &settings.jobs}, {"--threads", 1, &settings.threads}};
    for (const auto& count : counts) {
        if (std::strcmp(argv[index], count.name) != 0 || !hasValue) {
            continue;
        }
        char* end = nullptr;
        *count.value = std::strtol(argv[++index], &end, 10);
        // The value is written before it is checked, but a bad one returns -1 and the caller
        // stops.
        const long maximum = count.minimum + 3;
        if (*end != '\0' || *count.value < count.minimum || *count.value > maximum) {
            std::fprintf(stderr, "Error: %s needs %ld to %ld\nUsage: floodspire-tool %s\n", count.name,
                         count.minimum, maximum, usage);
            return -1;
        }
        // Picking a job makes a single job; a later --jobs word sets the count again, so "--job 2
        // --jobs 2" runs jobs 2 and 3.
        if (count.value == &settings.firstJob) {
            settings.jobs = 1;
        }
        return 1;
    }
    return 0;
}

// One line on a terminal, rewritten in place while the search runs.
void showProgress(const SolverProgress& progress, void*) {
    const double rate =
        progress.seconds > 0.0 ? static_cast<double>(progress.states) / progress.seconds : 0.0;
    std::fprintf(stderr, "\r%6.1f s  %10llu states  %8.0f states/s  highest row %2d ", progress.seconds,
                 static_cast<unsigned long long>(progress.states), rate,
                 static_cast<int>(progress.bestY) / TILE_SIZE);
    std::fflush(stderr);
}

// Builds settings.jobs job options numbered from firstJob and hands them, with the thread count,
// to LevelSolver_solveJobs, which fills result.
SolverResult solveWithSettings(const LevelModel& level, const SolveSettings& settings) {
    std::vector<SolverOptions> jobs;
    // Each job gets its share of the states, so that the total budget does not depend on the job count.
    for (long job = 0; job < settings.jobs; job++) {
        // Integer division: 10 states over 4 jobs gives 2 each, and 3 states over 4 jobs is lifted
        // to 1 each by the max.
        jobs.push_back(LevelSolver_jobOptions(static_cast<int32_t>(settings.firstJob + job),
                                              std::max<uint64_t>(1, settings.states / settings.jobs),
                                              settings.seconds));
    }
    // Progress lines are drawn only when stderr is a terminal, so a redirected log does not fill
    // with carriage-return updates.
    const bool show = !settings.quiet && isatty(fileno(stderr)) != 0;
    SolverResult result;
    LevelSolver_solveJobs(level, jobs, result, nullptr, show ? showProgress : nullptr, nullptr,
                          static_cast<int32_t>(settings.threads));
    if (show) {
        // Returns to the line start and erases it with the ANSI erase-to-end-of-line sequence,
        // leaving no progress text before the result message.
        std::fputs("\r\033[K", stderr);
    }
    return result;
}

// Exit status is 0 when solved and the replay is written, 1 when not solved, 2 for usage, loading
// or writing errors. Messages go to stderr, so without --out stdout carries only the replay text.
int runSolve(int argc, char** argv) {
    const char* positional[2] = {};
    int positionalCount = 0;
    const char* out = nullptr;
    SolveSettings settings;
    for (int index = 1; index < argc; index++) {
        // Budget options are tried first, so their words and values never reach the checks below.
        const int option = readSolveOption(argc, argv, index, settings, solveUsage);
        if (option < 0) {
            return 2;
        }
        if (option > 0) {
            continue;
        }
        // --out as the last word has no value, fails this test and is then refused as an unknown
        // option.
        if (std::strcmp(argv[index], "--out") == 0 && index + 1 < argc) {
            out = argv[++index];
        } else if (argv[index][0] == '-' && argv[index][1] == '-') {
            std::fprintf(stderr, "Error: unknown option \"%s\"\nUsage: floodspire-tool %s\n", argv[index],
                         solveUsage);
            return 2;
        } else if (positionalCount < 2) {
            positional[positionalCount++] = argv[index];
        } else {
            std::fprintf(stderr, "Error: too many arguments\nUsage: floodspire-tool %s\n", solveUsage);
            return 2;
        }
    }
    if (positionalCount != 2) {
        std::fprintf(stderr, "Usage: floodspire-tool %s\n", solveUsage);
        return 2;
    }
    const std::unique_ptr<LevelModel> level = loadLevel(positional[0], positional[1]);
    if (!level) {
        return 2;
    }
    const SolverResult result = solveWithSettings(*level, settings);
    const SolverProgress& progress = result.progress;
    if (result.solved) {
        std::fprintf(stderr, "solved: %d steps, %.1f seconds, %llu states\n", result.steps, progress.seconds,
                     static_cast<unsigned long long>(progress.states));
        char comment[160];
        // snprintf cuts the comment to fit the 160-byte buffer rather than writing past it.
        std::snprintf(comment, sizeof comment, "found by floodspire-tool solve (job %d): %d steps",
                      result.job, result.steps);
        return writeReplay(out, LevelSolver_replayText(result.replay, comment)) ? 0 : 2;
    }
    std::fprintf(
        stderr, "not solved: the highest the player got was y %.1f (row %d) in %.1f seconds, %llu states%s\n",
        static_cast<double>(progress.bestY), static_cast<int>(progress.bestY) / TILE_SIZE, progress.seconds,
        static_cast<unsigned long long>(progress.states),
        result.status == SOLVER_STATUS_EXHAUSTED ? "; no solution: every state the moves reach was tried"
                                                 : "");
    return 1;
}

} // namespace

// levels solve: the solver on whole sets, compiled from their sources, one table per set.
int ToolSolve_levels(int argc, char** argv) {
    SolveSettings settings;
    // Every word that is not a budget option is kept in order: the first is the levels directory
    // and the rest name sets, with sets.txt in that directory read only when no names are given.
    std::vector<std::string> words;
    for (int index = 1; index < argc; index++) {
        const int option = readSolveOption(argc, argv, index, settings, levelsSolveUsage);
        if (option < 0) {
            return 2;
        }
        if (option == 0) {
            words.push_back(argv[index]);
        }
    }
    if (words.empty()) {
        std::fprintf(stderr, "Usage: floodspire-tool %s\n", levelsSolveUsage);
        return 2;
    }
    const std::string levelsDir = words[0];
    std::vector<std::string> names(words.begin() + 1, words.end());
    std::string error;
    if (names.empty() && !LevelSource_readList(levelsDir + "/sets.txt", names, error)) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return 2;
    }
    uint32_t solvedAll = 0;
    uint32_t countAll = 0;
    for (const std::string& name : names) {
        LevelSourceSet set;
        // A set that fails to compile stops the whole command with status 2, even after earlier
        // tables were printed.
        if (!LevelSource_compileSet(levelsDir + "/" + name, set, error)) {
            std::fprintf(stderr, "Error: %s\n", error.c_str());
            return 2;
        }
        std::printf("%s\n  #  %-24s %-6s %8s %12s %8s\n", name.c_str(), "level", "solved", "seconds",
                    "states", "steps");
        uint32_t solved = 0;
        // Each level gets the full budget on its own; the budget is not shared across a set.
        for (uint32_t index = 0; index < set.set->levelCount; index++) {
            const std::unique_ptr<LevelModel> level = LevelSetModel_copyLevelAtIndex(*set.set, index);
            const SolverResult result = solveWithSettings(*level, settings);
            solved += result.solved ? 1 : 0;
            // Unsolved levels show "-" in the steps column.
            char steps[16] = "-";
            if (result.solved) {
                std::snprintf(steps, sizeof steps, "%d", result.steps);
            }
            std::printf("%3u  %-24s %-6s %8.1f %12llu %8s\n", index, set.levelNames[index].c_str(),
                        result.solved ? "yes" : (result.status == SOLVER_STATUS_EXHAUSTED ? "none" : "no"),
                        result.progress.seconds, static_cast<unsigned long long>(result.progress.states),
                        steps);
            // Flushing each row lets the table appear level by level even when stdout is a pipe or
            // file.
            std::fflush(stdout);
        }
        std::printf("  %s: %u of %u solved\n\n", name.c_str(), solved, set.set->levelCount);
        solvedAll += solved;
        countAll += set.set->levelCount;
    }
    std::printf("all: %u of %u solved\n", solvedAll, countAll);
    // Status 0 only when every level of every set was solved.
    return solvedAll == countAll ? 0 : 1;
}

namespace {

// Runs SCRIPT on the level to build a replay, then plays that replay from a fresh start. Exit
// status is 0 when it reaches the top, 1 when the script fails or the replay falls short, 2 for
// usage, reading or writing errors.
int runScript(int argc, char** argv) {
    const char* positional[3] = {};
    int positionalCount = 0;
    const char* out = nullptr;
    for (int index = 1; index < argc; index++) {
        if (std::strcmp(argv[index], "--out") == 0 && index + 1 < argc) {
            out = argv[++index];
        } else if (argv[index][0] == '-' && argv[index][1] == '-') {
            std::fprintf(stderr, "Error: unknown option \"%s\"\nUsage: floodspire-tool %s\n", argv[index],
                         scriptUsage);
            return 2;
        } else if (positionalCount < 3) {
            positional[positionalCount++] = argv[index];
        } else {
            std::fprintf(stderr, "Error: too many arguments\nUsage: floodspire-tool %s\n", scriptUsage);
            return 2;
        }
    }
    if (positionalCount != 3) {
        std::fprintf(stderr, "Usage: floodspire-tool %s\n", scriptUsage);
        return 2;
    }
    const std::unique_ptr<LevelModel> level = loadLevel(positional[0], positional[1]);
    if (!level) {
        return 2;
    }
    // The script's bytes are turned into a string unchanged for LevelScript_run.
    const std::optional<std::vector<uint8_t>> data = readFileSimple(positional[2]);
    if (!data) {
        std::fprintf(stderr, "Error: Couldn't read %s\n", positional[2]);
        return 2;
    }
    Replay replay;
    ReplayResult result;
    std::string error;
    if (!LevelScript_run(*level, std::string(data->begin(), data->end()), replay, result, error)) {
        // The events up to the failing line still go out, so that the run can be traced.
        if (out != nullptr) {
            // Only with --out: without it the partial replay is not printed at all, and the status
            // is 1 whatever this write does.
            writeReplay(out, LevelSolver_replayText(replay, "unfinished: " + error));
        }
        std::fprintf(stderr, "Error: %s:%s\n", positional[2], error.c_str());
        return 1;
    }
    // The replay alone, from a fresh start, is what ships; prove it. A replay that falls short is still
    // written, so that it can be traced.
    const std::unique_ptr<ReplayRunner> proof = ReplayRunner_create(*level, replay);
    // The proof uses the same default step limit as the replay command.
    const ReplayResult check = ReplayRunner_run(*proof, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
    std::string comment = "made by floodspire-tool script from ";
    // Only the part after the last '/' goes into the comment, so "scripts/l3.txt" gives "l3.txt".
    const char* slash = std::strrchr(positional[2], '/');
    comment += slash != nullptr ? slash + 1 : positional[2];
    comment += ": " + std::to_string(check.steps) + " steps";
    // The write comes before the outcome test, so a failed write returns 2 even for a replay that
    // falls short.
    if (!writeReplay(out, LevelSolver_replayText(replay, comment))) {
        return 2;
    }
    if (check.outcome != REPLAY_OUTCOME_TOP) {
        // The position printed is where the proof runner's player stood when the run ended.
        std::fprintf(stderr,
                     "Error: %s: the script's replay ends \"%s\" at step %d (x %g, y %g) instead of reaching "
                     "the top\n",
                     positional[2], ReplayOutcome_name(check.outcome), check.steps,
                     static_cast<double>(proof->player->x), static_cast<double>(proof->player->y));
        return 1;
    }
    return 0;
}

// Both commands register during static initialisation; ToolSolve_levels is not registered here.
const bool solveRegistered = Tool_register({"solve", solveUsage, runSolve});
const bool scriptRegistered = Tool_register({"script", scriptUsage, runScript});

} // namespace
