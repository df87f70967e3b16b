#pragma once

// Initialises the GL extension loader (a failure is reported and the program goes on) and remembers the
// OpenGL API version number the program targets (0: the fixed-function desktop profile).
void GLGraphics_init(int openGLAPIVersion);
int GLGraphics_getOpenGLAPIVersion();
