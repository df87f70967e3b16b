/*
 * Wraps one OpenGL 2D texture: its upload parameters, its GL name once created, the size of the
 * last upload, and the blend and enable state used while drawing with it. setImage creates the
 * name on first use and applies every stored parameter before uploading; updateImage and
 * updateTexParams do nothing until then. activate and deactivate change the same pieces of state
 * in opposite directions, so drawing goes between them. The metadata is written and read through a
 * serialization context, which names each GL enum through the tables below.
 */
#include "graphics/GLTexture.h"

#include "data/SerializationContext.h"

// The game always runs on the fixed-function desktop profile, whose API version number is 0. The
// checks against it are kept so that the rules for the other profiles stay visible where they apply.
static const int openGLAPIVersion = 0;

GLTexture::GLTexture(GLenum bitmapDataFormat, GLenum bitmapDataType, GLenum minFilter, GLenum magFilter,
                     GLenum wrapS, GLenum wrapT, GLTextureAutoBlendMode autoBlendMode, bool autoMipmap,
                     bool anisotropicFilter)
    : bitmapDataFormat(bitmapDataFormat), bitmapDataType(bitmapDataType), minFilter(minFilter),
      magFilter(magFilter), wrapS(wrapS), wrapT(wrapT), autoBlendMode(autoBlendMode), autoMipmap(autoMipmap),
      anisotropicFilter(anisotropicFilter) {}

GLTexture::~GLTexture() {
    if (textureID != 0) {
        glDeleteTextures(1, &textureID);
    }
}

void GLTexture::setImage(GLint mipmapLevel, uint32_t width, uint32_t height, uint32_t bytesPerRow,
                         const void* pixels) {
    GLTexture_setImage(*this, mipmapLevel, width, height, bytesPerRow, pixels);
}

void GLTexture::updateImage(GLint mipmapLevel, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                            uint32_t bytesPerRow, const void* pixels) {
    GLTexture_updateImage(*this, mipmapLevel, x, y, width, height, bytesPerRow, pixels);
}

void GLTexture::updateTexParams() {
    GLTexture_updateTexParams(*this);
}

void GLTexture::activate() {
    GLTexture_activate(*this);
}

void GLTexture::deactivate() {
    GLTexture_deactivate(*this);
}

std::unique_ptr<GLTexture> GLTexture_create(GLenum bitmapDataFormat, GLenum bitmapDataType, GLenum minFilter,
                                            GLenum magFilter, GLenum wrapS, GLenum wrapT,
                                            GLTextureAutoBlendMode autoBlendMode, bool autoMipmap,
                                            bool anisotropicFilter) {
    return std::make_unique<GLTexture>(bitmapDataFormat, bitmapDataType, minFilter, magFilter, wrapS, wrapT,
                                       autoBlendMode, autoMipmap, anisotropicFilter);
}

GLint GLTexture_unpackAlignment(uint32_t bytesPerRow) {
    // Picks the largest alignment of 4, 2 or 1 that divides the row stride: 12 gives 4, 6 gives 2,
    // 7 gives 1, and 0 gives 4.
    if (bytesPerRow % 4 == 0) {
        return 4;
    }
    return bytesPerRow % 2 == 1 ? 1 : 2;
}

// Without the extension the query and the parameter are invalid enums, so they are skipped.
static bool anisotropySupported() {
    return GLEW_EXT_texture_filter_anisotropic != 0;
}

void GLTexture_setImage(GLTexture& texture, GLint mipmapLevel, uint32_t width, uint32_t height,
                        uint32_t bytesPerRow, const void* pixels) {
    if (texture.textureID == 0) {
        // The name is generated once and reused, so a later upload replaces the image in the same
        // texture.
        glGenTextures(1, &texture.textureID);
    }
    // The size is recorded whatever the level, so an upload to level 1 leaves the size of that
    // level in these fields.
    texture.pixelWidth = width;
    texture.pixelHeight = height;
    // Parameters are set on the bound texture at every upload, so changes made to the fields since
    // the last call are applied too.
    glBindTexture(GL_TEXTURE_2D, texture.textureID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texture.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texture.wrapT));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texture.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texture.minFilter));
    if (texture.anisotropicFilter && anisotropySupported()) {
        // The largest anisotropy the driver supports is used. With the flag off nothing is set,
        // and the texture keeps whatever value it already had.
        GLfloat maximum = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maximum);
    }
    // Unpack alignment is context-wide state, so it is set from this row stride at every upload
    // rather than assumed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, GLTexture_unpackAlignment(bytesPerRow));
    // With openGLAPIVersion fixed at 0 this branch is always taken. The parameter is set before
    // glTexImage2D so that the upload itself fills the lower levels.
    if (texture.autoMipmap && openGLAPIVersion <= 2) {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    }
    // The stored format serves as both the unsized internal format and the pixel format.
    glTexImage2D(GL_TEXTURE_2D, mipmapLevel, static_cast<GLint>(texture.bitmapDataFormat),
                 static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, texture.bitmapDataFormat,
                 texture.bitmapDataType, pixels);
    // Leaves nothing bound to GL_TEXTURE_2D once the upload is done.
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLTexture_updateImage(GLTexture& texture, GLint mipmapLevel, uint32_t x, uint32_t y, uint32_t width,
                           uint32_t height, uint32_t bytesPerRow, const void* pixels) {
    if (texture.textureID == 0) {
        return;
    }
    // Only the given region of the level changes, and the size fields are not touched. The stored
    // format and type are used, so the pixels must be in that layout.
    glBindTexture(GL_TEXTURE_2D, texture.textureID);
    glPixelStorei(GL_UNPACK_ALIGNMENT, GLTexture_unpackAlignment(bytesPerRow));
    glTexSubImage2D(GL_TEXTURE_2D, mipmapLevel, static_cast<GLint>(x), static_cast<GLint>(y),
                    static_cast<GLsizei>(width), static_cast<GLsizei>(height), texture.bitmapDataFormat,
                    texture.bitmapDataType, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLTexture_updateTexParams(GLTexture& texture) {
    if (texture.textureID == 0) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture.textureID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texture.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texture.wrapT));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texture.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texture.minFilter));
    // Unlike setImage, this writes the anisotropy even with the flag off, resetting it to 1.0, so
    // turning the flag off takes effect here.
    if (anisotropySupported()) {
        GLfloat anisotropy = 1.0f;
        if (texture.anisotropicFilter) {
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        }
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
}

void GLTexture_activate(GLTexture& texture) {
    // AUTO_BLEND_MODE_NONE falls to default and leaves blending as the caller set it.
    // Premultiplied colours already carry their alpha, so their source factor is one rather than
    // source alpha.
    switch (texture.autoBlendMode) {
    case AUTO_BLEND_MODE_OPAQUE:
        glDisable(GL_BLEND);
        break;
    case AUTO_BLEND_MODE_TRANSPARENT_NONPREMULTIPLIED:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        break;
    }
    // openGLAPIVersion is 0, so 2D texturing is always enabled here.
    if (openGLAPIVersion != 4) {
        glEnable(GL_TEXTURE_2D);
    }
    // A texture that was never uploaded binds name 0, the default texture.
    glBindTexture(GL_TEXTURE_2D, texture.textureID);
}

void GLTexture_deactivate(GLTexture& texture) {
    glBindTexture(GL_TEXTURE_2D, 0);
    if (openGLAPIVersion != 4) {
        glDisable(GL_TEXTURE_2D);
    }
    // Opaque mode already left blending off and NONE never touched it, so only the transparent
    // modes switch it back off.
    if (texture.autoBlendMode == AUTO_BLEND_MODE_TRANSPARENT_NONPREMULTIPLIED ||
        texture.autoBlendMode == AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED) {
        glDisable(GL_BLEND);
    }
}

// Each table pairs the text stored in serialized data with its GL value. Reading and writing a
// field use the same table, so the two agree.
static const SerializationEnumPair dataFormatNames[] = {
    {"GL_ALPHA", GL_ALPHA}, {"GL_LUMINANCE", GL_LUMINANCE}, {"GL_LUMINANCE_ALPHA", GL_LUMINANCE_ALPHA},
    {"GL_RGB", GL_RGB},     {"GL_RGBA", GL_RGBA},
};
static const SerializationEnumPair dataTypeNames[] = {
    {"GL_UNSIGNED_BYTE", GL_UNSIGNED_BYTE},
    {"GL_UNSIGNED_SHORT_5_6_5", GL_UNSIGNED_SHORT_5_6_5},
    {"GL_UNSIGNED_SHORT_4_4_4_4", GL_UNSIGNED_SHORT_4_4_4_4},
    {"GL_UNSIGNED_SHORT_5_5_5_1", GL_UNSIGNED_SHORT_5_5_5_1},
};
static const SerializationEnumPair minFilterNames[] = {
    {"GL_NEAREST", GL_NEAREST},
    {"GL_LINEAR", GL_LINEAR},
    {"GL_NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST},
    {"GL_LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST},
    {"GL_NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR},
    {"GL_LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR},
};
static const SerializationEnumPair magFilterNames[] = {{"GL_NEAREST", GL_NEAREST}, {"GL_LINEAR", GL_LINEAR}};
static const SerializationEnumPair wrapModeNames[] = {{"GL_CLAMP_TO_EDGE", GL_CLAMP_TO_EDGE},
                                                      {"GL_REPEAT", GL_REPEAT}};
static const SerializationEnumPair autoBlendModeNames[] = {
    {"AUTO_BLEND_MODE_NONE", AUTO_BLEND_MODE_NONE},
    {"AUTO_BLEND_MODE_OPAQUE", AUTO_BLEND_MODE_OPAQUE},
    {"AUTO_BLEND_MODE_TRANSPARENT_NONPREMULTIPLIED", AUTO_BLEND_MODE_TRANSPARENT_NONPREMULTIPLIED},
    {"AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED", AUTO_BLEND_MODE_TRANSPARENT_PREMULTIPLIED},
};

bool GLTexture_loadSerializedData(GLTexture& texture, DeserializationContext& context) {
    context.beginStructure("gltexture");
    uint16_t formatVersion = context.readUInt16("format_version");
    // Only a successful read is version-checked. A failed read leaves an error status that the
    // check after endStructure catches.
    if (context.status == SERIALIZATION_ERROR_NONE && formatVersion >= 2) {
        return false;
    }
    // Fields are read in the same order that serialize writes them.
    const char* imageName = context.readString("image_name");
    int bitmapDataFormat = context.readEnumeration("bitmap_data_format", dataFormatNames);
    int bitmapDataType = context.readEnumeration("bitmap_data_type", dataTypeNames);
    int minFilter = context.readEnumeration("min_filter", minFilterNames);
    int magFilter = context.readEnumeration("mag_filter", magFilterNames);
    int wrapS = context.readEnumeration("wrap_s", wrapModeNames);
    int wrapT = context.readEnumeration("wrap_t", wrapModeNames);
    int autoBlendMode = context.readEnumeration("auto_blend_mode", autoBlendModeNames);
    bool autoMipmap = context.readBoolean("auto_mipmap");
    bool anisotropicFilter = context.readBoolean("anisotropic_filter");
    context.endStructure();
    // Nothing is assigned before this check, so a failure leaves the texture as it was.
    if (context.status != SERIALIZATION_ERROR_NONE || imageName == nullptr) {
        return false;
    }
    texture.imageName = imageName;
    // The metadata carries no pixels, so the name and size are reset and the next setImage creates
    // the texture.
    texture.textureID = 0;
    texture.pixelWidth = 0;
    texture.pixelHeight = 0;
    texture.bitmapDataFormat = static_cast<GLenum>(bitmapDataFormat);
    texture.bitmapDataType = static_cast<GLenum>(bitmapDataType);
    texture.minFilter = static_cast<GLenum>(minFilter);
    texture.magFilter = static_cast<GLenum>(magFilter);
    texture.wrapS = static_cast<GLenum>(wrapS);
    texture.wrapT = static_cast<GLenum>(wrapT);
    texture.autoBlendMode = static_cast<GLTextureAutoBlendMode>(autoBlendMode);
    texture.autoMipmap = autoMipmap;
    texture.anisotropicFilter = anisotropicFilter;
    return true;
}

std::unique_ptr<GLTexture> GLTexture_deserialize(DeserializationContext& context) {
    // Starts from the default-constructed texture, whose fields are all replaced on success.
    auto texture = std::make_unique<GLTexture>();
    if (!GLTexture_loadSerializedData(*texture, context)) {
        return nullptr;
    }
    return texture;
}

void GLTexture_serialize(const GLTexture& texture, SerializationContext& context) {
    context.beginStructure("gltexture");
    // Loading accepts only versions below 2, and this writes 1.
    context.writeUInt16("format_version", 1);
    context.writeString("image_name", texture.imageName.c_str());
    context.writeEnumeration("bitmap_data_format", static_cast<int>(texture.bitmapDataFormat),
                             dataFormatNames);
    context.writeEnumeration("bitmap_data_type", static_cast<int>(texture.bitmapDataType), dataTypeNames);
    context.writeEnumeration("min_filter", static_cast<int>(texture.minFilter), minFilterNames);
    context.writeEnumeration("mag_filter", static_cast<int>(texture.magFilter), magFilterNames);
    context.writeEnumeration("wrap_s", static_cast<int>(texture.wrapS), wrapModeNames);
    context.writeEnumeration("wrap_t", static_cast<int>(texture.wrapT), wrapModeNames);
    context.writeEnumeration("auto_blend_mode", texture.autoBlendMode, autoBlendModeNames);
    context.writeBoolean("auto_mipmap", texture.autoMipmap);
    context.writeBoolean("anisotropic_filter", texture.anisotropicFilter);
    context.endStructure();
}
