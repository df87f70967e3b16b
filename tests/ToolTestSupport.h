#pragma once
// Runs build/floodspire-tool as a process in tests. Every build that runs these tests makes the tool
// (the sanitizer build too), so a missing tool is a failure.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ToolRun {
    int status = -1;
    std::string output; // standard output and standard error together
};

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* buildDir = std::getenv("FS_BUILD_DIR");
        tool = std::string(buildDir != nullptr ? buildDir : "../..") + "/floodspire-tool";
        // A missing tool fails: a skip would pass every test of it without running one.
        ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "no " << tool << " (build the floodspire-tool target)";
        char pattern[] = "/tmp/fs-tool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override {
        if (!folder.empty()) {
            std::filesystem::remove_all(folder);
        }
    }

    // Runs the tool in this process's working folder, or in workingFolder when one is given.
    ToolRun run(const std::string& arguments, const std::string& workingFolder = "") {
        ToolRun result;
        const std::string change = workingFolder.empty() ? "" : "cd '" + workingFolder + "' && ";
        FILE* pipe = popen((change + tool + " " + arguments + " 2>&1").c_str(), "r");
        if (pipe == nullptr) {
            return result;
        }
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            result.output.append(buffer, count);
        }
        int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    std::string tool;
    std::string folder; // a fresh temporary folder, removed afterwards
};
