// Replay text, and when it is valid, a short run of it on a level with every kind of block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/AutoFreePool.h"
#include "model/Replay.h"

namespace {

// Builds a level with rows 26 and 28 filled across the width, the kind cycling with (column * 3 +
// row) % 21 and the other fields following the column; for column 6 in row 26 the kind is 44 % 21
// = 2.
std::unique_ptr<LevelModel> makeLevel() {
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->playerStartX = 3;
    level->playerStartY = 27;
    level->waterLevel = 20.0f;
    level->waterSpeed = 0.5f;
    for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
        for (int32_t row = 26; row <= 28; row += 2) {
            const int32_t type = (column * 3 + row) % 21;
            Block& block = level->blocks[column + LEVEL_WIDTH * row];
            // Falling blocks and the first six columns stay empty, leaving the start at tile (3,
            // 27) open.
            block.type = type == BLOCK_TYPE_FALLING || column < 6 ? BLOCK_TYPE_NONE : type;
            block.x = static_cast<float>(16 * column + 8);
            block.y = static_cast<float>(16 * row + 8);
            block.direction = column % 4;
            block.speed = 8192 * (column % 32);
            block.onPeriod = column % 3;
            block.offPeriod = column % 2;
            block.switchID = column % 3;
            block.teleportID = column % 2;
            block.switchIDs[0] = column % 3;
        }
    }
    // A switch on the start tile and a teleport with ID 1 beside it, then three powerups of kinds
    // 1 to 3 at tiles 5 to 7 of the same row.
    level->blocks[3 + LEVEL_WIDTH * 27].type = BLOCK_TYPE_SWITCH;
    level->blocks[4 + LEVEL_WIDTH * 27].type = BLOCK_TYPE_TELEPORT;
    level->blocks[4 + LEVEL_WIDTH * 27].teleportID = 1;
    level->powerupCount = 3;
    for (int32_t index = 0; index < 3; index++) {
        level->powerups[index].type = index + 1;
        level->powerups[index].tileX = 5 + index;
        level->powerups[index].tileY = 27;
    }
    return level;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once, on the first input, and shared by every run after.
    static const std::unique_ptr<LevelModel> level = makeLevel();
    Replay replay;
    std::string error;
    if (!Replay_parse(std::string_view(reinterpret_cast<const char*>(data), size), replay, error)) {
        return 0;
    }
    std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, replay);
    ReplayRunner_run(*runner, 1500, nullptr, nullptr);
    AutoFreePool_empty();
    return 0;
}
