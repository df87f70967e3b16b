#pragma once
// Goal-directed scripts turned into exact replay events: the way a designer proves a level the solver
// cannot crack alone.

#include <string>

#include "model/Replay.h"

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
