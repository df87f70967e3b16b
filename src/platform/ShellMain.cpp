// The process entry point. Built into the game executable rather than the platform library, so that the
// library stays free of the game's hooks and test programs can link it with their own main.

#include "platform/ShellInternal.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    Shell_initGTK(&argc, &argv);
    if (!Shell_openDisplay()) {
        fprintf(stderr, "XOpenDisplay failed\n");
        exit(1);
    }
    WindowConfiguration configuration;
    GLXTarget_configure(argc, const_cast<const char**>(argv), &configuration);
    if (!Shell_createWindow(configuration)) {
        exit(1);
    }
    Target_init(argc, const_cast<const char**>(argv));
    Shell_mainLoop();
}
