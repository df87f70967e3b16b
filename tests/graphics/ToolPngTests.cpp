// floodspire-tool png info, run as a process on PNG files made by the game's writer.

#include "graphics/PNGImageIO.h"

#include "framework/FileUtilities.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ToolPng = ToolTest;

} // namespace

TEST_F(ToolPng, InfoNamesSizeAndAutomaticFormatAndFailsOnBadFiles) {
    const uint8_t pixels[6 * 2] = {};
    auto image = BitmapImage_createWithPixels(PIXEL_FORMAT_GRAY_ALPHA, 3, 2, 6, pixels);
    std::string good = folder + "/good.png";
    ASSERT_TRUE(PNGImageIO_writePNGFile(*image, good.c_str(), PIXEL_FORMAT_GRAY_ALPHA, false));
    std::string rgb = folder + "/rgb.png";
    ASSERT_TRUE(PNGImageIO_writePNGFile(*image, rgb.c_str(), PIXEL_FORMAT_RGB, false));

    ToolRun ok = run("png info " + good + " " + rgb);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.output, good + ": 3x2 PIXEL_FORMAT_GRAY_ALPHA\n" + rgb + ": 3x2 PIXEL_FORMAT_RGB\n");

    std::string text = folder + "/text.png";
    ASSERT_TRUE(writeFileSimple(text.c_str(), "hello", 5));
    ToolRun bad = run("png info " + text + " " + good + " " + folder + "/missing.png");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output.rfind(text + ": Error: ", 0), 0u) << bad.output;
    EXPECT_NE(bad.output.find(good + ": 3x2 PIXEL_FORMAT_GRAY_ALPHA\n"), std::string::npos);
    EXPECT_NE(bad.output.find(folder + "/missing.png: Error: "), std::string::npos);

    EXPECT_EQ(run("png").status, 2);
}
