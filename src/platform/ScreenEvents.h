#pragma once

#include <cstdint>

struct GamepadDevice;

// Payloads of the screen events that the game frame dispatches on the screen manager (passed by address
// as the event data; each lives only during its dispatch). They sit beside the shell rather than in the
// frame so that every screen, whichever library it is in, can read them.

// "key_down", "key_up", "key_modifiers_changed". charCode and isRepeat are set for "key_down" only;
// keyCode is not set for "key_modifiers_changed".
struct KeyEventData {
    int32_t charCode = 0;
    uint32_t keyCode = 0;   // USB HID usage
    uint32_t modifiers = 0; // KEY_MODIFIER_* bits
    bool isRepeat = false;
};

// "mouse_down", "mouse_up", "mouse_moved", "mouse_dragged". button is the button number for down and up
// and the button mask for dragged. x and y are canvas pixels, not clamped: over the black bars they lie
// outside 0..640 and 0..480.
struct MouseEventData {
    uint32_t button = 0;
    float x = 0.0f;
    float y = 0.0f;
    float windowX = 0.0f;
    float windowY = 0.0f;
};

// "gamepad_button_down", "gamepad_button_up".
struct GamepadButtonEventData {
    GamepadDevice* device = nullptr;
    uint32_t buttonID = 0;
    double timestamp = 0.0;
};

// "draw": the frame's time, read from the clock once per frame by the game frame, so that everything a
// frame shows belongs to one moment. A test may dispatch "draw" with no data: a screen then reads the
// clock itself (ScreenEvents_frameTime).
struct DrawEventData {
    double frameTime = 0.0; // seconds on the shell's monotonic clock
};

// The frame time of a "draw" event's data, or the clock's time when the event carries none.
double ScreenEvents_frameTime(const void* drawEventData);

// "gamepad_axis_move".
struct GamepadAxisEventData {
    GamepadDevice* device = nullptr;
    uint32_t axisID = 0;
    float value = 0.0f;
    float lastValue = 0.0f;
    double timestamp = 0.0;
};
