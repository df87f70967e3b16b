#pragma once
// The floor's frame, shared by the floor program and the in-process benchmarks that measure beside it:
// a 640 by 480 texture, cleared black window of 1280 by 960, the texture scaled over the whole window.
// Programs that use GLEW include it before this header.
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A 640 by 480 opaque texture of varied pixels, nearest-filtered; left bound.
inline GLuint FloorFrame_makeTexture() {
    std::vector<uint32_t> pixels(640 * 480);
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return texture;
}

// Clears the window and draws the texture over all of it (identity matrices, GL_MODULATE by white).
inline void FloorFrame_draw(GLuint texture) {
    glViewport(0, 0, 1280, 960);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}
