// The level design tools, run as processes: compiling level sources, their error messages, proving
// levels by replays, the solver and scripts, and the software render.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/JSONDeserializationContext.h"
#include "framework/FileUtilities.h"
#include "graphics/GLTextureAtlas.h"
#include "graphics/PNGImageIO.h"
#include "model/LevelFileIO.h"

namespace {

// A level whose top is one jump away: the start stands on a stone in row 2 under an open top row.
std::string gridWith(const std::vector<std::string>& rows) {
    std::string text;
    for (int32_t row = 0; row < LEVEL_HEIGHT; row++) {
        std::string line = row < static_cast<int32_t>(rows.size()) ? rows[row] : "";
        line.resize(LEVEL_WIDTH, '.');
        if (row == LEVEL_HEIGHT - 1) {
            line = std::string(LEVEL_WIDTH, '#');
        }
        text += line + "\n";
    }
    return text;
}

const std::string smallLevel = "# one jump\nwater -100 0.25\ngrid\n" +
                               gridWith({"", "....@..............k*h", "....#SMPsT.o^Fi:gvwXLbyc"}) +
                               "switchable 5,2 ids=1,3 on\n"
                               "moving 6,2 right speed=1.5\n"
                               "phasing 7,2 delay=2 on=3 off=4 start=on\n"
                               "switch 8,2 id=3\n"
                               "teleport 9,2 id=7\n";

struct LevelTools : ToolTest {
    std::string levels; // a levels folder with one set, "demo"

    void SetUp() override {
        ToolTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        levels = folder + "/levels";
        std::filesystem::create_directories(levels + "/demo");
        write(levels + "/sets.txt", "demo\n");
        write(levels + "/demo/set.txt", "# order\nfirst\nsecond\n");
        write(levels + "/demo/first.level", smallLevel);
        write(levels + "/demo/second.level", "water 50 0\ngrid\n" + gridWith({"", "@", "#"}));
        write(levels + "/demo/first.replay", "0 +jump\n");
        write(levels + "/demo/second.replay", "0 +jump\n");
    }
    static void write(const std::string& path, const std::string& text) {
        ASSERT_TRUE(writeFileSimple(path.c_str(), text.data(), text.size())) << path;
    }
    static std::string resources() {
        const char* given = std::getenv("FS_RESOURCES");
        if (given != nullptr && *given != '\0') {
            return given;
        }
        const char* buildDir = std::getenv("FS_BUILD_DIR");
        return std::string(buildDir != nullptr ? buildDir : "../..") + "/Resources";
    }
};

TEST_F(LevelTools, BuildCompilesEveryCharacterAndPropertyDeterministically) {
    ASSERT_EQ(run("levels build " + levels + " " + folder).status, 0);
    const std::string path = folder + "/demo.lvl";
    const auto first = readFileSimple(path.c_str());
    ASSERT_EQ(run("levels build " + levels + " " + folder).status, 0);
    EXPECT_EQ(readFileSimple(path.c_str()), first);
    // A new output folder is made on the way.
    ASSERT_EQ(run("levels build " + levels + " " + folder + "/fresh/out").status, 0);
    EXPECT_EQ(readFileSimple((folder + "/fresh/out/demo.lvl").c_str()), first);

    const std::unique_ptr<LevelSetModel> set = LevelFileIO_createLevelSetFromFile(path.c_str(), nullptr);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->levelCount, 2u);
    const LevelModel& level = *set->levels[0];
    EXPECT_EQ(level.playerStartX, 4);
    EXPECT_EQ(level.playerStartY, 1);
    EXPECT_FLOAT_EQ(level.waterLevel, -100.0f);
    EXPECT_FLOAT_EQ(level.waterSpeed, 0.25f);
    const int32_t kinds[] = {
        BLOCK_TYPE_STONE,      BLOCK_TYPE_SWITCHABLE,  BLOCK_TYPE_MOVING,        BLOCK_TYPE_PHASING,
        BLOCK_TYPE_SWITCH,     BLOCK_TYPE_TELEPORT,    BLOCK_TYPE_NONE,          BLOCK_TYPE_PUSHABLE,
        BLOCK_TYPE_TRAMPOLINE, BLOCK_TYPE_FIRE,        BLOCK_TYPE_ICE,           BLOCK_TYPE_SAND,
        BLOCK_TYPE_STICKY,     BLOCK_TYPE_FALLING,     BLOCK_TYPE_FLOATING,      BLOCK_TYPE_DEADLY,
        BLOCK_TYPE_LOCKED,     BLOCK_TYPE_BLUE_SPONGE, BLOCK_TYPE_YELLOW_SPONGE, BLOCK_TYPE_CRUMBLING};
    for (int32_t column = 4; column < 24; column++) {
        EXPECT_EQ(level.blocks[column + LEVEL_WIDTH * 2].type, kinds[column - 4]) << "column " << column;
    }
    const Block& switchable = level.blocks[5 + LEVEL_WIDTH * 2];
    EXPECT_TRUE(switchable.on);
    EXPECT_EQ(switchable.switchIDs[0], 1);
    EXPECT_EQ(switchable.switchIDs[1], 3);
    EXPECT_EQ(switchable.switchIDs[2], 0);
    const Block& moving = level.blocks[6 + LEVEL_WIDTH * 2];
    EXPECT_EQ(moving.direction, DIRECTION_RIGHT);
    EXPECT_EQ(moving.speed, 3 * 32768);
    const Block& phasing = level.blocks[7 + LEVEL_WIDTH * 2];
    EXPECT_EQ(phasing.initialDelay, 2);
    EXPECT_EQ(phasing.onPeriod, 3);
    EXPECT_EQ(phasing.offPeriod, 4);
    EXPECT_TRUE(phasing.initiallyOn);
    EXPECT_EQ(level.blocks[8 + LEVEL_WIDTH * 2].switchID, 3);
    EXPECT_EQ(level.blocks[9 + LEVEL_WIDTH * 2].teleportID, 7);
    ASSERT_EQ(level.powerupCount, 3u);
    EXPECT_EQ(level.powerups[0].type, POWERUP_TYPE_KEY);
    EXPECT_EQ(level.powerups[1].type, POWERUP_TYPE_GEM);
    EXPECT_EQ(level.powerups[2].type, POWERUP_TYPE_HEART);
    EXPECT_EQ(level.powerups[2].tileX, 21);
    EXPECT_EQ(level.powerups[2].tileY, 1);
}

TEST_F(LevelTools, BadSourcesFailWithTheirFileAndLine) {
    const std::string firstPath = levels + "/demo/first.level";
    struct Case {
        std::string source;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"water 0 0.1\ngrid\n" + gridWith({"@", "..Q"}), ":4: unknown character 'Q' in column 2"},
        {"water 0 0.1\ngrid\n" + gridWith({"@", "..s"}), ":4: the Switch at 2,1 has no property line"},
        {"water 0 0.1\ngrid\n" + gridWith({"@", "..M"}) + "moving 2,1 left\n",
         ":33: a moving block needs speed=S"},
        {"water 0 0.1\ngrid\n" + gridWith({"@", "..T"}) + "teleport 3,1 id=1\n",
         ":33: the grid holds no teleport at 3,1"},
        {"water 0 0.1\ngrid\n" +
             gridWith({"@", std::string(14, '*'), std::string(14, '*'), std::string(13, '*')}),
         ":6: more than 40 powerups"},
        {"grid\n" + gridWith({"@"}), ":31: no \"water LEVEL SPEED\" line"},
        {"water 0 0.1\ngrid\n" + gridWith({"@"}).substr(0, 33 * 10),
         ":13: the grid has 10 rows; it needs 30"},
        {"water 0 0.1\ngrid\n" + gridWith({"", "...."}), ":32: no player start '@' in the grid"},
    };
    for (const Case& testCase : cases) {
        write(firstPath, testCase.source);
        const ToolRun result = run("levels build " + levels + " " + folder);
        EXPECT_NE(result.status, 0) << testCase.message;
        EXPECT_NE(result.output.find(firstPath + testCase.message), std::string::npos)
            << "expected \"" << testCase.message << "\" in: " << result.output;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/demo.lvl"));

    // A set list names files inside its own folder only.
    write(levels + "/demo/set.txt", "first\n../escape\n");
    const ToolRun result = run("levels build " + levels + " " + folder);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find(levels + "/demo/set.txt:2: expected one name"), std::string::npos)
        << result.output;
}

TEST_F(LevelTools, VerifyProvesEveryLevelAndNamesTheOneThatFails) {
    ASSERT_EQ(run("levels build " + levels + " " + folder).status, 0);
    ToolRun result = run("levels verify " + levels + " " + folder);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("levels verify: 2 proven, 0 failed"), std::string::npos) << result.output;

    // The second level's start is in row 3: one jump does not leave it.
    write(levels + "/demo/second.level", "water 50 0\ngrid\n" + gridWith({"", "", "", "", "@"}));
    ASSERT_EQ(run("levels build " + levels + " " + folder).status, 0);
    result = run("levels verify " + levels + " " + folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("FAIL demo 1 second: the replay ends"), std::string::npos) << result.output;

    result = run("levels stats " + levels);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("demo            1  first"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("SXMwPL"), std::string::npos) << result.output;
}

// The fields of the stats line of one level, split at blanks.
std::vector<std::string> statsFields(const std::string& output, const std::string& level) {
    const size_t start = output.find(" " + level + " ");
    std::vector<std::string> fields;
    if (start == std::string::npos) {
        return fields;
    }
    const std::string line = output.substr(start, output.find('\n', start) - start);
    size_t position = 0;
    while (position < line.size()) {
        const size_t begin = line.find_first_not_of(' ', position);
        if (begin == std::string::npos) {
            break;
        }
        const size_t end = line.find(' ', begin);
        fields.push_back(line.substr(begin, end - begin));
        position = end == std::string::npos ? line.size() : end;
    }
    return fields;
}

TEST_F(LevelTools, StatsMeasureWaitingAndPlotEverySet) {
    // The first level's proof stands still for 300 steps before its jump; the second's jumps at once.
    write(levels + "/demo/first.replay", "0 +left\n0 -left\n300 +jump\n");
    write(levels + "/demo/second.level", "water 50 0\ngrid\n" + gridWith({"", "@", "#X"}));
    const ToolRun result = run("levels stats " + levels + " --plot " + folder + "/curve.png");
    ASSERT_EQ(result.status, 0) << result.output;
    // level steps spare catch water idle ride wait haz near count kinds prec diff ...
    const std::vector<std::string> waiting = statsFields(result.output, "first");
    const std::vector<std::string> quick = statsFields(result.output, "second");
    ASSERT_GE(waiting.size(), 14u) << result.output;
    ASSERT_GE(quick.size(), 14u) << result.output;
    const int32_t steps = std::stoi(waiting[1]);
    EXPECT_GT(steps, 300);
    // Standing still until the jump, which leaves the ground a step after its press.
    EXPECT_NEAR(std::stoi(waiting[7]), 300, 1) << "the longest wait";
    EXPECT_NEAR(std::stoi(waiting[5]), 30000.0 / steps, 1.0) << result.output;
    EXPECT_EQ(waiting[6], "0%");
    EXPECT_LE(std::stoi(quick[7]), 1) << result.output;
    // The first level holds a deadly block and fire far from the path; the second a deadly block beside
    // its start.
    EXPECT_EQ(waiting[8], "2");
    EXPECT_EQ(waiting[9], "0");
    EXPECT_EQ(quick[8], "1");
    EXPECT_GT(std::stoi(quick[9]), 0) << "steps near it";
    EXPECT_EQ(waiting[10], "18") << "every kind but stone and ladder";
    EXPECT_EQ(quick[10], "1");
    EXPECT_GT(std::stod(waiting[13]), std::stod(quick[13])) << "difficulty";
    EXPECT_NE(result.output.find("demo          median spare"), std::string::npos) << result.output;

    const std::unique_ptr<BitmapImage> picture =
        PNGImageIO_loadPNGFile((folder + "/curve.png").c_str(), PIXEL_FORMAT_RGBA, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 900u);
    EXPECT_EQ(picture->height, 400u) << "one panel for the one set";
    // The difficulty curve's red is drawn.
    bool red = false;
    for (uint32_t y = 0; y < picture->height && !red; y++) {
        for (uint32_t x = 0; x < picture->width && !red; x++) {
            const uint8_t* pixel = picture->pixels + y * picture->bytesPerRow + 4 * x;
            red = pixel[0] == 200 && pixel[1] == 40 && pixel[2] == 40;
        }
    }
    EXPECT_TRUE(red);
    EXPECT_NE(run("levels stats " + levels + " --plot " + folder + "/no/such/folder/curve.png").status, 0);
}

TEST_F(LevelTools, TrapsFindsAPlayerLeftAliveWithNoWayOut) {
    // A room at the bottom left whose only door is a blue sponge, open while the draining water still
    // covers it; the ladder beyond climbs out of the top. The proof walks straight through.
    std::vector<std::string> rows(29, "......#.H");
    rows[27] = "......b.H";
    rows[28] = "..@...b.H";
    const std::string proof = "0 +right\n80 +up\n";
    struct Case {
        std::string name;
        std::string water;
        std::string bottom; // the bottom row
        bool trapped;
    };
    const std::vector<Case> cases = {
        {"draining", "water 60 -0.2", std::string(32, '#'), true},
        // Rising water drowns whoever is shut in.
        {"rising", "water 60 0.2", std::string(32, '#'), false},
        // A hole in the room's floor lets a late player fall out of the level.
        {"drain hole", "water 60 -0.2", ".." + std::string(30, '#'), false},
    };
    for (const Case& testCase : cases) {
        std::string grid = gridWith(rows);
        grid.replace(grid.size() - 33, 32, testCase.bottom);
        write(levels + "/demo/first.level", testCase.water + "\ngrid\n" + grid);
        write(levels + "/demo/first.replay", proof);
        ASSERT_EQ(run("levels build " + levels + " " + folder).status, 0) << testCase.name;
        ASSERT_EQ(run("levels verify " + levels + " " + folder).status, 0) << testCase.name;
        const ToolRun result = run("levels traps " + levels);
        EXPECT_EQ(result.status, testCase.trapped ? 1 : 0) << testCase.name << ": " << result.output;
        EXPECT_EQ(result.output.find("TRAP demo 1 first: stopping") != std::string::npos, testCase.trapped)
            << testCase.name << ": " << result.output;
        EXPECT_NE(result.output.find(testCase.trapped ? "2 checked, 1 trapped" : "2 checked, 0 trapped"),
                  std::string::npos)
            << testCase.name << ": " << result.output;

        // The water never drowns this short path, but a draining flood shuts the door on a late player:
        // its spare is the longest wait at the start (the door's lower block, the one the player passes,
        // shuts when the water falls below 32 after 140 steps; the walk through takes about 50).
        const ToolRun stats = run("levels stats " + levels);
        const std::vector<std::string> fields = statsFields(stats.output, "first");
        ASSERT_GE(fields.size(), 3u) << stats.output;
        if (testCase.water == "water 60 0.2") {
            EXPECT_EQ(fields[2], "-") << testCase.name;
        } else {
            EXPECT_GT(std::stoi(fields[2]), 30) << testCase.name;
            EXPECT_LT(std::stoi(fields[2]), 140) << testCase.name;
        }
    }
}

TEST_F(LevelTools, SolverAndScriptWriteReplaysThatReachTheTop) {
    // Two floors: walk right to the ladder, climb, then a jump from the ledge leaves the level.
    std::vector<std::string> rows = {"", "", "", ".........#####H"};
    rows.resize(28, "..............H");
    rows.push_back("..@...........H");
    write(levels + "/demo/first.level", "water -100 0.1\ngrid\n" + gridWith(rows));
    ASSERT_EQ(run("levels build " + levels + " " + folder).status, 0);
    const std::string set = folder + "/demo.lvl";

    // Bounded by states, not time: the same search on any machine.
    ToolRun result = run("solve " + set + " 0 --states 400000 --quiet --out " + folder + "/solved.replay");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("solved: "), std::string::npos);
    EXPECT_EQ(run("replay " + set + " 0 " + folder + "/solved.replay").status, 0);

    write(folder + "/climb.script", "right until column >= 14\nup until y <= 40\njump left until top\n");
    result = run("script " + set + " 0 " + folder + "/climb.script --out " + folder + "/scripted.replay");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(run("replay " + set + " 0 " + folder + "/scripted.replay").status, 0);

    write(folder + "/short.script", "right until column >= 14\nwait 10\n");
    result = run("script " + set + " 0 " + folder + "/short.script");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("instead of reaching the top"), std::string::npos) << result.output;

    write(folder + "/bad.script", "right until column >= 14\nfly\n");
    result = run("script " + set + " 0 " + folder + "/bad.script");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("bad.script:2: unknown command \"fly\""), std::string::npos)
        << result.output;

    // The empty level cannot be left at the top.
    write(levels + "/demo/second.level", "water -100 0.3\ngrid\n" + gridWith({"", "", "", "", "@"}));
    ASSERT_EQ(run("levels build " + levels + " " + folder).status, 0);
    result = run("solve " + set + " 1 --states 20000 --jobs 1");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("not solved: the highest the player got was y"), std::string::npos)
        << result.output;

    // levels solve: a table per set, from the sources.
    result = run("levels solve " + levels + " demo --states 400000 --quiet");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("  0  first                    yes"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("  1  second                   n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("demo: 1 of 2 solved"), std::string::npos) << result.output;
}

TEST_F(LevelTools, RenderDrawsBlocksWhereTheSpriteSheetHasThem) {
    const std::string sheetPath = resources() + "/sprites.png";
    // The build makes the resources before this test (tests/levels/CMakeLists.txt); a missing sheet is a
    // fault of the build, not a reason to pass.
    ASSERT_TRUE(std::filesystem::exists(sheetPath)) << "no " << sheetPath;
    ASSERT_EQ(run("levels build " + levels + " " + folder).status, 0);
    const std::string set = folder + "/demo.lvl";
    ToolRun result = run("render " + set + " 0 " + folder + "/level.png --resources " + resources());
    ASSERT_EQ(result.status, 0) << result.output;
    const std::unique_ptr<BitmapImage> picture =
        PNGImageIO_loadPNGFile((folder + "/level.png").c_str(), PIXEL_FORMAT_RGBA, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 512u);
    EXPECT_EQ(picture->height, 480u);

    // The stone under the start, column 4 of row 2, is the "stoneblock" sprite pixel for pixel (it is
    // opaque).
    auto context = JSONDeserializationContext_createWithFile((resources() + "/sprite_atlas.json").c_str());
    ASSERT_TRUE(context);
    const std::unique_ptr<GLTextureAtlas> atlas = GLTextureAtlas_deserialize(*context);
    ASSERT_TRUE(atlas);
    const std::unique_ptr<BitmapImage> sheet =
        PNGImageIO_loadPNGFile(sheetPath.c_str(), PIXEL_FORMAT_RGBA, false);
    ASSERT_TRUE(sheet);
    const GLTextureAtlasEntry stone = GLTextureAtlas_lookup(*atlas, "stoneblock");
    const uint32_t sheetX = static_cast<uint32_t>(stone.left * sheet->width);
    const uint32_t sheetY = static_cast<uint32_t>((1.0f - stone.top) * sheet->height);
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) {
            const uint8_t* expected = sheet->pixels + (sheetY + y) * sheet->bytesPerRow + 4 * (sheetX + x);
            const uint8_t* actual = picture->pixels + (32 + y) * picture->bytesPerRow + 4 * (64 + x);
            ASSERT_EQ(std::vector<uint8_t>(actual, actual + 3), std::vector<uint8_t>(expected, expected + 3))
                << "pixel " << x << "," << y;
        }
    }
    // An empty tile shows the background gradient: bluish at the left edge, grey in the middle.
    const uint8_t* left = picture->pixels + 200 * picture->bytesPerRow;
    const uint8_t* middle = picture->pixels + 200 * picture->bytesPerRow + 4 * 255;
    EXPECT_NEAR(left[0], 157, 1);
    EXPECT_NEAR(left[2], 204, 1);
    EXPECT_NEAR(middle[0], 222, 1);

    result = run("render " + set + " " + folder + "/sheet.png --resources " + resources());
    ASSERT_EQ(result.status, 0) << result.output;
    const std::unique_ptr<BitmapImage> contact =
        PNGImageIO_loadPNGFile((folder + "/sheet.png").c_str(), PIXEL_FORMAT_RGBA, false);
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->width, 8u + 2 * (256 + 8));
    EXPECT_EQ(contact->height, 8u + 240 + 14 + 8);

    result = run("render " + set + " 5 " + folder + "/none.png --resources " + resources());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("has 2 levels; there is no level \"5\""), std::string::npos)
        << result.output;
}

} // namespace
