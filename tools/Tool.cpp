#include "Tool.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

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
            return command.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr,
                 "Usage: floodspire-tool COMMAND [ARGUMENTS...] (unknown command \"%s\"; see --help)\n",
                 argv[1]);
    return 2;
}
