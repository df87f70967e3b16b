// The floodspire-tool command line as a whole: help, and what an unknown or missing command does.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

namespace {

using ToolCommand = ToolTest;

TEST_F(ToolCommand, HelpListsEverySubcommand) {
    ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"lvl", "replay", "json", "png"}) {
        EXPECT_NE(help.output.find(std::string("  ") + command), std::string::npos) << command;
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
