#pragma once

// The editor's check: the solver searches a copy of the current level in a thread of its own while the
// editor stays in use, and answers whether the level can be finished. The search is budgeted in states,
// so that the answer is the same on any machine, with a wall-clock limit outside it. A change to the
// level, leaving the editor or a new check cancels a running one; the level itself is never touched.

#include "model/LevelModel.h"
#include "model/Replay.h"
#include "solver/LevelSolver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

enum LevelEditorCheckState : int32_t {
    LEVEL_EDITOR_CHECK_NONE = 0, // never checked, or the answer no longer holds
    LEVEL_EDITOR_CHECK_RUNNING = 1,
    LEVEL_EDITOR_CHECK_SOLVED = 2,
    LEVEL_EDITOR_CHECK_NO_SOLUTION = 3, // none exists, or none was found within the budget
};

constexpr double LEVEL_EDITOR_CHECK_SECONDS = 60.0;
// What decides the answer: about half a minute of the check's thread on a machine of 2026 with free-moving
// blocks (some 200,000 states a second), so that the wall-clock limit ends a check only on a slow machine.
constexpr uint64_t LEVEL_EDITOR_CHECK_STATES = 6000000;

struct LevelEditorCheck {
    int32_t state = LEVEL_EDITOR_CHECK_NONE;
    double startTime = 0.0; // on the clock the caller passes
    // Once solved: the replay that reaches the top from the level's start, and its length in steps.
    Replay solution;
    int32_t solutionSteps = 0;

    // Shared with the searching thread: it reads only `level` and `jobs`, writes only `result`, and sets
    // `finished` last.
    std::thread thread;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::unique_ptr<LevelModel> level;
    std::vector<SolverOptions> jobs;
    SolverResult result;

    LevelEditorCheck() = default;
    ~LevelEditorCheck();
    LevelEditorCheck(const LevelEditorCheck&) = delete;
    LevelEditorCheck& operator=(const LevelEditorCheck&) = delete;
};

// The searches of the editor's check: the tool's two jobs, sharing the budget, which take turns on the
// check's one thread (the other core is the game's).
std::vector<SolverOptions> LevelEditorCheck_jobs();

// Cancels a running check, then starts one on a copy of level.
void LevelEditorCheck_start(LevelEditorCheck& check, const LevelModel& level, double now);
void LevelEditorCheck_startWith(LevelEditorCheck& check, const LevelModel& level,
                                const std::vector<SolverOptions>& jobs, double now);
// Stops a running check at once (the thread is joined) and forgets any answer: the state becomes NONE.
void LevelEditorCheck_cancel(LevelEditorCheck& check);
// Takes a finished search's answer. Answers true when the state changed.
bool LevelEditorCheck_poll(LevelEditorCheck& check);
// Blocks until a running search ends, then takes its answer.
void LevelEditorCheck_wait(LevelEditorCheck& check);

// The sidebar's line for the state: "Checking... 12 s", "Solvable in 42 s" (the solution's play time),
// "No solution found", or "" with no check.
std::string LevelEditorCheck_message(const LevelEditorCheck& check, double now);
