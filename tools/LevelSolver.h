#pragma once
// Authoring replays without a person at the keyboard: a search over held and released actions that runs
// the real simulation through the replay runner, and goal-directed scripts turned into exact events.

#include <cstdint>
#include <string>

#include "model/Replay.h"

struct SolverOptions {
    double seconds = 60.0;    // wall-clock budget
    int32_t segment = 8;      // steps between decisions
    double tickWeight = 0.05; // priority = player y + tickWeight * steps: how much a late state is penalised
    // Plus noveltyWeight times the states already queued in the player's tile, which spreads the search
    // sideways before it digs into one place.
    double noveltyWeight = 0.0;
    size_t maxOpenNodes = 200000; // memory bound: beyond it the worst half of the open list is dropped
};

struct SolverResult {
    bool solved = false;
    Replay replay;
    int32_t steps = 0;  // steps of the solution
    float bestY = 0.0f; // the highest the player got (smallest y)
    uint64_t statesExpanded = 0;
    uint64_t statesSeen = 0;
    double seconds = 0.0;
};

// Best-first search, preferring states higher up and earlier. The replay it answers has been run again
// from the start with the replay runner and reaches the top.
void LevelSolver_solve(const LevelModel& level, const SolverOptions& options, SolverResult& result);

// The text form Replay_parse reads.
std::string LevelSolver_replayText(const Replay& replay, const std::string& comment);

// Runs a script of goal-directed moves and answers the replay it made. One command a line, '#' starts a
// comment:
//
//   left|right|up|down until CONDITION       hold the action until the condition holds, then release it
//   jump [left|right] [until CONDITION]      press jump (holding the side); without a condition, until
//                                            the player stands again
//   action                                   use the switch or teleport here
//   wait N | wait until CONDITION            let steps pass
//   hold ACTION | release ACTION             raw presses and releases
//
// CONDITION: x|y|row|column >=|<=|>|<|= NUMBER, or standing, ladder, water, landed (standing, not
// rising), or "top" (the level is complete). Every wait gives up after 1200 steps. On failure answers
// false with error "LINE: message".
bool LevelScript_run(const LevelModel& level, const std::string& text, Replay& replay, ReplayResult& result,
                     std::string& error);
