/*
 * Tests drive the global AudioManager API from one thread. Effects are put straight into the
 * resource cache as PCM, named through a sounds.json written to a temporary working folder, and
 * heard by calling the mixer directly. Music is streamed from an Ogg file into a ring that each
 * test refills by calling the streaming step by hand. Because the manager's state is global, every
 * test tears it down through unload and clears the played-sound record before the next test
 * starts.
 */
#include "audio/AudioManager.h"

#include "audio/AudioTestSupport.h"
#include "audio/PCMAudio.h"
#include "audio/VorbisAudioIO.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The step comments below put the end of chunk 0 at frame 44100 and the wrap after frame 132299,
// so the ring holds three chunks of 44100 frames each.
constexpr size_t CHUNK = AUDIO_MANAGER_MUSIC_CHUNK_FRAMES;

// The members are built in order: the folder first makes the temporary directory the working
// directory, then the session is built inside it. They are destroyed in reverse order, and
// TearDown runs before either, while the resource manager still exists.
class AudioManagerTest : public testing::Test {
  protected:
    TemporaryResourceFolder folder;
    AudioTestSession session;

    // Unloading here keeps effects and music from one test out of the next. Clearing the record
    // matters because the tests compare the whole list of played names.
    void TearDown() override {
        AudioManager_unload();
        AudioManager_clearPlayedSounds();
    }

    // An effect with exact samples, in the cache as the "vorbis" resource of that file name.
    void addEffect(const char* fileName, const std::vector<int16_t>& samples) {
        // Each sample is one frame: the ramp test's 1000 samples last exactly 1000 frames, and the
        // mixer writes each sample into both the left and the right output. Registering the PCM by
        // file name means no file of that name is ever read.
        ResourceManager_addResource(session.resourceManager, "vorbis", fileName,
                                    PCMAudio_create(2, 1, 44100, samples.size(), samples.data()));
    }

    void loadSoundList(const std::string& text) {
        folder.write("sounds.json", text);
        // The sound list is read from the working directory, which is the temporary folder, so the
        // file written just above is the one loaded.
        AudioManager_loadSoundList(session.resourceManager, *session.preferences);
    }

    static std::vector<int16_t> mix(size_t frames) {
        std::vector<int16_t> output(frames * 2, 12345); // the mixer must overwrite, not add to, the buffer
        AudioManager_mixSamples(output.data(), frames);
        return output;
    }

    // Music of that many frames written as "music.ogg", and its whole-file decode to compare with.
    std::unique_ptr<PCMAudio> writeMusic(long frames) {
        std::vector<uint8_t> encoded = encodeMusic(frames);
        folder.write("music.ogg", encoded);
        // Decoding the same bytes in one go gives the reference that streamed playback must match
        // exactly. It can return null, so callers assert on the result.
        return VorbisAudioIO_loadOggVorbisData(encoded.data(), encoded.size());
    }
};

// Each left and right output value equals the looped music at the given frame offset.
void expectMusicAt(const std::vector<int16_t>& output, const PCMAudio& music, size_t firstFrame) {
    // An ASSERT here only leaves this helper, which is why the streaming loop checks
    // HasFatalFailure after each call.
    for (size_t j = 0; j < output.size() / 2; j++) {
        // The modulo follows the loop: with 110250 music frames, played frame 110300 is compared
        // with music frame 50.
        size_t frame = (firstFrame + j) % music.frameCount;
        ASSERT_EQ(output[2 * j], music.sample16(frame, 0)) << "left of played frame " << firstFrame + j;
        ASSERT_EQ(output[2 * j + 1], music.sample16(frame, 1)) << "right of played frame " << firstFrame + j;
    }
}

TEST_F(AudioManagerTest, EffectsAddIntoBothChannelsAndSaturate) {
    addEffect("p30000.ogg", std::vector<int16_t>(8, 30000));
    addEffect("m30000.ogg", std::vector<int16_t>(8, -30000));
    addEffect("p1000.ogg", std::vector<int16_t>(8, 1000));
    addEffect("m250.ogg", std::vector<int16_t>(8, -250));
    loadSoundList(
        R"({"p30000": "p30000.ogg", "m30000": "m30000.ogg", "p1000": "p1000.ogg", "m250": "m250.ogg"})");
    struct Case {
        std::vector<const char*> names;
        int16_t expected;
    };
    // Single additions clamp at the int16 limits: 30000 + 30000 gives 32767. When three effects
    // are added in turn, the clamp applies after each one: 30000, then 32767, then 32767 - 30000 =
    // 2767. Summing all three first and clamping once would give 30000.
    const Case cases[] = {
        {{"p30000", "p30000"}, 32767},
        {{"m30000", "m30000"}, -32768},
        {{"p1000", "m250"}, 750},
        // Each addition saturates on its own, in slot order, so the order of requests shows.
        {{"p30000", "p30000", "m30000"}, 2767},
        {{"m30000", "m30000", "p30000"}, -2768},
    };
    for (const Case& c : cases) {
        for (const char* name : c.names) {
            AudioManager_play(name);
        }
        // Mixing 10 frames of an 8-frame effect checks that the last two frames are written as
        // silence. By the end of that mix every effect has finished, so each case starts with free
        // slots.
        std::vector<int16_t> output = mix(10);
        for (size_t j = 0; j < 10; j++) {
            int16_t expected = j < 8 ? c.expected : 0;
            ASSERT_EQ(output[2 * j], expected) << c.names[0] << "... frame " << j;
            ASSERT_EQ(output[2 * j + 1], expected) << c.names[0] << "... frame " << j;
        }
        EXPECT_EQ(AudioManager_activeSlotCount(), 0u) << "a finished effect frees its slot";
    }
}

TEST_F(AudioManagerTest, EffectsPlayAcrossBuffersSampleForSample) {
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); i++) {
        ramp[i] = static_cast<int16_t>(i);
    }
    addEffect("ramp.ogg", ramp);
    std::vector<uint8_t> encoded = encodeTone(1, 44100, 3000, 660.0);
    folder.write("tone.ogg", encoded);
    auto tone = VorbisAudioIO_loadOggVorbisData(encoded.data(), encoded.size());
    ASSERT_NE(tone, nullptr);
    loadSoundList(R"({"ramp": "ramp.ogg", "tone": "tone.ogg"})");

    AudioManager_play("ramp");
    std::vector<int16_t> first = mix(600);
    // The second mix continues from frame 600, and the ramp ends at frame 1000, so the second
    // buffer's frames 400 to 599 must be zero.
    std::vector<int16_t> second = mix(600);
    for (size_t j = 0; j < 600; j++) {
        ASSERT_EQ(first[2 * j], static_cast<int16_t>(j));
        ASSERT_EQ(second[2 * j + 1], j < 400 ? static_cast<int16_t>(600 + j) : 0);
    }
    EXPECT_EQ(AudioManager_activeSlotCount(), 0u);

    // The same sound twice at once, and a real file decoded at start-up.
    AudioManager_play("ramp");
    AudioManager_play("ramp");
    // Two ramps started together both reach frame 10 in the same mix, so 10 + 10 = 20.
    EXPECT_EQ(mix(11)[2 * 10], 20);
    // This plays out the rest of both ramps so their slots are free before the tone starts.
    mix(1000);
    AudioManager_play("tone");
    // tone.ogg was never added by hand, so loadSoundList itself decoded it through the "vorbis"
    // handler. Its mono samples must appear unchanged in both output channels.
    std::vector<int16_t> output = mix(tone->frameCount + 10);
    for (size_t j = 0; j < tone->frameCount + 10; j++) {
        int16_t expected = j < tone->frameCount ? tone->sample16(j, 0) : 0;
        ASSERT_EQ(output[2 * j], expected) << j;
        ASSERT_EQ(output[2 * j + 1], expected) << j;
    }
}

TEST_F(AudioManagerTest, NinetySixEffectsAtOnceAndNoMore) {
    addEffect("one.ogg", std::vector<int16_t>(4, 1));
    loadSoundList(R"({"one": "one.ogg"})");
    // Of 97 requests, 96 get slots. One 4-frame mix then sums 96 ones, and all of those effects
    // end within it.
    for (int i = 0; i < 97; i++) {
        AudioManager_play("one");
    }
    EXPECT_EQ(AudioManager_activeSlotCount(), AUDIO_MANAGER_SLOT_COUNT);
    EXPECT_EQ(mix(4)[0], 96) << "the 97th request was dropped";
    AudioManager_play("one");
    EXPECT_EQ(mix(4)[0], 1) << "finished effects free their slots";
    // 97 + 1 requests, the dropped one included.
    EXPECT_EQ(AudioManager_playedSounds().size(), 98u) << "every request is recorded";
}

TEST_F(AudioManagerTest, RequestsFollowTheSoundListAndTheSoundPreference) {
    AudioManager_play("one");
    // A request is recorded even though no sound list is loaded yet, and it plays nothing.
    EXPECT_EQ(AudioManager_playedSounds(), std::vector<std::string>{"one"})
        << "recorded before the manager starts";

    addEffect("one.ogg", std::vector<int16_t>(4, 7));
    loadSoundList(R"({"one": "one.ogg"})");
    testing::internal::CaptureStderr();
    AudioManager_play("unknown");
    AudioManager_play("unknown");
    // The same unknown name warns once per request; repeats are not suppressed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: Request to play sound \"unknown\", which wasn't specified in sounds.json\n"
              "Warning: Request to play sound \"unknown\", which wasn't specified in sounds.json\n");

    session.setPreference("play_sound", false);
    testing::internal::CaptureStderr();
    AudioManager_play("unknown");
    AudioManager_play("one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no warning either while sound is off";
    EXPECT_EQ(AudioManager_activeSlotCount(), 0u);
    EXPECT_EQ(mix(4)[0], 0);

    session.setPreference("play_sound", true);
    AudioManager_play("one");
    EXPECT_EQ(mix(4)[0], 7);
    // The record keeps both requests made while sound was off, the unknown name and "one", even
    // though neither played.
    EXPECT_EQ(AudioManager_playedSounds(),
              (std::vector<std::string>{"one", "unknown", "unknown", "unknown", "one", "one"}));
}

TEST_F(AudioManagerTest, SoundListProblemsAreReportedAndOnlySilenceTheirSounds) {
    addEffect("good.ogg", std::vector<int16_t>(4, 5));
    struct Case {
        const char* what;
        const char* text; // nullptr: no sounds.json at all
        std::string errors;
        bool goodPlays;
    };
    const Case cases[] = {
        {"missing", nullptr, "Error: Couldn't parse sounds.json: ", false},
        {"not JSON", "{\"good\": ", "Error: Couldn't parse sounds.json: ", false},
        {"array root", R"(["good.ogg"])",
         "Error: sounds.json malformed (expected JSON_TYPE_OBJECT, but got 1)\n", false},
        {"bad members", R"({"number": 5, "gone": "gone.ogg", "good": "good.ogg"})",
         "Error: sounds.json malformed (expected subitem 0 to be JSON_TYPE_STRING, but got 3)\n"
         "Error: Couldn't load \"gone.ogg\" (sounds.json subitem 1)\n",
         true},
    };
    for (const Case& c : cases) {
        // Each case starts without a sounds.json, so the "missing" case really finds none.
        std::remove("sounds.json");
        if (c.text != nullptr) {
            folder.write("sounds.json", std::string(c.text));
        }
        testing::internal::CaptureStderr();
        AudioManager_loadSoundList(session.resourceManager, *session.preferences);
        std::string errors = testing::internal::GetCapturedStderr();
        // rfind at position 0 is a prefix test, since a parse error goes on with the parser's own
        // text.
        EXPECT_EQ(errors.rfind(c.errors, 0), 0u) << c.what << ": " << errors;
        testing::internal::CaptureStderr();
        AudioManager_play("number");
        AudioManager_play("gone");
        AudioManager_play("good");
        // In every case, including a list that failed to parse, playing these three names prints
        // nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(mix(1)[0], c.goodPlays ? 5 : 0) << c.what;
        // Unloading between cases makes each load start from an empty list.
        AudioManager_unload();
    }
    // The parse error names the parser's description and position.
    folder.write("sounds.json", std::string("{\"good\" 1}"));
    testing::internal::CaptureStderr();
    AudioManager_loadSoundList(session.resourceManager, *session.preferences);
    std::string errors = testing::internal::GetCapturedStderr();
    // In {"good" 1} the character at position 8 is the 1, where a colon was expected.
    EXPECT_NE(errors.find("(8)\n"), std::string::npos) << errors;
    // After the loads and unloads above, only the reference that addEffect created is left.
    EXPECT_EQ(ResourceManager_referenceCount(session.resourceManager, "vorbis", "good.ogg"), 1u)
        << "unloading released the effect's reference";
}

TEST_F(AudioManagerTest, MusicPlaysTheStreamLoopingThroughTheRing) {
    // 2.5 seconds: the ring's three seconds hold the end and the start again, and four seconds of
    // playback pass the ring's wrap with the chunks refilled behind playback.
    auto music = writeMusic(110250);
    ASSERT_NE(music, nullptr);
    loadSoundList("{}");
    AudioManager_startMusic("music.ogg");
    ASSERT_TRUE(AudioManager_isMusicPlaying());
    size_t played = 0;
    while (played < 4 * 44100) {
        std::vector<int16_t> output = mix(512);
        expectMusicAt(output, *music, played);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
        played += 512;
        // One streaming step per 512-frame mix, standing in for the game's once-per-frame call.
        AudioManager_singleThreadStreamMusic();
    }
    // The loop stops at the first multiple of 512 at or past 176400, which is 176640. 176640 -
    // 132300 = 44340.
    EXPECT_EQ(AudioManager_musicFrameIndex(), played % AUDIO_MANAGER_MUSIC_RING_FRAMES);
}

TEST_F(AudioManagerTest, RefillFollowsPlaybackAcrossTheWrap) {
    ASSERT_NE(writeMusic(44100), nullptr);
    loadSoundList("{}");
    AudioManager_startMusic("music.ogg");
    struct Step {
        size_t framesToMix;
        size_t nextChunkAfterRefill;
    };
    const Step steps[] = {
        {0, 0},         // at frame 0 chunk 0 is being played
        {CHUNK, 0},     // frame 44100: not yet past chunk 0's end
        {1, 1},         // 44101: chunk 0 refilled
        {CHUNK - 1, 1}, // 88200: chunk 1 still being played
        {1, 2},         // 88201: chunk 1 refilled
        {CHUNK - 2, 2}, // 132299: chunk 2 not refilled while it plays
        {1, 0},         // the wrap to frame 0: chunk 2 refilled
        {CHUNK + 1, 1}, // 44101 again
    };
    size_t index = 0;
    for (const Step& step : steps) {
        if (step.framesToMix > 0) {
            mix(step.framesToMix);
        }
        // This tracks where the ring position should be, wrapping at the ring size the way the
        // mixer does.
        index = (index + step.framesToMix) % AUDIO_MANAGER_MUSIC_RING_FRAMES;
        ASSERT_EQ(AudioManager_musicFrameIndex(), index);
        AudioManager_singleThreadStreamMusic();
        // A second call in a row must not refill a further chunk; a chunk is refilled only after
        // playback has gone past its end.
        AudioManager_singleThreadStreamMusic(); // at most one chunk per call, and only when due
        EXPECT_EQ(AudioManager_nextMusicChunkIndex(), step.nextChunkAfterRefill) << "at frame " << index;
    }
}

TEST_F(AudioManagerTest, MusicShorterThanOneSecondStillFillsTheRing) {
    // 11025 frames is a quarter second, so filling the ring must loop the music several times.
    // Mixing a whole ring checks every one of those loops.
    auto music = writeMusic(11025);
    ASSERT_NE(music, nullptr);
    loadSoundList("{}");
    testing::internal::CaptureStderr();
    AudioManager_startMusic("music.ogg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(AudioManager_isMusicPlaying());
    expectMusicAt(mix(AUDIO_MANAGER_MUSIC_RING_FRAMES), *music, 0);
}

TEST_F(AudioManagerTest, PausedMusicKeepsItsPlaceAndEffectsGoOn) {
    auto music = writeMusic(50000);
    ASSERT_NE(music, nullptr);
    addEffect("click.ogg", std::vector<int16_t>(3, -100));
    loadSoundList(R"({"click": "click.ogg"})");
    AudioManager_startMusic("music.ogg");
    mix(1000);
    AudioManager_pauseMusic();
    EXPECT_TRUE(AudioManager_isMusicPlaying()) << "paused is still playing";
    AudioManager_play("click");
    // While paused the position must stay at 1000. In this buffer, index 0 is the left value of
    // frame 0, index 5 the right value of frame 2, and index 6 the left value of frame 3, just
    // after the 3-frame click ends.
    std::vector<int16_t> paused = mix(500);
    EXPECT_EQ(AudioManager_musicFrameIndex(), 1000u);
    EXPECT_EQ(paused[0], -100);
    EXPECT_EQ(paused[5], -100);
    EXPECT_EQ(paused[6], 0) << "effects only";
    // Streaming while paused must not move the place where playback resumes.
    AudioManager_singleThreadStreamMusic();
    AudioManager_resumeMusic();
    expectMusicAt(mix(700), *music, 1000);
}

TEST_F(AudioManagerTest, StartingMusicAgainRestartsTheFirstStream) {
    auto music = writeMusic(60000);
    ASSERT_NE(music, nullptr);
    loadSoundList("{}");
    AudioManager_startMusic("music.ogg");
    // 50000 frames passes the end of chunk 0 at 44100, so the refill moves on to chunk 1.
    mix(50000);
    AudioManager_singleThreadStreamMusic();
    EXPECT_EQ(AudioManager_nextMusicChunkIndex(), 1u);
    // Starting again with a different name still plays music.ogg from frame 0, and the ring state
    // is reset.
    AudioManager_startMusic("other.ogg"); // the stream is reused; the name no longer matters
    EXPECT_EQ(AudioManager_musicFrameIndex(), 0u);
    EXPECT_EQ(AudioManager_nextMusicChunkIndex(), 0u);
    expectMusicAt(mix(2000), *music, 0);
    AudioManager_stopMusic();
    EXPECT_FALSE(AudioManager_isMusicPlaying());
    EXPECT_EQ(mix(4)[0], 0);
    AudioManager_startMusic("music.ogg");
    expectMusicAt(mix(100), *music, 0);
}

TEST_F(AudioManagerTest, MusicThatCannotPlayStaysStopped) {
    folder.write("empty.ogg", encodeVorbis(2, 44100, 0, [](long, int) { return 0.0f; }));
    // The file is needed only so that the preference alone decides the first check.
    writeMusic(1000);
    loadSoundList("{}");

    session.setPreference("play_music", false);
    AudioManager_startMusic("music.ogg");
    EXPECT_FALSE(AudioManager_isMusicPlaying()) << "music is off";
    session.setPreference("play_music", true);

    testing::internal::CaptureStderr();
    AudioManager_startMusic("missing.ogg");
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("Error: ov_fopen returned -", 0), 0u) << errors;
    EXPECT_NE(errors.find("\nError: Couldn't load missing.ogg as ogg vorbis audio stream\n"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(AudioManager_isMusicPlaying());

    // A stream without samples ends each of the three reads instead of looping for ever.
    testing::internal::CaptureStderr();
    AudioManager_startMusic("empty.ogg");
    // 176400 bytes is one 44100-frame chunk of 2-channel, 16-bit samples. The initial fill asks
    // for all three chunks of the ring, and each request reports that it got nothing.
    const std::string shortRead =
        "Error: Couldn't read 176400 bytes from music stream (got 0); stopping music\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), shortRead + shortRead + shortRead);
    EXPECT_FALSE(AudioManager_isMusicPlaying());
    AudioManager_singleThreadStreamMusic();
    EXPECT_EQ(mix(4)[0], 0);
}

TEST_F(AudioManagerTest, BeforeTheManagerStartsMusicKeepsOnlyItsState) {
    testing::internal::CaptureStderr();
    // Before any sound list is loaded, start, pause, resume and stop only change the flags that
    // the queries report, and print nothing.
    AudioManager_startMusic("music.ogg"); // there is no such file here, and nothing is opened
    AudioManager_play("gem");
    AudioManager_singleThreadStreamMusic();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(AudioManager_isMusicPlaying());
    AudioManager_pauseMusic();
    EXPECT_TRUE(AudioManager_isMusicPaused());
    AudioManager_resumeMusic();
    EXPECT_FALSE(AudioManager_isMusicPaused());
    AudioManager_stopMusic();
    EXPECT_FALSE(AudioManager_isMusicPlaying());
    EXPECT_EQ(AudioManager_playedSounds(), std::vector<std::string>{"gem"});
}

} // namespace
