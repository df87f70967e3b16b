#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The platform layer: one X11 window with a GLX context, the program's only event loop, and small
// services (clock, timers, full screen, vertical sync, cursor, file dialogs, support folder, threads).
// Everything runs on the main thread except the thread wrappers.

struct WindowConfiguration {
    int32_t x = 50;
    int32_t y = 80;
    uint32_t width = 800;
    uint32_t height = 600;
    const char* title = "GLXShell"; // not owned
    bool doubleBuffer = true;
    bool depthBuffer = false;
    uint32_t depthBits = 24;
    bool multisample = false;
    uint32_t sampleBuffers = 1;
    uint32_t samples = 4;
};

// Modifier bits of key callbacks. 0x08 is never set by this shell.
enum : uint32_t {
    KEY_MODIFIER_SHIFT = 0x01,
    KEY_MODIFIER_CONTROL = 0x02,
    KEY_MODIFIER_ALT = 0x04,
    KEY_MODIFIER_CAPS_LOCK = 0x10,
};

enum ShellCursor : int {
    CURSOR_ARROW = 0,
    CURSOR_IBEAM = 1,
    CURSOR_CROSSHAIR = 2,
    CURSOR_HAND = 3,
    CURSOR_WAIT = 4,
};

enum ShellBatteryState : int {
    BATTERY_UNKNOWN = 0,
    BATTERY_CHARGED = 1,
    BATTERY_CHARGING = 2,
    BATTERY_DISCHARGING = 3,
    BATTERY_NOT_PRESENT = 4,
    BATTERY_NONE = 5,
};

// Game hooks, provided by the game frame and called by the process entry.
void GLXTarget_configure(int argc, const char** argv, WindowConfiguration* configuration);
// Must end by calling Shell_mainLoop.
void Target_init(int argc, const char** argv);

// Callback registration: each replaces the earlier one; nullptr removes it.
void Shell_drawFunc(bool (*callback)());
void Shell_resizeFunc(void (*callback)(unsigned int newWidth, unsigned int newHeight));
void Shell_keyDownFunc(bool (*callback)(int charCode, unsigned int keyCode, unsigned int modifiers,
                                        bool isRepeat));
void Shell_keyUpFunc(bool (*callback)(unsigned int keyCode, unsigned int modifiers));
void Shell_keyModifiersChangedFunc(bool (*callback)(unsigned int modifiers));
void Shell_mouseDownFunc(bool (*callback)(unsigned int buttonNumber, float x, float y));
void Shell_mouseUpFunc(bool (*callback)(unsigned int buttonNumber, float x, float y));
void Shell_mouseMovedFunc(bool (*callback)(float x, float y));
void Shell_mouseDraggedFunc(bool (*callback)(unsigned int buttonMask, float x, float y));
void Shell_scrollWheelFunc(void (*callback)(int deltaX, int deltaY));
void Shell_backgroundedFunc(bool (*callback)());
void Shell_foregroundedFunc(bool (*callback)());
void Shell_confirmQuitFunc(bool (*callback)());

[[noreturn]] void Shell_mainLoop();
void Shell_redisplay();
// Seconds on the monotonic clock.
double Shell_getCurrentTime();

using ShellTimerCallback = void (*)(unsigned int timerID, void* context);
// The first firing is after one interval; ids count up from 0 and never repeat.
unsigned int Shell_setTimer(double interval, bool repeat, ShellTimerCallback callback, void* context);
void Shell_cancelTimer(unsigned int timerID);

const char* Shell_getResourcePath();
// "$HOME/.config/<subdirectory>" (or "$HOME/.config"), created if missing, in one static buffer that
// every call overwrites.
const char* Shell_getSupportPath(const char* subdirectory);
void Shell_openURL(const char* url);
// The absolute folder of the running program (from /proc/self/exe, links resolved), or "" when the
// system does not tell. Installed files are found relative to it, so that a moved installation works.
std::string Shell_getProgramFolder();
// A file:// address of an absolute path, every byte but the unreserved ones and "/" percent-escaped, so
// that spaces, "#", "%" and non-ASCII names reach the browser intact.
std::string Shell_fileURL(const std::string& absolutePath);

bool Shell_isFullScreen();
bool Shell_enterFullScreen(unsigned int displayIndex);
void Shell_exitFullScreen();
unsigned int Shell_getDisplayCount();
unsigned int Shell_getDisplayIndexFromWindow();
void Shell_getDisplayBounds(unsigned int displayIndex, int* outX, int* outY, unsigned int* outWidth,
                            unsigned int* outHeight);
// The monitor's work area: the monitor minus panels and docks.
void Shell_getSafeWindowRect(unsigned int displayIndex, int* outX, int* outY, unsigned int* outWidth,
                             unsigned int* outHeight);
void Shell_setVSync(bool sync, bool fullscreen);

void Shell_setCursorVisible(bool visible);
void Shell_hideCursorUntilMouseMoves();
void Shell_setCursor(int cursor);
void Shell_setMouseDeltaMode(bool deltaMode);

// Modal GTK file choosers. On accept the path is copied into outFilePath (cut to maxLength, always
// terminated) and the result is true; otherwise the buffer is untouched.
bool Shell_openFileDialog(const char* basePath, char* outFilePath, unsigned int maxLength);
bool Shell_saveFileDialog(const char* basePath, const char* baseName, char* outFilePath,
                          unsigned int maxLength);
void Shell_systemBeep();

int Shell_getBatteryState();
float Shell_getBatteryLevel();

// Threads, recursive mutexes and counting semaphores over POSIX threads.
// A thread handle is the POSIX thread id; mutexes and semaphores are opaque storage owned by the shell.
using ShellThread = unsigned long;
struct ShellMutexImpl;
struct ShellSemaphoreImpl;
using ShellMutex = ShellMutexImpl*;
using ShellSemaphore = ShellSemaphoreImpl*;

// 0 when the thread could not be started.
ShellThread Shell_createThread(int (*threadFunction)(void* context), void* context);
void Shell_detachThread(ShellThread thread);
// The thread's int result, or the join error code when joining failed.
int Shell_joinThread(ShellThread thread);
[[noreturn]] void Shell_exitThread(int statusCode);
ShellThread Shell_getCurrentThread();
ShellMutex Shell_createMutex();
void Shell_disposeMutex(ShellMutex mutex);
void Shell_lockMutex(ShellMutex mutex);
void Shell_unlockMutex(ShellMutex mutex);
bool Shell_tryLockMutex(ShellMutex mutex);
// A negative initial value stands for the largest signed 32-bit value.
ShellSemaphore Shell_createSemaphore(int value);
void Shell_disposeSemaphore(ShellSemaphore semaphore);
void Shell_postSemaphore(ShellSemaphore semaphore);
void Shell_waitSemaphore(ShellSemaphore semaphore);
bool Shell_tryWaitSemaphore(ShellSemaphore semaphore);
