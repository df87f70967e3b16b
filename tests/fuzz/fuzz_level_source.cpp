// Level source text, as a designer writes it under assets/levels: compiled, and when it compiles, the
// level is checked against the ranges the level file can hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LevelSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::unique_ptr<LevelModel> level =
        LevelSource_parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.level", error);
    if (!level) {
        if (error.rfind("fuzz.level:", 0) != 0) {
            std::abort(); // every error names the file and the line
        }
        return 0;
    }
    for (const Block& block : level->blocks) {
        if (block.speed < 0 || block.speed > MOVING_SPEED_MAX || block.teleportID > BLOCK_ID_MAX ||
            block.onPeriod > PHASING_SECONDS_MAX || block.offPeriod > PHASING_SECONDS_MAX ||
            block.initialDelay > PHASING_SECONDS_MAX) {
            std::abort();
        }
    }
    if (level->powerupCount > static_cast<uint32_t>(MAX_POWERUPS)) {
        std::abort();
    }
    return 0;
}
