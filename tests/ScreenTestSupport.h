#pragma once
// A fixture for testing one real screen in process: an offscreen GL context, the generated resource folder
// as the working directory, a session in a fresh home folder, and the event driver.

#include "GLTestContext.h"
#include "ResourceTestSupport.h"
#include "ScreenEventSupport.h"

#include "session/GameSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Stands for the screens a tested screen hands over to.
struct StandInScreen : Screen {};

class ScreenTest : public ::testing::Test, public ScreenEventDriver {
  protected:
    static inline std::unique_ptr<GLTestContext> gl;
    static inline std::string home;
    static inline std::string previousDir;

    std::unique_ptr<GameSession> session;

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

    // A session without preferences or imported sets.
    void SetUp() override {
        ASSERT_TRUE(gl->ok) << gl->error;
        std::system(("rm -rf '" + home + "/.config'").c_str());
        session = createSessionWithBuiltInSets();
    }

    void TearDown() override { deactivateCurrent(); }

    std::string supportPath() const { return home + "/.config/floodspireclassic"; }

    // One "draw" of the current screen into the offscreen frame, with what it added.
    Drawn draw() {
        gl->beginFrame(0, 0, 0, 1);
        return recordDraw();
    }
};
