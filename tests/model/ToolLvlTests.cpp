// floodspire-tool lvl, run as a process on files written by the game's writer.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"

namespace {

using ToolLvl = ToolTest;

// Builds a two-level set. The first level holds a switchable, a moving, a phasing and a teleport
// block in slots 5 to 8, each with its own fields set, plus one gem powerup and a reserved value,
// so that dump has each kind of field to print. The second level is added just as created.
std::unique_ptr<LevelSetModel> sampleSet() {
    std::unique_ptr<LevelSetModel> set = LevelSetModel_create("sample");
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->blocks[5].type = BLOCK_TYPE_SWITCHABLE;
    level->blocks[5].switchIDs[0] = 1;
    level->blocks[5].switchIDs[1] = 2;
    level->blocks[5].on = true;
    level->blocks[6].type = BLOCK_TYPE_MOVING;
    level->blocks[6].direction = DIRECTION_RIGHT;
    level->blocks[6].speed = 65536;
    level->blocks[7].type = BLOCK_TYPE_PHASING;
    level->blocks[7].onPeriod = 3;
    level->blocks[7].initiallyOn = true;
    level->blocks[8].type = BLOCK_TYPE_TELEPORT;
    level->blocks[8].teleportID = 4;
    level->powerupCount = 1;
    level->powerups[0] = Powerup{POWERUP_TYPE_GEM, 5, 6};
    level->reserved = 7;
    LevelSetModel_addLevelAtIndex(*set, std::move(level), 0);
    LevelSetModel_addLevelAtIndex(*set, LevelModel_create(), 1);
    return set;
}

} // namespace

// The set is written with the game's writer, and each fragment below must appear somewhere in the
// dump output. Each block prints its slot and type, followed only by the fields its type uses.
TEST_F(ToolLvl, DumpPrintsEveryStoredField) {
    std::string file = folder + "/sample.lvl";
    ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*sampleSet(), file.c_str()));
    ToolRun result = run("lvl dump '" + file + "'");
    EXPECT_EQ(result.status, 0);
    const std::string& out = result.output;
    for (const char* expected : {
             "{\"levels\": [",
             "\"playerStartX\": 16, \"playerStartY\": 28, \"waterLevel\": -100, \"waterSpeed\": 0.299987793, "
             "\"reserved\": 7, \"waterTileRow\": -6,",
             "\"powerups\": [{\"type\": 3, \"tileX\": 5, \"tileY\": 6}]",
             "{\"slot\": 5, \"type\": 5, \"switchIDs\": [1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], \"on\": true}",
             "{\"slot\": 6, \"type\": 7, \"direction\": 1, \"speed\": 65536}",
             "{\"slot\": 7, \"type\": 9, \"initialDelay\": 0, \"onPeriod\": 3, \"offPeriod\": 0, "
             "\"initiallyOn\": true}",
             "{\"slot\": 8, \"type\": 15, \"teleportID\": 4}",
             "{\"slot\": 959, \"type\": 1}",
             "\"powerups\": []",
         }) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\nin:\n" << out;
    }
    EXPECT_EQ(out.find("\"slot\": 0,"), std::string::npos); // empty slots are left out
}

TEST_F(ToolLvl, CheckAndNormalize) {
    std::string good = folder + "/good.lvl";
    ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*sampleSet(), good.c_str()));
    std::vector<uint8_t> bytes = *readFileSimple(good.c_str());

    // Junk in unnamed bytes and after the last level: still a level file.
    std::vector<uint8_t> noisy = bytes;
    noisy[6 + 16 * 6 + 3] = 0x99; // inside the moving block's unused bytes
    noisy.insert(noisy.end(), {1, 2, 3});
    std::string noisyFile = folder + "/noisy.lvl";
    ASSERT_TRUE(writeFileSimple(noisyFile.c_str(), noisy.data(), noisy.size()));
    std::string cutFile = folder + "/cut.lvl";
    ASSERT_TRUE(writeFileSimple(cutFile.c_str(), bytes.data(), bytes.size() - 1));

    // check prints nothing and exits 0 when every file loads.
    ToolRun ok = run("lvl check '" + good + "' '" + noisyFile + "'");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.output, "");
    // check goes on past a bad file, reporting one error line for each file that fails, and exits
    // 1.
    ToolRun bad = run("lvl check '" + good + "' '" + cutFile + "' '" + folder + "/missing.lvl'");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "Error: Couldn't load " + cutFile + " as a level file\nError: Couldn't load " +
                              folder + "/missing.lvl as a level file\n");

    std::string out = folder + "/out.lvl";
    // normalize reads the noisy file and writes it out again, which drops the junk and the
    // trailing bytes, giving exactly the writer's original bytes.
    ToolRun normalized = run("lvl normalize '" + noisyFile + "' '" + out + "'");
    EXPECT_EQ(normalized.status, 0);
    EXPECT_EQ(readFileSimple(out.c_str()), bytes);

    // An unreadable input and an output in a folder that does not exist each exit 1 with one error
    // line.
    ToolRun unreadable = run("lvl normalize '" + cutFile + "' '" + out + "'");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.output, "Error: Couldn't load " + cutFile + " as a level file\n");
    ToolRun unwritable = run("lvl normalize '" + good + "' '" + folder + "/no/out.lvl'");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.output, "Error: Couldn't save " + folder + "/no/out.lvl\n");

    // A missing subcommand or missing file arguments exit with status 2, which is kept apart from
    // the status 1 used for load and save failures.
    EXPECT_EQ(run("lvl").status, 2);
    EXPECT_EQ(run("lvl dump").status, 2);
}
