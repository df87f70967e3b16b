#pragma once

#include <string>

// The address the about screen shows and opens with "VISIT WEBSITE": the web site this build was
// configured with (FS_WEBSITE_URL) when there is one; else a file:// address of the README installed
// with the game, found from the program's own folder through the installed layout (so a moved
// installation still finds it); else of the source tree's README, for a game run from its build folder.
std::string Target_websiteAddress(const std::string& configuredURL, const std::string& programFolder,
                                  const std::string& programToReadme, const std::string& sourceReadme);

// The same with this build's settings and the running program's folder.
std::string Target_websiteAddress();
