#pragma once
// Finding a level's replay without a person at the keyboard: a best-first search over held and released
// actions that runs the real simulation through the replay runner. Headless and thread-safe: each search
// has its own runner and plays its sounds into a sink of its own, so several run at once in threads.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Replay.h"

struct SolverOptions {
    // Budgets: the search stops after this many states (the measure that makes a result the same on any
    // machine) or, as an outer limit, after this much wall-clock time.
    uint64_t maxStates = 20000000;
    double seconds = 60.0;
    int32_t segment = 8; // steps between decisions
    // Macro moves: a move whose segment ends in the air goes on, up to this many steps in all, until the
    // player lands, grabs a ladder or enters water: the next decision is taken where it matters. 0 keeps
    // every move at `segment` steps.
    int32_t maxSegment = 0;
    double tickWeight = 0.05; // priority = player y + tickWeight * steps: how much a late state is penalised
    // Plus noveltyWeight times the states already queued in the player's tile, which spreads the search
    // sideways before it digs into one place.
    double noveltyWeight = 0.0;
    // Plus routeWeight times the tiles between the player and the top along the open tiles (blocks that
    // never change are walls; everything else is open).
    double routeWeight = 0.0;
    size_t maxOpenNodes = 200000; // memory bound: beyond it the worst half of the open list is dropped
    // Iterative widening: when set, the first pass keeps at most this many open states, and each pass that
    // runs dry doubles it up to maxOpenNodes. 0: one pass at maxOpenNodes.
    size_t firstOpenNodes = 0;
};

// What a running search reports, and what a finished one answers.
struct SolverProgress {
    uint64_t states = 0; // states reached by a move (each a segment of simulation)
    uint64_t expanded = 0;
    float bestY = 480.0f; // the highest the player got (smallest y)
    double seconds = 0.0;
};

enum SolverStatus : int32_t {
    SOLVER_STATUS_SOLVED = 0,
    SOLVER_STATUS_EXHAUSTED = 1, // every state the moves reach was seen: no solution
    SOLVER_STATUS_BUDGET = 2,    // the states or the time ran out first
    SOLVER_STATUS_CANCELLED = 3,
};

struct SolverResult {
    SolverStatus status = SOLVER_STATUS_BUDGET;
    bool solved = false;
    Replay replay;
    int32_t steps = 0; // steps of the solution
    SolverProgress progress;
    int32_t job = -1; // for several jobs: the one whose answer this is
};

// One search. cancel, when given, is polled between states; setting it ends the search soon with
// SOLVER_STATUS_CANCELLED. progress, when given, is updated as the search goes (another thread may read
// it). The replay a solved search answers has been run again from the start and reaches the top.
void LevelSolver_solve(const LevelModel& level, const SolverOptions& options, SolverResult& result,
                       const std::atomic<bool>* cancel = nullptr);

// The options of job number `job` of a multi-job solve: each searches differently (segment, weights,
// macro moves), widening as the numbers grow.
SolverOptions LevelSolver_jobOptions(int32_t job, uint64_t maxStates, double seconds);

// Several searches at once, one thread each. The answer is the solution found within the fewest states,
// the lower-numbered job on a tie: a job that succeeds lets the others go on only that far, so the answer
// is the same whichever thread runs faster. The calling thread waits; onProgress, when given, is called on
// it about every tenth of a second with the totals so far. cancel stops every job. With threadCount
// below the number of jobs, the jobs take turns on that many threads and widen together: every job makes
// 65536 states, then every job 131072 in all, and so on, so that however the time runs out they have
// searched alike; the answer is the same as with a thread each.
void LevelSolver_solveJobs(const LevelModel& level, const std::vector<SolverOptions>& jobs,
                           SolverResult& result, const std::atomic<bool>* cancel = nullptr,
                           void (*onProgress)(const SolverProgress& progress, void* context) = nullptr,
                           void* context = nullptr, int32_t threadCount = 0);

// The text form Replay_parse reads.
std::string LevelSolver_replayText(const Replay& replay, const std::string& comment);
