// How the tool finds the game's resource folder: beside itself wherever it is started, or where
// --resources says.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Fixture for render tests that need the built resource folder; it skips itself when the build has
// none.
class ToolResources : public ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        // When the base fixture has skipped, the tool path cannot be used, so the rest is not run.
        if (IsSkipped()) {
            return;
        }
        const std::string build = std::filesystem::path(tool).parent_path().string();
        // The folder is looked for beside the tool binary: a tool at build/floodspire-tool gives
        // build/Resources.
        resources = build + "/Resources";
        if (!std::filesystem::exists(resources + "/sprite_atlas.json")) {
            GTEST_SKIP() << "no resource folder built in " << build;
        }
        const char* sourceDir = std::getenv("FS_SOURCE_DIR");
        // Without FS_SOURCE_DIR, the repository root is taken as three folders up.
        source = sourceDir != nullptr ? sourceDir : "../../..";
    }

    std::string resources; // the build folder's
    std::string source;
};

TEST_F(ToolResources, RenderFindsTheFolderBesideTheToolFromAnyWorkingFolder) {
    const std::string set = resources + "/tutorial.lvl";
    const struct {
        const char* name;
        std::string workingFolder;
        std::string options;
        int status;
        std::string error; // part of the error line, when the render fails
    } cases[] = {
        {"from the repository's root", source, "", 0, ""},
        {"from an unrelated folder", folder, "", 0, ""},
        {"--resources names the build's folder", folder, "--resources " + resources, 0, ""},
        {"--resources wins over the folder beside the tool", source, "--resources " + folder, 2,
         folder + "/sprite_atlas.json"},
    };
    for (const auto& c : cases) {
        const std::string out = folder + "/level.png";
        // Removing the previous output lets the existence check below reflect this run only.
        std::filesystem::remove(out);
        ToolRun render = run("render " + set + " 3 " + out + " " + c.options, c.workingFolder);
        EXPECT_EQ(render.status, c.status) << c.name << ": " << render.output;
        // The PNG must exist exactly when the render succeeds.
        EXPECT_EQ(std::filesystem::exists(out), c.status == 0) << c.name;
        // Failing cases must name the atlas path looked for, showing which folder won.
        if (!c.error.empty()) {
            EXPECT_NE(render.output.find(c.error), std::string::npos) << c.name << ": " << render.output;
        }
    }
}

} // namespace
