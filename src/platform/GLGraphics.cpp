/*
 * Starts GLEW, warning on stderr and carrying on if it fails, and keeps the given OpenGL API
 * version in a file-scope variable for later queries.
 */
#include "platform/GLGraphics.h"

#include <GL/glew.h>

#include <cstdio>

namespace {
int openGLAPIVersion = 0;
}

void GLGraphics_init(int apiVersion) {
    GLenum result = glewInit();
    if (result != GLEW_OK) {
        fprintf(stderr, "Warning: glewInit() failed: %s\n",
                reinterpret_cast<const char*>(glewGetErrorString(result)));
    }
    openGLAPIVersion = apiVersion;
}

int GLGraphics_getOpenGLAPIVersion() {
    return openGLAPIVersion;
}
