// floodspire-tool lvl: look inside, check and rewrite .lvl level set files with the game's own reader
// and writer.

#include <cstdio>
#include <cstring>
#include <string>

#include "Tool.h"
#include "model/LevelFileIO.h"

namespace {

const char* const usageLine = "lvl dump FILE | lvl check FILE... | lvl normalize IN OUT";

// Loads with the game's reader and prints an error line on failure; the caller gets the null and
// picks the status.
std::unique_ptr<LevelSetModel> load(const char* path) {
    std::unique_ptr<LevelSetModel> set = LevelFileIO_createLevelSetFromFile(path, nullptr);
    if (set == nullptr) {
        std::fprintf(stderr, "Error: Couldn't load %s as a level file\n", path);
    }
    return set;
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// The fields the file stores for the block's kind, each preceded by ", ".
void printBlockFields(const Block& block) {
    // Kinds not listed here have no fields beyond slot and type.
    switch (block.type) {
    case BLOCK_TYPE_SWITCHABLE:
        std::printf(", \"switchIDs\": [");
        for (int32_t i = 0; i < SWITCH_ID_COUNT; i++) {
            // The first ID has no leading comma, so the list reads [a, b, c].
            std::printf(i == 0 ? "%d" : ", %d", block.switchIDs[i]);
        }
        std::printf("], \"on\": %s", boolText(block.on));
        break;
    case BLOCK_TYPE_MOVING:
        std::printf(", \"direction\": %d, \"speed\": %d", block.direction, block.speed);
        break;
    case BLOCK_TYPE_PHASING:
        std::printf(", \"initialDelay\": %d, \"onPeriod\": %d, \"offPeriod\": %d, \"initiallyOn\": %s",
                    block.initialDelay, block.onPeriod, block.offPeriod, boolText(block.initiallyOn));
        break;
    case BLOCK_TYPE_SWITCH:
        std::printf(", \"switchID\": %d", block.switchID);
        break;
    case BLOCK_TYPE_TELEPORT:
        std::printf(", \"teleportID\": %d", block.teleportID);
        break;
    default:
        break;
    }
}

void printLevel(const LevelModel& level) {
    // "%.9g" prints every float so that it reads back as the same float.
    std::printf(
        "    {\"playerStartX\": %d, \"playerStartY\": %d, \"waterLevel\": %.9g, \"waterSpeed\": %.9g, "
        "\"reserved\": %d, \"waterTileRow\": %d,\n",
        level.playerStartX, level.playerStartY, static_cast<double>(level.waterLevel),
        static_cast<double>(level.waterSpeed), level.reserved, level.waterTileRow);
    std::printf("     \"powerups\": [");
    // Also bounded by MAX_POWERUPS, so a stored count larger than the array never reads past it.
    for (uint32_t i = 0; i < level.powerupCount && i < static_cast<uint32_t>(MAX_POWERUPS); i++) {
        const Powerup& powerup = level.powerups[i];
        std::printf("%s{\"type\": %d, \"tileX\": %d, \"tileY\": %d}", i == 0 ? "" : ", ", powerup.type,
                    powerup.tileX, powerup.tileY);
    }
    std::printf("],\n     \"blocks\": [");
    bool first = true;
    // Every slot is scanned and empty ones are skipped; the slot number is printed so each block's
    // place in the array shows in the dump.
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const Block& block = level.blocks[slot];
        if (block.type == BLOCK_TYPE_NONE) {
            continue;
        }
        std::printf("%s\n        {\"slot\": %d, \"type\": %d", first ? "" : ",", slot, block.type);
        printBlockFields(block);
        std::printf("}");
        first = false;
    }
    // With no blocks the list closes right after "[", giving "[]"; otherwise "]" goes on its own
    // indented line.
    std::printf("%s]}", first ? "" : "\n     ");
}

// Prints the set as JSON-shaped text, one entry per level, with commas between levels but none
// after the last.
int dump(const char* path) {
    std::unique_ptr<LevelSetModel> set = load(path);
    if (set == nullptr) {
        return 1;
    }
    std::printf("{\"levels\": [\n");
    for (uint32_t i = 0; i < set->levelCount; i++) {
        printLevel(*set->levels[i]);
        std::printf(i + 1 < set->levelCount ? ",\n" : "\n");
    }
    std::printf("]}\n");
    // The flush result catches write errors on stdout and turns them into status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Loads each file only to see whether it loads; the set is dropped at once. Every file is tried,
// and any failure makes the status 1.
int check(int count, char** paths) {
    int status = 0;
    for (int i = 0; i < count; i++) {
        if (load(paths[i]) == nullptr) {
            status = 1;
        }
    }
    return status;
}

// Reads IN with the game's reader and writes it back with the game's writer, so OUT has the layout
// that writer produces for the same levels.
int normalize(const char* in, const char* out) {
    std::unique_ptr<LevelSetModel> set = load(in);
    if (set == nullptr) {
        return 1;
    }
    if (!LevelFileIO_writeLevelSetToFile(*set, out)) {
        std::fprintf(stderr, "Error: Couldn't save %s\n", out);
        return 1;
    }
    return 0;
}

int runLvl(int argc, char** argv) {
    // A missing subcommand becomes "" and falls through to the usage line with status 2.
    const char* command = argc >= 2 ? argv[1] : "";
    if (std::strcmp(command, "dump") == 0 && argc == 3) {
        return dump(argv[2]);
    }
    if (std::strcmp(command, "check") == 0 && argc >= 3) {
        return check(argc - 2, argv + 2);
    }
    if (std::strcmp(command, "normalize") == 0 && argc == 4) {
        return normalize(argv[2], argv[3]);
    }
    std::fprintf(stderr, "Usage: floodspire-tool %s\n", usageLine);
    return 2;
}

const bool registered = Tool_register({"lvl", usageLine, runLvl});

} // namespace
