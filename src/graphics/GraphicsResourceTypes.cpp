/*
 * Loader and unloader callbacks for four resource types that form a chain: a bitmap font depends
 * on a texture atlas, an atlas depends on a texture, and a texture is built from a flipped PNG
 * image. Each metadata loader parses its JSON file through readMetadata, then references its
 * dependency from the manager by the name stored in the parsed object. The atlas and font loaders
 * keep that reference, and their unloaders give it back under the same stored name. The texture
 * loader holds its image only long enough to upload it. Every callback receives the manager as its
 * context pointer, as set up by GraphicsResourceTypes_register.
 */
#include "graphics/GraphicsResourceTypes.h"

#include "data/JSONDeserializationContext.h"
#include "graphics/BitmapImage.h"
#include "graphics/GLBitmapFont.h"
#include "graphics/GLTexture.h"
#include "graphics/GLTextureAtlas.h"
#include "graphics/PNGImageIO.h"

#include <cstdio>

// These strings are the type keys passed to addTypeHandler and also the keys the loaders use to
// reference dependencies, so both uses must keep the same spelling.
static const char* const pngFlipType = "png_flip";
static const char* const textureType = "texture";
static const char* const textureAtlasType = "texture_atlas";
static const char* const bitmapFontType = "bitmap_font";

// The resource name is used directly as the file path, and the context pointer is ignored.
static std::unique_ptr<VarnObject> loadPNGFlip(const char* resourceName, void*) {
    return PNGImageIO_loadPNGFile(resourceName, PIXEL_FORMAT_AUTOMATIC, true);
}

// Reads a metadata file with its deserializer, or prints why it couldn't (kind names the file in the
// message) and answers nothing.
template <class T>
static std::unique_ptr<T> readMetadata(const char* resourceName,
                                       std::unique_ptr<T> (*deserialize)(DeserializationContext&),
                                       const char* kind) {
    std::unique_ptr<JSONDeserializationContext> context =
        JSONDeserializationContext_createWithFile(resourceName);
    if (context == nullptr || context->status != SERIALIZATION_ERROR_NONE) {
        // Without a context there is no status to read, so the message shows
        // JSON_SERIALIZATION_ERROR_PARSE_FAILED instead.
        std::fprintf(stderr, "Error: Couldn't load %s as a json file (error %d)\n", resourceName,
                     context != nullptr ? context->status : JSON_SERIALIZATION_ERROR_PARSE_FAILED);
        return nullptr;
    }
    std::unique_ptr<T> object = deserialize(*context);
    if (object == nullptr) {
        // The status is read after the deserializer ran, so it holds that call's failure code.
        std::fprintf(stderr, "Error: Couldn't load %s as a %s (error %d)\n", resourceName, kind,
                     context->status);
    }
    return object;
}

// Bytes per pixel that OpenGL reads for a format and type, 0 for a combination it refuses anyway.
static unsigned int glBytesPerPixel(GLenum format, GLenum type) {
    // Example: GL_RGBA with GL_UNSIGNED_BYTE gives 4 and GL_RGB with GL_UNSIGNED_SHORT_5_6_5 gives
    // 2. GL_RGB with GL_UNSIGNED_SHORT_4_4_4_4 gives 0.
    if (type == GL_UNSIGNED_BYTE) {
        switch (format) {
        case GL_ALPHA:
        case GL_LUMINANCE:
            return 1;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_RGB:
            return 3;
        case GL_RGBA:
            return 4;
        default:
            return 0;
        }
    }
    if ((type == GL_UNSIGNED_SHORT_5_6_5 && format == GL_RGB) ||
        ((type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1) && format == GL_RGBA)) {
        return 2;
    }
    return 0;
}

static std::unique_ptr<VarnObject> loadTexture(const char* resourceName, void* context) {
    // This is the manager that GraphicsResourceTypes_register passed as the context.
    auto& manager = *static_cast<ResourceManager*>(context);
    std::unique_ptr<GLTexture> texture =
        readMetadata(resourceName, GLTexture_deserialize, "texture metadata file");
    if (texture == nullptr) {
        return nullptr;
    }
    // The pointer is into the texture's own string, which stays valid because the texture lives
    // until this function returns.
    const char* imageName = texture->imageName.c_str();
    // This takes a reference that the releaseResource call below gives back, on the upload path
    // and on the mismatch path alike.
    auto* image = ResourceManager_referenceResourceAs<BitmapImage>(manager, pngFlipType, imageName);
    if (image == nullptr) {
        std::fprintf(stderr, "Error: Couldn't load %s as a png file\n", imageName);
        return nullptr;
    }
    // The pixels go to OpenGL unchanged, so the metadata must describe the decoded layout; otherwise
    // OpenGL would read past the end of the image.
    bool layoutMatches = glBytesPerPixel(texture->bitmapDataFormat, texture->bitmapDataType) ==
                         BitmapPixelFormat_bytesPerPixel(image->pixelFormat);
    if (layoutMatches) {
        // The row stride comes from the image, so padded rows are described correctly.
        texture->setImage(0, image->width, image->height, image->bytesPerRow, image->pixels);
    } else {
        std::fprintf(stderr, "Error: The pixel format of %s doesn't match texture %s\n", imageName,
                     resourceName);
    }
    // The release comes before the mismatch return so that no path leaves the image referenced.
    manager.releaseResource(pngFlipType, imageName);
    if (!layoutMatches) {
        return nullptr;
    }
    return texture;
}

static std::unique_ptr<VarnObject> loadTextureAtlas(const char* resourceName, void* context) {
    auto& manager = *static_cast<ResourceManager*>(context);
    std::unique_ptr<GLTextureAtlas> atlas =
        readMetadata(resourceName, GLTextureAtlas_deserialize, "texture atlas file");
    if (atlas == nullptr) {
        return nullptr;
    }
    // The atlas keeps this reference until unloadTextureAtlas releases it under the same
    // textureName.
    auto* texture =
        ResourceManager_referenceResourceAs<GLTexture>(manager, textureType, atlas->textureName.c_str());
    if (texture == nullptr) {
        // The freshly parsed atlas is destroyed with its unique_ptr, and nothing is printed at
        // this level.
        return nullptr;
    }
    // The borrowing overload is used, so the atlas does not delete a texture that belongs to the
    // manager.
    GLTextureAtlas_setTexture(*atlas, texture);
    return atlas;
}

static void unloadTextureAtlas(std::unique_ptr<VarnObject> resource, void* context) {
    auto& manager = *static_cast<ResourceManager*>(context);
    // The cast yields null for a resource of another class, and then no reference is released. The
    // resource itself is destroyed when the unique_ptr goes out of scope at the end of the
    // function.
    auto* atlas = dynamic_cast<GLTextureAtlas*>(resource.get());
    if (atlas != nullptr) {
        manager.releaseResource(textureType, atlas->textureName.c_str());
    }
}

static std::unique_ptr<VarnObject> loadBitmapFont(const char* resourceName, void* context) {
    auto& manager = *static_cast<ResourceManager*>(context);
    std::unique_ptr<GLBitmapFont> font =
        readMetadata(resourceName, GLBitmapFont_deserialize, "font metadata file");
    if (font == nullptr) {
        return nullptr;
    }
    auto* atlas = ResourceManager_referenceResourceAs<GLTextureAtlas>(manager, textureAtlasType,
                                                                      font->atlasName.c_str());
    if (atlas == nullptr) {
        return nullptr;
    }
    // The atlas reference taken above stays held until unloadBitmapFont releases it under
    // font->atlasName.
    GLBitmapFont_setTextureAtlas(*font, atlas);
    return font;
}

static void unloadBitmapFont(std::unique_ptr<VarnObject> resource, void* context) {
    auto& manager = *static_cast<ResourceManager*>(context);
    auto* font = dynamic_cast<GLBitmapFont*>(resource.get());
    if (font != nullptr) {
        manager.releaseResource(textureAtlasType, font->atlasName.c_str());
    }
}

// Images and textures hold no other resource: letting go of the object is all there is to do.
static void unloadSimple(std::unique_ptr<VarnObject>, void*) {}

// Every handler receives &manager as its context, so the manager must keep this address for as
// long as the handlers can be called.
void GraphicsResourceTypes_register(ResourceManager& manager) {
    manager.addTypeHandler(pngFlipType, loadPNGFlip, unloadSimple, &manager);
    manager.addTypeHandler(textureType, loadTexture, unloadSimple, &manager);
    manager.addTypeHandler(textureAtlasType, loadTextureAtlas, unloadTextureAtlas, &manager);
    manager.addTypeHandler(bitmapFontType, loadBitmapFont, unloadBitmapFont, &manager);
}
