/*
 * Runs the solver's jobs over a private copy of the level on a background thread and hands the
 * answer back on the caller's thread. The thread captures check by reference, so it must be joined
 * before check is destroyed; the destructor does this through cancel. The thread stores finished
 * with release after writing result. poll loads it with acquire, so once it reads true the result
 * is complete and can be copied.
 */
#include "editor/LevelEditorCheck.h"

#include <algorithm>
#include <cstdio>

LevelEditorCheck::~LevelEditorCheck() {
    LevelEditorCheck_cancel(*this);
}

std::vector<SolverOptions> LevelEditorCheck_jobs() {
    // Each of the two jobs gets half the state budget, 3,000,000 states.
    return {LevelSolver_jobOptions(0, LEVEL_EDITOR_CHECK_STATES / 2, LEVEL_EDITOR_CHECK_SECONDS),
            LevelSolver_jobOptions(1, LEVEL_EDITOR_CHECK_STATES / 2, LEVEL_EDITOR_CHECK_SECONDS)};
}

void LevelEditorCheck_start(LevelEditorCheck& check, const LevelModel& level, double now) {
    LevelEditorCheck_startWith(check, level, LevelEditorCheck_jobs(), now);
}

void LevelEditorCheck_startWith(LevelEditorCheck& check, const LevelModel& level,
                                const std::vector<SolverOptions>& jobs, double now) {
    // Joining the previous thread first keeps it from reading level and jobs while they are
    // replaced.
    LevelEditorCheck_cancel(check);
    check.level = LevelModel_copy(level);
    check.jobs = jobs;
    check.result = SolverResult();
    check.cancel = false;
    check.finished = false;
    check.state = LEVEL_EDITOR_CHECK_RUNNING;
    check.startTime = now;
    check.thread = std::thread([&check] {
        LevelSolver_solveJobs(*check.level, check.jobs, check.result, &check.cancel, nullptr, nullptr, 1);
        check.finished.store(true, std::memory_order_release);
    });
}

void LevelEditorCheck_cancel(LevelEditorCheck& check) {
    if (check.thread.joinable()) {
        check.cancel = true;
        check.thread.join();
    }
    check.level.reset();
    check.solution = Replay();
    check.solutionSteps = 0;
    check.state = LEVEL_EDITOR_CHECK_NONE;
}

bool LevelEditorCheck_poll(LevelEditorCheck& check) {
    // After cancel or an answer already taken, the state is not RUNNING, so later polls answer
    // false.
    if (check.state != LEVEL_EDITOR_CHECK_RUNNING || !check.finished.load(std::memory_order_acquire)) {
        return false;
    }
    // finished was the thread's last store, so this join does not wait on the search.
    if (check.thread.joinable()) {
        check.thread.join();
    }
    check.level.reset();
    if (check.result.solved) {
        check.state = LEVEL_EDITOR_CHECK_SOLVED;
        check.solution = check.result.replay;
        check.solutionSteps = check.result.steps;
    } else {
        check.state = LEVEL_EDITOR_CHECK_NO_SOLUTION;
    }
    return true;
}

void LevelEditorCheck_wait(LevelEditorCheck& check) {
    if (check.thread.joinable()) {
        check.thread.join();
    }
    LevelEditorCheck_poll(check);
}

std::string LevelEditorCheck_message(const LevelEditorCheck& check, double now) {
    char text[32];
    switch (check.state) {
    case LEVEL_EDITOR_CHECK_RUNNING: {
        // Clamped at zero if now is earlier than startTime, then cut to whole seconds by the int
        // cast.
        const double elapsed = std::max(0.0, now - check.startTime);
        std::snprintf(text, sizeof text, "Checking... %d s", static_cast<int>(elapsed));
        return text;
    }
    case LEVEL_EDITOR_CHECK_SOLVED: {
        // Whole seconds of play, rounded up: a solution never looks shorter than it is.
        const int seconds = (check.solutionSteps + LEVEL_STEPS_PER_SECOND - 1) / LEVEL_STEPS_PER_SECOND;
        std::snprintf(text, sizeof text, "Solvable in %d s", seconds);
        return text;
    }
    case LEVEL_EDITOR_CHECK_NO_SOLUTION:
        return "No solution found";
    default:
        return "";
    }
}
