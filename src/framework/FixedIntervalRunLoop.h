#pragma once

#include "framework/VarnObject.h"

#include <memory>

// Calls a step function once per whole interval elapsed on the given clock, carrying the remainder
// over; the tolerance lets a frame that is slightly early still run its step and keeps a slightly late
// one from running two.
struct FixedIntervalRunLoop : VarnObject {
    double (*timeFunction)() = nullptr;
    double stepInterval = 0.0;
    void (*stepCallback)(void* context) = nullptr;
    void* stepContext = nullptr;
    double lastTime = 0.0;
    double slop = 0.0;
    double tolerance = 0.0;
    bool paused = false;
    double pauseTime = 0.0;
    bool* runningFlag = nullptr;

    FixedIntervalRunLoop(double (*timeFunction)(), double stepInterval, void (*stepCallback)(void*),
                         void* stepContext);
    // Disposing from inside a step makes the run return right after that step.
    ~FixedIntervalRunLoop() override;
};

std::unique_ptr<FixedIntervalRunLoop> FixedIntervalRunLoop_create(double (*timeFunction)(),
                                                                  double stepInterval,
                                                                  void (*stepCallback)(void*),
                                                                  void* stepContext);
// Runs the steps that are due and answers how many ran. Empties the current auto-free pool.
unsigned int FixedIntervalRunLoop_run(FixedIntervalRunLoop& loop);
// The same at a time read from the loop's clock by the caller (a frame's time, read once per frame).
unsigned int FixedIntervalRunLoop_runUntil(FixedIntervalRunLoop& loop, double now);
void FixedIntervalRunLoop_pause(FixedIntervalRunLoop& loop);
void FixedIntervalRunLoop_resume(FixedIntervalRunLoop& loop);
void FixedIntervalRunLoop_setTolerance(FixedIntervalRunLoop& loop, double tolerance);
