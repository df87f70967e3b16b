#pragma once
// Measures of one built-in level and its proof, as `levels stats`, `levels plot` and `levels traps` use
// them: the replay's path, how much of it waits, how near it comes to the water and to hazards, how
// precisely it must be played, and a difficulty estimate made of these.

#include <cstdint>
#include <string>
#include <vector>

#include "LevelSource.h"
#include "model/Replay.h"

// The path of one replay run, step by step.
struct LevelPath {
    bool readable = false;
    std::string error;
    ReplayResult result;
    std::vector<float> playerY;    // after each step
    std::vector<float> waterLevel; // after each step
    int32_t idleSteps = 0;         // standing still: the player's centre did not move
    int32_t rideSteps = 0;         // carried: on a free-moving block that moved, without moving on it
    int32_t longestWait = 0;       // the longest run of idle and riding steps together
    int32_t hazardSteps = 0;       // the player's centre within a tile and a half of a deadly block or fire
    int32_t longestDive = 0;       // the most steps in a row under water
    uint32_t powerupsLeft = 0;
};

// Runs replay on level (a copy) and records its path.
LevelPath LevelPath_run(const LevelModel& level, const Replay& replay);
LevelPath LevelPath_runFile(const LevelModel& level, const std::string& replayPath);

struct LevelMeasure {
    LevelPath path;
    bool proven = false;     // the replay reaches the top
    int64_t spare = -1;      // steps the water could be ahead before it drowns the player; -1 never
    int64_t catchLead = -1;  // steps it could be ahead before it reaches the player at all; -1 never
    int32_t kinds = 0;       // special kinds: block kinds other than stone and ladder
    int32_t hazards = 0;     // deadly and fire blocks in the level
    int32_t jumpsTried = 0;  // jump presses moved earlier and later by PRECISION_SHIFT steps ...
    int32_t jumpsMissed = 0; // ... and the moves after which the replay no longer reaches the top
    double waitShare = 0.0;  // (idle + riding) / steps
    double difficulty = 0.0; // 0 to 100, see LevelMeasure_difficulty
};

constexpr int32_t PRECISION_SHIFT = 3;

// The measures of one level and its replay. withPrecision runs the replay again with every jump moved,
// which costs two runs a jump.
LevelMeasure LevelMeasure_measure(const LevelModel& level, const std::string& replayPath, bool withPrecision);

// The difficulty estimate, 0 (trivial) to 100:
//   40 x water pressure  clamp((1500 - spare) / 1500, 0, 1); 0 when the water never drowns the path
//   15 x length          min(steps / 3000, 1)
//   10 x breath          min(longest dive / 900, 1)
//   10 x hazards         min(steps near a deadly block or fire / 300, 1)
//   15 x kinds           min(special kinds / 5, 1)
//   10 x precision       jump moves that lose the top / jump moves tried
double LevelMeasure_difficulty(const LevelMeasure& measure);

// The legend characters of the block kinds other than stone in a level, or "-".
std::string LevelMeasure_kindsText(const LevelModel& level);

// Compiles every set that levelsDir/sets.txt names; false with a message on standard error on failure.
bool LevelMeasure_compileAll(const std::string& levelsDir, std::vector<LevelSourceSet>& sets);
