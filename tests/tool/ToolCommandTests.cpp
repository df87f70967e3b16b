// The floodspire-tool command line as a whole: help, and what an unknown or missing command does.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

using ToolCommand = ToolTest;

// The subcommands as the tool's sources register them: one Tool_register call each, which fills the
// tool's table at start-up. Reading them here means a new subcommand is checked without touching this test.
std::set<std::string> registeredCommands() {
    const char* sourceDir = std::getenv("FS_SOURCE_DIR");
    const std::filesystem::path tools = std::string(sourceDir != nullptr ? sourceDir : "../../..") + "/tools";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tools)) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Plain text search: std::regex trips a false maybe-uninitialized warning of g++ 12 in sanitizer
        // builds.
        const std::string call = "Tool_register({";
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + call.size())) {
            const size_t open = text.find_first_not_of(" \t\r\n", at + call.size());
            if (open == std::string::npos || text[open] != '"') {
                continue;
            }
            const size_t close = text.find('"', open + 1);
            if (close != std::string::npos) {
                names.insert(text.substr(open + 1, close - open - 1));
            }
        }
    }
    return names;
}

TEST_F(ToolCommand, HelpListsEverySubcommand) {
    const std::set<std::string> registered = registeredCommands();
    // The tool has at least the level, replay, JSON, PNG, render, solve, script and levels commands.
    ASSERT_GE(registered.size(), 8u);
    ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    // Each command line of the help is "  NAME ..."; together they name exactly the registered commands.
    std::set<std::string> listed;
    std::istringstream lines(help.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) == 0 && line != "  --help") {
            listed.insert(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    EXPECT_EQ(listed, registered);
    // And each is dispatched: without its arguments it answers with its own usage, not as unknown.
    for (const std::string& name : registered) {
        ToolRun bare = run(name);
        EXPECT_EQ(bare.status, 2) << name << ": " << bare.output;
        EXPECT_EQ(bare.output.find("unknown command"), std::string::npos) << name << ": " << bare.output;
        EXPECT_NE(bare.output.find(name), std::string::npos) << name << ": " << bare.output;
    }
}

TEST_F(ToolCommand, UnknownOrMissingCommandPrintsUsageAndExits2) {
    ToolRun unknown = run("frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("Usage: floodspire-tool"), std::string::npos);
    EXPECT_NE(unknown.output.find("frobnicate"), std::string::npos);
    ToolRun nothing = run("");
    EXPECT_EQ(nothing.status, 2);
    EXPECT_NE(nothing.output.find("Usage: floodspire-tool"), std::string::npos);
}

} // namespace
