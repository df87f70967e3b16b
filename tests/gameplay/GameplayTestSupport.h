#pragma once
// A real GameplayScreen on a screen manager of its own, under the X display: a window for the GL
// context, a session with HOME in a fresh folder and the working folder in build/Resources, stand-in
// screens for the main menu, the level editor and the settings screen, a clock the test moves, and a
// 640 by 480 framebuffer that frames are drawn into and read back from.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "framework/Atom.h"
#include "framework/ScreenManager.h"
#include "gameplay/GameplayScreen.h"
#include "gameplay/GameplayView.h"
#include "model/PhysicsTestSupport.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenEvents.h"
#include "platform/ShellInternal.h"
#include "session/GameSession.h"
#include "ui/StreamDraw.h"

namespace gameplay_test {

inline double clockNow = 1000.0;
inline double testClock() {
    return clockNow;
}

struct StandInScreen : Screen {
    int activations = 0;
    bool active = false;
    void activate() override {
        activations++;
        active = true;
    }
    void deactivate() override { active = false; }
};

// A level whose water stays where the test puts it; the player starts at (startX, startY) on a stone
// floor in row 29.
inline std::unique_ptr<LevelModel> makeLevel(float waterLevel = -100.0f, float waterSpeed = 0.0f,
                                             int32_t startX = 16, int32_t startY = 28) {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->playerStartX = startX;
    level->playerStartY = startY;
    LevelModel_setWaterLevel(*level, waterLevel);
    level->waterSpeed = waterSpeed;
    return level;
}

using physics_test::place;

// A level whose player stands on a stone block just below the top edge, so one jump reaches the top.
inline std::unique_ptr<LevelModel> makeTopLevel(float waterLevel, float waterSpeed) {
    std::unique_ptr<LevelModel> level = makeLevel(waterLevel, waterSpeed, 16, 0);
    place(*level, 16, 1, BLOCK_TYPE_STONE);
    return level;
}

using Rgb = std::array<int, 3>;

class GameplayFixture : public ::testing::Test {
  protected:
    static inline bool windowReady = false;
    static inline std::string home;

    static void SetUpTestSuite() {
        if (!windowReady) {
            const char* build = std::getenv("FS_BUILD_DIR");
            const std::string resources = std::string(build != nullptr ? build : ".") + "/Resources";
            ASSERT_EQ(chdir(resources.c_str()), 0) << "no resource folder at " << resources;
            char folder[] = "/tmp/fs-gameplay-home-XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            home = folder;
            setenv("HOME", folder, 1);
            ASSERT_TRUE(Shell_openDisplay()) << "these tests need an X display";
            WindowConfiguration configuration;
            configuration.width = 640;
            configuration.height = 480;
            ASSERT_TRUE(Shell_createWindow(configuration));
            Shell_discardPendingEvents();
            windowReady = true;
        }
    }

    void SetUp() override {
        ASSERT_TRUE(windowReady);
        session = GameSession_create();
        manager = ScreenManager_create();
        screen = GameplayScreen_create(*session, testClock);
        for (Screen* each : {static_cast<Screen*>(&menu), static_cast<Screen*>(screen.get()),
                             static_cast<Screen*>(&editor), static_cast<Screen*>(&settings)}) {
            ScreenManager_addScreen(*manager, each);
        }
        ScreenManager_addTransition(*manager, &menu, screen.get(), "start_game");
        ScreenManager_addTransition(*manager, screen.get(), &menu, "game_over");
        ScreenManager_addTransition(*manager, screen.get(), &editor, "level_test_ended");
        ScreenManager_addTransition(*manager, screen.get(), &settings, "settings");
        ScreenManager_addTransition(*manager, &settings, screen.get(), "back_to_game");
        ScreenManager_addTransition(*manager, &editor, screen.get(), "test_level");
        ScreenManager_setScreen(*manager, &menu);
        levelSet = LevelSetModel_create("test set");
        createCanvas();
        AudioManager_stopMusic();
        AudioManager_clearPlayedSounds();
    }

    void TearDown() override {
        if (manager) {
            ScreenManager_setScreen(*manager, &menu);
        }
        screen.reset();
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &canvasTexture);
    }

    void addLevel(std::unique_ptr<LevelModel> level) {
        LevelSetModel_addLevelAtIndex(*levelSet, std::move(level), levelSet->levelCount);
    }

    // Starts a copy of the set from the main menu, in the place of the first built-in set, or as the
    // editor's test copy.
    void start(bool testing = false, uint32_t levelIndex = 0) {
        if (testing) {
            session->testLevelSet = LevelSetModel_copy(*levelSet);
        } else {
            session->levelSets[0] = LevelSetModel_copy(*levelSet);
            session->selectedLevelSetIndex = 0;
        }
        session->activeLevelIndex = levelIndex;
        session->testingLevel = testing;
        if (testing) {
            ScreenManager_setScreen(*manager, &editor);
            ScreenManager_transition(*manager, "test_level");
        } else {
            ScreenManager_transition(*manager, "start_game");
        }
        ASSERT_EQ(manager->currentScreen, screen.get());
    }

    // A new game on a set whose first level's top is one jump away, followed by a plain level: jumps and
    // runs the steps until the first level is complete.
    void completeFirstLevel(float waterLevel, float waterSpeed) {
        ScreenManager_setScreen(*manager, &menu);
        levelSet = LevelSetModel_create("two levels");
        AudioManager_clearPlayedSounds();
        addLevel(makeTopLevel(waterLevel, waterSpeed));
        addLevel(makeLevel());
        start();
        key(KEYCODE_SPACE);
        for (int i = 0; i < 60 && screen->state == GAMEPLAY_STATE_PLAYING; i++) {
            frame();
        }
        ASSERT_EQ(screen->state, GAMEPLAY_STATE_LEVEL_COMPLETE);
    }

    bool dispatch(const char* event, void* data = nullptr) {
        return EventDispatcher_dispatchEvent(manager->eventDispatcher, Atom_fromString(event), data);
    }

    // One frame after the given time, as the game frame sends it: the run loop performs the steps that
    // are due, then it draws.
    void frame(double seconds = GAMEPLAY_STEP_INTERVAL) {
        clockNow += seconds;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, 640, 480);
        DrawEventData data;
        data.frameTime = clockNow;
        dispatch("draw", &data);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void steps(int count) {
        for (int i = 0; i < count; i++) {
            frame();
        }
    }

    bool key(uint32_t keyCode, bool down = true, bool isRepeat = false) {
        KeyEventData data;
        data.keyCode = keyCode;
        data.isRepeat = isRepeat;
        return dispatch(down ? "key_down" : "key_up", &data);
    }

    // Pressed and let go.
    void tap(uint32_t keyCode) {
        key(keyCode, true);
        key(keyCode, false);
    }

    // Escape, then the pause menu item by keys: Down as often as needed and Enter.
    void choosePauseItem(int item) {
        tap(KEYCODE_ESCAPE);
        for (int i = 0; i < item; i++) {
            tap(KEYCODE_DOWN);
        }
        tap(KEYCODE_ENTER);
    }

    // The screen answers every press as handled: a test looks at what the press did instead.
    void click(float y, float x = 320.0f) {
        MouseEventData data;
        data.x = x;
        data.y = y;
        dispatch("mouse_down", &data);
    }

    bool played(const char* sound) const {
        for (const std::string& name : AudioManager_playedSounds()) {
            if (name == sound) {
                return true;
            }
        }
        return false;
    }

    // The canvas pixel at (x, y), y counted from the top.
    Rgb pixel(int x, int y) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        uint8_t rgba[4] = {};
        glReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return {rgba[0], rgba[1], rgba[2]};
    }

    std::unique_ptr<GameSession> session;
    std::unique_ptr<ScreenManager> manager;
    std::unique_ptr<GameplayScreen> screen;
    std::unique_ptr<LevelSetModel> levelSet;
    StandInScreen menu;
    StandInScreen editor;
    StandInScreen settings;
    GLuint framebuffer = 0;
    GLuint canvasTexture = 0;

  private:
    void createCanvas() {
        glGenTextures(1, &canvasTexture);
        glBindTexture(GL_TEXTURE_2D, canvasTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, canvasTexture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

inline bool near(const Rgb& actual, const Rgb& expected, int tolerance = 3) {
    for (int i = 0; i < 3; i++) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace gameplay_test
