#pragma once
// Helpers for tests that drive the real window under Xvfb and a window manager.

#include "platform/Shell.h"

#include <unistd.h>

// Waits (a few seconds at most) until the window manager has given the window that size.
inline bool windowReaches(unsigned int width, unsigned int height) {
    for (int attempt = 0; attempt < 300; attempt++) {
        unsigned int currentWidth;
        unsigned int currentHeight;
        Shell_getWindowSize(&currentWidth, &currentHeight);
        if (currentWidth == width && currentHeight == height) {
            return true;
        }
        usleep(10000);
    }
    return false;
}
