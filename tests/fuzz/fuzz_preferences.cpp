// The preferences file as the game reads it at start: JSON, the value tree, the stored bindings and the
// table of imported level sets. Whatever the file holds, the session must start with sane state.

#include "model/LevelFileIO.h"
#include "session/GameSession.h"
#include "session/GameSessionProgress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string preferencesPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A home of our own, and a resource folder holding the four built-in sets so that start-up is quiet.
    char pattern[] = "/tmp/fs-fuzz-preferences-XXXXXX";
    std::string folder = mkdtemp(pattern);
    setenv("HOME", folder.c_str(), 1);
    mkdir((folder + "/.config").c_str(), 0700);
    mkdir((folder + "/Resources").c_str(), 0700);
    if (chdir((folder + "/Resources").c_str()) != 0) {
        std::abort();
    }
    auto set = LevelSetModel_create("built-in");
    LevelSetModel_addLevelAtIndex(*set, LevelModel_create(), 0);
    for (const char* name : {"tutorial.lvl", "easy.lvl", "intermediate.lvl", "advanced.lvl"}) {
        LevelFileIO_writeLevelSetToFile(*set, name);
    }
    LevelFileIO_writeLevelSetToFile(*set, (folder + "/.config/imported.lvl").c_str());
    preferencesPath = folder + "/.config/floodspireclassic_preferences.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(preferencesPath.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    auto session = GameSession_create();
    if (session == nullptr || session->inputMap == nullptr || session->levelSetCount < 4 ||
        session->levelSetCount > GAME_SESSION_MAX_LEVEL_SETS ||
        associativeArrayGetCount(*session->importedLevelSets) != session->levelSetCount - 4) {
        std::abort();
    }
    for (uint32_t i = 0; i < session->levelSetCount; i++) {
        if (session->levelSets[i] == nullptr) {
            std::abort();
        }
        // Whatever the stored progress holds, it describes only levels the set has.
        const LevelSetProgress progress = GameSession_levelSetProgress(*session, i);
        if (progress.completed.size() != session->levelSets[i]->levelCount || progress.bestScore < 0 ||
            progress.completedCount > progress.completed.size()) {
            std::abort();
        }
    }
    return 0;
}
