// The .lvl reader on arbitrary bytes. Whatever it accepts must hold only sane counts, and writing it
// and reading the result again must give the same bytes (the writer's output is the canonical form).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/LevelFileIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<LevelSetModel> set = LevelFileIO_createLevelSetFromData(data, size, "fuzz");
    if (set == nullptr) {
        return 0;
    }
    if (set->levelCount == 0 || set->levelCount > 100 || set->levels.size() != set->levelCount) {
        std::abort();
    }
    for (const auto& level : set->levels) {
        if (level->powerupCount > static_cast<uint32_t>(MAX_POWERUPS)) {
            std::abort();
        }
    }
    std::vector<uint8_t> written = LevelFileIO_writeLevelSetToData(*set);
    std::unique_ptr<LevelSetModel> again =
        LevelFileIO_createLevelSetFromData(written.data(), written.size(), "");
    if (again == nullptr || LevelFileIO_writeLevelSetToData(*again) != written) {
        std::abort();
    }
    for (uint32_t i = 0; i < set->levelCount; i++) {
        if (!(*again->levels[i] == *set->levels[i])) {
            std::abort();
        }
    }
    return 0;
}
