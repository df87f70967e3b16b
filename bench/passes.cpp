// Where a frame's CPU goes under a software GL driver: each pass of the main menu's and the gameplay
// screen's frames drawn alone and finished (glFinish), with the process's CPU per pass (the driver's
// rasterizer threads included) beside the floor's frame: a clear and a 640 by 480 texture scaled into
// the 1280 by 960 window. Nothing is presented, so the figures leave out the buffer swap, which is
// measured on its own. Needs DISPLAY and the built resource folder (run from build/).
#include "FrameBench.h"

#include "menus/MainMenuScreen.h"
#include "platform/Shell.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include "FloorFrame.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

// From GLX, whose header cannot be included beside the game's (its Xlib names collide with the game's).
extern "C" void glXSwapBuffers(_XDisplay* display, unsigned long drawable);

namespace {

GLuint floorTexture = 0;

bool setUp() {
    static const bool ready = [] {
        static char home[] = "/tmp/fs-bench-passes-XXXXXX";
        if (mkdtemp(home) == nullptr) {
            return false;
        }
        setenv("HOME", home, 1);
        return chdir(Shell_getResourcePath()) == 0 && FrameBench_setUp();
    }();
    return ready;
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Pass> void measure(benchmark::State& state, Pass pass) {
    if (!setUp()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    pass();
    glFinish();
    const double before = processSeconds();
    for (auto _ : state) {
        pass();
        glFinish();
    }
    state.counters["process_cpu_ms"] =
        (processSeconds() - before) * 1000.0 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void drawFloor() {
    if (floorTexture == 0) {
        floorTexture = FloorFrame_makeTexture();
    }
    FloorFrame_draw(floorTexture);
}

Screen* showScreen(TargetScreenIndex index) {
    ScreenManager& manager = *Target_getScreenManager();
    ScreenManager_setScreen(manager, manager.screens[index]);
    return manager.screens[index];
}

// The frame of a screen that draws nothing: the canvas scaled into the window alone.
void BM_CanvasToWindow(benchmark::State& state) {
    Screen* screen = setUp() ? showScreen(TARGET_SCREEN_MAIN_MENU) : nullptr;
    if (screen != nullptr) {
        screen->deactivate();
    }
    measure(state, [] { Target_drawAt(1000.0); });
    if (screen != nullptr) {
        screen->activate();
    }
}

void BM_FloorFrame(benchmark::State& state) {
    measure(state, drawFloor);
}

void BM_MainMenuFrame(benchmark::State& state) {
    if (setUp()) {
        showScreen(TARGET_SCREEN_MAIN_MENU);
    }
    double time = 1000.0;
    measure(state, [&time] { Target_drawAt(time += 1.0 / 60.0); });
}

// The main menu's canvas alone (drawn into the window's corner), with some of its layers left out.
void BM_MainMenuCanvas(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    auto* menu = static_cast<MainMenuScreen*>(showScreen(TARGET_SCREEN_MAIN_MENU));
    GLTexture* background = menu->backgroundTexture;
    GLTexture* title = menu->titleTexture;
    GLBitmapFont* font = menu->font;
    const int64_t layers = state.range(0);
    menu->backgroundTexture = (layers & 1) != 0 ? background : nullptr;
    menu->titleTexture = (layers & 2) != 0 ? title : nullptr;
    menu->font = (layers & 4) != 0 ? font : nullptr;
    double time = 1000.0;
    measure(state, [menu, &time] {
        glViewport(0, 0, 640, 480);
        menu->draw(time += 1.0 / 60.0);
    });
    menu->backgroundTexture = background;
    menu->titleTexture = title;
    menu->font = font;
}

void BM_GameplayFrame(benchmark::State& state) {
    if (setUp()) {
        showScreen(TARGET_SCREEN_GAMEPLAY);
    }
    double time = 1000.0;
    measure(state, [&time] { Target_drawAt(time += 1.0 / 60.0); });
    if (setUp()) {
        showScreen(TARGET_SCREEN_MAIN_MENU);
    }
}

// A presented frame of the floor: its draw and the buffer swap.
void BM_FloorFrameSwapped(benchmark::State& state) {
    measure(state, [] {
        drawFloor();
        glXSwapBuffers(Shell_getDisplay(), Shell_getWindow());
    });
}

// The ways of scaling a 640 by 480 canvas into the window: 0 a rectangle texture drawn with
// GL_MODULATE (the colour white), 1 the same with GL_REPLACE, 2 a 2D texture with GL_REPLACE, 3 a
// framebuffer blit.
void BM_ScaleCanvas(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    const int64_t way = state.range(0);
    const GLenum target = way == 2 ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE_ARB;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    glTexImage2D(target, 0, GL_RGBA8, 640, 480, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target, texture, 0);
    glClearColor(0.5f, 0.25f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const float s1 = target == GL_TEXTURE_2D ? 1.0f : 640.0f;
    const float t1 = target == GL_TEXTURE_2D ? 1.0f : 480.0f;
    measure(state, [&] {
        glViewport(0, 0, 1280, 960);
        if (way == 3) {
            glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebuffer);
            glBlitFramebufferEXT(0, 0, 640, 480, 0, 0, 1280, 960, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
            return;
        }
        glLoadIdentity();
        glEnable(target);
        glBindTexture(target, texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, way == 0 ? GL_MODULATE : GL_REPLACE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_TRIANGLE_FAN);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(s1, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(s1, t1);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, t1);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(target);
        glBindTexture(target, 0);
    });
    glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

BENCHMARK(BM_ScaleCanvas)->DenseRange(0, 3)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FloorFrame)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FloorFrameSwapped)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CanvasToWindow)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MainMenuFrame)->UseRealTime()->MinTime(2.0);
// Layers: 1 background, 2 title, 4 text.
BENCHMARK(BM_MainMenuCanvas)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GameplayFrame)->UseRealTime()->MinTime(2.0);

} // namespace
