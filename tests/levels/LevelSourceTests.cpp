// The level source parser on good and bad sources: what each good one compiles to, and the line and
// message of each fault.

#include <gtest/gtest.h>

#include <string>

#include "LevelSource.h"

namespace {

// 30 rows: the start in row 28 column 2, the given rows from the top, stone at the bottom.
std::string gridText(const std::vector<std::string>& top = {}) {
    // Row 28 is overwritten with "..@" before padding, and the last row is replaced with
    // LEVEL_WIDTH stones after it. Given rows longer than LEVEL_WIDTH are cut by resize.
    std::string text;
    for (int32_t row = 0; row < LEVEL_HEIGHT; row++) {
        std::string line = row < static_cast<int32_t>(top.size()) ? top[row] : "";
        if (row == 28) {
            line = "..@";
        }
        line.resize(LEVEL_WIDTH, '.');
        if (row == LEVEL_HEIGHT - 1) {
            line = std::string(LEVEL_WIDTH, '#');
        }
        text += line + "\n";
    }
    return text;
}

const std::string plain = "water -50 0.25\ngrid\n" + gridText();

TEST(LevelSource, CompilesGoodSources) {
    struct Case {
        const char* name;
        std::string text;
        bool (*check)(const LevelModel& level);
    };
    const Case cases[] = {
        {"water and start", plain,
         [](const LevelModel& level) {
             return level.waterLevel == -50.0f && level.waterSpeed == 0.25f && level.waterTileRow == -3 &&
                    level.playerStartX == 2 && level.playerStartY == 28;
         }},
        {"water after the grid, comments and blank lines",
         "# a comment\n\ngrid\n" + gridText() + "\n  # more\nwater 16 0   # level and speed\n",
         [](const LevelModel& level) { return level.waterLevel == 16.0f && level.waterTileRow == 1; }},
        {"tabs, spaces and CR after grid rows",
         [] {
             // Each newline becomes "\t \r\n". The search resumes at at + 4, just past the
             // inserted '\n' at at + 3, so every original row end is changed exactly once.
             std::string text = "water 0 0\ngrid\n";
             std::string rows = gridText();
             for (size_t at = rows.find('\n'); at != std::string::npos; at = rows.find('\n', at + 4)) {
                 rows.replace(at, 1, "\t \r\n");
             }
             return text + rows;
         }(),
         [](const LevelModel& level) { return level.blocks[5 + LEVEL_WIDTH * 29].type == BLOCK_TYPE_STONE; }},
        {"switchable with two IDs, at the limit",
         "water 0 0\ngrid\n" + gridText({"S"}) + "switchable 0,0 ids=3,15 off\n",
         [](const LevelModel& level) {
             // ids=3,15 fills both switch IDs, with 15 expected to equal SWITCHABLE_ID_MAX; "off"
             // leaves the block off.
             const Block& block = level.blocks[0];
             return block.type == BLOCK_TYPE_SWITCHABLE && block.switchIDs[0] == 3 &&
                    block.switchIDs[1] == SWITCHABLE_ID_MAX && !block.on;
         }},
        {"switch and teleport IDs up to 65535",
         "water 0 0\ngrid\n" + gridText({"sT"}) + "switch 0,0 id=0\nteleport 1,0 id=65535\n",
         [](const LevelModel& level) { return level.blocks[1].teleportID == BLOCK_ID_MAX; }},
        {"moving at the top speed, a range of positions",
         "water 0 0\ngrid\n" + gridText({"MMM"}) + "moving 0-2,0 up speed=3.875\n",
         [](const LevelModel& level) {
             // The range 0-2 applies one property line to all three blocks. The fixed-point speed
             // must equal both MOVING_SPEED_MAX and 3.875 as a double.
             return level.blocks[2].speed == MOVING_SPEED_MAX && level.blocks[2].direction == DIRECTION_UP &&
                    Fixed_toDouble(level.blocks[0].speed) == 3.875;
         }},
        {"phasing at the limits",
         "water 0 0\ngrid\n" + gridText({"P"}) + "phasing 0,0 delay=0 on=31 off=1 start=on\n",
         [](const LevelModel& level) {
             return level.blocks[0].onPeriod == PHASING_SECONDS_MAX && level.blocks[0].initiallyOn;
         }},
        {"powerups", "water 0 0\ngrid\n" + gridText({"k*h"}),
         [](const LevelModel& level) {
             // Powerup slots follow grid order, so '*' in column 1 is powerups[1] and 'h' has
             // tileX 2.
             return level.powerupCount == 3 && level.powerups[1].type == POWERUP_TYPE_GEM &&
                    level.powerups[2].tileX == 2;
         }},
    };
    for (const Case& c : cases) {
        std::string error;
        // The file name given here prefixes every error message.
        const std::unique_ptr<LevelModel> level = LevelSource_parse(c.text, "x.level", error);
        ASSERT_TRUE(level) << c.name << ": " << error;
        EXPECT_TRUE(c.check(*level)) << c.name;
    }
}

TEST(LevelSource, NamesTheLineOfEachFault) {
    struct Case {
        const char* name;
        std::string text;
        const char* error; // the whole message after "x.level:"
    };
    // Row 0 holds S, s, T, M and P in columns 0 to 4. properties covers columns 1 to 4, and each
    // case adds its own switchable line for column 0.
    const std::string grid = "grid\n" + gridText({"SsTMP"});
    const std::string properties = "switch 1,0 id=1\nteleport 2,0 id=1\nmoving 3,0 left speed=1\nphasing 4,0 "
                                   "delay=1 on=1 off=1 start=on\n";
    const Case cases[] = {
        {"a second water line", "water 0 0\n" + plain, "2: a second water line"},
        {"a second water line after the grid", plain + "water 10 0\n", "33: a second water line"},
        {"a second grid", plain + "grid\n", "33: a second grid"},
        {"no water", "grid\n" + gridText(), "31: no \"water LEVEL SPEED\" line"},
        {"water too high", "water 481 0\n",
         "1: expected \"water LEVEL SPEED\" (level up to 480, speed up to 16)"},
        {"a short grid", "water 0 0\ngrid\n....\n", "3: grid row 0 has 4 characters; it needs 32"},
        {"a tab inside a row", "water 0 0\ngrid\n.\t" + gridText().substr(2),
         "3: unknown character '\t' in column 1"},
        {"an unknown line", plain + "lava 1,1\n",
         "33: unknown line \"lava\" (expected water, grid, switchable, "
         "switch, teleport, moving or phasing)"},
        {"ids ending in a comma", "water 0 0\n" + grid + "switchable 0,0 ids=1, on\n" + properties,
         "33: switch IDs are whole numbers from 0 to 15, got \"1,\""},
        {"an ID of 16", "water 0 0\n" + grid + "switchable 0,0 ids=16 on\n" + properties,
         "33: switch IDs are whole numbers from 0 to 15, got \"16\""},
        {"empty ids", "water 0 0\n" + grid + "switchable 0,0 ids= on\n" + properties,
         "33: a switchable block needs ids=..."},
        {"a teleport ID of 65536",
         "water 0 0\n" + grid + "switchable 0,0 ids=1 on\nswitch 1,0 id=1\nteleport 2,0 id=65536\n",
         "35: unknown or invalid setting \"id=65536\" for a Teleport"},
        {"a speed above 3.875",
         "water 0 0\n" + grid +
             "switchable 0,0 ids=1 on\nswitch 1,0 id=1\nteleport 2,0 id=1\nmoving 3,0 left speed=4\n",
         "36: speed is 0 to 3.875 in steps of 0.125, got \"4\""},
        {"a speed off the eighths",
         "water 0 0\n" + grid +
             "switchable 0,0 ids=1 on\nswitch 1,0 id=1\nteleport 2,0 id=1\nmoving 3,0 left speed=0.1\n",
         "36: speed is 0 to 3.875 in steps of 0.125, got \"0.1\""},
        {"a period of 32",
         "water 0 0\n" + grid +
             "switchable 0,0 ids=1 on\nswitch 1,0 id=1\nteleport 2,0 id=1\nmoving 3,0 left speed=1\nphasing "
             "4,0 "
             "delay=1 on=32 off=1 start=on\n",
         "37: unknown or invalid setting \"on=32\" for a Phasing block"},
        {"a block without its line", "water 0 0\n" + grid + "switchable 0,0 ids=1 on\n",
         "3: the Switch at 1,0 has no property line"},
        {"a property line twice",
         "water 0 0\n" + grid + "switchable 0,0 ids=1 on\n" + properties + "switch 1,0 id=2\n",
         "38: the switch at 1,0 already has properties on line 34"},
        {"properties before the grid", "water 0 0\nswitch 1,0 id=1\n", "2: properties come after the grid"},
        {"no start", "water 0 0\ngrid\n" + std::string(29, '\n') + "",
         "3: grid row 0 has 0 characters; it needs 32"},
    };
    // The message must match exactly, including the file name and line number.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(LevelSource_parse(c.text, "x.level", error)) << c.name;
        EXPECT_EQ(error, std::string("x.level:") + c.error) << c.name;
    }
}

} // namespace
