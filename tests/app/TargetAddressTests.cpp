// The about screen's address: the configured web site, the installed README or the source tree's.

#include "app/TargetAddress.h"

#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// An installed tree in a folder whose name needs escaping: the program's folder and the README where
// the install rules put them.
class InstalledTree : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fs address XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        prefix = pattern;
        programFolder = (prefix / "lib/games/floodspire").string();
        readme = prefix / "share/doc/floodspire/README.md";
        fs::create_directories(programFolder);
        fs::create_directories(readme.parent_path());
        std::ofstream(readme) << "# Floodspire Classic\n";
    }
    void TearDown() override { fs::remove_all(prefix); }

    fs::path prefix;
    std::string programFolder;
    fs::path readme;
};

TEST_F(InstalledTree, TheConfiguredSiteThenTheInstalledReadmeThenTheSourceOne) {
    const std::string installed = Shell_fileURL(readme.string());
    ASSERT_NE(installed.find("fs%20address%20"), std::string::npos) << installed;
    const std::string source = "/src/floodspire/README.md";
    const struct {
        const char* name;
        std::string configured;
        std::string programFolder;
        std::string expected;
    } cases[] = {
        {"a configured site wins", "https://floodspire.example.org", programFolder,
         "https://floodspire.example.org"},
        {"the README installed with the program", "", programFolder, installed},
        {"a program outside an installed tree", "", prefix.string(), Shell_fileURL(source)},
        {"no program folder known", "", "", Shell_fileURL(source)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Target_websiteAddress(c.configured, c.programFolder, FS_PROGRAM_TO_README, source),
                  c.expected)
            << c.name;
    }
    // A README that cannot be read is passed over.
    fs::permissions(readme, fs::perms::none);
    if (access(readme.c_str(), R_OK) != 0) { // root reads it anyway
        EXPECT_EQ(Target_websiteAddress("", programFolder, FS_PROGRAM_TO_README, source),
                  Shell_fileURL(source));
    }
}

TEST(TargetAddressTest, ThisBuildShowsItsSiteOrTheSourceReadme) {
    // This test program is not installed, so without a configured site the source tree's README is shown,
    // and it must be there to open.
    const std::string address = Target_websiteAddress();
    if (std::string(FS_WEBSITE_URL).empty()) {
        EXPECT_EQ(address, Shell_fileURL(FS_SOURCE_README));
        EXPECT_EQ(access(FS_SOURCE_README, R_OK), 0) << "nothing to open at " << address;
    } else {
        EXPECT_EQ(address, FS_WEBSITE_URL);
    }
}

} // namespace
