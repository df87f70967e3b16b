#pragma once

// What the files of the level editor screen share among themselves: the sidebar's layout and the
// functions each concern offers the others. The screen is split by concern: LevelEditorScreen.cpp holds
// its life (creation, activation, drawing order), LevelEditorMenu.cpp the menu with save, revert and going
// back, LevelEditorConfirmation.cpp the questions, LevelEditorPalette.cpp the palette,
// LevelEditorMouse.cpp the presses and drags of the level area and the sidebar, LevelEditorInput.cpp the
// keys, the gamepad and the controller's actions.

#include "editor/LevelEditorScreen.h"
#include "framework/Atom.h"
#include "model/LevelModel.h"
#include "platform/ScreenEvents.h"
#include "ui/MenuScreen.h"

#include <cstdint>

struct StreamDrawPass;

constexpr float LEVEL_EDITOR_SIDEBAR_LEFT = LEVEL_PIXEL_WIDTH; // 512
constexpr float LEVEL_EDITOR_CANVAS_WIDTH = 640.0f;
constexpr float LEVEL_EDITOR_CANVAS_HEIGHT = 480.0f;
constexpr float LEVEL_EDITOR_SIDEBAR_CENTRE = 576.0f;
constexpr float LEVEL_EDITOR_SIDEBAR_WIDTH = LEVEL_EDITOR_CANVAS_WIDTH - LEVEL_EDITOR_SIDEBAR_LEFT;

constexpr float LEVEL_EDITOR_MENU_TOP = 342.0f; // item i spans MENU_TOP + 16 i to 16 more
constexpr float LEVEL_EDITOR_MENU_ROW = 16.0f;

// The sidebar's two message lines above the menu (centres). The lower one, right above the level line,
// tells of a stroke that would add too many powerups or, when there is none, the check's line; the upper
// one tells of a failed save.
constexpr float LEVEL_EDITOR_MESSAGE_Y = 326.0f;
constexpr float LEVEL_EDITOR_SAVE_MESSAGE_Y = 310.0f;

constexpr float LEVEL_EDITOR_PALETTE_BOTTOM = 74.0f;

constexpr int32_t LEVEL_EDITOR_INSPECTOR_LEFT = 512;
constexpr int32_t LEVEL_EDITOR_INSPECTOR_TOP = 80;
constexpr float LEVEL_EDITOR_INSPECTOR_HEIGHT = 88.0f;

constexpr float LEVEL_EDITOR_WATER_LEVEL_TOP = 260.0f;
constexpr float LEVEL_EDITOR_WATER_SPEED_TOP = 278.0f;
constexpr float LEVEL_EDITOR_WATER_SPEED_BOTTOM = 296.0f;
constexpr double LEVEL_EDITOR_WATER_SPEED_PER_PIXEL = 0.005;

inline LevelEditorScreen& LevelEditorScreen_of(void* context) {
    return *static_cast<LevelEditorScreen*>(context);
}

// LevelEditorScreen.cpp
uint32_t LevelEditorScreen_levelCount(const LevelEditorScreen& screen);
// A stroke, a water drag or an inspector drag holds the mouse.
bool LevelEditorScreen_isDragActive(const LevelEditorScreen& screen);
void LevelEditorScreen_clearInspectorUnlessTemplate(LevelEditorScreen& screen);
// Text width at the em height in the screen's font (0 without a font).
float LevelEditorScreen_textWidth(const LevelEditorScreen& screen, const char* text, float em);
void LevelEditorScreen_addText(LevelEditorScreen& screen, StreamDrawPass& pass, const char* text, float em,
                               float x, float y, float originX, float originY, MenuColour colour);
// Every change to the edited set goes through these two, so that none can forget undo: begin copies the
// levels the change may touch (levelCount of them from levelIndex); commit, once the set is changed and
// afterCount levels stand at that position, records the step and marks the set unsaved, or does nothing
// when the levels came out as they were.
LevelEditorChange LevelEditorScreen_beginChange(LevelEditorScreen& screen, uint32_t levelIndex,
                                                uint32_t levelCount);
bool LevelEditorScreen_commitChange(LevelEditorScreen& screen, const LevelEditorChange& change,
                                    uint32_t afterCount);
// The check's timer: takes a finished answer and redraws; it stops itself once no check runs.
void LevelEditorScreen_checkTimerFired(unsigned int timerID, void* context);
// Releases "jump" and "action", then follows the named transition.
void LevelEditorScreen_transition(LevelEditorScreen& screen, const char* name);

// LevelEditorMenu.cpp
void LevelEditorMenu_applyEnablingRule(LevelEditorScreen& screen);
void LevelEditorMenu_perform(LevelEditorScreen& screen, uint32_t item);
void LevelEditorMenu_moveHighlight(LevelEditorScreen& screen, uint32_t step);
// "left" and "right" on the level line: browse, or in reorder mode carry the level along.
void LevelEditorMenu_stepLevel(LevelEditorScreen& screen, bool forward);
bool LevelEditorMenu_save(LevelEditorScreen& screen);
// "TEST LEVEL": plays the current level, from the check's solution when showSolution is set and there is one.
void LevelEditorMenu_testLevel(LevelEditorScreen& screen, bool showSolution);
// "CHECK LEVEL": starts a check of the current level, cancelling one that runs.
void LevelEditorMenu_checkLevel(LevelEditorScreen& screen);
void LevelEditorMenu_revert(LevelEditorScreen& screen);
// Escape and "action": closes a confirmation, else goes back as "DONE" does.
void LevelEditorMenu_goBack(LevelEditorScreen& screen);
bool LevelEditorMenu_press(LevelEditorScreen& screen, const MouseEventData& mouse);
void LevelEditorMenu_addText(LevelEditorScreen& screen, StreamDrawPass& pass);

// LevelEditorConfirmation.cpp
void LevelEditorConfirmation_open(LevelEditorScreen& screen, uint32_t confirmation, uint32_t choice);
void LevelEditorConfirmation_choose(LevelEditorScreen& screen, uint32_t choice);
// "left" and "right": the previous or next option, wrapping.
void LevelEditorConfirmation_step(LevelEditorScreen& screen, bool forward);
bool LevelEditorConfirmation_press(LevelEditorScreen& screen, const MouseEventData& mouse);
void LevelEditorConfirmation_addText(LevelEditorScreen& screen, StreamDrawPass& pass);

// LevelEditorPalette.cpp
bool LevelEditorPalette_press(LevelEditorScreen& screen, const MouseEventData& mouse);
// The two frames with their white cells, then the 28 sprites.
void LevelEditorPalette_add(LevelEditorScreen& screen, StreamDrawPass& pass);

// LevelEditorMouse.cpp: the screen's mouse handlers.
bool LevelEditorMouse_down(Atom, void* eventData, void* context);
bool LevelEditorMouse_dragged(Atom, void* eventData, void* context);
bool LevelEditorMouse_up(Atom, void* eventData, void* context);

// LevelEditorInput.cpp: the screen's key, gamepad, action and quit handlers.
bool LevelEditorInput_actionDown(Atom, void* eventData, void* context);
bool LevelEditorInput_keyDown(Atom, void* eventData, void* context);
bool LevelEditorInput_keyUp(Atom, void* eventData, void* context);
bool LevelEditorInput_gamepadButtonDown(Atom, void* eventData, void* context);
bool LevelEditorInput_gamepadButtonUp(Atom, void* eventData, void* context);
bool LevelEditorInput_gamepadAxisMove(Atom, void* eventData, void* context);
bool LevelEditorInput_confirmQuit(Atom, void* eventData, void* context);
