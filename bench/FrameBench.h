#pragma once
// The game frame in its 1280 by 960 window on the current X display, built once per benchmark program.

#include "app/Target.h"
#include "platform/ShellInternal.h"

#include <unistd.h>

#include <climits>
#include <string>

// Opens the window and builds the frame on the first call; false when there is no X display.
inline bool FrameBench_setUp() {
    static bool frameReady = false;
    if (frameReady) {
        return true;
    }
    if (!Shell_openDisplay()) {
        return false;
    }
    WindowConfiguration configuration;
    GLXTarget_configure(0, nullptr, &configuration);
    configuration.width = 1280;
    configuration.height = 960;
    if (!Shell_createWindow(configuration)) {
        return false;
    }
    Target_initFrame(true);
    Target_resized(1280, 960);
    frameReady = true;
    return true;
}

// The same, reading the resources from build/Resources, beside the folder of the benchmark program.
inline bool FrameBench_setUpInResources() {
    static bool inResources = false;
    if (!inResources) {
        char exe[PATH_MAX] = {};
        if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) {
            return false;
        }
        std::string resources(exe);
        resources = resources.substr(0, resources.rfind('/')) + "/../Resources";
        if (chdir(resources.c_str()) != 0) {
            return false;
        }
        inResources = true;
    }
    return FrameBench_setUp();
}
