#pragma once

#include "framework/ResourceManager.h"

// Registers, in this order and with the manager itself as context, the resource types:
//   "png_flip"      BitmapImage     the PNG file with automatic pixel format, flipped for OpenGL
//   "texture"       GLTexture       texture metadata; its image is uploaded and released again at once
//   "texture_atlas" GLTextureAtlas  atlas metadata; holds a reference on its "texture" until unloaded
//   "bitmap_font"   GLBitmapFont    font metadata; holds a reference on its "texture_atlas" until unloaded
// Loading needs the GL context current. Failures print one "Error: " line and load nothing.
void GraphicsResourceTypes_register(ResourceManager& manager);
