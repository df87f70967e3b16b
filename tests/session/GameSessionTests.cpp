/*
 * Tests GameSession, its preferences store and the progress it keeps, each against a freshly made
 * HOME and working folder, so every session reads and writes only files the test controls. Most
 * tests build a session, change it through the GameSession_ functions, then build a second session
 * from the same files to see what was written, as the next start of the game would. SessionTest
 * owns the folders and the environment, and ProgressTest adds six-level built-in set files on top
 * of it. The last tests drive a Preferences store with no session around it.
 */
#include "data/DataSerializationContext.h"
#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"
#include "session/GameSession.h"
#include "session/GameSessionProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test runs with HOME and the working directory (the resource folder) in fresh temporary folders.
class SessionTest : public testing::Test {
  protected:
    // Temporary folder set as HOME; the preferences file and the support folder of imported sets
    // both sit under its .config folder.
    std::string home;
    // Temporary folder made the working directory; built-in set files are looked up here by bare
    // name, which is where ProgressTest writes them.
    std::string resources;
    // HOME as it was before the test, put back in TearDown.
    std::string savedHome;
    // Working directory before the test, so TearDown can return to it before deleting the
    // temporary folders.
    char previousDirectory[4096] = {};

    // mkdtemp replaces the XXXXXX in its argument in place, which is why the patterns are writable
    // char arrays and not string literals; HOME must point at the new folder before any session is
    // created.
    void SetUp() override {
        char homePattern[] = "/tmp/fs-session-home-XXXXXX";
        char resourcePattern[] = "/tmp/fs-session-res-XXXXXX";
        home = mkdtemp(homePattern);
        resources = mkdtemp(resourcePattern);
        const char* old = std::getenv("HOME");
        savedHome = old != nullptr ? old : "";
        setenv("HOME", home.c_str(), 1);
        // A fatal failure here ends SetUp, and googletest then skips the test body.
        ASSERT_NE(getcwd(previousDirectory, sizeof previousDirectory), nullptr);
        ASSERT_EQ(chdir(resources.c_str()), 0);
    }

    void TearDown() override {
        // Leaving the temporary folder first keeps the process out of a folder that the next line
        // removes.
        ASSERT_EQ(chdir(previousDirectory), 0);
        setenv("HOME", savedHome.c_str(), 1);
        // The single quotes keep the shell from splitting the paths; mkdtemp names contain no
        // quote characters.
        std::system(("rm -rf '" + home + "' '" + resources + "'").c_str());
    }

    // The preferences file lies directly in .config, beside the support folder, whose name has no
    // suffix.
    std::string preferencesPath() const { return home + "/.config/floodspireclassic_preferences.json"; }
    std::string supportPath() const { return home + "/.config/floodspireclassic"; }

    // Raw text lets a test check which keys reached the file without parsing it.
    std::string readPreferencesText() const {
        std::ifstream in(preferencesPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // mkdir fails harmlessly once .config exists; the temporary ofstream closes at the end of the
    // statement, so the text is on disk before the next session reads it.
    void writePreferencesText(const std::string& text) const {
        mkdir((home + "/.config").c_str(), 0700);
        std::ofstream(preferencesPath()) << text;
    }

    // A quiet session: the built-in sets are missing in these folders and their errors are expected.
    std::unique_ptr<GameSession> createSession() const {
        // The captured text is taken and thrown away, so expected load errors do not clutter the
        // test output.
        testing::internal::CaptureStderr();
        auto session = GameSession_create();
        testing::internal::GetCapturedStderr();
        return session;
    }

    // A set with one empty level, the smallest set that can be written to a file and read back.
    static std::unique_ptr<LevelSetModel> setNamed(const char* name) {
        auto set = LevelSetModel_create(name);
        LevelSetModel_addLevelAtIndex(*set, LevelModel_create(), 0);
        return set;
    }

    // True for folders as well as files, since stat succeeds on both.
    static bool fileExists(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
};

// With no built-in set files and no preferences file, the session must still come up with its
// defaults, and its first save must write only the settings.
TEST_F(SessionTest, DefaultsAndFirstSave) {
    testing::internal::CaptureStderr();
    auto session = GameSession_create();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Error: Couldn't load tutorial.lvl as a level file"), std::string::npos);

    // Four built-in sets and no imported ones, because the support folder is new.
    ASSERT_EQ(session->levelSetCount, 4u);
    EXPECT_EQ(session->levelSets[1]->name, "Easy Levels");
    EXPECT_EQ(session->levelSets[3]->levelCount, 1u) << "an unreadable built-in set becomes one empty level";
    EXPECT_EQ(session->selectedLevelSetIndex, 0u);
    EXPECT_FALSE(session->testingLevel || session->settingsFromGame || session->unsavedEditorChanges);

    const Preferences& preferences = *session->preferences;
    EXPECT_TRUE(Preferences_getBoolean(preferences, "play_sound"));
    EXPECT_TRUE(Preferences_getBoolean(preferences, "vsync_fullscreen"));
    EXPECT_FALSE(Preferences_getBoolean(preferences, "fullscreen"));
    // The default bindings live in the input map without being stored, as checked by the codes
    // below taken as given.
    EXPECT_EQ(Preferences_get(preferences, "input_map"), nullptr);
    EXPECT_TRUE(InputMap_isKeyBound(*session->inputMap, Atom_fromString("pause"), 19));
    EXPECT_TRUE(InputMap_isKeyBound(*session->inputMap, Atom_fromString("action"), 82));
    EXPECT_TRUE(InputMap_isAxisBound(*session->inputMap, Atom_fromString("left"), 0x054C, 0x05C4, 6));
    EXPECT_TRUE(InputMap_isButtonBound(*session->inputMap, Atom_fromString("pause"), 0x045E, 0x028E, 7));

    // Only the boolean settings are written: bindings are saved by
    // GameSession_saveControlBindings, and no set was imported.
    GameSession_savePreferences(*session);
    std::string text = readPreferencesText();
    for (const char* key : {"play_sound", "play_music", "integer_scale", "linear_filter", "fullscreen",
                            "vsync_window", "vsync_fullscreen"}) {
        // Searching for the key in quotes keeps a key from matching inside a longer one.
        EXPECT_NE(text.find(std::string("\"") + key + "\""), std::string::npos) << key;
    }
    EXPECT_EQ(text.find("input_map"), std::string::npos);
    EXPECT_EQ(text.find("imported_levels"), std::string::npos);
}

// Three sessions in turn: the first stores a changed setting and a key the game does not use, the
// second only loads and saves, and the third checks that both lived through that untouched load
// and save.
TEST_F(SessionTest, StoredValuesAndUnknownKeysSurviveASave) {
    {
        auto session = createSession();
        // false is the opposite of play_music's default, so reading false later proves the stored
        // value was used.
        Preferences_set(*session->preferences, "play_music", valueCreateBoolean(false));
        // The store copies what it is given; the caller's value stays the caller's.
        const DataValue text = valueCreateString("kept", DATA_VALUE_MEASURE_LENGTH, true, true);
        Preferences_set(*session->preferences, "someone_elses_key", text);
        GameSession_savePreferences(*session);
    }
    {
        auto session = createSession();
        EXPECT_FALSE(Preferences_getBoolean(*session->preferences, "play_music"));
        GameSession_savePreferences(*session);
    }
    auto session = createSession();
    const DataValue* kept = Preferences_get(*session->preferences, "someone_elses_key");
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(valueGetString(kept), "kept");
    EXPECT_FALSE(Preferences_getBoolean(*session->preferences, "play_music"));
}

// Every boolean setting is read one way: a stored boolean as it stands, anything else (a number, a
// string, nothing) as the setting's default, so the settings screen shows what the game does.
TEST_F(SessionTest, BooleanSettingsReadTheirDefaultForAMissingOrMistypedValue) {
    struct Stored {
        const char* json; // the type and value as the file holds them; nullptr: the key is absent
        int expected;     // 1 true, 0 false, -1 the setting's default
    };
    // The row with type DATA_TYPE_BOOLEAN and value 1 checks that a matching type name is not
    // enough: the value itself must be a boolean.
    const Stored stored[] = {{"\"DATA_TYPE_BOOLEAN\", true", 1},
                             {"\"DATA_TYPE_BOOLEAN\", false", 0},
                             {"\"DATA_TYPE_INT32\", 1", -1},
                             {"\"DATA_TYPE_INT32\", 0", -1},
                             {"\"DATA_TYPE_BOOLEAN\", 1", -1},
                             {"\"DATA_TYPE_STRING\", \"yes\"", -1},
                             {nullptr, -1}};
    // The same seven keys that the first save writes, with their defaults.
    const struct {
        const char* key;
        bool defaultValue;
    } settings[] = {{"play_sound", true},      {"play_music", true},  {"integer_scale", false},
                    {"linear_filter", false},  {"fullscreen", false}, {"vsync_window", false},
                    {"vsync_fullscreen", true}};
    // Seven settings by seven stored forms: 49 sessions, each started after the file has been
    // rewritten.
    for (const auto& setting : settings) {
        for (const Stored& value : stored) {
            SCOPED_TRACE(std::string(setting.key) + " = " +
                         (value.json != nullptr ? value.json : "(missing)"));
            // For play_sound and the INT32 row the file reads ["structure", ["play_sound",
            // "DATA_TYPE_INT32", 1]]: a structure holds flat triples of key, type name and value.
            writePreferencesText(value.json != nullptr ? std::string("[\"structure\", [\"") + setting.key +
                                                             "\", " + value.json + "]]"
                                                       : std::string("[\"structure\", []]"));
            auto session = createSession();
            // For integer_scale with stored INT32 1 the row gives -1, so the expectation is the
            // default false and the 1 is not read as true.
            const bool expected = value.expected < 0 ? setting.defaultValue : value.expected == 1;
            EXPECT_EQ(Preferences_getBoolean(*session->preferences, setting.key), expected);
            EXPECT_EQ(Preferences_booleanDefault(setting.key), setting.defaultValue);
        }
    }
    // A store the session never filled reads the same defaults.
    auto bare = Preferences_create();
    // An INT32 1 reads as true here only because true is play_music's default; the next line shows
    // a key with no default reading false.
    Preferences_set(*bare, "play_music", valueCreateInt32(1));
    EXPECT_TRUE(Preferences_getBoolean(*bare, "play_music"));
    EXPECT_FALSE(Preferences_getBoolean(*bare, "not_a_setting"));
}

// Cut-off JSON, an array of booleans, an empty file and a lone string: each must leave the
// defaults and still let the built-in sets load.
TEST_F(SessionTest, DamagedPreferencesLeaveTheDefaults) {
    for (const char* text : {"{\"play_sound\": fals", "[true, false]", "", "\"just a string\""}) {
        writePreferencesText(text);
        auto session = createSession();
        EXPECT_TRUE(Preferences_getBoolean(*session->preferences, "play_sound")) << text;
        EXPECT_EQ(session->levelSetCount, 4u);
    }
}

TEST_F(SessionTest, ControlBindingsRoundTripAndOldVersionsFallBack) {
    {
        auto session = createSession();
        // Clearing the action first leaves 29 as its only key, so the reload can show that 44, one
        // of its defaults, stays unbound.
        InputMap_unbindAllKeysForAction(*session->inputMap, Atom_fromString("jump"));
        InputMap_bindKey(*session->inputMap, Atom_fromString("jump"), 29);
        GameSession_saveControlBindings(*session);
    }
    // Saving the bindings writes the preferences file by itself.
    EXPECT_NE(readPreferencesText().find("input_map"), std::string::npos);
    {
        auto session = createSession();
        EXPECT_TRUE(InputMap_isKeyBound(*session->inputMap, Atom_fromString("jump"), 29));
        EXPECT_FALSE(InputMap_isKeyBound(*session->inputMap, Atom_fromString("jump"), 44));

        // A map in the old format is not read: the defaults come back.
        auto context = DataSerializationContext_create();
        context->beginStructure("input_map");
        context->writeInt16("format_version", 2);
        context->beginArray("keyboard_bindings");
        context->endArray();
        context->beginArray("gamepad_maps");
        context->endArray();
        context->endStructure();
        const DataValue* result = DataSerializationContext_result(*context);
        ASSERT_NE(result, nullptr);
        // The store keeps its own copy of the value, so the context can go at the end of the
        // block.
        Preferences_set(*session->preferences, "input_map", *result);
        // The hand-made map replaces the saved bindings in the file that the last session reads.
        GameSession_savePreferences(*session);
    }
    auto session = createSession();
    // 44 bound again shows the whole default map came back, not an empty one.
    EXPECT_TRUE(InputMap_isKeyBound(*session->inputMap, Atom_fromString("jump"), 44));
}

// The expected names show the rule: the part after the last dot that is not the first character
// becomes .lvl, and slashes and tabs become underscores. Tracing ../../etc/x: the last dot at
// index 4 leaves the stem ../., the slash turns it into .._., and .lvl gives .._..lvl. A name
// already taken gets -1, as the second Cave.lvl does.
TEST_F(SessionTest, FileNamesInTheSupportFolder) {
    auto session = createSession();
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"Cave.lvl", "Cave.lvl"},      {"Cave.lvl", "Cave-1.lvl"},  {".hidden", ".hidden.lvl"},
        {"a.b.c", "a.b.lvl"},          {"../../etc/x", ".._..lvl"}, {"a/b", "a_b.lvl"},
        {"tab\there", "tab_here.lvl"},
    };
    for (const Case& c : cases) {
        auto set = setNamed(c.name);
        // On success the session takes the set and empties the caller's pointer.
        ASSERT_TRUE(GameSession_addLevelSet(*session, set)) << c.name;
        EXPECT_EQ(set, nullptr);
        std::string expected = supportPath() + "/" + c.file;
        // The four built-in sets head levelSets but have no entry in the imported table, so table
        // index = last - 4; for the first case levelSetCount is 5, last is 4 and the entry is 0.
        uint32_t last = session->levelSetCount - 1;
        EXPECT_STREQ(valueGetString(associativeArrayGetValueAtIndex(*session->importedLevelSets, last - 4)),
                     expected.c_str());
        EXPECT_TRUE(fileExists(expected)) << expected;
        EXPECT_EQ(session->levelSets[last]->name, c.name);
    }
    // ls -A also counts dot files such as .hidden.lvl, so seven entries for seven cases means no
    // file went into a subfolder or elsewhere.
    EXPECT_EQ(std::system(("test $(ls -A '" + supportPath() + "' | wc -l) -eq 7").c_str()), 0)
        << "every file lies directly inside the support folder";
}

TEST_F(SessionTest, ImportedSetsReloadInOrderAndDropMissingOnes) {
    {
        auto session = createSession();
        for (const char* name : {"One", "Two", "Three"}) {
            auto set = setNamed(name);
            GameSession_addLevelSet(*session, set);
        }
    }
    // Two's file disappears between sessions, as if it had been deleted by hand.
    ASSERT_EQ(unlink((supportPath() + "/Two.lvl").c_str()), 0);
    {
        auto session = createSession();
        // Four built-in sets plus One and Three.
        ASSERT_EQ(session->levelSetCount, 6u);
        EXPECT_EQ(session->levelSets[4]->name, "One");
        EXPECT_EQ(session->levelSets[5]->name, "Three");
        // The dropped entry leaves the file at the next save of the table.
        EXPECT_NE(readPreferencesText().find("Two"), std::string::npos);
        auto set = setNamed("Four");
        GameSession_addLevelSet(*session, set);
    }
    EXPECT_EQ(readPreferencesText().find("Two"), std::string::npos);
}

// The game reads the first set alone before its first frame, and the rest after it: the end is the
// session, and the messages, of a full read.
TEST_F(SessionTest, TheFirstSetAloneFirstAndTheRestLaterGiveTheSetsOfAFullRead) {
    // The tutorial file gets two levels, the second marked by playerStartX 3, so the split read
    // can be checked to read the right file down to its second level.
    auto twoLevels = setNamed("any");
    LevelSetModel_addLevelAtIndex(*twoLevels, LevelModel_create(), 1);
    twoLevels->levels[1]->playerStartX = 3;
    ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*twoLevels, "tutorial.lvl"));
    ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*setNamed("any"), "easy.lvl"));
    // One file unreadable and one missing give the two expected messages of the later read.
    std::ofstream("advanced.lvl") << "not a level set"; // and no intermediate.lvl at all
    {
        // An imported set, so the full read covers the table too: 4 built-in plus 1.
        auto session = createSession();
        auto set = setNamed("One");
        GameSession_addLevelSet(*session, set);
    }
    auto full = createSession();
    ASSERT_EQ(full->levelSetCount, 5u);

    testing::internal::CaptureStderr();
    // Only the first set is read, and it is readable, so nothing is printed yet; the slot for the
    // second set already exists and stays empty until the rest is read.
    auto session = GameSession_create(GAME_SESSION_READ_FIRST_SET);
    const std::string firstErrors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(session->levelSetCount, 1u);
    EXPECT_TRUE(session->levelSetsPending);
    EXPECT_EQ(session->levelSets[1], nullptr);
    EXPECT_EQ(firstErrors, "");

    testing::internal::CaptureStderr();
    GameSession_readRemainingLevelSets(*session);
    const std::string laterErrors = testing::internal::GetCapturedStderr();
    // The messages come in built-in order after the silent tutorial and easy files.
    EXPECT_EQ(laterErrors, "Error: Couldn't load intermediate.lvl as a level file\n"
                           "Error: Couldn't load advanced.lvl as a level file\n");
    EXPECT_FALSE(session->levelSetsPending);
    ASSERT_EQ(session->levelSetCount, full->levelSetCount);
    // Every set of the split read must equal the full read's set at the same index, level by
    // level.
    for (uint32_t i = 0; i < full->levelSetCount; i++) {
        SCOPED_TRACE(full->levelSets[i]->name);
        const LevelSetModel& expected = *full->levelSets[i];
        const LevelSetModel& read = *session->levelSets[i];
        EXPECT_EQ(read.name, expected.name);
        ASSERT_EQ(read.levelCount, expected.levelCount);
        for (uint32_t level = 0; level < expected.levelCount; level++) {
            EXPECT_TRUE(*read.levels[level] == *expected.levels[level]) << "level " << level;
        }
    }
    EXPECT_EQ(session->levelSets[0]->levels[1]->playerStartX, 3);
    // The table keeps its one entry: reading the rest does not add the imported set again.
    EXPECT_EQ(associativeArrayGetCount(*session->importedLevelSets), 1u);
    // A second call finds nothing pending and must leave the count unchanged.
    GameSession_readRemainingLevelSets(*session);
    EXPECT_EQ(session->levelSetCount, 5u) << "nothing is read twice";
}

TEST_F(SessionTest, AtMostTwentyFourImportedSets) {
    {
        auto session = createSession();
        // 24 imported sets plus 4 built-in ones make the 28 checked below.
        for (int i = 0; i < 24; i++) {
            auto set = setNamed(("Set " + std::to_string(i)).c_str());
            ASSERT_TRUE(GameSession_addLevelSet(*session, set));
        }
        auto extra = setNamed("Too many");
        EXPECT_FALSE(GameSession_addLevelSet(*session, extra));
        // Unlike an accepted set, a refused one leaves the caller's pointer filled.
        EXPECT_NE(extra, nullptr) << "a refused set stays with the caller";
        EXPECT_EQ(session->levelSetCount, 28u);

        // A 25th table entry written by hand is dropped at start.
        associativeArrayAppend(
            *session->importedLevelSets, "Extra",
            valueCreateString((supportPath() + "/Set 0.lvl").c_str(), DATA_VALUE_MEASURE_LENGTH, true, true));
        // The store copies the table, so the session's table must be put into it and saved before
        // the next session can see the entry.
        Preferences_set(*session->preferences, "imported_levels",
                        valueCreateAssociativeArray(session->importedLevelSets.get(), false, false));
        GameSession_savePreferences(*session);
    }
    auto session = createSession();
    EXPECT_EQ(session->levelSetCount, 28u);
    // Both the sets and the table come back trimmed to 24 entries.
    EXPECT_EQ(associativeArrayGetCount(*session->importedLevelSets), 24u);
}

TEST_F(SessionTest, DeletingAndRenaming) {
    auto session = createSession();
    for (const char* name : {"A", "B", "C", "D"}) {
        auto set = setNamed(name);
        GameSession_addLevelSet(*session, set);
    }
    // Deleting the selected last set moves the selection to the new last set.
    session->selectedLevelSetIndex = 7;
    // D is the last set at index 7 and selected; after the delete the selection moves to C at 6
    // and D's file is removed.
    GameSession_deleteLevelSet(*session, 7);
    EXPECT_EQ(session->selectedLevelSetIndex, 6u);
    EXPECT_FALSE(fileExists(supportPath() + "/D.lvl"));
    // Deleting a set before the selection keeps the index number.
    session->selectedLevelSetIndex = 5;
    // After the first delete A is at 4, B at 5 and C at 6, with B selected at 5. Deleting A moves
    // B to 4 and C to 5; the selection stays 5, so it now names C.
    GameSession_deleteLevelSet(*session, 4);
    EXPECT_EQ(session->selectedLevelSetIndex, 5u);
    ASSERT_EQ(session->levelSetCount, 6u);
    EXPECT_EQ(session->levelSets[4]->name, "B");
    EXPECT_EQ(session->levelSets[5]->name, "C");

    // The name is changed in place and the session told afterwards; the reload shows the new name,
    // while the table still points at B.lvl.
    session->levelSets[4]->name = "Renamed";
    GameSession_levelSetNameUpdated(*session, 4);
    // A second session reads the files while the first is still alive.
    auto reloaded = createSession();
    ASSERT_EQ(reloaded->levelSetCount, 6u);
    EXPECT_EQ(reloaded->levelSets[4]->name, "Renamed");
    EXPECT_STREQ(valueGetString(associativeArrayGetValueAtIndex(*reloaded->importedLevelSets, 0)),
                 (supportPath() + "/B.lvl").c_str());
}

TEST_F(SessionTest, DeletingNeverRemovesFilesOutsideTheSupportFolder) {
    std::string outside = home + "/precious.lvl";
    auto keep = setNamed("Precious");
    ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*keep, outside.c_str()));
    {
        auto session = createSession();
        // An entry written by hand that points outside the support folder, then stored and saved
        // so the next session loads it.
        associativeArrayAppend(*session->importedLevelSets, "Precious",
                               valueCreateString(outside.c_str(), DATA_VALUE_MEASURE_LENGTH, true, true));
        Preferences_set(*session->preferences, "imported_levels",
                        valueCreateAssociativeArray(session->importedLevelSets.get(), false, false));
        GameSession_savePreferences(*session);
    }
    auto session = createSession();
    // The outside file reads as a level set, so it loads as a fifth set.
    ASSERT_EQ(session->levelSetCount, 5u);
    // The set leaves the session, but its file must stay where it is.
    GameSession_deleteLevelSet(*session, 4);
    EXPECT_EQ(session->levelSetCount, 4u);
    EXPECT_TRUE(fileExists(outside));
}

TEST_F(SessionTest, WithoutHomeThePasswordDatabaseNamesTheHomeFolder) {
    // TearDown sets HOME again, so unsetting it here does not reach the next test.
    unsetenv("HOME");
    auto session = createSession();
    EXPECT_TRUE(session->hasHomeFolder);
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // The session is expected to set HOME itself from the password database entry of the current
    // user.
    EXPECT_STREQ(home, getpwuid(getuid())->pw_dir);
}

TEST_F(SessionTest, ReplacingWritesTheImportedFile) {
    auto session = createSession();
    auto set = setNamed("Mine");
    GameSession_addLevelSet(*session, set);
    auto replacement = setNamed("Mine");
    LevelSetModel_addLevelAtIndex(*replacement, LevelModel_create(), 1);
    // The replacement is moved in; the file read back from the support folder must hold its two
    // levels.
    EXPECT_TRUE(GameSession_replaceLevelSetAtIndex(*session, 4, std::move(replacement)));
    auto reread = LevelFileIO_createLevelSetFromFile((supportPath() + "/Mine.lvl").c_str(), "Mine");
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->levelCount, 2u);
}

// Play looks its set up when a game starts. Whatever happened to the sets since the last game (the set
// deleted, replaced by a save, renamed, an editor's test copy handed over and dropped), the lookup names
// a set the session holds now; under AddressSanitizer a read of a set that has gone fails this test.
TEST_F(SessionTest, PlayAlwaysNamesASetTheSessionHolds) {
    // Each change is a capture-less lambda, which converts to a plain function pointer.
    struct Case {
        const char* what;
        void (*change)(GameSession& session);
        const char* expectedName;
        uint32_t expectedLevelCount;
    };
    const Case cases[] = {
        {"nothing changed", [](GameSession&) {}, "B", 1},
        {"the played set deleted: the one before it",
         [](GameSession& session) { GameSession_deleteLevelSet(session, 5); }, "A", 1},
        {"the set before it deleted: still the played one",
         [](GameSession& session) { GameSession_deleteLevelSet(session, 4); }, "B", 1},
        {"the played set replaced by a save",
         [](GameSession& session) {
             auto saved = setNamed("B");
             LevelSetModel_addLevelAtIndex(*saved, LevelModel_create(), 1);
             LevelSetModel_addLevelAtIndex(*saved, LevelModel_create(), 2);
             // ASSERT_TRUE may sit in a lambda returning void; a failure ends only the lambda, and
             // the checks after it then report the case.
             ASSERT_TRUE(GameSession_replaceLevelSetAtIndex(session, 5, std::move(saved)));
         },
         "B", 3},
        {"the played set renamed",
         [](GameSession& session) {
             session.levelSets[5]->name = "Renamed";
             GameSession_levelSetNameUpdated(session, 5);
         },
         "Renamed", 1},
        {"an editor's test copy handed over",
         [](GameSession& session) {
             // With testingLevel set and a test copy present, the active set is expected to be
             // that copy.
             session.testLevelSet = LevelSetModel_copy(*session.levelSets[5]);
             session.testLevelSet->name = "Test copy";
             session.testingLevel = true;
         },
         "Test copy", 1},
        {"the test over and its copy dropped, then the played set deleted",
         [](GameSession& session) {
             session.testLevelSet = LevelSetModel_copy(*session.levelSets[5]);
             // testingLevel stays false here, so the active set has to come from the session's own
             // sets after the delete.
             session.testLevelSet.reset(); // as the editor does when the test has ended
             GameSession_deleteLevelSet(session, 5);
         },
         "A", 1},
        {"a test without a copy plays the selected set",
         [](GameSession& session) { session.testingLevel = true; }, "B", 1},
    };
    // Each case needs a fresh session from the same files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = createSession();
        // Earlier cases left A and B in the support folder; deleting every imported set first puts
        // A at 4 and B at 5 in every case.
        while (session->levelSetCount > GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT) {
            GameSession_deleteLevelSet(*session, GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT);
        }
        for (const char* name : {"A", "B"}) {
            auto set = setNamed(name);
            ASSERT_TRUE(GameSession_addLevelSet(*session, set));
        }
        session->selectedLevelSetIndex = 5;
        // Before any change the active set is the selected slot's set itself.
        ASSERT_EQ(GameSession_activeLevelSet(*session), session->levelSets[5].get());
        c.change(*session);
        const LevelSetModel* active = GameSession_activeLevelSet(*session);
        ASSERT_NE(active, nullptr);
        // The check compares pointers, so a set with the right name but already freed cannot pass.
        const bool held = std::any_of(session->levelSets.begin(), session->levelSets.end(),
                                      [&](const auto& set) { return set.get() == active; }) ||
                          active == session->testLevelSet.get();
        EXPECT_TRUE(held);
        EXPECT_EQ(active->name, c.expectedName);
        EXPECT_EQ(active->levelCount, c.expectedLevelCount);
    }
}

TEST_F(SessionTest, AFailedReplacementKeepsTheSavedSet) {
    auto session = createSession();
    auto set = setNamed("Mine");
    GameSession_addLevelSet(*session, set);
    session->selectedLevelSetIndex = 4;
    // A folder where the file should be: the write cannot succeed, whoever runs the test.
    const std::string path = supportPath() + "/Mine.lvl";
    // mkdir fails on an existing path, so the file is removed first.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    auto replacement = setNamed("Mine");
    LevelSetModel_addLevelAtIndex(*replacement, LevelModel_create(), 1);
    EXPECT_FALSE(GameSession_replaceLevelSetAtIndex(*session, 4, std::move(replacement)));
    // The failed write leaves the one-level set in its slot and as the active set.
    EXPECT_EQ(session->levelSets[4]->levelCount, 1u);
    EXPECT_EQ(GameSession_activeLevelSet(*session)->levelCount, 1u);
    rmdir(path.c_str());
}

// ---- Progress ----

// A set of count empty levels.
std::unique_ptr<LevelSetModel> setOfLevels(const char* name, uint32_t count) {
    // Each level is added at index i, so levels are appended in order.
    auto set = LevelSetModel_create(name);
    for (uint32_t i = 0; i < count; i++) {
        LevelSetModel_addLevelAtIndex(*set, LevelModel_create(), i);
    }
    return set;
}

// Turns the flags into the indexes of completed levels, so expectations read as lists: flags
// false, false, true give {2}.
std::vector<uint32_t> completedLevels(const LevelSetProgress& progress) {
    std::vector<uint32_t> levels;
    for (uint32_t i = 0; i < progress.completed.size(); i++) {
        if (progress.completed[i]) {
            levels.push_back(i);
        }
    }
    return levels;
}

class ProgressTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Built-in sets of six levels, so that levels past the first can be completed.
        auto set = setOfLevels("built-in", 6);
        // The same six-level set under each built-in file name in the working folder.
        for (const char* name : {"tutorial.lvl", "easy.lvl", "intermediate.lvl", "advanced.lvl"}) {
            ASSERT_TRUE(LevelFileIO_writeLevelSetToFile(*set, name));
        }
    }
};

TEST_F(ProgressTest, ACompletedLevelIsOnFileAtOnce) {
    auto session = createSession();
    EXPECT_EQ(GameSession_levelSetProgress(*session, 1).completedCount, 0u);
    // Level 2 of the easy set at index 1.
    GameSession_recordLevelCompleted(*session, session->levelSets[1].get(), 2);
    // Nothing else saves: a second session reading the file sees the level, as after a crash.
    auto reread = createSession();
    const LevelSetProgress progress = GameSession_levelSetProgress(*reread, 1);
    EXPECT_EQ(completedLevels(progress), (std::vector<uint32_t>{2}));
    EXPECT_EQ(GameSession_levelSetProgress(*reread, 0).completedCount, 0u) << "kept per set";
    // Built-in sets are kept under their file names in the progress table.
    EXPECT_NE(readPreferencesText().find("\"easy.lvl\""), std::string::npos) << "built-in sets by file name";

    // A level test plays the editor's copy, which is not one of the session's sets: nothing is kept.
    auto copy = LevelSetModel_copy(*reread->levelSets[1]);
    // The copy is none of the session's sets, so neither call may leave anything on file.
    GameSession_recordLevelCompleted(*reread, copy.get(), 4);
    EXPECT_FALSE(GameSession_recordGameScore(*reread, copy.get(), 999));
    EXPECT_EQ(completedLevels(GameSession_levelSetProgress(*createSession(), 1)), (std::vector<uint32_t>{2}));
}

TEST_F(ProgressTest, BestScoreOnlyRises) {
    auto session = createSession();
    LevelSetModel* set = session->levelSets[2].get();
    // The first three checks: 0 is no best, 1500 is, an equal 1500 is not, and a lower 900 is not.
    EXPECT_FALSE(GameSession_recordGameScore(*session, set, 0)) << "a game of no points is no best";
    EXPECT_TRUE(GameSession_recordGameScore(*session, set, 1500));
    EXPECT_FALSE(GameSession_recordGameScore(*session, set, 1500));
    EXPECT_FALSE(GameSession_recordGameScore(*session, set, 900));
    GameSession_recordLevelCompleted(*session, set, 0);
    auto reread = createSession();
    EXPECT_EQ(GameSession_levelSetProgress(*reread, 2).bestScore, 1500);
    // A new session accepts only a score above the 1500 it read, and a third session reads 2000.
    EXPECT_TRUE(GameSession_recordGameScore(*reread, reread->levelSets[2].get(), 2000));
    EXPECT_EQ(GameSession_levelSetProgress(*createSession(), 2).bestScore, 2000);
    EXPECT_EQ(completedLevels(GameSession_levelSetProgress(*createSession(), 2)), (std::vector<uint32_t>{0}));
}

// A file from before progress was kept loads as it did, and keeps all its keys once progress is added.
TEST_F(ProgressTest, AnOlderFileLoadsAndKeepsItsKeys) {
    // Two adjacent raw literals form one file of the layout used before progress; window_zoom is a
    // key the session itself does not use.
    writePreferencesText(R"(["structure",["play_music","DATA_TYPE_BOOLEAN",false,)"
                         R"("window_zoom","DATA_TYPE_INT32",3]])");
    auto session = createSession();
    EXPECT_EQ(GameSession_levelSetProgress(*session, 0).completedCount, 0u);
    EXPECT_FALSE(Preferences_getBoolean(*session->preferences, "play_music"));
    // Recording progress rewrites the file, which must still hold window_zoom next to the new
    // level_progress key.
    GameSession_recordLevelCompleted(*session, session->levelSets[0].get(), 0);
    const std::string text = readPreferencesText();
    EXPECT_NE(text.find("window_zoom"), std::string::npos);
    EXPECT_NE(text.find("level_progress"), std::string::npos);
    auto reread = createSession();
    EXPECT_FALSE(Preferences_getBoolean(*reread->preferences, "play_music"));
    EXPECT_EQ(completedLevels(GameSession_levelSetProgress(*reread, 0)), (std::vector<uint32_t>{0}));
}

// What the player's own set operations do to the progress kept for them.
TEST_F(ProgressTest, SetOperations) {
    struct Case {
        const char* operation;
        // The set whose progress is looked at afterwards (by name) and the levels expected completed.
        const char* lookAt;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"delete", "A", {}}, // the same file name comes back for a new set: it starts with none
        {"rename", "Renamed", {1, 3}}, {"duplicate", "A copy", {}},
        {"move", "B", {0, 4}}, // deleting the set before it moves it down a slot
        {"shrink", "A", {1}},  // cut to three levels: level 4 is forgotten, also when it grows again
    };
    // A is at 4 with levels 1 and 3 completed, B at 5 with levels 0 and 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Removing .config clears both the preferences file and the support folder, so each case
        // starts with no imported sets and no progress.
        std::system(("rm -rf '" + home + "/.config'").c_str());
        auto session = createSession();
        auto a = setOfLevels("A", 5);
        auto b = setOfLevels("B", 5);
        GameSession_addLevelSet(*session, a);
        GameSession_addLevelSet(*session, b);
        for (uint32_t level : {1u, 3u}) {
            GameSession_recordLevelCompleted(*session, session->levelSets[4].get(), level);
        }
        for (uint32_t level : {0u, 4u}) {
            GameSession_recordLevelCompleted(*session, session->levelSets[5].get(), level);
        }
        const std::string operation = c.operation;
        if (operation == "delete") {
            GameSession_deleteLevelSet(*session, 4);
            // The new A gets A.lvl again, the same file name as the deleted set.
            auto again = setOfLevels("A", 5);
            GameSession_addLevelSet(*session, again);
        } else if (operation == "rename") {
            session->levelSets[4]->name = "Renamed";
            GameSession_levelSetNameUpdated(*session, 4);
        } else if (operation == "duplicate") {
            auto copy = LevelSetModel_copy(*session->levelSets[4]);
            copy->name = "A copy";
            GameSession_addLevelSet(*session, copy);
        } else if (operation == "move") {
            GameSession_deleteLevelSet(*session, 4);
        } else if (operation == "shrink") {
            // Indexes count from 0: the three-level set ends at index 2, so completed level 3
            // falls away and growing back to five levels does not restore it, leaving {1}.
            GameSession_replaceLevelSetAtIndex(*session, 4, setOfLevels("A", 3));
            GameSession_replaceLevelSetAtIndex(*session, 4, setOfLevels("A", 5));
        }
        // Read back through a new session, as the next start of the game would.
        auto reread = createSession();
        // The last set with the name wins; -1 means none was found.
        int32_t found = -1;
        for (uint32_t i = 0; i < reread->levelSetCount; i++) {
            if (reread->levelSets[i]->name == c.lookAt) {
                found = static_cast<int32_t>(i);
            }
        }
        ASSERT_GE(found, 0);
        EXPECT_EQ(completedLevels(GameSession_levelSetProgress(*reread, static_cast<uint32_t>(found))),
                  c.expected);
    }
}

// Damaged entries are skipped one by one; what is sound in them still counts, and nothing crashes.
TEST_F(ProgressTest, DamagedEntriesAreIgnored) {
    struct Case {
        const char* what;
        const char* entry; // the value of "tutorial.lvl" in the table
        std::vector<uint32_t> completed;
        int64_t best;
    };
    // Only sound parts count: wrong types, negative numbers and indexes past the six levels (0 to
    // 5) are skipped, and 5 listed twice counts once. A best score that is no number or is
    // negative reads as 0, while a UINT16 12 is read. An entry that is no table gives nothing.
    const Case cases[] = {
        {"sound",
         R"("DATA_TYPE_HASH_TABLE",["completed","DATA_TYPE_ARRAY",["DATA_TYPE_UINT32",0,)"
         R"("DATA_TYPE_UINT32",2],"best_score","DATA_TYPE_INT64",70])",
         {0, 2},
         70},
        {"wrong types",
         R"("DATA_TYPE_HASH_TABLE",["completed","DATA_TYPE_ARRAY",["DATA_TYPE_STRING","1",)"
         R"("DATA_TYPE_BOOLEAN",true,"DATA_TYPE_FLOAT",2.0,"DATA_TYPE_INT32",3],)"
         R"("best_score","DATA_TYPE_STRING","lots"])",
         {3},
         0},
        {"negative numbers",
         R"("DATA_TYPE_HASH_TABLE",["completed","DATA_TYPE_ARRAY",["DATA_TYPE_INT32",-1,)"
         R"("DATA_TYPE_INT64",-9000000000,"DATA_TYPE_INT8",1],"best_score","DATA_TYPE_INT32",-5])",
         {1},
         0},
        {"past the end",
         R"("DATA_TYPE_HASH_TABLE",["completed","DATA_TYPE_ARRAY",["DATA_TYPE_UINT32",6,)"
         R"("DATA_TYPE_UINT32",4294967295,"DATA_TYPE_UINT32",5,"DATA_TYPE_UINT32",5]])",
         {5},
         0},
        {"completed not a list",
         R"("DATA_TYPE_HASH_TABLE",["completed","DATA_TYPE_INT32",3,)"
         R"("best_score","DATA_TYPE_UINT16",12])",
         {},
         12},
        {"entry not a table", R"("DATA_TYPE_ARRAY",["DATA_TYPE_UINT32",1])", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table has one entry, keyed tutorial.lvl, the built-in set at index 0.
        writePreferencesText(
            std::string(R"(["structure",["level_progress","DATA_TYPE_HASH_TABLE",["tutorial.lvl",)") +
            c.entry + "]]]");
        auto session = createSession();
        const LevelSetProgress progress = GameSession_levelSetProgress(*session, 0);
        EXPECT_EQ(completedLevels(progress), c.completed);
        EXPECT_EQ(progress.completedCount, c.completed.size());
        EXPECT_EQ(progress.bestScore, c.best);
        // Recording over a damaged entry writes it out clean.
        GameSession_recordLevelCompleted(*session, session->levelSets[0].get(), 1);
        // Level 1 is merged into the sorted list: sound {0, 2} becomes {0, 1, 2}, and the
        // negative-numbers case, which already has 1, stays {1}.
        std::vector<uint32_t> expected = c.completed;
        if (std::find(expected.begin(), expected.end(), 1u) == expected.end()) {
            expected.push_back(1);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(completedLevels(GameSession_levelSetProgress(*createSession(), 0)), expected);
    }
    // The whole key of the wrong type.
    writePreferencesText(R"(["structure",["level_progress","DATA_TYPE_STRING","none"]])");
    auto session = createSession();
    // A level_progress that is a string reads as no progress, and recording over it writes a sound
    // table.
    EXPECT_EQ(GameSession_levelSetProgress(*session, 0).completedCount, 0u);
    GameSession_recordLevelCompleted(*session, session->levelSets[0].get(), 3);
    EXPECT_EQ(completedLevels(GameSession_levelSetProgress(*createSession(), 0)), (std::vector<uint32_t>{3}));
}

// The cases show the rule: level 0 is reachable, and so is any level that is completed or follows
// a completed one; the first open level is the first uncompleted one, or 0 when none is. With {0,
// 1, 4}, levels 0, 1, 2, 4 and 5 are reachable and 2 is the first open.
TEST(LevelSetProgress, Reachability) {
    struct Case {
        const char* what;
        std::vector<uint32_t> completed;
        std::vector<uint32_t> reachable;
        uint32_t firstOpen;
    };
    const Case cases[] = {
        {"none", {}, {0}, 0},
        {"level 1", {0}, {0, 1}, 1},
        {"levels 1 to 3", {0, 1, 2}, {0, 1, 2, 3}, 3},
        {"level 6 alone", {5}, {0, 5, 6}, 0},
        {"all", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"a gap", {0, 1, 4}, {0, 1, 2, 4, 5}, 2},
    };
    for (const Case& c : cases) {
        LevelSetProgress progress;
        progress.completed.assign(8, false);
        for (uint32_t level : c.completed) {
            progress.completed[level] = true;
        }
        std::vector<uint32_t> reachable;
        // Asking up to 10 of the 8 levels checks that indexes past the set are never reachable,
        // even after all are completed.
        for (uint32_t level = 0; level < 10; level++) {
            if (LevelSetProgress_isReachable(progress, level)) {
                reachable.push_back(level);
            }
        }
        EXPECT_EQ(reachable, c.reachable) << c.what;
        EXPECT_EQ(LevelSetProgress_firstOpenLevel(progress), c.firstOpen) << c.what;
    }
}

// Collects the previous value of each change event, in the order they arrive.
struct ChangeLog {
    std::vector<DataValueType> previousTypes;
    std::vector<bool> previousBooleans;
};

bool recordChange(Atom, void* data, void* context) {
    auto* event = static_cast<PreferencesEvent*>(data);
    auto* log = static_cast<ChangeLog*>(context);
    log->previousTypes.push_back(event->previousValue.type);
    // Reads the boolean member whatever the type, which fits only because every value set in that
    // test is a boolean.
    log->previousBooleans.push_back(event->previousValue.value.boolean);
    return true;
}

TEST(Preferences, ChangeEventsCarryThePreviousValue) {
    auto preferences = Preferences_create();
    ChangeLog log;
    EventDispatcher_registerForEvent(preferences->eventDispatcher,
                                     Atom_fromString("PREFERENCES_EVENT_VALUE_CHANGED"), recordChange, &log);
    Preferences_set(*preferences, "flag", valueCreateBoolean(true));
    Preferences_set(*preferences, "flag", valueCreateBoolean(false));
    ASSERT_EQ(log.previousTypes.size(), 2u);
    EXPECT_EQ(log.previousTypes[0], DATA_TYPE_BOOLEAN);
    EXPECT_FALSE(log.previousBooleans[0]) << "a key without a value reports a zero value of the new type";
    EXPECT_TRUE(log.previousBooleans[1]);

    auto table = hashCreate();
    hashSet(*table, "a", valueCreateInt32(4));
    // The table's values go into the store: a new key a next to flag, so the export holds 2
    // entries.
    Preferences_import(*preferences, *table);
    EXPECT_EQ(valueGetInt32(Preferences_get(*preferences, "a")), 4);
    EXPECT_EQ(hashGetCount(*table), 1u) << "the imported table is not taken";
    auto exported = Preferences_export(*preferences);
    EXPECT_EQ(hashGetCount(*exported), 2u);
}

TEST(Preferences, TheStoreOwnsCopiesEvenOfBorrowedValues) {
    auto preferences = Preferences_create();
    {
        auto imported = associativeArrayCreate();
        associativeArrayAppend(*imported, "Cave",
                               valueCreateString("/x/Cave.lvl", DATA_VALUE_MEASURE_LENGTH, true, true));
        Preferences_set(*preferences, "imported_levels",
                        valueCreateAssociativeArray(imported.get(), false, false));
        // Deleting the entry from the lent table before it is freed means the store can only show
        // Cave through its own copy.
        associativeArrayDelete(*imported, 0);
    } // the lent table is gone: the sanitizer build reports any use of it
    const DataValue* stored = Preferences_get(*preferences, "imported_levels");
    ASSERT_NE(valueGetAssociativeArray(stored), nullptr);
    EXPECT_TRUE(stored->owned);
    EXPECT_STREQ(
        valueGetString(associativeArrayGetFirstValueForKey(*valueGetAssociativeArray(stored), "Cave")),
        "/x/Cave.lvl");
}

TEST(Preferences, FilePathFollowsHome) {
    const char* old = std::getenv("HOME");
    std::string saved = old != nullptr ? old : "";
    // Only the path is built from HOME; nothing on disk is touched.
    setenv("HOME", "/home/player", 1);
    char buffer[64];
    // 31 is the length of the result: /home/player (12) plus /.config (8) plus /prefs.json (11).
    EXPECT_EQ(Preferences_getFilePath("prefs.json", buffer, sizeof buffer), 31);
    EXPECT_STREQ(buffer, "/home/player/.config/prefs.json");
    setenv("HOME", saved.c_str(), 1);
}

} // namespace
