// floodspire-tool solve and script: make a level's replay without a person at the keyboard.

#include <charconv>
#include <csignal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "LevelSolver.h"
#include "Tool.h"
#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"

namespace {

const char* const solveUsage = "solve SET.lvl INDEX [--out REPLAY] [--seconds N] [--jobs N]";
const char* const scriptUsage = "script SET.lvl INDEX SCRIPT [--out REPLAY]";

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

// Each job searches with its own segment length, lateness weight and novelty weight; the first to succeed
// wins. The first job is a plain best-first search upwards; the second spreads out sideways.
SolverOptions jobOptions(int32_t job, double seconds) {
    SolverOptions options;
    options.seconds = seconds;
    const int32_t segments[] = {8, 8, 6, 12};
    const double weights[] = {0.05, 0.05, 0.2, 0.02};
    const double novelty[] = {0.0, 0.5, 0.0, 0.5};
    options.segment = segments[job % 4];
    options.tickWeight = weights[job % 4];
    options.noveltyWeight = novelty[job % 4];
    return options;
}

// The job's answer, as a child process writes it to its result file: "solved STEPS SECONDS EXPANDED\n"
// then the replay text, or "failed BEST_Y SECONDS EXPANDED\n".
std::string resultText(const SolverResult& result, const SolverOptions& options) {
    char header[160];
    if (result.solved) {
        std::snprintf(header, sizeof header, "solved %d %.2f %llu\n", result.steps, result.seconds,
                      static_cast<unsigned long long>(result.statesExpanded));
        char comment[160];
        std::snprintf(comment, sizeof comment,
                      "found by floodspire-tool solve (segment %d, weight %g): %d steps", options.segment,
                      options.tickWeight, result.steps);
        return header + LevelSolver_replayText(result.replay, comment);
    }
    std::snprintf(header, sizeof header, "failed %.2f %.2f %llu\n", static_cast<double>(result.bestY),
                  result.seconds, static_cast<unsigned long long>(result.statesExpanded));
    return header;
}

int runSolve(int argc, char** argv) {
    const char* positional[2] = {};
    int positionalCount = 0;
    const char* out = nullptr;
    double seconds = 60.0;
    long jobs = 2;
    for (int index = 1; index < argc; index++) {
        const bool hasValue = index + 1 < argc;
        if (std::strcmp(argv[index], "--out") == 0 && hasValue) {
            out = argv[++index];
        } else if (std::strcmp(argv[index], "--seconds") == 0 && hasValue) {
            char* end = nullptr;
            seconds = std::strtod(argv[++index], &end);
            if (*end != '\0' || !(seconds > 0.0 && seconds <= 86400.0)) {
                std::fprintf(stderr, "Error: --seconds needs a number above 0\nUsage: floodspire-tool %s\n",
                             solveUsage);
                return 2;
            }
        } else if (std::strcmp(argv[index], "--jobs") == 0 && hasValue) {
            char* end = nullptr;
            jobs = std::strtol(argv[++index], &end, 10);
            if (*end != '\0' || jobs < 1 || jobs > 4) {
                std::fprintf(stderr, "Error: --jobs needs 1 to 4\nUsage: floodspire-tool %s\n", solveUsage);
                return 2;
            }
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
    // The jobs are processes: the first to solve the level ends the others at once with a signal rather than
    // when their time runs out, and the sound requests the simulation records stay within each job.
    char folderPattern[] = "/tmp/fs-solve-XXXXXX";
    if (mkdtemp(folderPattern) == nullptr) {
        std::perror("Error: mkdtemp");
        return 2;
    }
    const std::string folder = folderPattern;
    std::vector<pid_t> children;
    std::fflush(stdout);
    std::fflush(stderr);
    for (long job = 0; job < jobs; job++) {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("Error: fork");
            break;
        }
        if (child == 0) {
            const SolverOptions options = jobOptions(static_cast<int32_t>(job), seconds);
            SolverResult result;
            LevelSolver_solve(*level, options, result);
            const std::string text = resultText(result, options);
            const std::string path = folder + "/" + std::to_string(job);
            _exit(writeFileSimple(path.c_str(), text.data(), text.size()) ? (result.solved ? 0 : 1) : 3);
        }
        children.push_back(child);
    }
    int status = 1;
    std::string winner;
    double bestY = 480.0;
    while (!children.empty()) {
        int childStatus = 0;
        const pid_t done = waitpid(-1, &childStatus, 0);
        if (done < 0) {
            break;
        }
        size_t job = 0;
        while (job < children.size() && children[job] != done) {
            job++;
        }
        if (job == children.size()) {
            continue;
        }
        children.erase(children.begin() + static_cast<long>(job));
        for (long index = 0; index < jobs; index++) {
            const std::string path = folder + "/" + std::to_string(index);
            const std::optional<std::vector<uint8_t>> data = readFileSimple(path.c_str());
            if (!data) {
                continue;
            }
            const std::string text(data->begin(), data->end());
            std::remove(path.c_str());
            if (text.rfind("solved ", 0) == 0 && winner.empty()) {
                winner = text;
            } else if (text.rfind("failed ", 0) == 0) {
                bestY = std::min(bestY, std::strtod(text.c_str() + 7, nullptr));
            }
        }
        if (!winner.empty()) {
            for (const pid_t other : children) {
                kill(other, SIGTERM);
                waitpid(other, nullptr, 0);
            }
            children.clear();
        }
    }
    rmdir(folder.c_str());
    if (!winner.empty()) {
        const size_t newline = winner.find('\n');
        int steps = 0;
        double taken = 0.0;
        unsigned long long expanded = 0;
        std::sscanf(winner.c_str(), "solved %d %lf %llu", &steps, &taken, &expanded);
        std::fprintf(stderr, "solved: %d steps, %.1f seconds, %llu states expanded\n", steps, taken,
                     expanded);
        status = writeReplay(out, winner.substr(newline + 1)) ? 0 : 2;
    } else {
        const int row = static_cast<int>(bestY) / TILE_SIZE;
        std::fprintf(stderr, "not solved: the highest the player got was y %.1f (row %d) in %.0f seconds\n",
                     bestY, row, seconds);
    }
    return status;
}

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
            writeReplay(out, LevelSolver_replayText(replay, "unfinished: " + error));
        }
        std::fprintf(stderr, "Error: %s:%s\n", positional[2], error.c_str());
        return 1;
    }
    // The replay alone, from a fresh start, is what ships; prove it. A replay that falls short is still
    // written, so that it can be traced.
    const std::unique_ptr<ReplayRunner> proof = ReplayRunner_create(*level, replay);
    const ReplayResult check = ReplayRunner_run(*proof, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
    std::string comment = "made by floodspire-tool script from ";
    const char* slash = std::strrchr(positional[2], '/');
    comment += slash != nullptr ? slash + 1 : positional[2];
    comment += ": " + std::to_string(check.steps) + " steps";
    if (!writeReplay(out, LevelSolver_replayText(replay, comment))) {
        return 2;
    }
    if (check.outcome != REPLAY_OUTCOME_TOP) {
        std::fprintf(stderr,
                     "Error: %s: the script's replay ends \"%s\" at step %d (x %g, y %g) instead of reaching "
                     "the top\n",
                     positional[2], ReplayOutcome_name(check.outcome), check.steps,
                     static_cast<double>(proof->player->x), static_cast<double>(proof->player->y));
        return 1;
    }
    return 0;
}

const bool solveRegistered = Tool_register({"solve", solveUsage, runSolve});
const bool scriptRegistered = Tool_register({"script", scriptUsage, runScript});

} // namespace
