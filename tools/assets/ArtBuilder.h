// Builds every image of the resource folder and its metadata from the sources in assets/art/.
#pragma once

#include <string>

// Writes sprites.png/json, sprite_atlas.json, the pixel font files and the two main-menu textures into
// outDir, and the contact sheet of all sprites to contactSheetPath. Answers false after printing an error.
bool ArtBuilder_build(const std::string& artDir, const std::string& outDir,
                      const std::string& contactSheetPath);
