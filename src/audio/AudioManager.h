#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Preferences;
struct ResourceManager;

// The game's sound: effects decoded whole at start and mixed by name, and one looping music track
// decoded a second at a time into a three-second ring. Mixing runs on the output stream's callback
// thread (44100 Hz, stereo, signed 16-bit); everything else is called from the main thread.

constexpr uint32_t AUDIO_MANAGER_SAMPLE_RATE = 44100;
constexpr uint32_t AUDIO_MANAGER_CHANNEL_COUNT = 2;
constexpr size_t AUDIO_MANAGER_SLOT_COUNT = 96;
// The music ring: three chunks of one second.
constexpr size_t AUDIO_MANAGER_MUSIC_CHUNK_FRAMES = AUDIO_MANAGER_SAMPLE_RATE;
constexpr size_t AUDIO_MANAGER_MUSIC_CHUNK_COUNT = 3;
constexpr size_t AUDIO_MANAGER_MUSIC_RING_FRAMES =
    AUDIO_MANAGER_MUSIC_CHUNK_FRAMES * AUDIO_MANAGER_MUSIC_CHUNK_COUNT;

// Loads the effects named in "sounds.json" as "vorbis" resources of the manager, then opens and starts
// the default output stream. The preferences are read on every play and music start ("play_sound",
// "play_music"); both must outlive the audio manager.
void AudioManager_globalInit(ResourceManager& resourceManager, const Preferences& preferences);
// The first half of AudioManager_globalInit: the sound list and the effects, without an output stream.
// Whoever calls it mixes by hand with AudioManager_mixSamples.
void AudioManager_loadSoundList(ResourceManager& resourceManager, const Preferences& preferences);
// The second half: PortAudio and the default output stream ("Pa_OpenDefaultStream returned %d" when
// there is no device; everything else keeps working without one).
void AudioManager_openOutput();
// The game's start: what AudioManager_globalInit does, without holding up the first frame. The sound
// list is read here (its messages appear at once); the effects are decoded and the output stream is
// opened ("Pa_OpenDefaultStream returned %d" when there is no device) on a start-up thread, when
// openOutput is set. Until AudioManager_finishStartUp has taken the thread's work over, the mixer is
// silent, an effect asked for is dropped and music asked for starts when the manager is ready. A held
// start-up starts its thread only at AudioManager_releaseStartUp (or a waiting finish), so that the
// work does not compete with the first frame for the processor.
void AudioManager_beginStartUp(ResourceManager& resourceManager, const Preferences& preferences,
                               bool openOutput = true, bool held = false);
// Starts the thread of a held start-up; nothing when none is held.
void AudioManager_releaseStartUp();
// Main thread, called often (the frame calls it from its 1/60 s timer): once the start-up thread has
// finished (at once with wait), joins it, takes over the decoded effects (a file that could not be
// decoded gets its "Couldn't load" line here) and starts the music asked for meanwhile. Answers true
// when no start-up is pending any more.
bool AudioManager_finishStartUp(bool wait);
// Stops and closes the output stream and ends PortAudio, when there is a stream.
void AudioManager_globalShutdown();
// Starts (on) or stops (off) the output stream.
void AudioManager_setSpeakerOutput(bool on);
// Releases the effects, forgets the sound list, the music stream and every playing effect (a running
// output stream is stopped meanwhile). The game never calls it: its effects stay loaded for the whole
// run; tests and tools start afresh with it.
void AudioManager_unload();

// Starts one instance of the named effect. Does nothing before the sound list is loaded or while
// "play_sound" is false; a name that "sounds.json" lacks gets a warning each time; with all slots busy
// the request is dropped.
void AudioManager_play(const char* soundName);

// Starts the looping music from its beginning (while "play_music" is true). The first call opens the
// file and later calls reuse that stream whatever name they pass.
void AudioManager_startMusic(const char* fileName);
void AudioManager_stopMusic();
void AudioManager_pauseMusic();
void AudioManager_resumeMusic();
bool AudioManager_isMusicPlaying();
// Refills at most one second of the music ring, a chunk playback has left; called once per drawn
// gameplay frame, it keeps the ring ahead of playback as long as it runs at least once a second.
void AudioManager_singleThreadStreamMusic();

// The mixer: writes frameCount stereo frames of the playing effects and the music into output. Runs on
// the audio thread: no allocation, no lock.
void AudioManager_mixSamples(int16_t* output, size_t frameCount);

// The names AudioManager_play was asked for since the record was last cleared, oldest first, whether
// or not they could be played. The record keeps at most AUDIO_MANAGER_RECORD_MAX names; later requests
// are still played but not recorded.
constexpr size_t AUDIO_MANAGER_RECORD_MAX = 65536;
const std::vector<std::string>& AudioManager_playedSounds();
void AudioManager_clearPlayedSounds();

// For tests: the mixer's place in the music ring and the chunk the next refill writes.
size_t AudioManager_musicFrameIndex();
size_t AudioManager_nextMusicChunkIndex();
// For tests: whether the music is paused, and how many effect slots are playing.
bool AudioManager_isMusicPaused();
size_t AudioManager_activeSlotCount();
