// Builds every image of the resource folder and its metadata from the sources in assets/art/.
#pragma once

#include <string>

// Writes sprites.png/json, sprite_atlas.json, the pixel font files and the two main-menu textures into
// outDir, and the contact sheet of all sprites to contactSheetPath. Answers false after printing an error.
bool ArtBuilder_build(const std::string& artDir, const std::string& outDir,
                      const std::string& contactSheetPath);

// Writes the application icon at 16, 32, 48, 64, 128 and 256 pixels as outDir/floodspire-SIZE.png: the
// 32-pixel scene of icon.txt where the size is a multiple of 32, the sprite _icon16 elsewhere.
bool ArtBuilder_buildIcons(const std::string& artDir, const std::string& outDir);
