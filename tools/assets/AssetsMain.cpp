// floodspire-assets: builds the resource folder's generated files from the sources in assets/.
//   floodspire-assets art ASSETS_DIR OUT_DIR [CONTACT_SHEET]
//   floodspire-assets sounds ASSETS_DIR OUT_DIR
//   floodspire-assets music ASSETS_DIR OUT_DIR
//   floodspire-assets icon ASSETS_DIR OUT_DIR
// The same sources always give the same bytes.
#include "ArtBuilder.h"
#include "AudioBuilder.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s art|sounds|music|icon ASSETS_DIR OUT_DIR [CONTACT_SHEET]\n", argv[0]);
        return 2;
    }
    std::string assets = argv[2], out = argv[3];
    bool ok = false;
    if (std::strcmp(argv[1], "art") == 0) {
        ok = ArtBuilder_build(assets + "/art", out, argc > 4 ? argv[4] : "");
    } else if (std::strcmp(argv[1], "sounds") == 0) {
        ok = AudioBuilder_buildSounds(assets + "/audio/sounds.txt", out);
    } else if (std::strcmp(argv[1], "music") == 0) {
        ok = AudioBuilder_buildMusic(assets + "/audio/music.txt", out + "/music.ogg");
    } else if (std::strcmp(argv[1], "icon") == 0) {
        ok = ArtBuilder_buildIcons(assets + "/art", out);
    } else {
        std::fprintf(stderr, "Error: unknown command %s\n", argv[1]);
        return 2;
    }
    return ok ? 0 : 1;
}
