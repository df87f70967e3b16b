/*
 * Translates X keycodes into the shell's USB HID key codes through one fixed table indexed by
 * Linux input event code. Shell_keyCodeFromXKeycode removes the evdev offset of 8 from the X
 * keycode and reads the table at the result. Keycodes outside the table's reach answer 0, and keys
 * inside it that the shell does not report answer their KEYCODE_NONE entry. The table is constexpr
 * and the lookup keeps no state, so event handling may call it at any time and in any order.
 */
#include "platform/ShellInternal.h"

#include <array>
#include <cstdint>

#include "platform/KeyCodes.h"

namespace {

// HID usage for each Linux input event code 0..127 (the X server's evdev keymap puts X keycode k at
// Linux code k - 8). KEYCODE_NONE marks keys the shell does not report.
// clang-format off
constexpr std::array<KeyCode, 128> linuxCodeToHID = {
    KEYCODE_NONE,           KEYCODE_ESCAPE,         KEYCODE_1,              KEYCODE_2,                   // 0
    KEYCODE_3,              KEYCODE_4,              KEYCODE_5,              KEYCODE_6,                   // 4
    KEYCODE_7,              KEYCODE_8,              KEYCODE_9,              KEYCODE_0,                   // 8
    KEYCODE_MINUS,          KEYCODE_EQUALS,         KEYCODE_BACKSPACE,      KEYCODE_TAB,                 // 12
    KEYCODE_Q,              KEYCODE_W,              KEYCODE_E,              KEYCODE_R,                   // 16
    KEYCODE_T,              KEYCODE_Y,              KEYCODE_U,              KEYCODE_I,                   // 20
    KEYCODE_O,              KEYCODE_P,              KEYCODE_LEFT_BRACKET,   KEYCODE_RIGHT_BRACKET,       // 24
    KEYCODE_ENTER,          KEYCODE_LEFT_CONTROL,   KEYCODE_A,              KEYCODE_S,                   // 28
    KEYCODE_D,              KEYCODE_F,              KEYCODE_G,              KEYCODE_H,                   // 32
    KEYCODE_J,              KEYCODE_K,              KEYCODE_L,              KEYCODE_SEMICOLON,           // 36
    KEYCODE_APOSTROPHE,     KEYCODE_GRAVE,          KEYCODE_LEFT_SHIFT,     KEYCODE_BACKSLASH,           // 40
    KEYCODE_Z,              KEYCODE_X,              KEYCODE_C,              KEYCODE_V,                   // 44
    KEYCODE_B,              KEYCODE_N,              KEYCODE_M,              KEYCODE_COMMA,               // 48
    KEYCODE_PERIOD,         KEYCODE_SLASH,          KEYCODE_RIGHT_SHIFT,    KEYCODE_KEYPAD_ASTERISK,     // 52
    KEYCODE_LEFT_ALT,       KEYCODE_SPACE,          KEYCODE_CAPS_LOCK,      KEYCODE_F1,                  // 56
    KEYCODE_F2,             KEYCODE_F3,             KEYCODE_F4,             KEYCODE_F5,                  // 60
    KEYCODE_F6,             KEYCODE_F7,             KEYCODE_F8,             KEYCODE_F9,                  // 64
    KEYCODE_F10,            KEYCODE_NUM_LOCK,       KEYCODE_SCROLL_LOCK,    KEYCODE_KEYPAD_7,            // 68
    KEYCODE_KEYPAD_8,       KEYCODE_KEYPAD_9,       KEYCODE_KEYPAD_MINUS,   KEYCODE_KEYPAD_4,            // 72
    KEYCODE_KEYPAD_5,       KEYCODE_KEYPAD_6,       KEYCODE_KEYPAD_PLUS,    KEYCODE_KEYPAD_1,            // 76
    KEYCODE_KEYPAD_2,       KEYCODE_KEYPAD_3,       KEYCODE_KEYPAD_0,       KEYCODE_KEYPAD_PERIOD,       // 80
    KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_F11,                 // 84
    KEYCODE_F12,            KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_NONE,                // 88
    KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_NONE,                // 92
    KEYCODE_KEYPAD_ENTER,   KEYCODE_RIGHT_CONTROL,  KEYCODE_KEYPAD_SLASH,   KEYCODE_PRINT_SCREEN,        // 96
    KEYCODE_RIGHT_ALT,      KEYCODE_NONE,           KEYCODE_HOME,           KEYCODE_UP,                  // 100
    KEYCODE_PAGE_UP,        KEYCODE_LEFT,           KEYCODE_RIGHT,          KEYCODE_END,                 // 104
    KEYCODE_DOWN,           KEYCODE_PAGE_DOWN,      KEYCODE_INSERT,         KEYCODE_DELETE,              // 108
    KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_NONE,                // 112
    KEYCODE_NONE,           KEYCODE_KEYPAD_EQUALS,  KEYCODE_NONE,           KEYCODE_PAUSE,               // 116
    KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_NONE,           KEYCODE_NONE,                // 120
    KEYCODE_NONE,           KEYCODE_LEFT_SUPER,     KEYCODE_RIGHT_SUPER,    KEYCODE_MENU,                // 124
};
// clang-format on

} // namespace

// Worked examples: X keycode 9 is Linux code 1, KEYCODE_ESCAPE; X keycode 65 is Linux code 57,
// KEYCODE_SPACE; X keycode 118 is Linux code 110, KEYCODE_INSERT. The table's row comments give
// the Linux code of each row's first entry.
unsigned int Shell_keyCodeFromXKeycode(unsigned int xKeycode) {
    // Keycode 8 would reach Linux code 0, itself KEYCODE_NONE. Keycodes below 8 would wrap the
    // unsigned subtraction, and keycodes above 135 would read past the 128 entries. All of them
    // answer 0 without touching the table.
    if (xKeycode < 9 || xKeycode > 135) {
        return 0;
    }
    // Past the range check xKeycode is at least 9, so the index always lies between 1 and 127.
    return linuxCodeToHID[xKeycode - 8];
}
