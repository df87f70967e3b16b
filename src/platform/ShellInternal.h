#pragma once

// The shell's pieces below the process entry, exposed so that the entry point, the game frame's tests and
// the shell's own tests can drive them one at a time on a real X server.

#include "platform/Shell.h"

// Xlib's own names for these; its header is not included here because its macros (None, Status, Bool)
// collide with other libraries' identifiers.
struct _XDisplay;
union _XEvent;

// Start-up step 1: GTK, allowed to fail (file dialogs and the work area then fall back).
void Shell_initGTK(int* argc, char*** argv);
// Opens the default display; false when there is none.
bool Shell_openDisplay();
// Start-up steps 5 to 11: visual, window, GLX context, swap interval, GL extension loader. Prints the
// visual messages and answers false when no visual fits or no context can be made for it.
bool Shell_createWindow(WindowConfiguration& configuration);
_XDisplay* Shell_getDisplay();
unsigned long Shell_getWindow(); // the X window id
// The window's current size as the server reports it.
void Shell_getWindowSize(unsigned int* outWidth, unsigned int* outHeight);
// Waits until the server has handled every request, then drops the events received so far.
void Shell_discardPendingEvents();

// One pass of the main loop. With mayWait the pass ends, when it is idle, by waiting on the X
// connection until an event arrives or the next timer is due; otherwise it never waits.
void Shell_mainLoopPass(bool mayWait);
// Handles one X event exactly as the main loop does.
void Shell_handleEvent(_XEvent& event);

// Frame pacing while vertical sync is not in force: presented frames are kept one refresh interval
// apart by the main loop's wait, so that an animating screen does not draw more frames than the display
// shows. nextFrameTime always lies at most one interval after the last presented frame.
struct ShellFramePacer {
    double interval = 1.0 / 60.0;
    double nextFrameTime = 0.0; // 0: no frame presented yet
};
// Seconds from now until the next frame may be presented; 0 when it may be presented now.
double ShellFramePacer_wait(const ShellFramePacer& pacer, double now);
// Records a frame presented at now. The next one is due one interval after the one planned, so that
// frames keep their rhythm when a wake-up comes a little late; a plan already an interval behind (a slow
// frame, a stall) starts again from now.
void ShellFramePacer_presented(ShellFramePacer& pacer, double now);
// The display's refresh rate as XRandR reports it when the window was created; 60 when it reports none.
double Shell_getRefreshRate();
// Whether the main loop paces presented frames: vertical sync is off, or could not be turned on.
bool Shell_isPacingFrames();

// Fires the timers due at now (one firing per timer per call).
void Shell_fireDueTimers(double now);
// The earliest nextFireTime of the table, or a negative number when the table is empty.
double Shell_nextTimerFireTime();
unsigned int Shell_timerCount();

// USB HID usage for an X keycode (0 for keys the shell does not report).
unsigned int Shell_keyCodeFromXKeycode(unsigned int xKeycode);

// The number of EWMH full-screen requests sent so far.
unsigned int Shell_fullScreenRequestCount();
// The swap interval most recently applied (0 or 1), or -1 when none was applied.
int Shell_appliedSwapInterval();

// The number of system beeps asked for so far.
unsigned int Shell_systemBeepCount();

// The battery reader over a given ACPI folder (the game reads "/proc/acpi").
int Shell_readBattery(const char* acpiRoot, float* outLevel);

// Drops every registered callback and the input state, for tests that install their own.
void Shell_resetCallbacksForTesting();
