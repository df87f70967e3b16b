// The inspector's clicks and drags on a block, without GL: the view answers the mouse without drawing.
#include "editor/LevelEditorInspectorView.h"
#include "editor/LevelEditorStroke.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t LEFT = 512;
constexpr int32_t TOP = 80;
constexpr float WINDOW_Y = 400.0f; // where every drag starts, in window pixels

MouseEventData at(float x, float y, float windowY = WINDOW_Y) {
    MouseEventData event;
    event.x = x;
    event.y = y;
    event.windowX = x * 2.0f;
    event.windowY = windowY;
    return event;
}

class Inspector : public ::testing::Test {
  protected:
    LevelEditorInspectorView view{nullptr, LEFT, TOP};
    Block block;

    void inspect(int32_t kind) {
        initBlockToPlace(block, kind);
        view.inspectedBlock = &block;
    }
    // Presses the row's middle, drags by dy window pixels (negative is up), releases.
    void dragRow(int32_t row, float dy, float x = LEFT + 40.0f) {
        ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(x, TOP + 24.0f + 16.0f * (row - 1) + 8.0f)));
        EXPECT_TRUE(LevelEditorInspectorView_mouseDragged(view, at(x, 0.0f, WINDOW_Y + dy)));
        EXPECT_TRUE(LevelEditorInspectorView_mouseUp(view));
        EXPECT_FALSE(LevelEditorInspectorView_isDragging(view));
    }
};

TEST_F(Inspector, PhasingPeriodsStepEveryEightPixelsAndTruncate) {
    struct Case {
        float dy;
        int32_t expected;
    };
    const Case cases[] = {{-7.0f, 3}, {-8.0f, 4},  {1.0f, 2},    {-24.0f, 6},
                          {17.0f, 0}, {100.0f, 0}, {-400.0f, 30}};
    for (const Case& c : cases) {
        inspect(BLOCK_TYPE_PHASING);
        block.onPeriod = 3;
        dragRow(3, c.dy);
        EXPECT_EQ(block.onPeriod, c.expected) << "dragged by " << c.dy;
    }
    inspect(BLOCK_TYPE_PHASING);
    block.offPeriod = 5;
    dragRow(4, -16.0f);
    EXPECT_EQ(block.offPeriod, 7);
    dragRow(2, -8.0f);
    EXPECT_EQ(block.initialDelay, 1);
    // Row 1 toggles; the shared bound between rows 1 and 2 belongs to row 1.
    EXPECT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 40.0f)));
    EXPECT_FALSE(block.initiallyOn);
    EXPECT_FALSE(LevelEditorInspectorView_isDragging(view));
}

TEST_F(Inspector, SwitchAndTeleportIDsStayWithinOneToFifteen) {
    for (int32_t kind : {BLOCK_TYPE_SWITCH, BLOCK_TYPE_TELEPORT}) {
        inspect(kind);
        int32_t& id = kind == BLOCK_TYPE_SWITCH ? block.switchID : block.teleportID;
        dragRow(1, 200.0f);
        EXPECT_EQ(id, 1) << "down never below 1";
        dragRow(1, -1000.0f);
        EXPECT_EQ(id, 15) << "up never above 15";
        id = 4;
        dragRow(1, -12.0f); // 1.5 steps round away from zero
        EXPECT_EQ(id, 6);
    }
}

TEST_F(Inspector, SwitchableIDCellsAndToggle) {
    inspect(BLOCK_TYPE_SWITCHABLE);
    ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 30.0f)));
    EXPECT_FALSE(block.on);
    // Cell 8 is the third of the second line.
    ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 4 + 40 + 5, TOP + 56 + 16 + 5)));
    EXPECT_EQ(view.draggedSwitchIndex, 8);
    EXPECT_TRUE(LevelEditorInspectorView_mouseDragged(view, at(0, 0, WINDOW_Y - 24.0f)));
    EXPECT_TRUE(LevelEditorInspectorView_mouseDragged(view, at(0, 0, WINDOW_Y - 500.0f)));
    EXPECT_TRUE(LevelEditorInspectorView_mouseUp(view));
    EXPECT_EQ(block.switchIDs[8], 15);
    EXPECT_EQ(block.switchIDs[0], 1);
    // Beyond the sixth cell of a line there is no cell.
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 4 + 120 + 3, TOP + 60)));
    // A switchable ID may go down to 0.
    ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 6, TOP + 60)));
    EXPECT_TRUE(LevelEditorInspectorView_mouseDragged(view, at(0, 0, WINDOW_Y + 300.0f)));
    EXPECT_TRUE(LevelEditorInspectorView_mouseUp(view));
    EXPECT_EQ(block.switchIDs[0], 0);
}

TEST_F(Inspector, MovingSpeedIsCappedAndDirectionCycles) {
    inspect(BLOCK_TYPE_MOVING);
    block.speed = 0;
    dragRow(2, -256.0f);
    EXPECT_EQ(block.speed, 0x3E000) << "3.875, not 4";
    block.speed = 0;
    dragRow(2, -8.0f);
    EXPECT_EQ(block.speed, 0x2000) << "1/8 per 8 pixels";
    dragRow(2, 200.0f);
    EXPECT_EQ(block.speed, 0);

    inspect(BLOCK_TYPE_MOVING);
    const int32_t first = block.direction;
    const int32_t expected[] = {DIRECTION_UP, DIRECTION_DOWN, DIRECTION_LEFT, DIRECTION_RIGHT};
    for (int32_t click = 0; click < 4; click++) {
        ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 20.0f, TOP + 30.0f)));
        EXPECT_EQ(block.direction, expected[click]);
    }
    EXPECT_EQ(block.direction, first);
}

TEST_F(Inspector, NothingInspectedOrNothingEditableIsNotHandled) {
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 30.0f)));
    EXPECT_FALSE(LevelEditorInspectorView_mouseDragged(view, at(0, 0, 0)));
    EXPECT_FALSE(LevelEditorInspectorView_mouseUp(view));
    inspect(BLOCK_TYPE_STONE);
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 30.0f)));
    block.type = 25;
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 30.0f)));
    EXPECT_STREQ(LevelEditorInspectorView_title(25), "[unknown]");
    EXPECT_STREQ(LevelEditorInspectorView_title(0), "");
    EXPECT_STREQ(LevelEditorInspectorView_title(BLOCK_TYPE_FLOATING), "Floating block");
}

} // namespace
