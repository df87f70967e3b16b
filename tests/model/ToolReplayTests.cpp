// floodspire-tool replay, run as a process on a level set written by the game's writer.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"

namespace {

// Splits text at newline characters and drops them; a last line without a newline still counts,
// and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

// Each test gets a fresh two-level set written to the fixture folder, and replay scripts numbered
// by replayCount so several scripts in one test never overwrite each other.
struct ToolReplay : ToolTest {
    std::string levelPath;
    int32_t replayCount = 0;

    void SetUp() override {
        ToolTest::SetUp();
        // An ASSERT failure inside the base SetUp only leaves that function, so the flags are
        // checked here before writing into a folder that may not exist.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Level 0: one jump from row 1 leaves the top. Level 1: the empty level.
        auto set = LevelSetModel_create("replays");
        auto top = LevelModel_create();
        top->playerStartY = 1;
        top->blocks[16 + 32 * 2].type = BLOCK_TYPE_STONE;
        // Indices 0 and 1 are what the tool takes on its command line; with two levels, index 2 is
        // out of range.
        LevelSetModel_addLevelAtIndex(*set, std::move(top), 0);
        LevelSetModel_addLevelAtIndex(*set, LevelModel_create(), 1);
        levelPath = folder + "/replays.lvl";
        ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*set, levelPath.c_str()));
    }
    std::string replayFile(const std::string& text) {
        const std::string path = folder + "/" + std::to_string(replayCount++) + ".replay";
        // EXPECT rather than ASSERT because this returns a value; after a failed write the tool
        // then reports a missing file.
        EXPECT_TRUE(writeFileSimple(path.c_str(), text.data(), text.size()));
        return path;
    }
    ToolRun replay(const std::string& arguments) { return run("replay " + arguments); }
};

// With --trace the tool prints one JSON line per step and then the outcome line, so 7 lines are 6
// steps plus an outcome at step 6; rfind(prefix, 0) == 0 tests that the line starts with the
// prefix.
TEST_F(ToolReplay, TracesEveryStepAndEndsWithTheOutcome) {
    const ToolRun result = replay(levelPath + " 0 " + replayFile("0 +jump\n") + " --trace");
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> output = lines(result.output);
    // ASSERT so that output[6] below stays in range.
    ASSERT_EQ(output.size(), 7u);
    EXPECT_EQ(output[0].rfind("{\"step\":1,\"x\":264,\"y\":24,\"velocityX\":0,\"velocityY\":-4,", 0), 0u)
        << output[0];
    EXPECT_NE(output[0].find("\"standing\":-1,\"onLadder\":false,\"inWater\":false,\"breath\":900,"),
              std::string::npos);
    EXPECT_EQ(output[6], "{\"outcome\":\"top\",\"step\":6,\"levelPoints\":0,\"keys\":0}");
}

// Level 1 has nothing to reach, so moving right only ends at the step limit; without --trace the
// single outcome line is the whole output.
TEST_F(ToolReplay, TimeoutExitsWithOne) {
    const ToolRun timeout = replay(levelPath + " 1 " + replayFile("0 +right\n") + " --max-steps 30");
    EXPECT_EQ(timeout.status, 1);
    EXPECT_EQ(timeout.output, "{\"outcome\":\"timeout\",\"step\":30,\"levelPoints\":0,\"keys\":0}\n");
}

// Status 2 covers a missing replay argument, level index 2, a non-numeric index, --max-steps
// without a value, an unknown option, and level or replay files that do not exist.
TEST_F(ToolReplay, BadArgumentsAndFilesExitWithTwo) {
    const std::string good = replayFile("0 +right\n");
    const std::vector<std::string> cases = {
        levelPath + " 0",
        levelPath + " 2 " + good,
        levelPath + " x " + good,
        levelPath + " 0 " + good + " --max-steps",
        levelPath + " 0 " + good + " --fast",
        folder + "/missing.lvl 0 " + good,
        levelPath + " 0 " + folder + "/missing.replay",
    };
    for (const std::string& arguments : cases) {
        EXPECT_EQ(replay(arguments).status, 2) << arguments;
    }
    const ToolRun malformed = replay(levelPath + " 0 " + replayFile("0 +right\n\n7 +sideways\n"));
    EXPECT_EQ(malformed.status, 2);
    EXPECT_NE(malformed.output.find("line 3"), std::string::npos) << malformed.output;
}

} // namespace
