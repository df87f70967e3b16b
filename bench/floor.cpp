// The floor of this stack: a bare GTK + GLX program that, every frame, clears its 1280 by 960 window and
// presents a 640 by 480 texture scaled into it, with swap interval 0. Like the game without vertical sync
// it paces its frames to the display's refresh rate (XRandR, 60 Hz when unknown) by waiting on the X
// connection between them, so that CPU per frame is compared at the same frame rate; "unpaced" draws as
// fast as it can. bench_session measures it beside the game. Ends when its window is closed or it is
// killed.
//   bench_floor [unpaced]
#include "FloorFrame.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gtk/gtk.h>

#include <sys/select.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double now() {
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

double refreshRate(Display* display, Window root) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
        return 60.0;
    }
    XRRScreenConfiguration* configuration = XRRGetScreenInfo(display, root);
    if (configuration == nullptr) {
        return 60.0;
    }
    short rate = XRRConfigCurrentRate(configuration);
    XRRFreeScreenConfigInfo(configuration);
    return rate > 0 ? static_cast<double>(rate) : 60.0;
}

// Sleeps on the X connection until the frame's time or an event, as the game's main loop does.
void waitUntil(Display* display, double frameTime) {
    double wait = frameTime - now();
    if (wait <= 0.0 || XPending(display) > 0) {
        return;
    }
    int fd = ConnectionNumber(display);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    struct timeval timeout;
    double seconds = std::floor(wait);
    timeout.tv_sec = static_cast<time_t>(seconds);
    timeout.tv_usec = static_cast<suseconds_t>(std::ceil((wait - seconds) * 1e6));
    select(fd + 1, &readable, nullptr, nullptr, &timeout);
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const bool paced = !(argc > 1 && std::strcmp(argv[1], "unpaced") == 0);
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

    GLuint texture = FloorFrame_makeTexture();

    const double interval = 1.0 / refreshRate(display, root);
    double nextFrameTime = 0.0;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (paced) {
            double time = now();
            if (nextFrameTime > time) {
                waitUntil(display, nextFrameTime);
                continue;
            }
            // The game's rule: one interval after the frame planned, or from now after a stall.
            double next = nextFrameTime + interval;
            nextFrameTime = next <= time || next > time + interval ? time + interval : next;
        }
        FloorFrame_draw(texture);
        glXSwapBuffers(display, window);
    }
}
