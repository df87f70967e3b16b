// floodspire-tool png: look at PNG files the way the game decodes them.

#include <cstdio>
#include <cstring>
#include <string>

#include "Tool.h"
#include "graphics/PNGImageIO.h"

namespace {

const char* const usageLine = "png info FILE...";

// One line per file: its size and the pixel format the automatic format picks, or why it didn't load.
int runInfo(int count, char** paths) {
    int status = 0;
    for (int index = 0; index < count; index++) {
        std::string error;
        auto image = PNGImageIO_loadPNGFile(paths[index], PIXEL_FORMAT_AUTOMATIC, false, &error);
        if (image == nullptr) {
            std::printf("%s: Error: %s\n", paths[index], error.c_str());
            status = 1;
            continue;
        }
        std::printf("%s: %ux%u %s\n", paths[index], image->width, image->height,
                    BitmapPixelFormat_name(image->pixelFormat));
    }
    return status;
}

int runPng(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0) {
        return runInfo(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "Usage: floodspire-tool %s\n", usageLine);
    return 2;
}

const bool registered = Tool_register({"png", usageLine, runPng});

} // namespace
