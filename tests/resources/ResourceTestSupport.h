// Where the tests find the resource folder and the asset sources.
#pragma once

#include <cstdlib>
#include <string>

inline std::string resourceDir() {
    const char* build = std::getenv("FS_BUILD_DIR");
    return std::string(build != nullptr ? build : ".") + "/Resources";
}

inline std::string resourcePath(const std::string& name) {
    return resourceDir() + "/" + name;
}

inline std::string sourceDir() {
    const char* source = std::getenv("FS_SOURCE_DIR");
    return source != nullptr ? source : ".";
}
