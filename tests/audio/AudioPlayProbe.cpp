// A small program on the audio library alone, for the tests through a real sound device: it starts the
// manager in a resource folder, plays "gem", waits for it to end, then plays "music.ogg" for a while.
// Usage: audio_play_probe RESOURCE_FOLDER PLAY_SOUND(0|1) PLAY_MUSIC(0|1) MUSIC_SECONDS
#include "audio/AudioManager.h"
#include "audio/VorbisAudioIO.h"
#include "data/DataValue.h"
#include "data/Preferences.h"
#include "framework/ResourceManager.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void setBoolean(Preferences& preferences, const char* name, const char* text) {
    DataValue value = valueCreateBoolean(text[0] == '1');
    Preferences_set(preferences, name, value);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: audio_play_probe RESOURCE_FOLDER PLAY_SOUND PLAY_MUSIC MUSIC_SECONDS\n");
        return 2;
    }
    ResourceManager manager;
    manager.addTypeHandler(
        "vorbis",
        [](const char* name, void*) -> std::unique_ptr<VarnObject> {
            return VorbisAudioIO_loadOggVorbisFile(name);
        },
        [](std::unique_ptr<VarnObject>, void*) {}, nullptr);
    auto preferences = Preferences_create();
    setBoolean(*preferences, "play_sound", argv[2]);
    setBoolean(*preferences, "play_music", argv[3]);
    AudioManager_globalInit(manager, *preferences);

    using namespace std::chrono_literals;
    // Half a second of the stream's own silence first, so the recording is running before "gem".
    std::this_thread::sleep_for(500ms);
    AudioManager_play("gem");
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (AudioManager_activeSlotCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(300ms);

    AudioManager_startMusic("music.ogg");
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[4]));
    while (std::chrono::steady_clock::now() < end) {
        AudioManager_singleThreadStreamMusic(); // the game does this once per drawn frame
        std::this_thread::sleep_for(16ms);
    }
    AudioManager_stopMusic();
    std::this_thread::sleep_for(200ms);
    AudioManager_globalShutdown();
    return 0;
}
