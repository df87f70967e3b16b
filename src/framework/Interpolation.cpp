/*
 * Maps elapsed time to a value between a start and an end, through an optional shaping curve. The
 * context records the start time, duration and current time. Each time change recomputes progress
 * as elapsed time over duration, clamps it to 0..1 unless extrapolation is allowed, and passes it
 * through the curve before the linear mix. A null curve uses progress directly as the shape.
 */
#include "framework/Interpolation.h"

#include <cmath>
#include <numbers>

namespace {

float valueAt(const InterpolationContext& context, float shape) {
    // Example: start 10, end 20 and shape 0.25 give 12.5.
    return (context.endValue - context.startValue) * shape + context.startValue;
}

void setProgressValue(InterpolationContext& context, float progress) {
    if (!context.allowExtrapolation) {
        if (progress < 0.0f) {
            progress = 0.0f;
        } else if (progress > 1.0f) {
            progress = 1.0f;
        }
    }
    context.progress = progress;
    float shape = context.curveFunc != nullptr ? context.curveFunc(progress) : progress;
    context.currentValue = valueAt(context, shape);
}

void updateProgress(InterpolationContext& context) {
    // With a zero duration, any time after the start gives infinity, which the clamp turns into 1
    // when extrapolation is off.
    float progress = static_cast<float>((context.currentTime - context.startTime) / context.duration);
    // NaN (a zero duration at its start time) counts as the start.
    if (std::isnan(progress)) {
        progress = 0.0f;
    }
    setProgressValue(context, progress);
}

} // namespace

void interpolationContextInit(InterpolationContext& context, float startValue, float endValue,
                              double duration, bool allowExtrapolation, InterpolationCurveFunc curveFunc) {
    // With no curve the initial shape is 0, so the value starts at startValue.
    float initialShape = curveFunc != nullptr ? curveFunc(0.0f) : 0.0f;
    context.curveFunc = curveFunc;
    context.duration = duration;
    context.allowExtrapolation = allowExtrapolation;
    context.startValue = startValue;
    context.endValue = endValue;
    context.progress = 0.0f;
    context.startTime = 0.0;
    context.currentTime = 0.0;
    context.currentValue = valueAt(context, initialShape);
}

void interpolationStart(InterpolationContext& context, double startTime) {
    context.startTime = startTime;
    context.currentTime = startTime;
    context.progress = 0.0f;
    context.currentValue = valueAt(context, context.curveFunc != nullptr ? context.curveFunc(0.0f) : 0.0f);
}

void interpolationAdvance(InterpolationContext& context, double timeDelta) {
    context.currentTime += timeDelta;
    updateProgress(context);
}

void interpolationSetCurrentTime(InterpolationContext& context, double time) {
    context.currentTime = time;
    updateProgress(context);
}

void interpolationSetProgress(InterpolationContext& context, float progress) {
    setProgressValue(context, progress);
    // Uses the progress after clamping: with duration 2 and start 10, setting progress 1.5 without
    // extrapolation leaves the time at 12.
    context.currentTime = context.progress * context.duration + context.startTime;
}

float InterpolationCurveFunc_linear(float x) {
    return x;
}

// The ease curves round the angle to single precision before the single-precision cosine or sine.
float InterpolationCurveFunc_easeInSin(float x) {
    return 1.0f - std::cos(static_cast<float>(x * std::numbers::pi * 0.5));
}

float InterpolationCurveFunc_easeOutSin(float x) {
    return std::sin(static_cast<float>(x * std::numbers::pi * 0.5));
}

// Shifting x by one half maps 0, 0.5 and 1 to 0, 0.5 and 1, with the curve flat at both ends.
float InterpolationCurveFunc_easeInOutSin(float x) {
    return static_cast<float>(std::sin((x - 0.5) * std::numbers::pi) * 0.5 + 0.5);
}
