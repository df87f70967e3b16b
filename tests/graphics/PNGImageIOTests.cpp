/*
 * Tests bitmap image construction and PNG decoding and encoding. PNG streams are built in memory
 * with the pngtest helpers makePNG and rawRows. Decoded images are compared through pixelsOf,
 * which drops any padding at the end of each row, so only pixel bytes count. The cases cover the
 * automatic choice of pixel format from the PNG colour type, conversion to a requested format,
 * vertical flipping, refusal of damaged or truncated input, and round trips through memory and
 * through files.
 */
#include "graphics/BitmapImage.h"
#include "graphics/PNGImageIO.h"

#include "PNGTestData.h"

#include "framework/FileUtilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using pngtest::Chunk;
using pngtest::makePNG;
using pngtest::rawRows;

namespace {

// For an RGBA image 2 pixels wide with bytesPerRow 10, keeps 2 * 4 = 8 bytes per row and skips 2
// bytes of padding.
std::vector<uint8_t> pixelsOf(const BitmapImage& image) {
    std::vector<uint8_t> out;
    for (uint32_t row = 0; row < image.height; row++) {
        const uint8_t* start = image.pixels + static_cast<size_t>(row) * image.bytesPerRow;
        out.insert(out.end(), start,
                   start + image.width * BitmapPixelFormat_bytesPerPixel(image.pixelFormat));
    }
    return out;
}

// One decode case: PNG bytes, the format and width the decoder should choose, and the padding-free
// pixel bytes expected.
struct AutomaticCase {
    const char* name;
    std::vector<uint8_t> png;
    BitmapPixelFormat expectedFormat;
    uint32_t width;
    std::vector<uint8_t> expectedPixels;
};

} // namespace

TEST(BitmapImage, CreateAllocatesOwnedZeroedRowsAndRefusesBadLayouts) {
    // RGB at 3 pixels needs 9 bytes per row; 12 is allowed, giving 12 * 2 = 24 zeroed bytes of
    // owned storage.
    auto image = BitmapImage_create(PIXEL_FORMAT_RGB, 3, 2, 12);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->ownsPixels);
    EXPECT_EQ(image->bytesPerRow, 12u);
    EXPECT_EQ(image->storage.size(), 24u);
    EXPECT_EQ(image->storage, std::vector<uint8_t>(24, 0));

    // A row shorter than width pixels would make rows overlap; a reading-only format has no layout.
    EXPECT_EQ(BitmapImage_create(PIXEL_FORMAT_RGBA, 3, 2, 11), nullptr);
    EXPECT_EQ(BitmapImage_create(PIXEL_FORMAT_AUTOMATIC, 3, 2, 12), nullptr);
    EXPECT_EQ(BitmapImage_create(static_cast<BitmapPixelFormat>(7), 3, 2, 12), nullptr);

    uint8_t source[4] = {1, 2, 3, 4};
    // This form copies the source, so changing the source afterwards leaves the image unchanged.
    auto copy = BitmapImage_createWithPixels(PIXEL_FORMAT_GRAY, 2, 2, 2, source);
    ASSERT_NE(copy, nullptr);
    source[0] = 9;
    EXPECT_EQ(copy->pixels[0], 1);

    // This form borrows the source, so pixels point straight at it and the image does not own
    // them.
    auto borrowed = BitmapImage_createWithPixelsNoCopy(PIXEL_FORMAT_GRAY, 2, 2, 2, source);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_FALSE(borrowed->ownsPixels);
    EXPECT_EQ(borrowed->pixels, source);

    // Two rows of 2 bytes need 4 bytes, so a 3-byte buffer is refused.
    EXPECT_EQ(BitmapImage_createWithPixelsNoCopy(PIXEL_FORMAT_GRAY, 2, 2, 2, std::vector<uint8_t>(3)),
              nullptr);
}

// makePNG takes width, height, bit depth and PNG colour type (0 grey, 2 RGB, 3 palette, 4
// grey-alpha, 6 RGBA), then optional extra chunks and an interlace flag.
TEST(PNGImageIO, AutomaticFormatFollowsColourTypeAndTransparency) {
    std::vector<AutomaticCase> cases = {
        {"gray 8", makePNG(2, 1, 8, 0, rawRows({{10, 200}})), PIXEL_FORMAT_GRAY, 2, {10, 200}},
        {"gray 1 expanded to full range",
         makePNG(3, 1, 1, 0, rawRows({{0b10100000}})),
         PIXEL_FORMAT_GRAY,
         3,
         {255, 0, 255}},
        {"gray alpha", makePNG(1, 1, 8, 4, rawRows({{7, 8}})), PIXEL_FORMAT_GRAY_ALPHA, 1, {7, 8}},
        {"rgb", makePNG(1, 1, 8, 2, rawRows({{1, 2, 3}})), PIXEL_FORMAT_RGB, 1, {1, 2, 3}},
        {"rgba", makePNG(1, 1, 8, 6, rawRows({{1, 2, 3, 4}})), PIXEL_FORMAT_RGBA, 1, {1, 2, 3, 4}},
        {"rgb 16 keeps the high bytes",
         makePNG(1, 1, 16, 2, rawRows({{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}})),
         PIXEL_FORMAT_RGB,
         1,
         {0x12, 0x56, 0x9a}},
        {"palette",
         makePNG(2, 1, 8, 3, rawRows({{1, 0}}), {{"PLTE", {255, 0, 0, 0, 255, 0}}}),
         PIXEL_FORMAT_RGB,
         2,
         {0, 255, 0, 255, 0, 0}},
        {"palette with transparency",
         makePNG(2, 2, 8, 3, rawRows({{0, 1}, {1, 0}}), {{"PLTE", {255, 0, 0, 0, 255, 0}}, {"tRNS", {0x80}}}),
         PIXEL_FORMAT_RGBA,
         2,
         {255, 0, 0, 128, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 128}},
        {"gray with transparency",
         makePNG(2, 1, 8, 0, rawRows({{0, 200}}), {{"tRNS", {0, 0}}}),
         PIXEL_FORMAT_GRAY_ALPHA,
         2,
         {0, 0, 200, 255}},
        // A file gamma must not change the stored samples.
        {"gamma ignored",
         makePNG(1, 1, 8, 0, rawRows({{100}}), {{"gAMA", {0, 0, 0xb1, 0x8f}}}),
         PIXEL_FORMAT_GRAY,
         1,
         {100}},
        // Adam7 with 2 by 2 pixels: pass 1 holds (0,0), pass 6 holds (1,0), pass 7 the second row.
        {"interlaced",
         makePNG(2, 2, 8, 0, {0, 11, 0, 12, 0, 21, 22}, {}, 1),
         PIXEL_FORMAT_GRAY,
         2,
         {11, 12, 21, 22}},
    };
    for (const AutomaticCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string error;
        auto image = PNGImageIO_loadPNGData(testCase.png.data(), testCase.png.size(), PIXEL_FORMAT_AUTOMATIC,
                                            false, &error);
        ASSERT_NE(image, nullptr) << error;
        EXPECT_EQ(image->pixelFormat, testCase.expectedFormat);
        EXPECT_EQ(image->width, testCase.width);
        EXPECT_EQ(image->bytesPerRow,
                  testCase.width * BitmapPixelFormat_bytesPerPixel(testCase.expectedFormat));
        EXPECT_TRUE(image->ownsPixels);
        // Rows must be tightly packed, one pixel size times the width, and hold exactly the
        // expected samples.
        EXPECT_EQ(pixelsOf(*image), testCase.expectedPixels);
    }
}

TEST(PNGImageIO, RequestedFormatsConvertChannels) {
    std::vector<uint8_t> rgb = makePNG(2, 1, 8, 2, rawRows({{255, 0, 0, 30, 60, 90}}));
    std::vector<uint8_t> grayAlpha = makePNG(1, 1, 8, 4, rawRows({{70, 9}}));

    // RGB to RGBA adds an opaque alpha of 255.
    auto rgba = PNGImageIO_loadPNGData(rgb.data(), rgb.size(), PIXEL_FORMAT_RGBA, false);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(pixelsOf(*rgba), (std::vector<uint8_t>{255, 0, 0, 255, 30, 60, 90, 255}));

    // Equal weights of a third: pure red is 85, and a mean of 60 stays 60.
    auto gray = PNGImageIO_loadPNGData(rgb.data(), rgb.size(), PIXEL_FORMAT_GRAY, false);
    ASSERT_NE(gray, nullptr);
    std::vector<uint8_t> grayPixels = pixelsOf(*gray);
    ASSERT_EQ(grayPixels.size(), 2u);
    EXPECT_NEAR(grayPixels[0], 85, 1);
    EXPECT_NEAR(grayPixels[1], 60, 1);

    auto grayWithAlpha = PNGImageIO_loadPNGData(rgb.data(), rgb.size(), PIXEL_FORMAT_GRAY_ALPHA, false);
    ASSERT_NE(grayWithAlpha, nullptr);
    // Two grey-alpha pixels take 2 * 2 = 4 bytes, and the added alpha is opaque.
    EXPECT_EQ(grayWithAlpha->bytesPerRow, 4u);
    EXPECT_EQ(grayWithAlpha->pixels[1], 255);

    // Grey spreads to all three colours; alpha 9 is kept for RGBA and dropped for RGB.
    auto spread = PNGImageIO_loadPNGData(grayAlpha.data(), grayAlpha.size(), PIXEL_FORMAT_RGBA, false);
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(pixelsOf(*spread), (std::vector<uint8_t>{70, 70, 70, 9}));
    auto stripped = PNGImageIO_loadPNGData(grayAlpha.data(), grayAlpha.size(), PIXEL_FORMAT_RGB, false);
    ASSERT_NE(stripped, nullptr);
    EXPECT_EQ(pixelsOf(*stripped), (std::vector<uint8_t>{70, 70, 70}));
}

TEST(PNGImageIO, FlipStoresTheBottomRowFirst) {
    std::vector<uint8_t> png = makePNG(1, 3, 8, 0, rawRows({{1}, {2}, {3}}));
    auto upright = PNGImageIO_loadPNGData(png.data(), png.size(), PIXEL_FORMAT_GRAY, false);
    // The flipped image stores the last file row first: 3, 2, 1.
    auto flipped = PNGImageIO_loadPNGData(png.data(), png.size(), PIXEL_FORMAT_GRAY, true);
    ASSERT_NE(upright, nullptr);
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(pixelsOf(*upright), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(pixelsOf(*flipped), (std::vector<uint8_t>{3, 2, 1}));
}

TEST(PNGImageIO, DamagedDataGivesNoImage) {
    std::vector<uint8_t> good = makePNG(4, 4, 8, 6,
                                        rawRows({std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 2),
                                                 std::vector<uint8_t>(16, 3), std::vector<uint8_t>(16, 4)}));
    ASSERT_NE(PNGImageIO_loadPNGData(good.data(), good.size(), PIXEL_FORMAT_AUTOMATIC, false), nullptr);

    std::string error;
    // Null input still yields an error text, not only a null image.
    EXPECT_EQ(PNGImageIO_loadPNGData(nullptr, 0, PIXEL_FORMAT_AUTOMATIC, false, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Seven bytes are shorter than the 8-byte PNG signature.
    EXPECT_EQ(PNGImageIO_loadPNGData(good.data(), 7, PIXEL_FORMAT_AUTOMATIC, false), nullptr);
    const char text[] = "GIF89a, certainly not a PNG";
    // Wrong signature bytes.
    EXPECT_EQ(PNGImageIO_loadPNGData(text, sizeof text, PIXEL_FORMAT_AUTOMATIC, false), nullptr);

    // Every cut before the image data is complete (the IEND chunk is 12 bytes) must fail cleanly.
    for (size_t length = 8; length + 12 < good.size(); length++) {
        // Cleared on each pass so that each truncation must set its own error.
        error.clear();
        EXPECT_EQ(PNGImageIO_loadPNGData(good.data(), length, PIXEL_FORMAT_RGBA, true, &error), nullptr)
            << "length " << length;
        EXPECT_FALSE(error.empty());
    }

    std::vector<uint8_t> badCRC = good;
    // 8 signature bytes, then 8 bytes of chunk length and type, then 13 bytes of header data,
    // reach the header CRC.
    badCRC[8 + 8 + 13] ^= 0xff; // first byte of the header chunk's CRC
    EXPECT_EQ(PNGImageIO_loadPNGData(badCRC.data(), badCRC.size(), PIXEL_FORMAT_AUTOMATIC, false), nullptr);

    // Bit depth 3 is not valid for PNG colour type 2.
    std::vector<uint8_t> badDepth = makePNG(1, 1, 3, 2, rawRows({{1, 2, 3}}));
    EXPECT_EQ(PNGImageIO_loadPNGData(badDepth.data(), badDepth.size(), PIXEL_FORMAT_AUTOMATIC, false),
              nullptr);

    // A header promising far more pixels than the file can carry is refused before rows are allocated.
    std::vector<uint8_t> huge = makePNG(60000, 60000, 8, 6, rawRows({{0, 0, 0, 0}}));
    error.clear();
    EXPECT_EQ(PNGImageIO_loadPNGData(huge.data(), huge.size(), PIXEL_FORMAT_AUTOMATIC, false, &error),
              nullptr);
    EXPECT_FALSE(error.empty());

    // The same good data that decoded above yields no image when the requested format is the value
    // cast from 4.
    EXPECT_EQ(PNGImageIO_loadPNGData(good.data(), good.size(), static_cast<BitmapPixelFormat>(4), false),
              nullptr);
}

TEST(PNGImageIO, WriteThenReadRoundTripsEveryFormatPair) {
    // Two rows of two pixels, with a padded row stride to show rows are addressed by bytesPerRow.
    const uint8_t rgbaPixels[] = {10, 20,  30,  40,  50,  60,  70,  80,  0xee, 0xee, //
                                  90, 100, 110, 120, 200, 210, 220, 230, 0xee, 0xee};
    auto rgba = BitmapImage_createWithPixels(PIXEL_FORMAT_RGBA, 2, 2, 10, rgbaPixels);
    ASSERT_NE(rgba, nullptr);

    struct Expectation {
        BitmapPixelFormat format;
        std::vector<uint8_t> pixels;
    };
    // Grey values equal each pixel's mean, e.g. (10 + 20 + 30) / 3 = 20. Grey-alpha keeps the
    // original alpha next to that mean.
    std::vector<Expectation> expectations = {
        {PIXEL_FORMAT_RGBA, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 200, 210, 220, 230}},
        {PIXEL_FORMAT_RGB, {10, 20, 30, 50, 60, 70, 90, 100, 110, 200, 210, 220}},
        {PIXEL_FORMAT_GRAY_ALPHA, {20, 40, 60, 80, 100, 120, 210, 230}},
        {PIXEL_FORMAT_GRAY, {20, 60, 100, 210}},
    };
    for (const Expectation& expectation : expectations) {
        SCOPED_TRACE(BitmapPixelFormat_name(expectation.format));
        auto encoded = PNGImageIO_writePNGData(*rgba, expectation.format, false);
        ASSERT_TRUE(encoded.has_value());
        auto decoded =
            PNGImageIO_loadPNGData(encoded->data(), encoded->size(), PIXEL_FORMAT_AUTOMATIC, false);
        ASSERT_NE(decoded, nullptr);
        // Decoding with the automatic format must recover the format that was written.
        EXPECT_EQ(decoded->pixelFormat, expectation.format);
        EXPECT_EQ(pixelsOf(*decoded), expectation.pixels);

        // Gray sources spread to all three colours and gain an opaque alpha.
        auto grayImage = BitmapImage_createWithPixels(PIXEL_FORMAT_GRAY, 2, 1, 2, expectation.pixels.data());
        auto fromGray = PNGImageIO_writePNGData(*grayImage, PIXEL_FORMAT_RGBA, false);
        ASSERT_TRUE(fromGray.has_value());
        auto spread =
            PNGImageIO_loadPNGData(fromGray->data(), fromGray->size(), PIXEL_FORMAT_AUTOMATIC, false);
        ASSERT_NE(spread, nullptr);
        EXPECT_EQ(
            pixelsOf(*spread),
            (std::vector<uint8_t>{expectation.pixels[0], expectation.pixels[0], expectation.pixels[0], 255,
                                  expectation.pixels[1], expectation.pixels[1], expectation.pixels[1], 255}));
    }

    // Flipping on write and on read cancel out.
    auto flippedPNG = PNGImageIO_writePNGData(*rgba, PIXEL_FORMAT_AUTOMATIC, true);
    ASSERT_TRUE(flippedPNG.has_value());
    auto unflipped = PNGImageIO_loadPNGData(flippedPNG->data(), flippedPNG->size(), PIXEL_FORMAT_RGBA, true);
    ASSERT_NE(unflipped, nullptr);
    EXPECT_EQ(pixelsOf(*unflipped), expectations[0].pixels);

    BitmapImage empty;
    empty.pixelFormat = PIXEL_FORMAT_RGBA;
    // A default image given only a pixel format cannot be written.
    EXPECT_FALSE(PNGImageIO_writePNGData(empty, PIXEL_FORMAT_RGBA, false).has_value());
    BitmapImage unknown;
    unknown.pixelFormat = PIXEL_FORMAT_AUTOMATIC;
    unknown.width = unknown.height = 1;
    unknown.bytesPerRow = 4;
    uint8_t pixel[4] = {};
    unknown.pixels = pixel;
    // A source whose own format is automatic has no layout to encode, so writing fails.
    EXPECT_FALSE(PNGImageIO_writePNGData(unknown, PIXEL_FORMAT_RGBA, false).has_value());
}

TEST(PNGImageIO, FilesRoundTripAndMissingFilesFail) {
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    auto image = BitmapImage_createWithPixels(PIXEL_FORMAT_RGB, 1, 2, 3, pixels);
    int descriptor = -1;
    // The helper opens the file and hands back its descriptor. It is closed here and the file is
    // then written by path.
    std::optional<std::string> path = temporaryFilePath("fs-png-XXXXXX", &descriptor);
    ASSERT_TRUE(path.has_value());
    close(descriptor);
    ASSERT_TRUE(PNGImageIO_writePNGFile(*image, path->c_str(), PIXEL_FORMAT_RGB, false));
    auto loaded = PNGImageIO_loadPNGFile(path->c_str(), PIXEL_FORMAT_AUTOMATIC, false);
    ASSERT_NE(loaded, nullptr);
    // One RGB pixel per row and two rows, so the six bytes come back unchanged.
    EXPECT_EQ(pixelsOf(*loaded), std::vector<uint8_t>(pixels, pixels + 6));
    std::remove(path->c_str());

    std::string error;
    EXPECT_EQ(PNGImageIO_loadPNGFile("/nonexistent/image.png", PIXEL_FORMAT_AUTOMATIC, false, &error),
              nullptr);
    EXPECT_FALSE(error.empty());
    // Writing fails into a folder that does not exist.
    EXPECT_FALSE(PNGImageIO_writePNGFile(*image, "/nonexistent/folder/image.png", PIXEL_FORMAT_RGB, false));
}
