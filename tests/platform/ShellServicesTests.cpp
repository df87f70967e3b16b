/*
 * Tests the Linux shell services against real files in throw-away folders: battery reading from a
 * tree of info and state files, the per-user support folder under HOME, the program folder, file
 * URL escaping, and file dialogs while GTK is not set up. Every battery case builds its own
 * temporary root, so no case sees another's files. HOME is pointed at a temporary folder for one
 * test and restored afterwards.
 */
#include "platform/ShellInternal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Creates a uniquely named folder on construction and deletes it with all its contents on
// destruction.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "shelltestXXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, so it needs the string's writable
        // data; the returned pointer is that same buffer, copied into path.
        path = mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { fs::remove_all(path); }
    fs::path path;
};

// Parent folders are made first; the temporary ofstream is flushed and closed when the statement
// ends.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

struct BatteryCase {
    const char* name;
    const char* info;  // nullptr: no info file
    const char* state; // nullptr: no state file
    int expectedState;
    float expectedLevel;
};

// The cases fix these rules: level is remaining over last full capacity (2000/4000 gives 0.5,
// 1200/1000 is capped to 1.0); a missing or unreadable full capacity gives -1; "present: no" in
// either file gives NOT_PRESENT; an unknown charging state gives UNKNOWN; a later charging state
// line replaces an earlier one; and extra spaces around keys and values are ignored.
TEST(ShellBatteryTest, ReadsTheFirstReadableBattery) {
    const BatteryCase cases[] = {
        {"discharging half", "present: yes\nlast full capacity: 4000 mWh\n",
         "present: yes\ncharging state: discharging\nremaining capacity: 2000 mWh\n", BATTERY_DISCHARGING,
         0.5f},
        {"charging", "  last full capacity:   1000 mWh\n",
         "charging state:  charging\nremaining capacity: 250 mWh\n", BATTERY_CHARGING, 0.25f},
        {"charged is capped at one", "last full capacity: 1000 mWh\n",
         "charging state: charged\nremaining capacity: 1200 mWh\n", BATTERY_CHARGED, 1.0f},
        {"unknown charging state", "last full capacity: 1000 mWh\n",
         "charging state: idle\nremaining capacity: 100 mWh\n", BATTERY_UNKNOWN, 0.1f},
        {"last charging state wins", "last full capacity: 1000 mWh\n",
         "charging state: charging\ncharging state: discharging\nremaining capacity: 100 mWh\n",
         BATTERY_DISCHARGING, 0.1f},
        {"no full capacity", "present: yes\n", "charging state: charging\nremaining capacity: 100 mWh\n",
         BATTERY_CHARGING, -1.0f},
        {"not present in info", "present: no\n", "charging state: charging\n", BATTERY_NOT_PRESENT, -1.0f},
        {"not present in state", "last full capacity: 1000 mWh\n", "present:    no\n", BATTERY_NOT_PRESENT,
         -1.0f},
        {"state file missing", "last full capacity: 1000 mWh\n", nullptr, BATTERY_UNKNOWN, -1.0f},
        {"garbage lines", "no colon here\n:\nlast full capacity: lots\n", "\n\n:::\n", BATTERY_UNKNOWN,
         -1.0f},
    };
    for (const BatteryCase& test : cases) {
        TemporaryFolder root;
        fs::path battery = root.path / "battery" / "BAT0";
        fs::create_directories(battery);
        if (test.info) {
            writeFile(battery / "info", test.info);
        }
        if (test.state) {
            writeFile(battery / "state", test.state);
        }
        // A sibling folder with no info or state files; directory order is not fixed, so the
        // reader must pass over it whether it comes before or after BAT0.
        fs::create_directories(root.path / "battery" / "AC"); // not a battery
        // Preset to 0 so every case has to write the level itself, including the -1 results.
        float level = 0.0f;
        EXPECT_EQ(Shell_readBattery(root.path.c_str(), &level), test.expectedState) << test.name;
        EXPECT_FLOAT_EQ(level, test.expectedLevel) << test.name;
    }
}

// A missing root gives UNKNOWN, a root without a battery folder gives NONE, and an empty battery
// folder gives UNKNOWN again; the level is -1 where nothing was read.
TEST(ShellBatteryTest, MissingFoldersGiveUnknownOrNone) {
    TemporaryFolder root;
    float level = 0.0f;
    EXPECT_EQ(Shell_readBattery((root.path / "missing").c_str(), &level), BATTERY_UNKNOWN);
    EXPECT_EQ(level, -1.0f);
    EXPECT_EQ(Shell_readBattery(root.path.c_str(), &level), BATTERY_NONE);
    EXPECT_EQ(level, -1.0f);
    fs::create_directories(root.path / "battery");
    EXPECT_EQ(Shell_readBattery(root.path.c_str(), &level), BATTERY_UNKNOWN);
}

// Shell_getSupportPath hands back one shared buffer on every call, so a caller must copy the text
// before the next call; a null name gives the .config folder itself.
TEST(ShellSupportPathTest, CreatesTheFolderInOneSharedBuffer) {
    TemporaryFolder home;
    // The old value is copied because setenv may replace the string getenv pointed to; an unset
    // HOME comes back as an empty one.
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.path.c_str(), 1);

    // A fresh home folder has no ".config" yet; both levels are made.
    const char* first = Shell_getSupportPath("floodspireclassic");
    EXPECT_EQ(std::string(first), (home.path / ".config" / "floodspireclassic").string());
    EXPECT_TRUE(fs::is_directory(first));
    // Calling again with the folder present is fine, and the same buffer is overwritten.
    EXPECT_EQ(Shell_getSupportPath("floodspireclassic"), first);
    const char* config = Shell_getSupportPath(nullptr);
    EXPECT_EQ(config, first);
    EXPECT_EQ(std::string(first), (home.path / ".config").string());

    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_STREQ(Shell_getResourcePath(), "Resources");
}

// The folder is absolute without a trailing slash, and the test binary sits in a folder named
// after its sources' folder.
TEST(ShellPathsTest, TheProgramFolderHoldsThisTestProgram) {
    const std::string folder = Shell_getProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
    EXPECT_NE(folder.back(), '/');
    // This test program is built in the folder of its test sources' name.
    EXPECT_EQ(fs::path(folder).filename(), "platform");
    EXPECT_TRUE(fs::exists(fs::path(folder) / "platform_ShellServicesTests"));
}

// Letters, digits, "-", "_", ".", "~" and "/" pass through; every other byte becomes %XX in upper
// case, so "%" becomes %25 and the two UTF-8 bytes of one letter become %C3%A4.
TEST(ShellPathsTest, FileURLsEscapeEveryByteAPathCanHold) {
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"/usr/share/doc/floodspire/README.md", "file:///usr/share/doc/floodspire/README.md"},
        {"/home/ann/My Games/a_b-c~d.md", "file:///home/ann/My%20Games/a_b-c~d.md"},
        {"/tmp/50%#1?x=y&z", "file:///tmp/50%25%231%3Fx%3Dy%26z"},
        {"/sp\xc3\xa4t/\"q\"", "file:///sp%C3%A4t/%22q%22"},
        {"/", "file:///"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shell_fileURL(c.path), c.url) << c.path;
    }
}

TEST(ShellDialogTest, DialogsAreRefusedWithoutGTK) {
    // GTK is never initialised in this program: the dialogs answer false and leave the buffer alone.
    char path[16] = "untouched";
    // Both dialogs must leave the 16-byte buffer as it was, whatever arguments they get.
    EXPECT_FALSE(Shell_openFileDialog(nullptr, path, sizeof path));
    EXPECT_FALSE(Shell_saveFileDialog("/tmp", "name.lvl", path, sizeof path));
    EXPECT_STREQ(path, "untouched");
}

} // namespace
