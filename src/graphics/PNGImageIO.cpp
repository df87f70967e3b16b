/*
 * Decodes PNG bytes into a BitmapImage and encodes a BitmapImage back into PNG bytes, in memory,
 * through libpng. Both directions share one PNGState, which libpng receives as its error pointer
 * and its io pointer; it carries the read or write context and the first error message. Decoding
 * checks the signature first, and readHeader then sets up transformations so that libpng produces
 * 8-bit samples in the requested format. After that the caller allocates the pixel buffer and row
 * pointers, which are reversed for flip, and readRows fills them; the image then takes over the
 * pixel vector. Encoding first converts the rows when the output format differs, then writeImage
 * streams them through the write callback into the memory buffer.
 */
#include "graphics/PNGImageIO.h"

#include "framework/FileUtilities.h"
#include "framework/MemoryStream.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// libpng reports errors by longjmp to the setjmp of whoever called into it. Each function below that
// calls setjmp (readHeader, readRows, writeImage) holds no object with a destructor, and the
// callbacks that raise errors hold none either, so a jump never skips a C++ destructor. Everything
// with a destructor lives in the callers, which only see a boolean.

namespace {

// Trivially destructible on purpose: it is reached from the jumping frames.
struct PNGState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // A read sets only input and a write sets only output; the other pointer stays null.
    memreadContext* input = nullptr;
    memwriteContext* output = nullptr;
    // This is used only by the size plausibility check in readHeader.
    size_t inputLength = 0;
    // It holds the first libpng error message for the caller; a message too long for it is
    // truncated.
    char errorText[160] = {};
    // Results of readHeader.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    BitmapPixelFormat pixelFormat = PIXEL_FORMAT_AUTOMATIC;
    // This is the width times bytes per pixel after the transformations, with no padding; it is
    // both the output buffer's stride and the width readHeader checks against.
    size_t rowBytes = 0;
};

} // namespace

static void setErrorText(PNGState& state, const char* text) {
    // Using "%s" with snprintf cuts a long message to fit the buffer and always terminates it.
    std::snprintf(state.errorText, sizeof state.errorText, "%s", text);
}

static void pngErrorFn(png_structp png, png_const_charp message) {
    auto* state = static_cast<PNGState*>(png_get_error_ptr(png));
    // Only the first message is kept.
    if (state != nullptr && state->errorText[0] == '\0') {
        setErrorText(*state, message);
    }
    // This does not return: control resumes at the setjmp in readHeader, readRows or writeImage,
    // which then returns false.
    png_longjmp(png, 1);
}

// Warnings (bad ancillary chunks and the like) are not failures; the image still loads.
static void pngWarningFn(png_structp, png_const_charp) {}

static void pngReadFnMemread(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<PNGState*>(png_get_io_ptr(png));
    if (!memread(*state->input, length, data)) {
        // A failed read becomes a libpng error and jumps out of this callback.
        png_error(png, "Failed to read bytes in pngReadFnMemread.");
    }
}

static void pngWriteFnMemwrite(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<PNGState*>(png_get_io_ptr(png));
    bool written = false;
    // Exceptions must not unwind through libpng's C frames, so any exception is caught here and
    // turned into a libpng error instead.
    try {
        written = memwrite(*state->output, length, data);
    } catch (...) {
        written = false;
    }
    if (!written) {
        png_error(png, "Failed to write bytes in pngWriteFnMemwrite.");
    }
}

// The output stays in memory, so flushing has nothing to do.
static void pngFlushFnNothing(png_structp) {}

// A zlib stream expands at most 1032 times (a 258-byte match in two bits). The doubling and the
// constant leave room for interlacing overhead and headers, so no genuine image is refused, while a
// few hundred bytes of header can no longer make us allocate gigabytes for rows that cannot be there.
static bool decodedSizePlausible(size_t inputLength, png_uint_32 height, size_t fileRowBytes) {
    // Example: a 1000-byte file allows (1000 + 64) × 2064 = 2,196,096 raw bytes. A header claiming
    // 1000 rows of 4000 bytes needs 1000 × 4001 = 4,001,000 bytes and is refused.
    const double maximumRawBytes = (static_cast<double>(inputLength) + 64.0) * 2064.0;
    return static_cast<double>(height) * (static_cast<double>(fileRowBytes) + 1.0) <= maximumRawBytes;
}

// Reads the header, sets up the transformations for the requested format and records the result.
static bool readHeader(PNGState& state, BitmapPixelFormat requestedFormat) {
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    png_structp png = state.png;
    png_infop info = state.info;
    // PNGImageIO_loadPNGData has already consumed the eight signature bytes from the stream, so
    // libpng is told to skip them.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // The row bytes here are those of the stored layout, before any transformation. The check runs
    // before anything is allocated for the rows.
    if (!decodedSizePlausible(state.inputLength, height, png_get_rowbytes(png, info))) {
        png_error(png, "Image data cannot fit in the file");
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        // The colour type is updated so that the alpha and colour decisions below treat the image
        // as RGB.
        colorType = PNG_COLOR_TYPE_RGB;
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // A tRNS chunk, in a palette, gray or RGB image, becomes a real alpha channel.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        hasAlpha = true;
    }
    if (bitDepth == 16) {
        // 16-bit samples are reduced to 8 bits, which the layout check after read_update_info
        // requires.
        png_set_strip_16(png);
    }
    // Samples are taken as stored, whatever gamma the file claims.
    png_set_gamma(png, 1.0, 1.0);

    bool isColor = (colorType & PNG_COLOR_MASK_COLOR) != 0;
    BitmapPixelFormat format = requestedFormat;
    // Example: a palette file with tRNS becomes RGBA, and a 1-bit gray file without tRNS becomes
    // GRAY.
    if (format == PIXEL_FORMAT_AUTOMATIC) {
        if (isColor) {
            format = hasAlpha ? PIXEL_FORMAT_RGBA : PIXEL_FORMAT_RGB;
        } else {
            format = hasAlpha ? PIXEL_FORMAT_GRAY_ALPHA : PIXEL_FORMAT_GRAY;
        }
    }
    bool wantsAlpha = format == PIXEL_FORMAT_RGBA || format == PIXEL_FORMAT_GRAY_ALPHA;
    bool wantsColor = format == PIXEL_FORMAT_RGBA || format == PIXEL_FORMAT_RGB;
    if (wantsAlpha && !hasAlpha) {
        // The filler is opaque and goes after the colour samples, so alpha ends up last.
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    } else if (!wantsAlpha && hasAlpha) {
        png_set_strip_alpha(png);
    }
    if (wantsColor && !isColor) {
        png_set_gray_to_rgb(png);
    } else if (!wantsColor && isColor) {
        // No error or warning is raised for pixels that aren't gray. Red and green are weighted by
        // a third each, and libpng gives blue the remainder, so the result is close to an even
        // mean.
        png_set_rgb_to_gray(png, PNG_ERROR_ACTION_NONE, 0.33333334, 0.33333334);
    }
    // libpng merges the interlace passes inside png_read_image, so the row pointers always receive
    // whole rows.
    png_set_interlace_handling(png);
    // This must follow every png_set_ transformation call so that the info calls below describe
    // the output layout.
    png_read_update_info(png, info);

    // Whatever libpng now produces must be exactly the layout we are about to allocate.
    unsigned int bytesPerPixel = BitmapPixelFormat_bytesPerPixel(format);
    // Example: RGB output of width 10 must come out as 8 bits, 3 channels and 30 row bytes. Any
    // other combination is an error before the buffer is sized.
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != bytesPerPixel ||
        png_get_rowbytes(png, info) != static_cast<size_t>(width) * bytesPerPixel) {
        png_error(png, "Unexpected row layout after transformations");
    }
    state.width = width;
    state.height = height;
    state.pixelFormat = format;
    state.rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    return true;
}

static bool readRows(PNGState& state, png_bytepp rows) {
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    // libpng writes each row through its pointer, so the order of the pointers alone decides the
    // memory order of the rows.
    png_read_image(state.png, rows);
    return true;
}

static void reportError(std::string* errorText, const char* text) {
    if (errorText != nullptr) {
        *errorText = text;
    }
}

std::unique_ptr<BitmapImage> PNGImageIO_loadPNGData(const void* bytes, size_t length,
                                                    BitmapPixelFormat pixelFormat, bool flip,
                                                    std::string* errorText) {
    // Only known formats have a nonzero byte count, so any other value is refused before any input
    // is read.
    if (pixelFormat != PIXEL_FORMAT_AUTOMATIC && BitmapPixelFormat_bytesPerPixel(pixelFormat) == 0) {
        reportError(errorText, "Unknown pixel format");
        return nullptr;
    }
    memreadContext input = memreadContextInit(bytes, length);
    png_byte signature[8];
    // When the eight signature bytes can't be read or don't match, the data is refused without
    // creating a libpng reader.
    if (bytes == nullptr || !memread(input, sizeof signature, signature) ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        reportError(errorText, "Not a PNG file");
        return nullptr;
    }

    // The state lives in this frame, and libpng holds its address for errors and input, so it must
    // outlive the read struct that is destroyed below.
    PNGState state;
    state.input = &input;
    state.inputLength = length;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngErrorFn, pngWarningFn);
    if (state.png == nullptr) {
        reportError(errorText, "Couldn't create the PNG reader");
        return nullptr;
    }
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        reportError(errorText, "Couldn't create the PNG reader");
        return nullptr;
    }
    png_set_read_fn(state.png, &state, pngReadFnMemread);

    std::unique_ptr<BitmapImage> image;
    if (readHeader(state, pixelFormat)) {
        // The buffer is sized from the width and height that readHeader already checked. Example
        // with flip and a height of 3: rows[0] points at 2 × rowBytes, rows[1] at rowBytes, and
        // rows[2] at 0.
        std::vector<uint8_t> pixels(state.rowBytes * state.height, 0);
        std::vector<png_bytep> rows(state.height);
        for (png_uint_32 row = 0; row < state.height; row++) {
            png_uint_32 target = flip ? state.height - 1 - row : row;
            rows[row] = pixels.data() + static_cast<size_t>(target) * state.rowBytes;
        }
        if (readRows(state, rows.data())) {
            image =
                BitmapImage_createWithPixelsNoCopy(state.pixelFormat, state.width, state.height,
                                                   static_cast<uint32_t>(state.rowBytes), std::move(pixels));
        }
    }
    // This runs whether or not the header and rows were read.
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (image == nullptr) {
        // When libpng recorded no message, a generic one is reported.
        reportError(errorText, state.errorText[0] != '\0' ? state.errorText : "Couldn't decode the PNG data");
    }
    return image;
}

std::unique_ptr<BitmapImage> PNGImageIO_loadPNGFile(const char* path, BitmapPixelFormat pixelFormat,
                                                    bool flip, std::string* errorText) {
    std::optional<std::vector<uint8_t>> bytes = readFileSimple(path);
    if (!bytes) {
        reportError(errorText, "Couldn't read the file");
        return nullptr;
    }
    return PNGImageIO_loadPNGData(bytes->data(), bytes->size(), pixelFormat, flip, errorText);
}

// Pixels are written at 8 bits per sample, without interlacing, using libpng's default compression
// and filtering.
static bool writeImage(PNGState& state, png_uint_32 width, png_uint_32 height, int colorType,
                       png_bytepp rows) {
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    png_set_IHDR(state.png, state.info, width, height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state.png, state.info);
    png_write_image(state.png, rows);
    png_write_end(state.png, nullptr);
    return true;
}

// One pixel from any of the four formats to any other: an added alpha is opaque, gray spreads to all
// three colours, and colour becomes gray as the integer mean.
static void convertPixel(const uint8_t* source, BitmapPixelFormat sourceFormat, uint8_t* target,
                         BitmapPixelFormat targetFormat) {
    // Alpha starts at 255, so a source without alpha converts to opaque pixels.
    unsigned int red, green, blue, alpha = 255;
    switch (sourceFormat) {
    case PIXEL_FORMAT_RGBA:
        red = source[0], green = source[1], blue = source[2], alpha = source[3];
        break;
    case PIXEL_FORMAT_RGB:
        red = source[0], green = source[1], blue = source[2];
        break;
    case PIXEL_FORMAT_GRAY_ALPHA:
        red = green = blue = source[0];
        alpha = source[1];
        break;
    default:
        red = green = blue = source[0];
        break;
    }
    // Example: red (255, 0, 0) gives (255 + 0 + 0) / 3 = 85.
    uint8_t gray = static_cast<uint8_t>((red + green + blue) / 3);
    switch (targetFormat) {
    case PIXEL_FORMAT_RGBA:
        target[3] = static_cast<uint8_t>(alpha);
        // RGBA writes its alpha first, then shares the colour stores with RGB.
        [[fallthrough]];
    case PIXEL_FORMAT_RGB:
        target[0] = static_cast<uint8_t>(red);
        target[1] = static_cast<uint8_t>(green);
        target[2] = static_cast<uint8_t>(blue);
        break;
    case PIXEL_FORMAT_GRAY_ALPHA:
        target[0] = gray;
        target[1] = static_cast<uint8_t>(alpha);
        break;
    default:
        target[0] = gray;
        break;
    }
}

static int colorTypeForFormat(BitmapPixelFormat format) {
    switch (format) {
    case PIXEL_FORMAT_RGBA:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    case PIXEL_FORMAT_RGB:
        return PNG_COLOR_TYPE_RGB;
    case PIXEL_FORMAT_GRAY_ALPHA:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    default:
        return PNG_COLOR_TYPE_GRAY;
    }
}

std::optional<std::vector<uint8_t>> PNGImageIO_writePNGData(const BitmapImage& image,
                                                            BitmapPixelFormat outputFormat, bool flip) {
    unsigned int sourceBytesPerPixel = BitmapPixelFormat_bytesPerPixel(image.pixelFormat);
    if (outputFormat == PIXEL_FORMAT_AUTOMATIC) {
        outputFormat = image.pixelFormat;
    }
    unsigned int targetBytesPerPixel = BitmapPixelFormat_bytesPerPixel(outputFormat);
    // Unknown formats, empty images and rows narrower than width × bytes per pixel are refused.
    // Example: RGB at width 10 needs bytesPerRow of at least 30.
    if (sourceBytesPerPixel == 0 || targetBytesPerPixel == 0 || image.pixels == nullptr || image.width == 0 ||
        image.height == 0 || static_cast<uint64_t>(image.width) * sourceBytesPerPixel > image.bytesPerRow) {
        return std::nullopt;
    }

    // Rows are addressed through bytesPerRow, so images with padded rows encode correctly too.
    std::vector<uint8_t> converted;
    std::vector<png_bytep> rows(image.height);
    size_t targetRowBytes = static_cast<size_t>(image.width) * targetBytesPerPixel;
    // When the formats match, converted stays empty, and the loop then points straight at the
    // image's own rows instead of converting them.
    if (outputFormat != image.pixelFormat) {
        converted.resize(targetRowBytes * image.height);
    }
    for (uint32_t row = 0; row < image.height; row++) {
        // With flip, the first encoded row is the image's last row in memory.
        uint32_t sourceRow = flip ? image.height - 1 - row : row;
        uint8_t* source = image.pixels + static_cast<size_t>(sourceRow) * image.bytesPerRow;
        if (converted.empty()) {
            rows[row] = source;
            continue;
        }
        uint8_t* target = converted.data() + static_cast<size_t>(row) * targetRowBytes;
        for (uint32_t column = 0; column < image.width; column++) {
            convertPixel(source + static_cast<size_t>(column) * sourceBytesPerPixel, image.pixelFormat,
                         target + static_cast<size_t>(column) * targetBytesPerPixel, outputFormat);
        }
        rows[row] = target;
    }

    memwriteContext output = memwriteContextInit(nullptr, 0, 0, true);
    PNGState state;
    state.output = &output;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngErrorFn, pngWarningFn);
    if (state.png == nullptr) {
        return std::nullopt;
    }
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) {
        png_destroy_write_struct(&state.png, nullptr);
        return std::nullopt;
    }
    png_set_write_fn(state.png, &state, pngWriteFnMemwrite, pngFlushFnNothing);
    bool written =
        writeImage(state, image.width, image.height, colorTypeForFormat(outputFormat), rows.data());
    // Both structs are destroyed whether or not the write succeeded.
    png_destroy_write_struct(&state.png, &state.info);
    if (!written) {
        return std::nullopt;
    }
    return memwriteContextBytes(output);
}

bool PNGImageIO_writePNGFile(const BitmapImage& image, const char* path, BitmapPixelFormat outputFormat,
                             bool flip) {
    std::optional<std::vector<uint8_t>> bytes = PNGImageIO_writePNGData(image, outputFormat, flip);
    // The file is written only when encoding succeeded.
    return bytes && writeFileSimple(path, bytes->data(), bytes->size());
}
