#pragma once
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

// levels solve LEVELS_DIR [SET...] [options]: argv[0] is "solve".
int ToolSolve_levels(int argc, char** argv);
