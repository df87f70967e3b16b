// Arbitrary levels under the simulation and the player: every 6 bytes place one block (slot, kind, and a
// byte each for its position offset, speed or periods, and direction or IDs); the first bytes set the
// start tile and the water. The player walks, jumps, climbs and acts for a few hundred steps.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/AutoFreePool.h"
#include "model/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    std::unique_ptr<LevelModel> level = LevelModel_create();
    level->playerStartX = data[0] % 40 - 4; // also off the grid, as a damaged file may have it
    level->playerStartY = data[1] % 36 - 3;
    LevelModel_setWaterLevel(*level, static_cast<float>(static_cast<int8_t>(data[2])) * 4.0f);
    level->waterSpeed = static_cast<float>(static_cast<int8_t>(data[3])) / 16.0f;
    for (size_t offset = 4; offset + 6 <= size; offset += 6) {
        const int32_t slot = (data[offset] | (data[offset + 1] << 8)) % BLOCK_COUNT;
        Block& block = level->blocks[slot];
        block.type = data[offset + 2] % 23; // 21 and 22 are not kinds
        const int8_t shift = static_cast<int8_t>(data[offset + 3]);
        block.x = static_cast<float>(16 * (slot % 32) + 8) + static_cast<float>(shift) / 8.0f;
        block.y = static_cast<float>(16 * (slot / 32) + 8) - static_cast<float>(shift) / 16.0f;
        block.speed = 8192 * (data[offset + 4] % 40);
        block.velocityY = static_cast<int16_t>(shift * 40);
        block.onPeriod = data[offset + 4] % 4;
        block.offPeriod = data[offset + 5] % 3;
        block.initialDelay = data[offset + 5] % 2;
        block.initiallyOn = (data[offset + 5] & 8) != 0;
        block.direction = data[offset + 5] % 5; // 4 is not a direction
        block.switchID = data[offset + 5] % 4;
        block.teleportID = data[offset + 5] % 3;
        block.switchIDs[data[offset + 4] % SWITCH_ID_COUNT] = data[offset + 5] % 4;
        block.on = (data[offset + 5] & 16) != 0;
        block.triggered = (data[offset + 5] & 32) != 0;
        block.falling = (data[offset + 5] & 64) != 0;
        if (data[offset + 2] % 29 == 28 && level->powerupCount < MAX_POWERUPS) {
            Powerup& powerup = level->powerups[level->powerupCount++];
            powerup.type = data[offset + 4] % 5;
            powerup.tileX = slot % 32;
            powerup.tileY = slot / 32;
        }
    }
    static const char* const input = "0 +right\n20 +jump\n50 +up\n60 -up\n60 +action\n70 -right\n70 +left\n"
                                     "90 +down\n100 +jump\n130 -down\n130 +right\n160 +action\n200 +jump\n";
    Replay replay;
    std::string error;
    Replay_parse(input, replay, error);
    std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, replay);
    ReplayRunner_run(*runner, 250, nullptr, nullptr);
    AutoFreePool_empty();
    return 0;
}
