// The inspector's clicks and drags on a block, without GL: the view answers the mouse without drawing.
// It inspects the template or a slot of the level of a real editor screen made without GL.
#include "editor/LevelEditorInspectorView.h"
#include "editor/LevelEditorScreen.h"
#include "editor/LevelEditorStroke.h"
#include "session/GameSession.h"

#include <gtest/gtest.h>

namespace {

// Origin of the inspector's panel in view coordinates; every click position in these tests is
// measured from it.
constexpr int32_t LEFT = 512;
constexpr int32_t TOP = 80;
constexpr float WINDOW_Y = 400.0f; // where every drag starts, in window pixels

// The view position is x, y; window x is twice x, and window y is given apart, because drags are
// measured in window pixels from WINDOW_Y.
MouseEventData at(float x, float y, float windowY = WINDOW_Y) {
    MouseEventData event;
    event.x = x;
    event.y = y;
    event.windowX = x * 2.0f;
    event.windowY = windowY;
    return event;
}

// Uses a real editor screen made without GL; the view and block references point into it and are
// valid as long as the fixture lives.
class Inspector : public ::testing::Test {
  protected:
    GameSession session;
    LevelEditorScreen editor{session};
    // Declared after session and editor on purpose: members are built in declaration order, and
    // this reference needs the editor to exist already.
    LevelEditorInspectorView& view = *editor.inspectorView;
    Block& block = editor.blockTemplate;

    // Each test starts with nothing inspected.
    void SetUp() override { view.inspectedSlot = INSPECTOR_SLOT_NONE; }
    // Resets the template block to the kind's values for placing and points the inspector at the
    // template.
    void inspect(int32_t kind) {
        initBlockToPlace(block, kind);
        view.inspectedSlot = INSPECTOR_SLOT_TEMPLATE;
    }
    // Presses the row's middle, drags by dy window pixels (negative is up), releases.
    void dragRow(int32_t row, float dy, float x = LEFT + 40.0f) {
        // Rows are 16 pixels high from TOP + 24, so the press lands in a row's middle: row 1 at
        // TOP + 32, row 3 at TOP + 64.
        ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(x, TOP + 24.0f + 16.0f * (row - 1) + 8.0f)));
        // Only the window y matters in a drag: the view y is 0 here.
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
    // From 3, the period becomes 3 - dy / 8 truncated and kept within 0 to 30: -7 gives 3.875, so
    // 3; +1 gives 2.875, so 2; +17 gives 0.875, so 0; -400 gives 53, capped at 30.
    const Case cases[] = {{-7.0f, 3}, {-8.0f, 4},  {1.0f, 2},    {-24.0f, 6},
                          {17.0f, 0}, {100.0f, 0}, {-400.0f, 30}};
    for (const Case& c : cases) {
        inspect(BLOCK_TYPE_PHASING);
        block.onPeriod = 3;
        dragRow(3, c.dy);
        EXPECT_EQ(block.onPeriod, c.expected) << "dragged by " << c.dy;
    }
    inspect(BLOCK_TYPE_PHASING);
    // Row 4 is the off period: 16 pixels up is two steps, 5 to 7; row 2, the initial delay, goes
    // up one step for 8 pixels.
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
    // Both kinds edit their one ID on row 1, kept within 1 to 15.
    for (int32_t kind : {BLOCK_TYPE_SWITCH, BLOCK_TYPE_TELEPORT}) {
        inspect(kind);
        int32_t& id = kind == BLOCK_TYPE_SWITCH ? block.switchID : block.teleportID;
        dragRow(1, 200.0f);
        EXPECT_EQ(id, 1) << "down never below 1";
        dragRow(1, -1000.0f);
        EXPECT_EQ(id, 15) << "up never above 15";
        id = 4;
        // -12 pixels is 1.5 steps; rounding away from zero makes it 2, so 4 becomes 6, while
        // phasing periods truncate.
        dragRow(1, -12.0f); // 1.5 steps round away from zero
        EXPECT_EQ(id, 6);
    }
}

TEST_F(Inspector, SwitchableIDCellsAndToggle) {
    // Row 1 of a switchable toggles its on flag.
    inspect(BLOCK_TYPE_SWITCHABLE);
    ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 30.0f)));
    EXPECT_FALSE(block.on);
    // Cell 8 is the third of the second line.
    ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 4 + 40 + 5, TOP + 56 + 16 + 5)));
    EXPECT_EQ(view.draggedSwitchIndex, 8);
    // Drags are measured from the press, not from the last move: the second move is 500 pixels up
    // in all, clamped to 15.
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

// Speed is fixed point with 0x10000 as 1: each 8 pixels adds 0x2000, so 256 pixels up would give
// 0x40000, but it is capped at 0x3E000.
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
    // Each press on row 1 moves the direction one place on; after four presses it is back where it
    // started.
    const int32_t first = block.direction;
    const int32_t expected[] = {DIRECTION_UP, DIRECTION_DOWN, DIRECTION_LEFT, DIRECTION_RIGHT};
    for (int32_t click = 0; click < 4; click++) {
        ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 20.0f, TOP + 30.0f)));
        EXPECT_EQ(block.direction, expected[click]);
    }
    EXPECT_EQ(block.direction, first);
}

// Slot 40 is a switch in both levels, so whichever level is current has a block to edit.
TEST_F(Inspector, ASlotFollowsTheLevelThatIsShownNow) {
    // The inspector names a slot of the current level: when the level is replaced (as an undo does), it
    // edits the new level's block, never the block of the level that went.
    auto set = LevelSetModel_create("Slots");
    for (uint32_t i = 0; i < 2; i++) {
        auto level = LevelModel_create();
        initBlockToPlace(level->blocks[40], BLOCK_TYPE_SWITCH);
        LevelSetModel_addLevelAtIndex(*set, std::move(level), i);
    }
    editor.editedLevelSet = std::move(set);
    view.inspectedSlot = 40;
    ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 20.0f, TOP + 30.0f)));
    // 16 pixels up is two steps of the switch ID, giving 3 here; the 8-pixel drag below gives one
    // step, to 2.
    EXPECT_TRUE(LevelEditorInspectorView_mouseDragged(view, at(0, 0, WINDOW_Y - 16.0f)));
    EXPECT_TRUE(LevelEditorInspectorView_mouseUp(view));
    EXPECT_EQ(editor.editedLevelSet->levels[0]->blocks[40].switchID, 3);
    // Replacing level 0 leaves slot 40 empty, so the same press is no longer handled.
    editor.editedLevelSet->levels[0] = LevelModel_create();
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 20.0f, TOP + 30.0f)))
        << "the slot of the new level is empty";
    // After switching the current level, the same slot edits level 1's block and leaves level 0
    // and the template alone.
    editor.currentLevelIndex = 1;
    ASSERT_TRUE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 20.0f, TOP + 30.0f)));
    EXPECT_TRUE(LevelEditorInspectorView_mouseDragged(view, at(0, 0, WINDOW_Y - 8.0f)));
    EXPECT_TRUE(LevelEditorInspectorView_mouseUp(view));
    EXPECT_EQ(editor.editedLevelSet->levels[1]->blocks[40].switchID, 2);
    EXPECT_EQ(editor.blockTemplate.type, BLOCK_TYPE_STONE) << "the template is untouched";
    // With no edited set at all, the press is not handled.
    editor.editedLevelSet.reset();
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 20.0f, TOP + 30.0f))) << "no level";
}

// With nothing inspected, none of the three mouse calls is handled.
TEST_F(Inspector, NothingInspectedOrNothingEditableIsNotHandled) {
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 30.0f)));
    EXPECT_FALSE(LevelEditorInspectorView_mouseDragged(view, at(0, 0, 0)));
    EXPECT_FALSE(LevelEditorInspectorView_mouseUp(view));
    // Stone has no editable row, so a press on row 1 is not handled.
    inspect(BLOCK_TYPE_STONE);
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 30.0f)));
    // Kind 25 is unknown: nothing to edit, and its title is "[unknown]", while kind 0 has an empty
    // title.
    block.type = 25;
    EXPECT_FALSE(LevelEditorInspectorView_mouseDown(view, at(LEFT + 10.0f, TOP + 30.0f)));
    EXPECT_STREQ(LevelEditorInspectorView_title(25), "[unknown]");
    EXPECT_STREQ(LevelEditorInspectorView_title(0), "");
    EXPECT_STREQ(LevelEditorInspectorView_title(BLOCK_TYPE_FLOATING), "Floating block");
}

} // namespace
