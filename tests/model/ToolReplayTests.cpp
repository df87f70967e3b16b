// The "replay" subcommand of floodspire-tool, run as a program when the build has it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"

namespace {

std::string toolPath() {
    const char* buildDir = std::getenv("FS_BUILD_DIR");
    if (buildDir == nullptr) {
        return "";
    }
    for (const char* relative : {"/floodspire-tool", "/tools/floodspire-tool"}) {
        const std::string path = std::string(buildDir) + relative;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "";
}

struct ToolResult {
    int status = -1;
    std::vector<std::string> lines; // standard output and error together
};

ToolResult runTool(const std::string& arguments) {
    ToolResult result;
    FILE* pipe = popen((toolPath() + " replay " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::string line;
    int character = 0;
    while ((character = std::fgetc(pipe)) != EOF) {
        if (character == '\n') {
            result.lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(character));
        }
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string writeTemporary(const char* name, const std::string& text) {
    const std::optional<std::string> path = temporaryFilePath(name, nullptr);
    if (!path || !writeFileSimple(path->c_str(), text.data(), text.size())) {
        return "";
    }
    return *path;
}

struct ToolReplay : ::testing::Test {
    std::string levelPath;
    std::vector<std::string> paths;

    void SetUp() override {
        if (toolPath().empty()) {
            GTEST_SKIP() << "floodspire-tool is not built";
        }
        // Level 0: one jump from row 1 leaves the top. Level 1: the empty level.
        auto set = LevelSetModel_create("replays");
        auto top = LevelModel_create();
        top->playerStartY = 1;
        top->blocks[16 + 32 * 2].type = BLOCK_TYPE_STONE;
        LevelSetModel_addLevelAtIndex(*set, std::move(top), 0);
        LevelSetModel_addLevelAtIndex(*set, LevelModel_create(), 1);
        const std::vector<uint8_t> data = LevelFileIO_writeLevelSetToData(*set);
        levelPath = writeTemporary("setXXXXXX", std::string(data.begin(), data.end()));
        paths.push_back(levelPath);
    }
    void TearDown() override {
        for (const std::string& path : paths) {
            std::remove(path.c_str());
        }
    }
    std::string replayFile(const std::string& text) {
        paths.push_back(writeTemporary("replayXXXXXX", text));
        return paths.back();
    }
};

TEST_F(ToolReplay, TracesEveryStepAndEndsWithTheOutcome) {
    const ToolResult result = runTool(levelPath + " 0 " + replayFile("0 +jump\n") + " --trace");
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(result.lines.size(), 7u);
    EXPECT_EQ(result.lines[0].rfind("{\"step\":1,\"x\":264,\"y\":24,\"velocityX\":0,\"velocityY\":-4,", 0),
              0u)
        << result.lines[0];
    EXPECT_NE(result.lines[0].find("\"standing\":-1,\"onLadder\":false,\"inWater\":false,\"breath\":900,"),
              std::string::npos);
    EXPECT_EQ(result.lines[6], "{\"outcome\":\"top\",\"step\":6,\"levelPoints\":0,\"keys\":0}");
}

TEST_F(ToolReplay, TimeoutExitsWithOne) {
    const ToolResult timeout = runTool(levelPath + " 1 " + replayFile("0 +right\n") + " --max-steps 30");
    EXPECT_EQ(timeout.status, 1);
    ASSERT_EQ(timeout.lines.size(), 1u);
    EXPECT_EQ(timeout.lines[0], "{\"outcome\":\"timeout\",\"step\":30,\"levelPoints\":0,\"keys\":0}");
}

TEST_F(ToolReplay, BadArgumentsAndFilesExitWithTwo) {
    const std::string good = replayFile("0 +right\n");
    const std::string bad = replayFile("0 +right\n\n7 +sideways\n");
    const std::vector<std::string> cases = {
        levelPath + " 0",
        levelPath + " 2 " + good,
        levelPath + " x " + good,
        levelPath + " 0 " + good + " --max-steps",
        levelPath + " 0 " + good + " --fast",
        "/nonexistent.lvl 0 " + good,
        levelPath + " 0 /nonexistent.replay",
    };
    for (const std::string& arguments : cases) {
        EXPECT_EQ(runTool(arguments).status, 2) << arguments;
    }
    const ToolResult malformed = runTool(levelPath + " 0 " + bad);
    EXPECT_EQ(malformed.status, 2);
    ASSERT_FALSE(malformed.lines.empty());
    EXPECT_NE(malformed.lines[0].find("line 3"), std::string::npos) << malformed.lines[0];
}

} // namespace
