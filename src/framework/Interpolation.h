/*
 * Declares an interpolation record and the free functions that act on it. The record keeps times,
 * the start and end values, the current value, progress, a curve pointer and an extrapolation
 * flag. It is filled by interpolationContextInit, given a start time by interpolationStart, and
 * then moved on by a time delta, to an absolute time, or straight to a progress.
 */
#pragma once

// Animates one float from a start to an end value over a duration along a curve.
using InterpolationCurveFunc = float (*)(float progress);

struct InterpolationContext {
    double duration = 0.0;
    double startTime = 0.0;
    double currentTime = 0.0;
    InterpolationCurveFunc curveFunc = nullptr; // nullptr: linear
    float startValue = 0.0f;
    float endValue = 0.0f;
    float currentValue = 0.0f;
    float progress = 0.0f;
    bool allowExtrapolation = false;
};

void interpolationContextInit(InterpolationContext& context, float startValue, float endValue,
                              double duration, bool allowExtrapolation, InterpolationCurveFunc curveFunc);
void interpolationStart(InterpolationContext& context, double startTime);
void interpolationAdvance(InterpolationContext& context, double timeDelta);
void interpolationSetCurrentTime(InterpolationContext& context, double time);
void interpolationSetProgress(InterpolationContext& context, float progress);

// Each curve below has the InterpolationCurveFunc signature, so any of them can be stored in
// curveFunc.
float InterpolationCurveFunc_linear(float x);
float InterpolationCurveFunc_easeInSin(float x);
float InterpolationCurveFunc_easeOutSin(float x);
float InterpolationCurveFunc_easeInOutSin(float x);
