/*
 * Holds the game's session: preferences, control bindings, the resource manager and the level
 * sets, with the four built-in sets first and the imported ones after them. GameSession_create
 * sets the boolean defaults, reads the preferences file and builds the input map from its
 * "input_map" entry, then reads the level sets, either all of them or only the first; in the
 * second case GameSession_readRemainingLevelSets reads the rest later. Imported sets are listed in
 * an associative array of name to file path, stored as the "imported_levels" preference. Entry i
 * of that list belongs to slot GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT + i of levelSets, and each
 * function that changes the list keeps the two in step and then saves the preferences file.
 */
#include "session/GameSession.h"

#include "data/DataSerializationContext.h"
#include "data/JSONDeserializationContext.h"
#include "data/JSONSerializationContext.h"
#include "framework/StringUtilities.h"
#include "input/InputBindings.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "model/LevelFileIO.h"
#include "session/GameSessionProgress.h"
#include "session/GameSessionResources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct BuiltInLevelSet {
    const char* name;
    const char* fileName;
};

// Position in this table is the set's index in levelSets; index 0 is the only set read when
// reading is deferred.
const BuiltInLevelSet BUILT_IN_LEVEL_SETS[GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT] = {
    {"Tutorial", "tutorial.lvl"},
    {"Easy Levels", "easy.lvl"},
    {"Intermediate Levels", "intermediate.lvl"},
    {"Advanced Levels", "advanced.lvl"},
};

constexpr size_t PATH_BUFFER_SIZE = 4096;

// The gamepad models with built-in bindings, by the numbers their drivers give axes and buttons.
struct GamepadDefault {
    uint32_t vendorID;
    uint32_t productID;
    int32_t horizontalAxis;
    int32_t verticalAxis;
    int32_t jumpButton;
    int32_t actionButton;
    int32_t pauseButton;
    // Unsigned, unlike the other button numbers, because GameSession_isGamepadBackButton compares
    // it with an unsigned button ID.
    uint32_t backButton; // Back or Select: cancels waiting for a control on the controls screen
};
constexpr GamepadDefault GAMEPAD_DEFAULTS[] = {
    {0x045E, 0x028E, 0, 1, 0, 2, 7, 6}, // Microsoft Xbox 360 controller
    {0x054C, 0x05C4, 6, 7, 1, 0, 9, 8}, // Sony DualShock 4
};

// HOME names the configuration folder; without it, fall back to the password database, and without
// that there is nowhere to keep preferences.
bool ensureHomeFolder() {
    // An existing HOME is left as it is. Otherwise HOME is set from the password database, so that
    // later reads of HOME, such as supportFolder here, find the same folder. The answer is false
    // when setenv fails.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return true;
    }
    struct passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') {
        return false;
    }
    return setenv("HOME", entry->pw_dir, 1) == 0;
}

void setBoolean(Preferences& preferences, const char* name, bool value) {
    Preferences_set(preferences, name, valueCreateBoolean(value));
}

// Runs after GameSession_create has set the boolean defaults. When there is no home folder, no
// file, no readable JSON or no top-level hash table, nothing is imported and the defaults stand.
void loadPreferencesFile(GameSession& session) {
    char path[PATH_BUFFER_SIZE];
    if (!session.hasHomeFolder ||
        Preferences_getFilePath(GAME_SESSION_PREFERENCES_FILE_NAME, path, sizeof path) < 0) {
        return;
    }
    auto context = JSONDeserializationContext_createWithFile(path);
    if (context == nullptr || context->status != 0) {
        return;
    }
    const DataValue value = DataValue_deserialize(*context);
    if (context->status == 0 && value.type == DATA_TYPE_HASH_TABLE && value.value.hashTable != nullptr) {
        Preferences_import(*session.preferences, *value.value.hashTable);
    }
}

// Falls back to the default bindings when there is no "input_map" entry, when its context reports
// an error, or when deserialization yields no map.
void loadInputMap(GameSession& session) {
    const DataValue* stored = Preferences_get(*session.preferences, "input_map");
    if (stored != nullptr) {
        auto context = DataDeserializationContext_create(*stored);
        if (context->status == 0) {
            session.inputMap = InputMap_deserialize(*context);
        }
    }
    if (session.inputMap == nullptr) {
        session.inputMap = InputMap_create();
        GameSession_makeDefaultBindings(*session.inputMap);
    }
}

// Reads built-in sets first to end - 1 into their slots; the sets before them are in place.
void loadBuiltInLevelSets(GameSession& session, uint32_t first, uint32_t end) {
    for (uint32_t i = first; i < end; i++) {
        const BuiltInLevelSet& builtIn = BUILT_IN_LEVEL_SETS[i];
        session.levelSets[i] = LevelFileIO_createLevelSetFromFile(builtIn.fileName, builtIn.name);
        if (session.levelSets[i] == nullptr) {
            // Keep the game playable: an empty level stands in for a set that could not be read.
            std::fprintf(stderr, "Error: Couldn't load %s as a level file\n", builtIn.fileName);
            session.levelSets[i] = LevelSetModel_create(builtIn.name);
            LevelSetModel_addLevelAtIndex(*session.levelSets[i], LevelModel_create(), 0);
        }
    }
    // Callers read slots in order. For example, a deferred start reads 0 to 1 and leaves the count
    // at 1, and the later call reads 1 to GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT.
    session.levelSetCount = end;
}

// Reads each listed path into the slot after the built-ins and the sets read before it. An entry
// that cannot be read, that has no path, or that lies beyond the free slots is deleted from the
// list. The pruned list reaches the preferences only at the next storeImportedLevelSets.
void loadImportedLevelSets(GameSession& session) {
    const DataValue* stored = Preferences_get(*session.preferences, "imported_levels");
    const AssociativeArray* table = stored != nullptr ? valueGetAssociativeArray(stored) : nullptr;
    session.importedLevelSets = table != nullptr ? associativeArrayCopy(*table) : associativeArrayCreate();
    AssociativeArray& imported = *session.importedLevelSets;
    constexpr size_t maxImported = GAME_SESSION_MAX_LEVEL_SETS - GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT;
    size_t i = 0;
    while (i < associativeArrayGetCount(imported)) {
        const char* path = valueGetString(associativeArrayGetValueAtIndex(imported, i));
        std::unique_ptr<LevelSetModel> set;
        if (i < maxImported && path != nullptr) {
            set = LevelFileIO_createLevelSetFromFile(path, associativeArrayGetKeyAtIndex(imported, i));
        }
        if (set == nullptr) {
            // i is not advanced, because the next entry has moved down to position i; this keeps
            // entry i paired with slot GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT + i.
            associativeArrayDelete(imported, i);
            continue;
        }
        session.levelSets[GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT + i] = std::move(set);
        session.levelSetCount++;
        i++;
    }
}

// The store keeps its own copy of the table.
void storeImportedLevelSets(GameSession& session) {
    Preferences_set(*session.preferences, "imported_levels",
                    valueCreateAssociativeArray(session.importedLevelSets.get(), false, false));
}

// Empty when HOME is missing or empty. Otherwise Shell_getSupportPath also creates the folder.
std::string supportFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return std::string();
    }
    const char* folder = Shell_getSupportPath(GAME_SESSION_SUPPORT_FOLDER_NAME);
    return folder != nullptr ? std::string(folder) : std::string();
}

// A stored path is only ours to delete when it names a file directly inside the support folder.
bool isInsideSupportFolder(const std::string& path) {
    // Example with folder F: F/a.lvl passes. F2/a.lvl fails the separator check, F/sub/a.lvl fails
    // the inner slash check, and F/ alone fails the length check.
    std::string folder = supportFolder();
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/') {
        return false;
    }
    std::string fileName = path.substr(folder.size() + 1);
    return fileName.find('/') == std::string::npos && fileName != "." && fileName != "..";
}

// An exact string comparison against every listed path; paths that differ only in spelling, such
// as a doubled slash, count as different.
bool isListedPath(const GameSession& session, const char* path) {
    const AssociativeArray& imported = *session.importedLevelSets;
    for (size_t i = 0; i < associativeArrayGetCount(imported); i++) {
        const char* listed = valueGetString(associativeArrayGetValueAtIndex(imported, i));
        if (listed != nullptr && std::strcmp(listed, path) == 0) {
            return true;
        }
    }
    return false;
}

bool fileExists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

} // namespace

GameSession::~GameSession() {
    inputMap.reset();
    preferences.reset();
    resourceManager.reset();
    importedLevelSets.reset();
    for (auto& set : levelSets) {
        set.reset();
    }
}

// Does nothing after its first call or after a full start, because the flag is cleared before
// reading. It reads from the current count, which is 1 after a deferred start.
void GameSession_readRemainingLevelSets(GameSession& session) {
    if (!session.levelSetsPending) {
        return;
    }
    session.levelSetsPending = false;
    loadBuiltInLevelSets(session, session.levelSetCount, GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT);
    loadImportedLevelSets(session);
}

// Order matters: the home folder is settled before the preferences file is looked up, the file is
// read before the input map because the map comes from it, and the level sets come last because
// the imported list also comes from the preferences.
std::unique_ptr<GameSession> GameSession_create(GameSessionLevelSets read) {
    auto session = std::make_unique<GameSession>();
    session->preferences = Preferences_create();
    Preferences& preferences = *session->preferences;
    for (const PreferencesBooleanDefault& preference : PREFERENCES_BOOLEAN_DEFAULTS) {
        setBoolean(preferences, preference.key, preference.value);
    }

    session->hasHomeFolder = ensureHomeFolder();
    loadPreferencesFile(*session);
    loadInputMap(*session);

    session->resourceManager = ResourceManager_create();
    GameSession_registerResourceTypes(*session->resourceManager);

    if (read == GAME_SESSION_READ_FIRST_SET) {
        loadBuiltInLevelSets(*session, 0, 1);
        session->levelSetsPending = true;
    } else {
        loadBuiltInLevelSets(*session, 0, GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT);
        loadImportedLevelSets(*session);
    }

    session->selectedLevelSetIndex = 0;
    session->activeLevelIndex = 0;
    session->testingLevel = false;
    session->settingsFromGame = false;
    session->unsavedEditorChanges = false;
    return session;
}

// Without a home folder or a file path, nothing is saved and nothing is reported. The parent
// folder of the file is created first, and the mkdir result is not checked.
void GameSession_savePreferences(GameSession& session) {
    char path[PATH_BUFFER_SIZE];
    if (!session.hasHomeFolder ||
        Preferences_getFilePath(GAME_SESSION_PREFERENCES_FILE_NAME, path, sizeof path) < 0) {
        return;
    }
    // A fresh account may have no configuration folder yet; without it the save could never succeed.
    std::string folder(path);
    folder.resize(folder.rfind('/'));
    mkdir(folder.c_str(), 0700);

    auto context = JSONSerializationContext_create();
    const DataValue wrapper = valueCreateHashTable(Preferences_export(*session.preferences));
    DataValue_serialize(&wrapper, *context);
    JSONEmitterError error;
    if (!JSONSerializationContext_writeToFile(*context, JSON_EMIT_INDENTED, path, &error)) {
        std::fprintf(stderr, "Error: Couldn't save settings: %s (%d)\n",
                     error.description != nullptr ? error.description : "", error.status);
    }
}

// Replaces the "input_map" entry only when serialization gives a result. The whole preferences
// file is written either way.
void GameSession_saveControlBindings(GameSession& session) {
    auto context = DataSerializationContext_create();
    InputMap_serialize(*session.inputMap, *context);
    const DataValue* result = DataSerializationContext_result(*context);
    if (result != nullptr) {
        Preferences_set(*session.preferences, "input_map", *result);
    }
    GameSession_savePreferences(session);
}

// Worked example: "Maps/One.v2" becomes "Maps_One" after the slash is replaced and the last
// extension is cut, "a.b.c" becomes "a.b", and ".hidden" stays ".hidden". A null name gives an
// empty base.
std::string GameSession_levelSetFileBase(const char* name) {
    std::string safe(name != nullptr ? name : "");
    for (char& c : safe) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) {
            c = '_';
        }
    }
    // The last '.' starts the extension, unless it is the first character (".hidden" keeps its name).
    size_t dot = safe.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        safe.resize(dot);
    }
    return safe;
}

// Answers false without a message for a null set or a full table. On any failure the caller keeps
// levelSet. On success the set is moved into the session, leaving the caller's pointer empty.
bool GameSession_addLevelSet(GameSession& session, std::unique_ptr<LevelSetModel>& levelSet,
                             std::string* failure) {
    if (levelSet == nullptr || session.levelSetCount >= GAME_SESSION_MAX_LEVEL_SETS) {
        return false;
    }
    // A failure text goes to *failure when the caller gave one; otherwise it is printed to stderr.
    auto fail = [failure](const std::string& line) {
        if (failure != nullptr) {
            *failure = line;
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        return false;
    };
    std::string folder = supportFolder();
    if (folder.empty()) {
        return fail("Error: Couldn't save " + levelSet->name + ": there is no home folder");
    }
    // A path is free when no file has it and no listed set names it (its file may have gone meanwhile):
    // two sets must never share one file.
    std::string base = GameSession_levelSetFileBase(levelSet->name.c_str());
    char path[PATH_BUFFER_SIZE];
    snprintf_safe(path, sizeof path, "%s/%s.lvl", folder.c_str(), base.c_str());
    // For example, when Set.lvl exists, Set-1.lvl is tried next, then Set-2.lvl, until a name is
    // neither on disk nor in the list.
    for (unsigned int n = 1; fileExists(path) || isListedPath(session, path); n++) {
        snprintf_safe(path, sizeof path, "%s/%s-%u.lvl", folder.c_str(), base.c_str(), n);
    }
    // Listed only once its file is written, so that it is still there after the next start.
    if (!LevelFileIO_writeLevelSetToFile(*levelSet, path)) {
        return fail("Error: Couldn't save " + levelSet->name + " to " + path);
    }
    // The reference is taken before the move, because the name is still needed after levelSet is
    // emptied.
    LevelSetModel& set = *levelSet;
    // The new slot is levelSetCount, which equals the built-in count plus the list length, so the
    // entry appended next lines up with it.
    session.levelSets[session.levelSetCount++] = std::move(levelSet);
    associativeArrayAppend(*session.importedLevelSets, set.name.c_str(),
                           valueCreateString(path, DATA_VALUE_MEASURE_LENGTH, true, true));
    storeImportedLevelSets(session);
    GameSession_savePreferences(session);
    return true;
}

// Built-in indices and indices past the end are ignored.
void GameSession_deleteLevelSet(GameSession& session, uint32_t index) {
    if (index < GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT || index >= session.levelSetCount) {
        return;
    }
    // Its file name may be given to a later set, which must not inherit the progress.
    GameSession_forgetProgress(session, index);
    session.levelSets[index].reset();
    size_t entry = index - GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT;
    const char* path = valueGetString(associativeArrayGetValueAtIndex(*session.importedLevelSets, entry));
    // Only files the game wrote into the support folder are removed; a listed path outside it is
    // left on disk.
    if (path != nullptr && isInsideSupportFolder(path)) {
        unlink(path);
    }
    associativeArrayDelete(*session.importedLevelSets, entry);
    for (uint32_t i = index; i + 1 < session.levelSetCount; i++) {
        session.levelSets[i] = std::move(session.levelSets[i + 1]);
    }
    session.levelSetCount--;
    // For example, with 6 sets and the last one selected, deleting index 5 leaves 5 sets and
    // selects index 4.
    if (session.selectedLevelSetIndex >= session.levelSetCount) {
        session.selectedLevelSetIndex = session.levelSetCount - 1;
    }
    storeImportedLevelSets(session);
    GameSession_savePreferences(session);
}

// Only imported sets can be replaced. On a false answer the caller's set is dropped, because it
// was passed by value.
bool GameSession_replaceLevelSetAtIndex(GameSession& session, uint32_t index,
                                        std::unique_ptr<LevelSetModel> levelSet) {
    if (index < GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT || index >= session.levelSetCount ||
        levelSet == nullptr) {
        return false;
    }
    const char* path = valueGetString(associativeArrayGetValueAtIndex(
        *session.importedLevelSets, index - GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT));
    // The file is written first: when it cannot be, the session keeps the set that matches the file, so
    // that the editor's "revert" still means the last save.
    if (path == nullptr || !LevelFileIO_writeLevelSetToFile(*levelSet, path)) {
        return false;
    }
    session.levelSets[index] = std::move(levelSet);
    // Progress is trimmed against the new set only after it is in its slot.
    GameSession_trimProgress(session, index);
    return true;
}

// Only imported sets are listed by name, so built-in indices are ignored.
void GameSession_levelSetNameUpdated(GameSession& session, uint32_t index) {
    if (index < GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT || index >= session.levelSetCount) {
        return;
    }
    size_t entry = index - GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT;
    const char* path = valueGetString(associativeArrayGetValueAtIndex(*session.importedLevelSets, entry));
    // path points into the entry that is about to be replaced, so it is copied first.
    std::string copied = path != nullptr ? path : "";
    associativeArrayReplace(*session.importedLevelSets, entry, session.levelSets[index]->name.c_str(),
                            valueCreateString(copied.c_str(), DATA_VALUE_MEASURE_LENGTH, true, true));
    storeImportedLevelSets(session);
    GameSession_savePreferences(session);
}

// Null when the selected index lies outside the sets read so far.
LevelSetModel* GameSession_selectedLevelSet(const GameSession& session) {
    return session.selectedLevelSetIndex < session.levelSetCount
               ? session.levelSets[session.selectedLevelSetIndex].get()
               : nullptr;
}

// While a level is being tested, its set takes precedence over the selected one.
LevelSetModel* GameSession_activeLevelSet(const GameSession& session) {
    if (session.testingLevel && session.testLevelSet != nullptr) {
        return session.testLevelSet.get();
    }
    return GameSession_selectedLevelSet(session);
}

const char* GameSession_builtInLevelSetFileName(uint32_t index) {
    return index < GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT ? BUILT_IN_LEVEL_SETS[index].fileName : "";
}

// The up arrow is bound to both "up" and "action". On each known gamepad, "left" and "up" take the
// axis side given false, and "right" and "down" take the side given true.
void GameSession_makeDefaultBindings(InputMap& map) {
    struct KeyDefault {
        const char* action;
        int32_t keyCode;
    };
    const KeyDefault keys[] = {{"left", KEYCODE_LEFT}, {"right", KEYCODE_RIGHT}, {"down", KEYCODE_DOWN},
                               {"up", KEYCODE_UP},     {"jump", KEYCODE_SPACE},  {"action", KEYCODE_UP},
                               {"pause", KEYCODE_P}};
    for (const KeyDefault& key : keys) {
        InputMap_bindKey(map, Atom_fromString(key.action), key.keyCode);
    }

    for (const GamepadDefault& pad : GAMEPAD_DEFAULTS) {
        InputBindings_bindAxisSide(map, Atom_fromString("left"), pad.vendorID, pad.productID,
                                   pad.horizontalAxis, false);
        InputBindings_bindAxisSide(map, Atom_fromString("right"), pad.vendorID, pad.productID,
                                   pad.horizontalAxis, true);
        InputBindings_bindAxisSide(map, Atom_fromString("down"), pad.vendorID, pad.productID,
                                   pad.verticalAxis, true);
        InputBindings_bindAxisSide(map, Atom_fromString("up"), pad.vendorID, pad.productID, pad.verticalAxis,
                                   false);
        InputMap_bindButton(map, Atom_fromString("jump"), pad.vendorID, pad.productID, pad.jumpButton);
        InputMap_bindButton(map, Atom_fromString("action"), pad.vendorID, pad.productID, pad.actionButton);
        InputMap_bindButton(map, Atom_fromString("pause"), pad.vendorID, pad.productID, pad.pauseButton);
    }
}

// Clears keys, key modifiers and gamepads alike before rebinding, then writes the result to the
// preferences file.
void GameSession_restoreDefaultBindings(GameSession& session) {
    InputMap& map = *session.inputMap;
    map.keyboardBindings.clear();
    map.keyModifierBindings.clear();
    map.gamepadMaps.clear();
    GameSession_makeDefaultBindings(map);
    GameSession_saveControlBindings(session);
}

// Only the first entry matching the model is checked; any model without built-in bindings answers
// false.
bool GameSession_isGamepadBackButton(uint32_t vendorID, uint32_t productID, uint32_t buttonID) {
    for (const GamepadDefault& pad : GAMEPAD_DEFAULTS) {
        if (pad.vendorID == vendorID && pad.productID == productID) {
            return pad.backButton == buttonID;
        }
    }
    return false;
}

void GameSession_setFullScreen(GameSession& session, bool fullScreen) {
    if (fullScreen) {
        Shell_enterFullScreen(Shell_getDisplayIndexFromWindow());
    } else {
        Shell_exitFullScreen();
    }
    // Records what the shell reports after the request, not the request itself. The preference
    // changes only in memory here; the file is written by the next save.
    setBoolean(*session.preferences, "fullscreen", Shell_isFullScreen());
}
