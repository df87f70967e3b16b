#pragma once
// A fixture for testing one real screen in process: an offscreen GL context, the generated resource folder
// as the working directory, a session in a fresh home folder, a screen manager, and helpers that feed
// events as the game frame does and record what a draw adds.

#include "GLTestContext.h"
#include "ResourceTestSupport.h"

#include "framework/Atom.h"
#include "framework/ScreenManager.h"
#include "platform/ScreenEvents.h"
#include "session/GameSession.h"
#include "ui/StreamDraw.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Stands for the screens a tested screen hands over to.
struct StandInScreen : Screen {};

class ScreenTest : public ::testing::Test {
  protected:
    static inline std::unique_ptr<GLTestContext> gl;
    static inline std::string home;
    static inline std::string previousDir;

    std::unique_ptr<GameSession> session;
    std::unique_ptr<ScreenManager> manager = ScreenManager_create();

    static void SetUpTestSuite() {
        gl = std::make_unique<GLTestContext>(640, 480);
        char pattern[] = "/tmp/fs-screen-home-XXXXXX";
        home = mkdtemp(pattern);
        setenv("HOME", home.c_str(), 1);
        char cwd[4096];
        previousDir = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
        // The game runs inside the resource folder and names every resource relative to it.
        if (chdir(resourceDir().c_str()) != 0) {
            previousDir.clear();
        }
    }

    static void TearDownTestSuite() {
        gl.reset();
        if (!previousDir.empty() && chdir(previousDir.c_str()) != 0) {
            previousDir.clear();
        }
        std::system(("rm -rf '" + home + "'").c_str());
    }

    // A session without preferences or imported sets. The built-in sets may not be built in this tree:
    // any slot left empty gets a one-level stand-in of its own.
    void SetUp() override {
        ASSERT_TRUE(gl->ok) << gl->error;
        std::system(("rm -rf '" + home + "/.config'").c_str());
        session = createSession();
        for (uint32_t i = 0; i < GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT; i++) {
            if (session->levelSets[i] == nullptr) {
                session->levelSets[i] = LevelSetModel_create(("Built-in " + std::to_string(i)).c_str());
                LevelSetModel_addLevelAtIndex(*session->levelSets[i], LevelModel_create(), 0);
            }
        }
    }

    void TearDown() override {
        if (manager->currentScreen != nullptr) {
            manager->currentScreen->deactivate();
        }
        StreamDraw_setRecorder(nullptr, nullptr);
    }

    static std::unique_ptr<GameSession> createSession() {
        testing::internal::CaptureStderr(); // the missing built-in sets' error lines
        auto created = GameSession_create();
        testing::internal::GetCapturedStderr();
        return created;
    }

    std::string supportPath() const { return home + "/.config/floodspireclassic"; }

    bool dispatch(const char* name, void* data) {
        return EventDispatcher_dispatchEvent(manager->eventDispatcher, Atom_fromString(name), data);
    }

    void key(uint32_t keyCode, int32_t charCode = 0) {
        KeyEventData data;
        data.keyCode = keyCode;
        data.charCode = charCode;
        dispatch("key_down", &data);
        dispatch("key_up", &data);
    }

    // Canvas and window coordinates alike (a window of the canvas's size), unless a window y is given.
    bool mouse(const char* name, float x, float y, float windowY = -1.0f) {
        MouseEventData data;
        data.x = x;
        data.y = y;
        data.windowX = x;
        data.windowY = windowY >= 0.0f ? windowY : y;
        return dispatch(name, &data);
    }

    struct Drawn {
        std::vector<StreamDrawTextItem> texts;
        std::vector<StreamDrawSpriteItem> sprites;
        const StreamDrawTextItem* text(const std::string& wanted) const {
            for (const auto& item : texts) {
                if (item.text == wanted) {
                    return &item;
                }
            }
            return nullptr;
        }
    };

    // One "draw" of the current screen into the offscreen frame, with what it added.
    Drawn draw() {
        Drawn drawn;
        StreamDraw_setRecorder(&drawn.texts, &drawn.sprites);
        gl->beginFrame(0, 0, 0, 1);
        dispatch("draw", nullptr);
        StreamDraw_setRecorder(nullptr, nullptr);
        return drawn;
    }
};
