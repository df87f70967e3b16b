#pragma once

#include "framework/ResourceManager.h"

// Registers the game's five resource types, in order: "png_flip", "texture", "texture_atlas",
// "bitmap_font" and "vorbis" (a decoded Ogg Vorbis file, PCMAudio).
void GameSession_registerResourceTypes(ResourceManager& manager);
