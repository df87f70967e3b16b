#include "app/TargetLayout.h"

#include <cmath>

namespace {

struct DecidingSide {
    bool heightDecides;
    double length; // L
    double base;   // B
};

DecidingSide decidingSide(uint32_t width, uint32_t height) {
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (aspect > TARGET_CANVAS_ASPECT) {
        return {true, static_cast<double>(height), static_cast<double>(TARGET_CANVAS_HEIGHT)};
    }
    return {false, static_cast<double>(width), static_cast<double>(TARGET_CANVAS_WIDTH)};
}

// The largest whole multiple of the base not above the length, or, when the length is no longer than
// the base, the largest whole fraction of the base that fits.
double fittedLength(const DecidingSide& side) {
    if (side.length > side.base) {
        return side.length - std::fmod(side.length, side.base);
    }
    float divisor = std::ceil(1.0f / (static_cast<float>(side.length) / static_cast<float>(side.base)));
    return side.length - std::fmod(side.length, side.base / static_cast<double>(divisor));
}

} // namespace

TargetRect Target_windowRectForWorkArea(int32_t x0, int32_t y0, uint32_t width, uint32_t height) {
    TargetRect rect{x0, y0, 0, 0};
    if (width == 0 || height == 0) {
        return rect;
    }
    DecidingSide side = decidingSide(width, height);
    // The fitted length itself, rounded up when a third or a seventh of the canvas is not whole. Going
    // through the ratio fitted / length in single precision would sometimes add a pixel (600 by 450
    // would give 321 by 240 instead of 320 by 240).
    float decided = static_cast<float>(std::ceil(fittedLength(side)));
    if (side.heightDecides) {
        rect.height = static_cast<uint32_t>(decided);
        rect.width = static_cast<uint32_t>(decided * TARGET_CANVAS_ASPECT);
    } else {
        rect.width = static_cast<uint32_t>(decided);
        rect.height = static_cast<uint32_t>(decided / TARGET_CANVAS_ASPECT);
    }
    rect.x = x0 + (static_cast<int32_t>(width) - static_cast<int32_t>(rect.width)) / 2;
    rect.y = y0 + (static_cast<int32_t>(height) - static_cast<int32_t>(rect.height)) / 2;
    return rect;
}

float Target_scaleFactor(uint32_t windowWidth, uint32_t windowHeight, bool integerScale) {
    if (!integerScale || windowWidth == 0 || windowHeight == 0) {
        return 1.0f;
    }
    DecidingSide side = decidingSide(windowWidth, windowHeight);
    return static_cast<float>(fittedLength(side) / side.length);
}

TargetRect Target_canvasRectInWindow(uint32_t windowWidth, uint32_t windowHeight, float scale) {
    float width = static_cast<float>(windowWidth);
    float height = static_cast<float>(windowHeight);
    float aspect = width / height;
    uint32_t canvasWidth;
    uint32_t canvasHeight;
    if (aspect > TARGET_CANVAS_ASPECT) {
        canvasHeight = static_cast<uint32_t>(height * scale);
        canvasWidth = static_cast<uint32_t>(TARGET_CANVAS_ASPECT * height * scale);
    } else {
        canvasWidth = static_cast<uint32_t>(width * scale);
        canvasHeight = static_cast<uint32_t>(width / TARGET_CANVAS_ASPECT * scale);
    }
    return {(static_cast<int32_t>(windowWidth) - static_cast<int32_t>(canvasWidth)) / 2,
            (static_cast<int32_t>(windowHeight) - static_cast<int32_t>(canvasHeight)) / 2, canvasWidth,
            canvasHeight};
}

void Target_windowToCanvas(float windowX, float windowY, uint32_t windowWidth, uint32_t windowHeight,
                           float scale, float* outX, float* outY) {
    float width = static_cast<float>(windowWidth);
    float height = static_cast<float>(windowHeight);
    float aspect = width / height;
    float nx = 2.0f * windowX / width - 1.0f;
    float ny = 2.0f * windowY / height - 1.0f;
    if (aspect > TARGET_CANVAS_ASPECT) {
        nx *= aspect / TARGET_CANVAS_ASPECT;
    } else {
        ny *= TARGET_CANVAS_ASPECT / aspect;
    }
    *outX = nx / scale * 640.0f * 0.5f + 320.0f;
    *outY = ny / scale * 480.0f * 0.5f + 240.0f;
}
