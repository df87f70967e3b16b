// Frames per second of the main menu (drifting background, title, five items, redrawn every frame) in
// the game's 1280 by 960 window, beside a bare loop in the same window that only clears and presents a
// scaled 640 by 480 texture: the floor any screen's frame rate stands on. Each iteration is one pass of
// the shell's main loop with a redraw and a buffer swap. Needs DISPLAY and the built resource folder
// (run from build/, or set FS_BUILD_DIR).
#include "app/Target.h"
#include "platform/ShellInternal.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool windowReady = false;
GLuint bareTexture = 0;

bool setUpWindow() {
    if (windowReady) {
        return true;
    }
    const char* build = getenv("FS_BUILD_DIR");
    std::string resources = std::string(build != nullptr ? build : ".") + "/Resources";
    if (chdir(resources.c_str()) != 0 || !Shell_openDisplay()) {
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
    windowReady = true;
    return true;
}

// The bare loop's whole frame: clear, then one textured quad covering the window.
bool drawBare() {
    glViewport(0, 0, 1280, 960);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, bareTexture);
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
    return true;
}

void runFrames(benchmark::State& state) {
    for (auto _ : state) {
        Shell_redisplay();
        Shell_mainLoopPass(false);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareGLXLoop(benchmark::State& state) {
    if (!setUpWindow()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    if (bareTexture == 0) {
        std::vector<uint32_t> pixels(640 * 480);
        for (size_t i = 0; i < pixels.size(); i++) {
            pixels[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        }
        glGenTextures(1, &bareTexture);
        glBindTexture(GL_TEXTURE_2D, bareTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    Shell_drawFunc(drawBare);
    runFrames(state);
    Shell_drawFunc(Target_draw);
}

void BM_MainMenuFrame(benchmark::State& state) {
    if (!setUpWindow()) {
        state.SkipWithError("no X display or resource folder");
        return;
    }
    ScreenManager& manager = *Target_getScreenManager();
    ScreenManager_setScreen(manager, manager.screens[TARGET_SCREEN_MAIN_MENU]);
    runFrames(state);
}

BENCHMARK(BM_BareGLXLoop)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MainMenuFrame)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BareGLXLoop)->UseRealTime()->MinTime(3.0)->Name("BM_BareGLXLoop/again");

} // namespace
