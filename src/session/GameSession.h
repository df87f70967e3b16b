#pragma once

#include "data/AssociativeArray.h"
#include "framework/ResourceManager.h"
#include "input/InputMap.h"
#include "model/LevelSetModel.h"
#include "model/Replay.h"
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
    // The set chosen in the main menu: the one the editor edits and the one play plays.
    uint32_t selectedLevelSetIndex = 0;
    // What the editor's test play plays: a copy of the edited set, handed over by the editor. Play names
    // its set through GameSession_activeLevelSet, never by keeping a pointer, so that no change to the
    // listed sets (delete, replace, rename) or to the editor's own copy can leave play on a set that has
    // gone.
    std::unique_ptr<LevelSetModel> testLevelSet;
    uint32_t activeLevelIndex = 0; // the level play starts at
    bool testingLevel = false;     // play was started by the editor's test item
    // A test that plays itself from this replay (the editor's check found it) until a key takes over; the
    // gameplay screen takes it when the test starts.
    std::unique_ptr<Replay> testSolution;
    bool settingsFromGame = false;     // the settings screen was opened from play
    bool unsavedEditorChanges = false; // the editor holds changes not yet saved
    // The game that just ended set a new best score of the set: the main menu says so until it is left.
    bool newBestScore = false;
    int64_t lastGameScore = 0;

    // False when there is no home folder: the preferences are then neither read nor written.
    bool hasHomeFolder = true;
    // Only the first built-in set has been read so far (GameSession_readRemainingLevelSets reads the rest).
    bool levelSetsPending = false;

    ~GameSession() override;
};

// Which level sets GameSession_create reads: all of them, or only the first built-in set (the one the
// main menu shows first) so that the first frame need not wait for the others; levelSetCount is then 1
// until GameSession_readRemainingLevelSets has read the others (with the messages of a full read).
enum GameSessionLevelSets { GAME_SESSION_READ_ALL_SETS, GAME_SESSION_READ_FIRST_SET };
std::unique_ptr<GameSession> GameSession_create(GameSessionLevelSets read = GAME_SESSION_READ_ALL_SETS);
// Reads the sets a session created with GAME_SESSION_READ_FIRST_SET left; nothing when none are left.
void GameSession_readRemainingLevelSets(GameSession& session);
void GameSession_savePreferences(GameSession& session);
void GameSession_saveControlBindings(GameSession& session);
// Writes the set's file into the support folder under a path no listed set uses, then takes the set and
// saves the preferences. Answers false, leaving the set with the caller and listing nothing, when all 28
// slots are taken, when there is no home folder or when the file cannot be written; the last two put an
// error line into *failure when it is given, and print it to standard error otherwise.
bool GameSession_addLevelSet(GameSession& session, std::unique_ptr<LevelSetModel>& levelSet,
                             std::string* failure = nullptr);
void GameSession_deleteLevelSet(GameSession& session, uint32_t index);
bool GameSession_replaceLevelSetAtIndex(GameSession& session, uint32_t index,
                                        std::unique_ptr<LevelSetModel> levelSet);
void GameSession_levelSetNameUpdated(GameSession& session, uint32_t index);
// The set at selectedLevelSetIndex, or nullptr when the index lies beyond the sets (or its slot is empty).
LevelSetModel* GameSession_selectedLevelSet(const GameSession& session);
// The set play plays, looked up each time: the test copy during the editor's test play, otherwise the
// selected set (nullptr when there is none).
LevelSetModel* GameSession_activeLevelSet(const GameSession& session);
// The resource file of built-in set 0 to 3 ("tutorial.lvl" ...); "" for any other index.
const char* GameSession_builtInLevelSetFileName(uint32_t index);

// Enters full screen on the window's display (true) or leaves it (false), and records the mode the window
// is now in as the "fullscreen" preference: every change of mode goes through here, so the preference
// and the settings screen always tell the window's mode.
void GameSession_setFullScreen(GameSession& session, bool fullScreen);

// The built-in bindings: arrows, Space, P, and two gamepad models.
void GameSession_makeDefaultBindings(InputMap& map);
// Puts the built-in bindings back in place of every binding of the session's map (the map stays the same
// object, so every screen's controller sees the change) and saves them.
void GameSession_restoreDefaultBindings(GameSession& session);
// Whether the button is the Back (or Select) button of a gamepad model with built-in bindings.
bool GameSession_isGamepadBackButton(uint32_t vendorID, uint32_t productID, uint32_t buttonID);
// The file name (without folder) a set of that name gets in the support folder before numbering:
// path separators and control bytes become "_", and the name's last extension is dropped.
std::string GameSession_levelSetFileBase(const char* name);
