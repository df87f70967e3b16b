// Writes the window's picture of the main menu, the first level of a built-in set in play and the level
// editor, each drawn at a fixed frame time on a clock that stands still, as PNG files: two builds that
// should draw alike are compared pixel by pixel (compare -metric AE). Needs DISPLAY; run from the folder
// that holds "Resources" (with an absolute output folder).
//   bench_pictures <output folder>
#include "FrameBench.h"

#include "gameplay/GameplayScreen.h"
#include "graphics/BitmapImage.h"
#include "graphics/PNGImageIO.h"
#include "model/LevelSetModel.h"
#include "session/GameSession.h"

#include <GL/glew.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr double FRAME_TIME = 1000.0;

double stillClock() {
    return FRAME_TIME;
}

bool writePicture(const std::string& path) {
    auto image = BitmapImage_create(PIXEL_FORMAT_RGBA, 1280, 960, 1280 * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 1280, 960, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    // GL reads bottom row first.
    return PNGImageIO_writePNGFile(*image, path.c_str(), PIXEL_FORMAT_RGB, true);
}

bool drawScreen(TargetScreenIndex screen, const std::string& path) {
    ScreenManager& manager = *Target_getScreenManager();
    ScreenManager_setScreen(manager, manager.screens[screen]);
    // Twice: a screen's first frame after activation may still settle (the gameplay view's frame times).
    Target_drawAt(FRAME_TIME);
    Target_drawAt(FRAME_TIME);
    glFinish();
    return writePicture(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_pictures <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (chdir(Shell_getResourcePath()) != 0) {
        std::fprintf(stderr, "no \"Resources\" folder here\n");
        return 1;
    }
    if (!FrameBench_setUp()) {
        std::fprintf(stderr, "bench_pictures needs an X display\n");
        return 1;
    }
    // Everything between frames happens at the frames' time too.
    ScreenManager& manager = *Target_getScreenManager();
    static_cast<GameplayScreen*>(manager.screens[TARGET_SCREEN_GAMEPLAY])->clock = stillClock;
    GameSession& session = Target_getGameSession();
    bool written = drawScreen(TARGET_SCREEN_MAIN_MENU, folder + "/menu.png");

    if (!session.levelSets[1]) {
        std::fprintf(stderr, "the built-in sets could not be read\n");
        return 1;
    }
    session.selectedLevelSetIndex = 1;
    session.activeLevelIndex = 0;
    session.testingLevel = false;
    written = drawScreen(TARGET_SCREEN_GAMEPLAY, folder + "/level.png") && written;

    auto copy = LevelSetModel_copy(*session.levelSets[1]);
    copy->name = "Pictures";
    if (GameSession_addLevelSet(session, copy)) {
        session.selectedLevelSetIndex = session.levelSetCount - 1;
        written = drawScreen(TARGET_SCREEN_LEVEL_EDITOR, folder + "/editor.png") && written;
    } else {
        std::fprintf(stderr, "could not add a level set for the editor\n");
        written = false;
    }
    return written ? 0 : 1;
}
