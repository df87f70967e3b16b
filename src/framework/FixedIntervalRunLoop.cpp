#include "framework/FixedIntervalRunLoop.h"

#include "framework/AutoFreePool.h"

FixedIntervalRunLoop::FixedIntervalRunLoop(double (*timeFunction_)(), double stepInterval_,
                                           void (*stepCallback_)(void*), void* stepContext_)
    : timeFunction(timeFunction_), stepInterval(stepInterval_), stepCallback(stepCallback_),
      stepContext(stepContext_), lastTime(timeFunction_()) {}

FixedIntervalRunLoop::~FixedIntervalRunLoop() {
    // A step may dispose its own loop; tell the run in progress to return without touching us.
    if (runningFlag != nullptr) {
        *runningFlag = true;
    }
}

std::unique_ptr<FixedIntervalRunLoop> FixedIntervalRunLoop_create(double (*timeFunction)(),
                                                                  double stepInterval,
                                                                  void (*stepCallback)(void*),
                                                                  void* stepContext) {
    return std::make_unique<FixedIntervalRunLoop>(timeFunction, stepInterval, stepCallback, stepContext);
}

unsigned int FixedIntervalRunLoop_run(FixedIntervalRunLoop& loop) {
    return FixedIntervalRunLoop_runUntil(loop, loop.timeFunction());
}

unsigned int FixedIntervalRunLoop_runUntil(FixedIntervalRunLoop& loop, double now) {
    if (loop.paused) {
        return 0;
    }
    bool disposed = false;
    loop.runningFlag = &disposed;
    double x = now - loop.lastTime + loop.slop;
    unsigned int steps = 0;

    if (x >= loop.stepInterval) {
        for (;;) {
            loop.stepCallback(loop.stepContext);
            steps++;
            if (disposed) {
                return steps;
            }
            x -= loop.stepInterval;
            // A frame that is only a little late must not cost a second step; once two have run,
            // catch up on every whole interval.
            bool more = steps == 1 ? x > loop.stepInterval + loop.tolerance : x >= loop.stepInterval;
            if (!more) {
                break;
            }
        }
    } else if (x >= loop.stepInterval - loop.tolerance) {
        // A frame that is only a little early still runs its step; the negative slop settles it later.
        loop.stepCallback(loop.stepContext);
        steps = 1;
        if (disposed) {
            return steps;
        }
        x -= loop.stepInterval;
    }

    loop.runningFlag = nullptr;
    loop.slop = x;
    loop.lastTime = now;
    AutoFreePool_empty();
    return steps;
}

void FixedIntervalRunLoop_pause(FixedIntervalRunLoop& loop) {
    if (!loop.paused) {
        loop.paused = true;
        loop.pauseTime = loop.timeFunction();
    }
}

void FixedIntervalRunLoop_resume(FixedIntervalRunLoop& loop) {
    if (loop.paused) {
        loop.paused = false;
        loop.lastTime += loop.timeFunction() - loop.pauseTime;
    }
}

void FixedIntervalRunLoop_setTolerance(FixedIntervalRunLoop& loop, double tolerance) {
    loop.tolerance = tolerance;
}
