#pragma once
// The difficulty curve of level sets as a PNG picture: one panel a set, with the difficulty estimate on
// the left axis and the spare and solution steps on the right axis, level by level.

#include <cstdint>
#include <string>
#include <vector>

struct LevelPlotSet {
    std::string name;
    std::vector<double> difficulty; // 0 to 100
    std::vector<int64_t> spare;     // steps; -1 when the water never drowns the path
    std::vector<int64_t> steps;     // the proof's steps to the top
};

// Writes the panels, stacked, to path; false with a message on standard error when it can't.
bool LevelPlot_write(const std::vector<LevelPlotSet>& sets, const std::string& path);
