#pragma once
// A GL context of its own for the graphics tests: a GLX pbuffer on $DISPLAY (compatibility profile,
// so the fixed-function pipeline is there), GLEW initialised, and an offscreen framebuffer to draw into
// and read back from.

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

struct GLTestContext {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;

    GLTestContext(int width, int height);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // Binds the offscreen framebuffer, sets a viewport over it and a y-down orthographic projection of
    // its size (as the game's draw handlers do), and clears it to the colour.
    void beginFrame(float red, float green, float blue, float alpha);
    // RGBA bytes of one pixel, with y counted from the top like the projection.
    std::vector<uint8_t> pixel(int x, int y);

  private:
    void* display = nullptr;
    unsigned long pbuffer = 0;
    void* context = nullptr;
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
};
