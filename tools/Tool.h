#pragma once

#include <string>
// The floodspire-tool subcommand registry. A subcommand group registers itself from its own file:
//
//   static const bool registered = Tool_register({"lvl", "lvl dump|check|normalize ...", runLvl});
//
// run() receives the arguments after the subcommand name (argv[0] is the subcommand name itself)
// and answers the process exit status.

struct ToolCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

bool Tool_register(const ToolCommand& command);

// The resource folder a subcommand reads, found as the game's launcher finds its data: the folder given
// with --resources when there is one (nullptr: none); else "Resources" beside this program (the build
// folder); else the installed game's data folder. A found folder must hold the file `probe`. Prints an
// error line naming the places tried and answers "" when there is none.
std::string Tool_resourceFolder(const char* given, const char* probe);

// levels solve LEVELS_DIR [SET...] [options]: argv[0] is "solve".
int ToolSolve_levels(int argc, char** argv);
