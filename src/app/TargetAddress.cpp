/*
 * Chooses the about screen's address in order: a non-empty configured address, then the installed
 * README beside the program when it is readable, then the source README.
 */
#include "app/TargetAddress.h"

#include "platform/Shell.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

std::string Target_websiteAddress(const std::string& configuredURL, const std::string& programFolder,
                                  const std::string& programToReadme, const std::string& sourceReadme) {
    if (!configuredURL.empty()) {
        return configuredURL;
    }
    if (!programFolder.empty()) {
        const std::string candidate = programFolder + "/" + programToReadme;
        char resolved[PATH_MAX];
        // realpath makes the address absolute and fails for a missing file; access then also
        // rejects a file that cannot be read.
        if (realpath(candidate.c_str(), resolved) != nullptr && access(resolved, R_OK) == 0) {
            return Shell_fileURL(resolved);
        }
    }
    return Shell_fileURL(sourceReadme);
}

std::string Target_websiteAddress() {
    return Target_websiteAddress(FS_WEBSITE_URL, Shell_getProgramFolder(), FS_PROGRAM_TO_README,
                                 FS_SOURCE_README);
}
