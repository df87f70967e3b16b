#pragma once

#include "data/SerializationContext.h"
#include "framework/VarnObject.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>

enum GLTextureAutoBlendMode : int32_t {
    AUTO_BLEND_MODE_NONE = 0,
    AUTO_BLEND_MODE_OPAQUE = 1,
    AUTO_BLEND_MODE_TRANSPARENT_NONPREMULTIPLIED = 2,
    AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED = 3,
};

// One OpenGL 2D texture and the parameters it is uploaded and drawn with. There is no GL texture
// until the first setImage; from then on the texture keeps the same name for its life.
struct GLTexture : VarnObject {
    std::string imageName; // resource name of the PNG ("png_flip") the texture is made from
    GLuint textureID = 0;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    GLenum bitmapDataFormat = GL_RGBA;
    GLenum bitmapDataType = GL_UNSIGNED_BYTE;
    GLenum minFilter = GL_NEAREST;
    GLenum magFilter = GL_NEAREST;
    GLenum wrapS = GL_CLAMP_TO_EDGE;
    GLenum wrapT = GL_CLAMP_TO_EDGE;
    GLTextureAutoBlendMode autoBlendMode = AUTO_BLEND_MODE_NONE;
    bool autoMipmap = false;
    bool anisotropicFilter = false;

    GLTexture() = default;
    GLTexture(GLenum bitmapDataFormat, GLenum bitmapDataType, GLenum minFilter, GLenum magFilter,
              GLenum wrapS, GLenum wrapT, GLTextureAutoBlendMode autoBlendMode, bool autoMipmap,
              bool anisotropicFilter);
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;
    // Deletes the GL texture if there is one (needs the GL context current).
    ~GLTexture() override;

    // The operations below call the GLTexture_ functions of the same name.
    virtual void setImage(GLint mipmapLevel, uint32_t width, uint32_t height, uint32_t bytesPerRow,
                          const void* pixels);
    virtual void updateImage(GLint mipmapLevel, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             uint32_t bytesPerRow, const void* pixels);
    virtual void updateTexParams();
    virtual void activate();
    virtual void deactivate();
};

std::unique_ptr<GLTexture> GLTexture_create(GLenum bitmapDataFormat, GLenum bitmapDataType, GLenum minFilter,
                                            GLenum magFilter, GLenum wrapS, GLenum wrapT,
                                            GLTextureAutoBlendMode autoBlendMode, bool autoMipmap,
                                            bool anisotropicFilter);

// Reads "gltexture" metadata; nothing for format version 2 or more or any context error.
std::unique_ptr<GLTexture> GLTexture_deserialize(DeserializationContext& context);
// The same into an existing texture with no GL texture yet; on failure the texture is left unchanged.
bool GLTexture_loadSerializedData(GLTexture& texture, DeserializationContext& context);
void GLTexture_serialize(const GLTexture& texture, SerializationContext& context);

// Uploads a whole mipmap level, creating the GL texture on first use; width and height become the size.
void GLTexture_setImage(GLTexture& texture, GLint mipmapLevel, uint32_t width, uint32_t height,
                        uint32_t bytesPerRow, const void* pixels);
// Replaces a region; nothing before the first upload.
void GLTexture_updateImage(GLTexture& texture, GLint mipmapLevel, uint32_t x, uint32_t y, uint32_t width,
                           uint32_t height, uint32_t bytesPerRow, const void* pixels);
// Re-applies filters, wrap modes and anisotropy and leaves the texture bound; nothing before the first
// upload.
void GLTexture_updateTexParams(GLTexture& texture);
// Sets up blending by autoBlendMode, enables 2D texturing and binds the texture.
void GLTexture_activate(GLTexture& texture);
void GLTexture_deactivate(GLTexture& texture);

// The unpack alignment for rows bytesPerRow apart: 4, 2 or 1.
GLint GLTexture_unpackAlignment(uint32_t bytesPerRow);
