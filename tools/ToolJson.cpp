// floodspire-tool json check FILE... | json format --compact|--spaced|--indented FILE
#include "Tool.h"

#include "data/JSONNode.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The usage text is shared by the registry entry and by every usage error below, so all of them
// print the same line.
const char* const jsonUsage = "json check FILE... | json format --compact|--spaced|--indented FILE";

// Parses every path in turn and keeps going after a failure, so one run reports each bad file; the
// answer is 1 if any file failed and 0 when all of them parse.
int checkFiles(int count, char** paths) {
    int exitStatus = 0;
    for (int index = 0; index < count; index++) {
        JSONParserError error;
        if (JSONParser_loadFile(paths[index], &error)) {
            continue;
        }
        // A file that cannot be read has no position; it reports line 1, column 1.
        std::printf("%s:%u:%u: %s (%d)\n", paths[index], error.lineIndex + 1, error.lineCharIndex + 1,
                    error.description, error.status);
        exitStatus = 1;
    }
    return exitStatus;
}

// The option is checked before the file is read, so a wrong option answers the usage status 2
// without opening the file.
int formatFile(const char* option, const char* path) {
    JSONEmitterFormat format;
    if (std::strcmp(option, "--compact") == 0) {
        format = JSON_EMIT_COMPACT;
    } else if (std::strcmp(option, "--spaced") == 0) {
        format = JSON_EMIT_SPACED;
    } else if (std::strcmp(option, "--indented") == 0) {
        format = JSON_EMIT_INDENTED;
    } else {
        std::fprintf(stderr, "Usage: floodspire-tool %s\n", jsonUsage);
        return 2;
    }
    JSONParserError parseError;
    std::unique_ptr<JSONNode> root = JSONParser_loadFile(path, &parseError);
    if (!root) {
        // Parser positions count from 0; one is added so line and column read from 1.
        std::fprintf(stderr, "Error: %s:%u:%u: %s (%d)\n", path, parseError.lineIndex + 1,
                     parseError.lineCharIndex + 1, parseError.description, parseError.status);
        return 1;
    }
    JSONEmitterError emitError;
    std::optional<std::string> text = JSONEmitter_writeString(*root, format, nullptr, &emitError);
    if (!text) {
        std::fprintf(stderr, "Error: %s (%d)\n", emitError.description, emitError.status);
        return 1;
    }
    std::fwrite(text->data(), 1, text->size(), stdout);
    // A failed flush means the text may not have reached the output, so it becomes status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runJson(int argc, char** argv) {
    // check needs at least one file after it; format takes exactly an option and one file.
    if (argc >= 3 && std::strcmp(argv[1], "check") == 0) {
        return checkFiles(argc - 2, argv + 2);
    }
    if (argc == 4 && std::strcmp(argv[1], "format") == 0) {
        return formatFile(argv[2], argv[3]);
    }
    std::fprintf(stderr, "Usage: floodspire-tool %s\n", jsonUsage);
    return 2;
}

// Only the initializer matters: it runs during this file's static initialization, and that is what
// puts "json" into the registry.
const bool registered = Tool_register({"json", jsonUsage, runJson});

} // namespace
