// The floor of this stack: a bare GTK + GLX program that, every frame, clears its 1280 by 960 window and
// presents a 640 by 480 texture scaled into it, as fast as it can (swap interval 0). bench_session
// measures it beside the game. Ends when its window is closed or it is killed.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "XOpenDisplay failed\n");
        return 1;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display, 0, attributes);
    if (visual == nullptr) {
        std::fprintf(stderr, "Requested pixel format unavailable\n");
        return 1;
    }
    Window root = RootWindow(display, DefaultScreen(display));
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask;
    Window window = XCreateWindow(display, root, 0, 0, 1280, 960, 0, visual->depth, InputOutput,
                                  visual->visual, CWColormap | CWEventMask, &windowAttributes);
    XStoreName(display, window, "floor");
    XMapWindow(display, window);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    glXMakeCurrent(display, window, context);
    using SwapInterval = void (*)(Display*, GLXDrawable, int);
    if (auto swapInterval = reinterpret_cast<SwapInterval>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))) {
        swapInterval(display, window, 0);
    }

    std::vector<unsigned char> pixels(640 * 480 * 4);
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = static_cast<unsigned char>(i * 7 / 3);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, 1280, 960);

    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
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
        glXSwapBuffers(display, window);
    }
}
