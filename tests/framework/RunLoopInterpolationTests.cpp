/*
 * Drives a fixed-interval run loop from a fake clock and counts how many steps each run performs
 * for late, early, paused, stalled and self-disposing frames. It then checks interpolation
 * contexts for clamping, extrapolation, time and progress conversion, a zero duration and curve
 * endpoints.
 */
#include "framework/FixedIntervalRunLoop.h"
#include "framework/Interpolation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A step is 1/60 s and the tolerance a quarter of that, 1/240 s.
constexpr double STEP = 0.016666666666666666;
constexpr double TOLERANCE = 0.004166666666666667;

// The loop reads time only through fakeClock, so tests advance fakeNow by hand; makeLoop resets it
// to 100.0 so each loop starts from the same time.
double fakeNow = 0.0;
double fakeClock() {
    return fakeNow;
}

struct StepCounter {
    int steps = 0;
    // When set, the step callback resets this pointer, destroying the loop while it is running.
    std::unique_ptr<FixedIntervalRunLoop>* disposeOnStep = nullptr;
};

void countStep(void* context) {
    auto* counter = static_cast<StepCounter*>(context);
    counter->steps++;
    if (counter->disposeOnStep != nullptr) {
        counter->disposeOnStep->reset();
    }
}

std::unique_ptr<FixedIntervalRunLoop> makeLoop(StepCounter& counter) {
    fakeNow = 100.0;
    auto loop = FixedIntervalRunLoop_create(fakeClock, STEP, countStep, &counter);
    FixedIntervalRunLoop_setTolerance(*loop, TOLERANCE);
    return loop;
}

TEST(FixedIntervalRunLoop, SlightlyLateFramesRunOneStepUntilTheSlopAddsUp) {
    StepCounter counter;
    auto loop = makeLoop(counter);
    std::vector<unsigned int> perRun;
    // At the seventh frame the slop is 7/300 ≈ 0.0233 s, which passes 1/60 + 1/240 ≈ 0.0208 s,
    // while the sixth frame's 0.0200 s does not. After the extra step 0.0067 s is left, so the
    // eighth frame runs one step.
    for (int i = 0; i < 8; i++) {
        fakeNow += STEP + 1.0 / 300.0;
        perRun.push_back(FixedIntervalRunLoop_run(*loop));
    }
    // The slop grows by 1/300 s a frame; the first frame whose leftover passes one interval plus
    // the tolerance runs two steps.
    EXPECT_EQ(perRun, (std::vector<unsigned int>{1, 1, 1, 1, 1, 1, 2, 1}));
}

TEST(FixedIntervalRunLoop, SlightlyEarlyFrameRunsOneStepAndLeavesNegativeSlop) {
    StepCounter counter;
    auto loop = makeLoop(counter);
    // Arriving 1/300 s early is within the 1/240 s tolerance, so the step runs and the slop goes
    // below zero.
    fakeNow += STEP - 1.0 / 300.0;
    EXPECT_EQ(FixedIntervalRunLoop_run(*loop), 1u);
    EXPECT_LT(loop->slop, 0.0);
    fakeNow += STEP - 1.0 / 100.0; // too early even with the tolerance
    EXPECT_EQ(FixedIntervalRunLoop_run(*loop), 0u);
}

TEST(FixedIntervalRunLoop, PauseCausesNoCatchUpButAStallDoes) {
    StepCounter counter;
    auto loop = makeLoop(counter);
    FixedIntervalRunLoop_pause(*loop);
    // Time that passes while paused is not owed later, so resuming and advancing one interval runs
    // exactly one step.
    fakeNow += 5.0;
    EXPECT_EQ(FixedIntervalRunLoop_run(*loop), 0u);
    FixedIntervalRunLoop_resume(*loop);
    fakeNow += STEP;
    EXPECT_EQ(FixedIntervalRunLoop_run(*loop), 1u);
    // The extra 0.001 s is less than one interval, so exactly 60 steps run.
    fakeNow += 60 * STEP + 0.001; // a long stall is caught up in full
    EXPECT_EQ(FixedIntervalRunLoop_run(*loop), 60u);
}

TEST(FixedIntervalRunLoop, DisposingFromAStepEndsTheRun) {
    StepCounter counter;
    auto loop = makeLoop(counter);
    counter.disposeOnStep = &loop;
    fakeNow += 1.0;
    // running is taken first because the callback nulls loop; the run stops after the first of the
    // steps owed for 1.0 s.
    FixedIntervalRunLoop& running = *loop;
    EXPECT_EQ(FixedIntervalRunLoop_run(running), 1u);
    EXPECT_EQ(loop, nullptr);
    EXPECT_EQ(counter.steps, 1);
}

TEST(Interpolation, ClampsUnlessExtrapolating) {
    InterpolationContext context;
    // The start value is current right after init. With a null curve the midpoint gives the linear
    // value 15, and advancing past the duration clamps progress to 1.
    interpolationContextInit(context, 10.0f, 20.0f, 2.0, false, nullptr);
    EXPECT_FLOAT_EQ(context.currentValue, 10.0f);
    interpolationStart(context, 5.0);
    interpolationAdvance(context, 1.0);
    EXPECT_FLOAT_EQ(context.progress, 0.5f);
    EXPECT_FLOAT_EQ(context.currentValue, 15.0f);
    interpolationAdvance(context, 10.0);
    EXPECT_EQ(context.progress, 1.0f);
    EXPECT_EQ(context.currentValue, 20.0f);

    interpolationContextInit(context, 10.0f, 20.0f, 2.0, true, InterpolationCurveFunc_linear);
    interpolationStart(context, 0.0);
    // Time 3.0 over a duration of 2.0 gives progress 1.5, and with extrapolation the value runs on
    // to 10 + 1.5 × 10 = 25.
    interpolationSetCurrentTime(context, 3.0);
    EXPECT_FLOAT_EQ(context.progress, 1.5f);
    EXPECT_FLOAT_EQ(context.currentValue, 25.0f);

    // Setting progress also sets the time: 0.25 of 2.0 is 0.5, and the value becomes 12.5.
    interpolationSetProgress(context, 0.25f);
    EXPECT_DOUBLE_EQ(context.currentTime, 0.5);
    EXPECT_FLOAT_EQ(context.currentValue, 12.5f);
}

TEST(Interpolation, ZeroDurationSnapsWhenClamped) {
    InterpolationContext context;
    interpolationContextInit(context, 0.0f, 1.0f, 0.0, false, nullptr);
    interpolationStart(context, 1.0);
    interpolationAdvance(context, 0.5);
    // With zero duration and clamping, any advance gives full progress.
    EXPECT_EQ(context.progress, 1.0f);
}

TEST(Interpolation, CurveValues) {
    struct Case {
        InterpolationCurveFunc curve;
        float x;
        float expected;
    };
    const Case cases[] = {
        {InterpolationCurveFunc_easeInOutSin, 0.0f, 0.0f}, {InterpolationCurveFunc_easeInOutSin, 0.5f, 0.5f},
        {InterpolationCurveFunc_easeInOutSin, 1.0f, 1.0f}, {InterpolationCurveFunc_easeInSin, 0.0f, 0.0f},
        {InterpolationCurveFunc_easeInSin, 1.0f, 1.0f},    {InterpolationCurveFunc_easeOutSin, 0.0f, 0.0f},
        {InterpolationCurveFunc_easeOutSin, 1.0f, 1.0f},   {InterpolationCurveFunc_linear, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve(c.x), c.expected, 1e-7f) << c.x;
    }
    // The ease-in curve lies below the straight line at the midpoint and the ease-out curve above
    // it.
    EXPECT_LT(InterpolationCurveFunc_easeInSin(0.5f), 0.5f);
    EXPECT_GT(InterpolationCurveFunc_easeOutSin(0.5f), 0.5f);
}

} // namespace
