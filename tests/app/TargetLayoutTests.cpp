/*
 * Table-driven checks of the pure layout functions: where a window goes in a work area, how large
 * the 640×480 canvas is drawn in a window and where, and how window coordinates map back to canvas
 * coordinates. The mapping test builds window points with the forward layout and expects
 * Target_windowToCanvas to undo it.
 */
#include "app/TargetLayout.h"

#include <gtest/gtest.h>

namespace {

struct WorkAreaCase {
    int32_t x0, y0;
    uint32_t width, height;
    TargetRect expected;
};

TEST(TargetLayoutTest, WindowIsTheLargestWholeMultipleOrFractionThatFits) {
    // For 1920×1050, three times 480 exceeds 1050, so the window is twice 640×480, 1280×960,
    // centred at ((1920−1280)/2, (1050−960)/2) = (320, 45). For 300×300 a third of 640 is 213.3,
    // giving 214×160 at (43, 70).
    const WorkAreaCase cases[] = {
        {0, 0, 1920, 1050, {320, 45, 1280, 960}},
        {0, 0, 1366, 738, {363, 129, 640, 480}},
        {0, 0, 1280, 1024, {0, 32, 1280, 960}},
        {0, 0, 600, 450, {140, 105, 320, 240}},
        {0, 0, 1920, 1080, {320, 60, 1280, 960}},
        {0, 0, 640, 480, {0, 0, 640, 480}},
        {0, 0, 3840, 2160, {640, 120, 2560, 1920}},
        {100, 30, 1920, 1050, {420, 75, 1280, 960}}, // a panel on the left and at the top
        {0, 0, 300, 300, {43, 70, 214, 160}},        // a third of 640 is not whole: the width rounds up
    };
    for (const WorkAreaCase& test : cases) {
        TargetRect rect = Target_windowRectForWorkArea(test.x0, test.y0, test.width, test.height);
        EXPECT_EQ(rect.width, test.expected.width) << test.width << "x" << test.height;
        EXPECT_EQ(rect.height, test.expected.height) << test.width << "x" << test.height;
        EXPECT_EQ(rect.x, test.expected.x) << test.width << "x" << test.height;
        EXPECT_EQ(rect.y, test.expected.y) << test.width << "x" << test.height;
    }
}

// A zero-sized work area yields a zero-sized window rather than some fraction of the canvas.
TEST(TargetLayoutTest, EmptyWorkAreaGivesNoWindow) {
    TargetRect rect = Target_windowRectForWorkArea(5, 6, 0, 0);
    EXPECT_EQ(rect.width, 0u);
    EXPECT_EQ(rect.height, 0u);
}

struct CanvasCase {
    uint32_t windowWidth, windowHeight;
    bool integerScale;
    TargetRect expected;
};

TEST(TargetLayoutTest, CanvasIsCentredBetweenBlackBars) {
    // Free scale fills one dimension: 1920×1080 gives 1080/480 = 2.25, so 1440×1080 at x = 240.
    // Integer scale takes a whole factor, 2 for 1920×1080 and 1 for 1000×1000, and a fraction
    // below 1, so 500×300 gets 320×240 at (90, 30).
    const CanvasCase cases[] = {
        {1920, 1080, false, {240, 0, 1440, 1080}}, {1920, 1080, true, {320, 60, 1280, 960}},
        {1280, 960, false, {0, 0, 1280, 960}},     {1280, 960, true, {0, 0, 1280, 960}},
        {1000, 1000, false, {0, 125, 1000, 750}},  {1000, 1000, true, {180, 260, 640, 480}},
        {500, 300, true, {90, 30, 320, 240}},
    };
    for (const CanvasCase& test : cases) {
        float scale = Target_scaleFactor(test.windowWidth, test.windowHeight, test.integerScale);
        TargetRect rect = Target_canvasRectInWindow(test.windowWidth, test.windowHeight, scale);
        EXPECT_EQ(rect.x, test.expected.x)
            << test.windowWidth << "x" << test.windowHeight << " " << test.integerScale;
        EXPECT_EQ(rect.y, test.expected.y)
            << test.windowWidth << "x" << test.windowHeight << " " << test.integerScale;
        EXPECT_EQ(rect.width, test.expected.width) << test.windowWidth << "x" << test.windowHeight;
        EXPECT_EQ(rect.height, test.expected.height) << test.windowWidth << "x" << test.windowHeight;
    }
    // Free scale reports a factor of 1.0 even though the canvas above is drawn 2.25 times larger,
    // so in that mode the rect's size does not come from multiplying by this factor.
    EXPECT_EQ(Target_scaleFactor(1920, 1080, false), 1.0f);
}

TEST(TargetLayoutTest, MouseTranslationInvertsThePresentation) {
    const CanvasCase layouts[] = {
        {1920, 1080, false, {}}, {1920, 1080, true, {}}, {1280, 960, false, {}},
        {1000, 1000, true, {}},  {700, 300, false, {}},
    };
    for (const CanvasCase& layout : layouts) {
        float scale = Target_scaleFactor(layout.windowWidth, layout.windowHeight, layout.integerScale);
        TargetRect rect = Target_canvasRectInWindow(layout.windowWidth, layout.windowHeight, scale);
        const float canvasPoints[][2] = {{0.0f, 0.0f}, {640.0f, 480.0f}, {100.5f, 50.5f}, {320.0f, 240.0f}};
        for (const auto& point : canvasPoints) {
            float windowX = rect.x + point[0] * rect.width / 640.0f;
            float windowY = rect.y + point[1] * rect.height / 480.0f;
            float x, y;
            Target_windowToCanvas(windowX, windowY, layout.windowWidth, layout.windowHeight, scale, &x, &y);
            // The 0.75 tolerance allows for the rect being rounded to whole window pixels.
            EXPECT_NEAR(x, point[0], 0.75f) << layout.windowWidth << "x" << layout.windowHeight;
            EXPECT_NEAR(y, point[1], 0.75f) << layout.windowWidth << "x" << layout.windowHeight;
        }
    }
}

TEST(TargetLayoutTest, PositionsOverTheBarsLieOutsideTheCanvas) {
    float x, y;
    // In free scale the canvas starts at x = 240, so x = 100 lies over the left bar; y = 540 is
    // the middle row, canvas y 240.
    Target_windowToCanvas(100.0f, 540.0f, 1920, 1080, 1.0f, &x, &y);
    EXPECT_LT(x, 0.0f);
    EXPECT_NEAR(y, 240.0f, 0.01f);
    // With integer scale the canvas ends at x = 1600 and y = 1020, so this point is past both
    // edges.
    Target_windowToCanvas(1900.0f, 1070.0f, 1920, 1080, Target_scaleFactor(1920, 1080, true), &x, &y);
    EXPECT_GT(x, 640.0f);
    EXPECT_GT(y, 480.0f);
    // The exact mapping of the windowed game: two window pixels per canvas pixel.
    Target_windowToCanvas(201.0f, 101.0f, 1280, 960, 1.0f, &x, &y);
    EXPECT_FLOAT_EQ(x, 100.5f);
    EXPECT_FLOAT_EQ(y, 50.5f);
}

} // namespace
