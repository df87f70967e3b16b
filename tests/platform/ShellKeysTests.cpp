/*
 * Checks that Shell_keyCodeFromXKeycode turns X server keycodes into USB HID usage codes. It does
 * this by walking a table of known pairs and a list of keycodes that must give zero. Each failure
 * prints the key's name or keycode.
 */
#include "platform/ShellInternal.h"

#include <gtest/gtest.h>

namespace {

// One expected translation; name is printed only when the check fails.
struct KeyCase {
    unsigned int xKeycode;
    unsigned int keyCode;
    const char* name;
};

TEST(ShellKeysTest, XKeycodesTranslateToHIDUsages) {
    // For example X keycode 38 gives usage 4 and 52 gives 29, since HID letters run from 4 (A) to
    // 29 (Z); the eight modifier keys take usages 224 to 231.
    const KeyCase cases[] = {
        {38, 4, "A"},           {52, 29, "Z"},         {10, 30, "1"},           {19, 39, "0"},
        {36, 40, "Enter"},      {9, 41, "Escape"},     {22, 42, "Backspace"},   {23, 43, "Tab"},
        {65, 44, "Space"},      {20, 45, "minus"},     {51, 49, "backslash"},   {47, 51, "semicolon"},
        {49, 53, "grave"},      {61, 56, "slash"},     {66, 57, "Caps Lock"},   {67, 58, "F1"},
        {76, 67, "F10"},        {95, 68, "F11"},       {96, 69, "F12"},         {107, 70, "SysRq"},
        {78, 71, "Scroll"},     {127, 72, "Pause"},    {118, 73, "Insert"},     {110, 74, "Home"},
        {112, 75, "Page Up"},   {119, 76, "Delete"},   {115, 77, "End"},        {117, 78, "Page Down"},
        {114, 79, "Right"},     {113, 80, "Left"},     {116, 81, "Down"},       {111, 82, "Up"},
        {77, 83, "Num Lock"},   {106, 84, "KP slash"}, {63, 85, "KP *"},        {82, 86, "KP minus"},
        {86, 87, "KP plus"},    {104, 88, "KP Enter"}, {87, 89, "KP 1"},        {81, 97, "KP 9"},
        {90, 98, "KP 0"},       {91, 99, "KP period"}, {125, 103, "KP equals"}, {135, 118, "Compose"},
        {37, 224, "LControl"},  {50, 225, "LShift"},   {64, 226, "LAlt"},       {133, 227, "LSuper"},
        {105, 228, "RControl"}, {62, 229, "RShift"},   {108, 230, "RAlt"},      {134, 231, "RSuper"},
    };
    for (const KeyCase& key : cases) {
        EXPECT_EQ(Shell_keyCodeFromXKeycode(key.xKeycode), key.keyCode) << key.name;
    }
}

TEST(ShellKeysTest, KeysOutsideTheTableGiveZero) {
    // Below and above the evdev range, ISO 102nd, Japanese keys, Linefeed, Macro, Mute, volume, Power,
    // keypad plus-minus, Scale, keypad comma, Hangeul, Hanja, Yen.
    const unsigned int unreported[] = {0,   8,   136, 255, 94,  97,  98,  99,  100, 101, 102, 103,
                                       109, 120, 121, 122, 123, 124, 126, 128, 129, 130, 131, 132};
    // Zero means the key has no HID code; the window tests rely on this, since such keys only
    // change the reported modifiers.
    for (unsigned int xKeycode : unreported) {
        EXPECT_EQ(Shell_keyCodeFromXKeycode(xKeycode), 0u) << "X keycode " << xKeycode;
    }
}

} // namespace
