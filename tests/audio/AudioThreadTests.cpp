#include "audio/AudioManager.h"

#include "audio/AudioTestSupport.h"
#include "audio/PCMAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The mixer on its own thread, as PortAudio runs it, against every main-thread call that shares state
// with it. ThreadSanitizer checks the hand-over of slots and of the music ring.
TEST(AudioThread, MixerRunsAgainstPlayAndTheMusicCalls) {
    TemporaryResourceFolder folder;
    AudioTestSession session;
    ResourceManager_addResource(session.resourceManager, "vorbis", "blip.ogg",
                                PCMAudio_create(2, 1, 44100, 300, std::vector<int16_t>(300, 3).data()));
    folder.write("sounds.json", std::string(R"({"blip": "blip.ogg"})"));
    folder.write("music.ogg", encodeMusic(30000));
    AudioManager_loadSoundList(session.resourceManager, *session.preferences);
    AudioManager_startMusic("music.ogg");

    std::atomic<bool> done{false};
    std::atomic<int> mixes{0};
    std::thread mixer([&] {
        std::vector<int16_t> output(512 * 2);
        while (!done.load()) {
            AudioManager_mixSamples(output.data(), 512);
            mixes.fetch_add(1);
        }
    });
    for (int i = 0; mixes.load() < 3000 || i < 20000; i++) {
        AudioManager_play("blip");
        switch (i % 4000) {
        case 1000:
            AudioManager_pauseMusic();
            break;
        case 1500:
            AudioManager_resumeMusic();
            break;
        case 2500:
            AudioManager_startMusic("music.ogg");
            break;
        case 3000:
            AudioManager_stopMusic();
            break;
        case 3500:
            AudioManager_startMusic("music.ogg");
            break;
        default:
            AudioManager_singleThreadStreamMusic();
            break;
        }
        if (i % 64 == 0) {
            std::this_thread::yield();
        }
    }
    done.store(true);
    mixer.join();

    // Every effect that got a slot finishes: nothing was left half handed over.
    AudioManager_stopMusic();
    std::vector<int16_t> output(300 * 2);
    AudioManager_mixSamples(output.data(), 300);
    EXPECT_EQ(AudioManager_activeSlotCount(), 0u);
    AudioManager_mixSamples(output.data(), 300);
    EXPECT_EQ(output[0], 0);
    AudioManager_unload();
}

} // namespace
