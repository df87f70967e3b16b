#pragma once

#include "data/AssociativeArray.h"
#include "framework/ResourceManager.h"
#include "input/InputMap.h"
#include "model/LevelSetModel.h"
#include "data/Preferences.h"

#include <array>
#include <cstdint>
#include <memory>

constexpr uint32_t GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT = 4;
constexpr uint32_t GAME_SESSION_MAX_LEVEL_SETS = 28; // so at most 24 imported sets

constexpr const char* GAME_SESSION_PREFERENCES_FILE_NAME = "floodspireclassic_preferences.json";
constexpr const char* GAME_SESSION_SUPPORT_FOLDER_NAME = "floodspireclassic";

// The one object every screen shares: preferences, bindings, resources, level sets, and the state that
// screens hand to each other.
struct GameSession : VarnObject {
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<InputMap> inputMap;
    std::unique_ptr<ResourceManager> resourceManager;
    // Level set name -> absolute path of its .lvl file; entry i describes levelSets slot 4 + i.
    std::unique_ptr<AssociativeArray> importedLevelSets;
    // Slots 0 to 3: the built-in sets; then the imported sets in table order.
    std::array<std::unique_ptr<LevelSetModel>, GAME_SESSION_MAX_LEVEL_SETS> levelSets;
    uint32_t levelSetCount = 0;
    uint32_t selectedLevelSetIndex = 0;      // the set chosen in the main menu, and the one the editor edits
    LevelSetModel* activeLevelSet = nullptr; // the set the gameplay screen plays; not owned
    uint32_t activeLevelIndex = 0;
    bool testingLevel = false;         // play was started by the editor's test item
    bool settingsFromGame = false;     // the settings screen was opened from play
    bool unsavedEditorChanges = false; // the editor holds changes not yet saved
    // The game that just ended set a new best score of the set: the main menu says so until it is left.
    bool newBestScore = false;
    int64_t lastGameScore = 0;

    // False when there is no home folder: the preferences are then neither read nor written.
    bool hasHomeFolder = true;

    ~GameSession() override;
};

std::unique_ptr<GameSession> GameSession_create();
void GameSession_savePreferences(GameSession& session);
void GameSession_saveControlBindings(GameSession& session);
// Takes the set (when there is room), writes its file into the support folder and saves the preferences.
// Answers false, leaving the set with the caller, when all 28 slots are taken.
bool GameSession_addLevelSet(GameSession& session, std::unique_ptr<LevelSetModel>& levelSet);
void GameSession_deleteLevelSet(GameSession& session, uint32_t index);
bool GameSession_replaceLevelSetAtIndex(GameSession& session, uint32_t index,
                                        std::unique_ptr<LevelSetModel> levelSet);
void GameSession_levelSetNameUpdated(GameSession& session, uint32_t index);
// The resource file of built-in set 0 to 3 ("tutorial.lvl" ...); "" for any other index.
const char* GameSession_builtInLevelSetFileName(uint32_t index);

// The boolean settings with the values they hold until the preferences file says otherwise: the one
// table of their defaults, which the session stores at start and readers fall back to.
struct GameSessionBooleanDefault {
    const char* key;
    bool value;
};
constexpr GameSessionBooleanDefault GAME_SESSION_BOOLEAN_DEFAULTS[] = {
    {"play_sound", true},  {"play_music", true},    {"integer_scale", false},   {"linear_filter", false},
    {"fullscreen", false}, {"vsync_window", false}, {"vsync_fullscreen", true},
};
// The default of a boolean setting of that table; false for any other key.
bool GameSession_booleanDefault(const char* key);

// The built-in bindings: arrows, Space, P, and two gamepad models.
void GameSession_makeDefaultBindings(InputMap& map);
// The file name (without folder) a set of that name gets in the support folder before numbering:
// path separators and control bytes become "_", and the name's last extension is dropped.
std::string GameSession_levelSetFileBase(const char* name);
