// Plays the first level of the main menu's set in the real game, from the main menu on, with a replay's
// inputs given at their exact steps, and quits once the level is complete. It is the game's own frame and
// screens in one process, under the X display, with the home folder the environment names: everything the
// game writes there (the progress of the completed level) is then read by the game itself on its next start.
// The frames run on a clock of this program, one step's time per frame, so that no input can come late.
//
// Usage: e2e_first_level_player RESOURCES_DIR REPLAY
// Exit status 0 when the level was completed; 1, with a line saying why, otherwise.
#include "app/Target.h"
#include "framework/ScreenManager.h"
#include "gameplay/GameplayScreen.h"
#include "input/InputBindings.h"
#include "model/Replay.h"
#include "platform/KeyCodes.h"
#include "platform/ShellInternal.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

double clockNow = 1000.0;
double frameClock() {
    return clockNow;
}

void frame() {
    clockNow += GAMEPLAY_STEP_INTERVAL;
    Target_drawAt(clockNow);
}

GameplayScreen* playingScreen() {
    ScreenManager* manager = Target_getScreenManager();
    return manager != nullptr ? dynamic_cast<GameplayScreen*>(manager->currentScreen) : nullptr;
}

int fail(const char* message) {
    fprintf(stderr, "e2e_first_level_player: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return fail("usage: e2e_first_level_player RESOURCES_DIR REPLAY");
    }
    Replay replay;
    std::string error;
    if (!Replay_readFile(argv[2], replay, error)) {
        return fail(error.c_str());
    }
    if (chdir(argv[1]) != 0) {
        return fail("cannot change into the resource folder");
    }
    Shell_initGTK(&argc, &argv);
    if (!Shell_openDisplay()) {
        return fail("no X display");
    }
    WindowConfiguration configuration;
    GLXTarget_configure(0, nullptr, &configuration);
    if (!Shell_createWindow(configuration)) {
        return fail("no window");
    }
    Target_initFrame(true);
    // What happens between frames (the start of the game) happens on the same clock.
    static_cast<GameplayScreen*>(Target_getScreenManager()->screens[TARGET_SCREEN_GAMEPLAY])->clock =
        frameClock;
    frame();

    // PLAY on the main menu: with no progress on file, the game starts at the first level at once.
    Target_keyDown('\r', KEYCODE_ENTER, 0, false);
    Target_keyUp(KEYCODE_ENTER, 0);
    GameplayScreen* screen = playingScreen();
    if (screen == nullptr) {
        return fail("PLAY did not start a game");
    }
    frame();
    if (screen->levelIndex != 0 || screen->state != GAMEPLAY_STATE_READY) {
        return fail("the game did not start at the first level");
    }

    const Atom* actions = InputBindings_actionIDs();
    size_t next = 0;
    for (int frames = 0; frames < 20000 && screen->state != GAMEPLAY_STATE_LEVEL_COMPLETE; frames++) {
        while (next < replay.events.size() && replay.events[next].step <= screen->tickCount) {
            const ReplayEvent& event = replay.events[next++];
            if (event.press) {
                InputController_triggerAction(*screen->inputController, actions[event.action]);
            } else {
                InputController_releaseAction(*screen->inputController, actions[event.action]);
            }
        }
        frame();
        if (playingScreen() != screen || screen->state == GAMEPLAY_STATE_DYING) {
            fprintf(stderr, "step %d: player at (%g, %g)\n", screen->tickCount, screen->player->x,
                    screen->player->y);
            return fail("the player died or the game ended before the top");
        }
    }
    if (screen->state != GAMEPLAY_STATE_LEVEL_COMPLETE) {
        return fail("the replay did not reach the top");
    }
    printf("completed level 1 at step %d\n", screen->tickCount);
    return 0;
}
