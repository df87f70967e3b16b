/*
 * Runs the command-line tool. Commands add themselves to a shared list through Tool_register, and
 * main runs the one whose name matches the first argument. Tool_resourceFolder finds the folder
 * that holds a given resource file.
 */
#include "Tool.h"

#include "platform/Shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// A function-local static is built on first use, so Tool_register works even when called during
// another file's static initialization.
std::vector<ToolCommand>& commands() {
    static std::vector<ToolCommand> list;
    return list;
}

void printHelp(FILE* out) {
    std::fprintf(out, "Usage: floodspire-tool COMMAND [ARGUMENTS...]\n\nCommands:\n");
    for (const ToolCommand& command : commands()) {
        std::fprintf(out, "  %s\n", command.usage);
    }
    std::fprintf(out, "  --help\n");
}

} // namespace

bool Tool_register(const ToolCommand& command) {
    commands().push_back(command);
    return true;
}

// A folder that is given is taken unchecked. Otherwise the first place with a readable probe file
// wins: the program's Resources folder, then the two installed locations, with duplicates skipped.
// When none has it, answers an empty string after printing every place tried.
std::string Tool_resourceFolder(const char* given, const char* probe) {
    if (given != nullptr) {
        return given;
    }
    const std::string programFolder = Shell_getProgramFolder();
    std::vector<std::string> places;
    if (!programFolder.empty()) {
        places.push_back(programFolder + "/Resources");
    }
    for (const char* installed : {FS_INSTALLED_RESOURCES, FS_PACKAGE_RESOURCES}) {
        if (std::find(places.begin(), places.end(), installed) == places.end()) {
            places.emplace_back(installed);
        }
    }
    std::string tried;
    for (const std::string& place : places) {
        if (access((place + "/" + probe).c_str(), R_OK) == 0) {
            return place;
        }
        tried += (tried.empty() ? "" : ", ") + place;
    }
    std::fprintf(stderr,
                 "Error: Couldn't find the resource folder (no %s in %s); build it or name one with "
                 "--resources DIR\n",
                 probe, tried.c_str());
    return {};
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: floodspire-tool COMMAND [ARGUMENTS...] (see --help)\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        printHelp(stdout);
        return 0;
    }
    for (const ToolCommand& command : commands()) {
        if (std::strcmp(command.name, argv[1]) == 0) {
            // The command sees its own name as argv[0], like a program would.
            return command.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr,
                 "Usage: floodspire-tool COMMAND [ARGUMENTS...] (unknown command \"%s\"; see --help)\n",
                 argv[1]);
    return 2;
}
