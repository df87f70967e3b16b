/*
 * Sets up an offscreen GL target for tests. The constructor opens the X display, makes a GLX
 * pbuffer context current, loads GL entry points through GLEW, and builds a framebuffer with one
 * RGBA8 colour renderbuffer. Any step that fails stores a message in error and returns with ok
 * still false, and the destructor frees only what exists. beginFrame prepares and clears that
 * framebuffer for drawing, and pixel reads one pixel back once drawing has finished.
 */
#include "GLTestContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

GLTestContext::GLTestContext(int width, int height) : width(width), height(height) {
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        error = "no X display (is DISPLAY set?)";
        return;
    }
    display = x;
    // Asks for a pbuffer drawable with 8 bits per RGBA channel; GLX requires the list to end with
    // None.
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(x, DefaultScreen(x), attributes, &count);
    if (configs == nullptr || count == 0) {
        error = "no GLX pbuffer configuration";
        return;
    }
    // The first matching config is copied out before the array returned by glXChooseFBConfig is
    // freed with XFree.
    GLXFBConfig config = configs[0];
    XFree(configs);
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    pbuffer = glXCreatePbuffer(x, config, pbufferAttributes);
    // True asks for direct rendering, and the null argument means the context shares objects with
    // no other context.
    context = glXCreateNewContext(x, config, GLX_RGBA_TYPE, nullptr, True);
    if (pbuffer == 0 || context == nullptr ||
        !glXMakeContextCurrent(x, pbuffer, pbuffer, static_cast<GLXContext>(context))) {
        error = "couldn't make a GLX context current";
        return;
    }
    // GLEW needs a current context to load the GL function pointers, so it runs only after
    // glXMakeContextCurrent succeeds.
    GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        error =
            std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glewStatus));
        return;
    }
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "offscreen framebuffer incomplete";
        return;
    }
    ok = true;
}

GLTestContext::~GLTestContext() {
    auto* x = static_cast<Display*>(display);
    if (x == nullptr) {
        return;
    }
    // GL objects are deleted while the context is still current, before it is released below.
    if (ok) {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colorBuffer);
    }
    glXMakeContextCurrent(x, None, None, nullptr);
    if (context != nullptr) {
        glXDestroyContext(x, static_cast<GLXContext>(context));
    }
    if (pbuffer != 0) {
        glXDestroyPbuffer(x, pbuffer);
    }
    XCloseDisplay(x);
}

void GLTestContext::beginFrame(float red, float green, float blue, float alpha) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Putting top at 0 and bottom at height makes y grow downward, matching the game's drawing.
    glOrtho(0, width, height, 0, -1, 1);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::vector<uint8_t> GLTestContext::pixel(int x, int y) {
    std::vector<uint8_t> rgba(4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so row y from the top is height - 1 - y; with height 480, y
    // 0 reads row 479. The glFinish above makes sure earlier drawing has landed before the read.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}
