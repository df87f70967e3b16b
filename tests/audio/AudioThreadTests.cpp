#include "audio/AudioManager.h"

#include "audio/AudioTestSupport.h"
#include "audio/PCMAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// The game's start: effects decoded on the start-up thread while the main thread goes on, and a mixer
// already running (as on a stream the thread opened) that stays silent until the hand-over.
TEST(AudioThread, StartUpThreadHandsOverItsEffectsWhileTheMixerRuns) {
    TemporaryResourceFolder folder;
    AudioTestSession session;
    folder.write("sounds.json", std::string(R"({"blip": "blip.ogg", "lost": "missing.ogg"})"));
    folder.write("blip.ogg", encodeTone(1, 44100, 4000));
    folder.write("music.ogg", encodeMusic(30000));

    // Music left in the ring by an earlier start: a mixer that played before the hand-over would be heard.
    AudioManager_loadSoundList(session.resourceManager, *session.preferences);
    AudioManager_startMusic("music.ogg");
    AudioManager_unload();

    testing::internal::CaptureStderr();
    AudioManager_beginStartUp(session.resourceManager, *session.preferences, false);
    // Asked for before the hand-over: the effect is dropped, the music waits, and the mixer is silent.
    AudioManager_play("blip");
    AudioManager_startMusic("music.ogg");
    EXPECT_TRUE(AudioManager_isMusicPlaying());
    EXPECT_EQ(AudioManager_activeSlotCount(), 0u);
    std::vector<int16_t> early(256 * 2, 1);
    AudioManager_mixSamples(early.data(), 256);
    EXPECT_EQ(early, std::vector<int16_t>(256 * 2, 0));

    // A mixer on its own thread through the hand-over, as PortAudio runs it: ThreadSanitizer checks what
    // the hand-over shares with it. (What it hears cannot be pinned to one side of the hand-over; the
    // silence before it is checked above, on this thread.)
    std::atomic<bool> done{false};
    std::thread mixer([&] {
        std::vector<int16_t> output(256 * 2);
        while (!done.load()) {
            AudioManager_mixSamples(output.data(), 256);
        }
    });
    EXPECT_TRUE(AudioManager_finishStartUp(true));
    EXPECT_TRUE(AudioManager_finishStartUp(false)) << "nothing is pending any more";
    AudioManager_play("blip");
    done.store(true);
    mixer.join();
    std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_NE(errors.find("Error: Couldn't load \"missing.ogg\" (sounds.json subitem 1)\n"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(AudioManager_isMusicPlaying()) << "the music asked for meanwhile has started";
    EXPECT_EQ(AudioManager_nextMusicChunkIndex(), 0u);
    std::vector<int16_t> output(512 * 2);
    AudioManager_stopMusic();
    AudioManager_play("blip");
    EXPECT_GE(AudioManager_activeSlotCount(), 1u) << "after the hand-over effects play";
    AudioManager_mixSamples(output.data(), 512);
    bool heard = false;
    for (int16_t value : output) {
        heard = heard || value != 0;
    }
    EXPECT_TRUE(heard);
    AudioManager_unload();
}

// The game holds its start-up until the first frame is shown: nothing is decoded before the release,
// and a finish that waits releases it itself rather than waiting for ever.
TEST(AudioThread, AHeldStartUpRunsOnlyOnceReleased) {
    TemporaryResourceFolder folder;
    AudioTestSession session;
    folder.write("sounds.json", std::string(R"({"blip": "blip.ogg"})"));
    folder.write("blip.ogg", encodeTone(1, 44100, 400));
    for (bool releasedByHand : {true, false}) {
        SCOPED_TRACE(releasedByHand ? "released by hand" : "released by a waiting finish");
        AudioManager_beginStartUp(session.resourceManager, *session.preferences, false, true);
        // A started thread decodes this small effect in far less than the time looked at here.
        for (int look = 0; look < 50; look++) {
            ASSERT_FALSE(AudioManager_finishStartUp(false)) << "look " << look;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        AudioManager_play("blip");
        EXPECT_EQ(AudioManager_activeSlotCount(), 0u) << "an effect asked for meanwhile is dropped";
        if (releasedByHand) {
            AudioManager_releaseStartUp();
            AudioManager_releaseStartUp(); // a second release starts no second thread
        }
        EXPECT_TRUE(AudioManager_finishStartUp(true));
        AudioManager_play("blip");
        EXPECT_EQ(AudioManager_activeSlotCount(), 1u) << "the effect was decoded";
        AudioManager_unload();
    }
}

// What becomes of music asked for during start-up, by what followed before the hand-over.
TEST(AudioThread, MusicAskedForDuringStartUpFollowsTheLaterCalls) {
    struct Case {
        const char* name;
        void (*afterStart)();
        bool playing;
        bool paused;
    };
    const Case cases[] = {
        {"started", [] {}, true, false},
        {"started then stopped", [] { AudioManager_stopMusic(); }, false, false},
        {"started then paused", [] { AudioManager_pauseMusic(); }, true, true},
        {"started, paused, resumed",
         [] {
             AudioManager_pauseMusic();
             AudioManager_resumeMusic();
         },
         true, false},
    };
    for (const Case& c : cases) {
        TemporaryResourceFolder folder;
        AudioTestSession session;
        folder.write("sounds.json", std::string("{}"));
        folder.write("music.ogg", encodeMusic(30000));
        AudioManager_beginStartUp(session.resourceManager, *session.preferences, false);
        AudioManager_startMusic("music.ogg");
        c.afterStart();
        AudioManager_finishStartUp(true);
        EXPECT_EQ(AudioManager_isMusicPlaying(), c.playing) << c.name;
        EXPECT_EQ(AudioManager_isMusicPaused(), c.paused) << c.name;
        // Playing music was decoded into the ring: a mix is not silent.
        std::vector<int16_t> output(256 * 2);
        AudioManager_mixSamples(output.data(), 256);
        bool heard = false;
        for (int16_t value : output) {
            heard = heard || value != 0;
        }
        EXPECT_EQ(heard, c.playing && !c.paused) << c.name;
        AudioManager_unload();
    }
}

} // namespace
