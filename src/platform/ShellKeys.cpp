#include "platform/ShellInternal.h"

#include <array>
#include <cstdint>

namespace {

// HID usage for each Linux input event code 0..127 (the X server's evdev keymap puts X keycode k at
// Linux code k - 8). Zero marks keys the shell does not report.
constexpr std::array<uint8_t, 128> linuxCodeToHID = {
    0,   41,  30,  31, 32,  33,  34,  35,
    36,  37,  38,  39, 45,  46,  42,  43, //   0 reserved, Esc, 1..0
    20,  26,  8,   21, 23,  28,  24,  12,
    18,  19,  47,  48, 40,  224, 4,   22, //  16 Q..P [ ] Enter LCtrl A S
    7,   9,   10,  11, 13,  14,  15,  51,
    52,  53,  225, 49, 29,  27,  6,   25, //  32 D..L ; ' ` LShift \ Z X C V
    5,   17,  16,  54, 55,  56,  229, 85,
    226, 44,  57,  58, 59,  60,  61,  62, //  48 B N M , . / RShift KP* LAlt
    63,  64,  65,  66, 67,  83,  71,  95,
    96,  97,  86,  92, 93,  94,  87,  89, //  64 F6..F10 NumLock ScrollLock KP
    90,  91,  98,  99, 0,   0,   0,   68,
    69,  0,   0,   0,  0,   0,   0,   0, //  80 KP2 KP3 KP0 KP. - Zenkaku 102nd F11
    88,  228, 84,  70, 230, 0,   74,  82,
    75,  80,  79,  77, 81,  78,  73,  76, //  96 KPEnter RCtrl KP/ SysRq RAlt
    0,   0,   0,   0,  0,   103, 0,   72,
    0,   0,   0,   0,  0,   227, 231, 118, // 112 Macro..Power KP= KP+- Pause
};

} // namespace

unsigned int Shell_keyCodeFromXKeycode(unsigned int xKeycode) {
    if (xKeycode < 9 || xKeycode > 135) {
        return 0;
    }
    return linuxCodeToHID[xKeycode - 8];
}
