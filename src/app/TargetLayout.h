#pragma once

#include <cstdint>

// The geometry of the game frame: the window size chosen from the work area, the scale factor, where
// the 640 by 480 canvas lands in the window and how window positions map back to canvas pixels.

constexpr float TARGET_CANVAS_ASPECT = 1.3333334f; // 640 / 480, as every aspect comparison uses it
constexpr int TARGET_CANVAS_WIDTH = 640;
constexpr int TARGET_CANVAS_HEIGHT = 480;

struct TargetRect {
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
};

// The largest whole multiple (or whole fraction) of 640 by 480 that fits the work area, centred on it.
TargetRect Target_windowRectForWorkArea(int32_t x0, int32_t y0, uint32_t width, uint32_t height);

// The fraction of the deciding window side that the canvas covers: 1 unless integer scaling is on.
float Target_scaleFactor(uint32_t windowWidth, uint32_t windowHeight, bool integerScale);

// The window rectangle (y down) that shows the canvas.
TargetRect Target_canvasRectInWindow(uint32_t windowWidth, uint32_t windowHeight, float scale);

// Inverts the presentation: a window position to canvas pixels, not clamped.
void Target_windowToCanvas(float windowX, float windowY, uint32_t windowWidth, uint32_t windowHeight,
                           float scale, float* outX, float* outY);
