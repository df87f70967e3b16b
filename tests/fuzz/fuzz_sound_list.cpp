// "sounds.json" as the audio manager reads it at start, then requests and mixing by name. Whatever the
// list holds, loading reports and goes on, and the mixer never plays more than its slots.

#include "audio/AudioManager.h"
#include "audio/PCMAudio.h"
#include "audio/VorbisAudioIO.h"
#include "data/Preferences.h"
#include "framework/ResourceManager.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

ResourceManager* manager = nullptr;
Preferences* preferences = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fs-fuzz-sound-list-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
        std::abort();
    }
    manager = ResourceManager_create().release();
    manager->addTypeHandler(
        "vorbis",
        [](const char* name, void*) -> std::unique_ptr<VarnObject> {
            return VorbisAudioIO_loadOggVorbisFile(name);
        },
        [](std::unique_ptr<VarnObject>, void*) {}, nullptr);
    std::vector<int16_t> samples(100, 20000);
    ResourceManager_addResource(*manager, "vorbis", "a.ogg",
                                PCMAudio_create(2, 1, 44100, samples.size(), samples.data()));
    preferences = Preferences_create().release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen("sounds.json", "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    AudioManager_loadSoundList(*manager, *preferences);
    for (int i = 0; i < 100; i++) {
        AudioManager_play(i % 2 == 0 ? "a" : "gone");
    }
    if (AudioManager_activeSlotCount() > AUDIO_MANAGER_SLOT_COUNT) {
        std::abort();
    }
    std::vector<int16_t> output(2 * 128);
    AudioManager_mixSamples(output.data(), 128);
    AudioManager_unload();
    AudioManager_clearPlayedSounds();
    if (ResourceManager_referenceCount(*manager, "vorbis", "a.ogg") != 1) {
        std::abort(); // every reference the list took was given back
    }
    return 0;
}
