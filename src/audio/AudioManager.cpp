#include "audio/AudioManager.h"

#include "audio/PCMAudio.h"
#include "audio/VorbisAudioIO.h"
#include "audio/VorbisAudioStream.h"
#include "data/JSONNode.h"
#include "data/Preferences.h"
#include "framework/ResourceManager.h"

#include <dlfcn.h>
#include <portaudio.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// One effect being mixed. sound and position belong to the main thread while active is false and to
// the mixer while it is true; the release and acquire on active hand them over.
struct PlayingSound {
    std::atomic<bool> active{false};
    const PCMAudio* sound = nullptr;
    size_t position = 0; // frames played
};

struct LoadedSound {
    std::string fileName; // the "vorbis" resource name, for the release
    PCMAudio* sound = nullptr;
    // Set when the start-up thread decoded the effect: the manager owns it and releases no resource.
    std::unique_ptr<PCMAudio> owned;
};

// The work of the start-up thread. The main thread fills the inputs before the thread starts and reads
// the outputs only after joining it; finished lets it ask without blocking.
struct StartUpWork {
    std::unique_ptr<JSONNode> soundList;
    std::vector<std::string> fileNames; // one per member of soundList; empty where it is no string
    const Preferences* preferences = nullptr;
    bool openOutput = true;
    std::vector<std::unique_ptr<PCMAudio>> decoded; // out: one per member, null where decoding failed
    PaStream* stream = nullptr;                     // out
    std::atomic<bool> finished{false};
    std::thread thread; // not started while the start-up is held
};

constexpr size_t MUSIC_CHUNK_BYTES = AUDIO_MANAGER_MUSIC_CHUNK_FRAMES * AUDIO_MANAGER_CHANNEL_COUNT * 2;

ResourceManager* resourceManager = nullptr;
const Preferences* preferences = nullptr; // set once the sound list is loaded: the manager is started
std::unique_ptr<JSONNode> soundList;
std::vector<LoadedSound> sounds; // one per member of soundList; sound is null where loading failed
std::array<PlayingSound, AUDIO_MANAGER_SLOT_COUNT> playingSounds;

std::unique_ptr<VorbisAudioStream> musicStream;
// The ring's samples are relaxed atomics: a restart while the callback plays over it is then a glitch
// and never a torn read.
std::array<std::atomic<int16_t>, AUDIO_MANAGER_MUSIC_RING_FRAMES * AUDIO_MANAGER_CHANNEL_COUNT> musicSamples;
// One chunk decoded before it goes into the ring (main thread only).
std::array<uint8_t, MUSIC_CHUNK_BYTES> musicChunkBytes;
std::atomic<size_t> musicFrameIndex{0};
size_t nextMusicChunkIndex = 0;
std::atomic<bool> musicPlaying{false};
std::atomic<bool> musicPaused{false};

PaStream* stream = nullptr;

std::unique_ptr<StartUpWork> startUp; // while a start-up thread's work has not been taken over
// Read by the mixer, which may already run on a stream the start-up thread opened: silent while set.
std::atomic<bool> startUpPending{false};
// The music asked for while starting up (main thread).
std::string pendingMusic;

std::vector<std::string>& playedSounds() {
    static std::vector<std::string> record;
    return record;
}

int16_t saturate(int32_t value) {
    return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

bool preferenceIsOn(const char* name) {
    return preferences != nullptr && Preferences_getBoolean(*preferences, name);
}

// Adds a mono effect to both channels, one sample per output frame. The samples are little-endian
// bytes, frameStride bytes apart; only the first channel of a multi-channel file is heard.
void mixEffect(int16_t* output, const uint8_t* samples, size_t frameStride, size_t frameCount) {
    size_t j = 0;
#if defined(__SSE2__)
    // Eight mono frames at a time: each sample is doubled into its left and right place and added with
    // the same per-value saturation as the plain loop below.
    if (frameStride == 2) {
        for (; j + 8 <= frameCount; j += 8) {
            __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + j * 2));
            auto* out = reinterpret_cast<__m128i*>(output + 2 * j);
            _mm_storeu_si128(out, _mm_adds_epi16(_mm_loadu_si128(out), _mm_unpacklo_epi16(eight, eight)));
            _mm_storeu_si128(out + 1,
                             _mm_adds_epi16(_mm_loadu_si128(out + 1), _mm_unpackhi_epi16(eight, eight)));
        }
    }
#endif
    for (; j < frameCount; j++) {
        const uint8_t* bytes = samples + j * frameStride;
        int32_t sample = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
        output[2 * j] = saturate(output[2 * j] + sample);
        output[2 * j + 1] = saturate(output[2 * j + 1] + sample);
    }
}

// Decodes one second with looping into the given chunk of the ring. The chunk's size and place follow
// the ring's own format whatever the file claims, so a file of another format cannot write past it.
bool readMusicChunk(size_t chunk) {
    size_t got = VorbisAudioStream_read(*musicStream, MUSIC_CHUNK_BYTES, musicChunkBytes.data(), true);
    size_t base = chunk * AUDIO_MANAGER_MUSIC_CHUNK_FRAMES * AUDIO_MANAGER_CHANNEL_COUNT;
    for (size_t i = 0; i < got / 2; i++) {
        auto sample = static_cast<int16_t>(
            static_cast<uint16_t>(musicChunkBytes[2 * i] | (musicChunkBytes[2 * i + 1] << 8)));
        musicSamples[base + i].store(sample, std::memory_order_relaxed);
    }
    if (got < MUSIC_CHUNK_BYTES) {
        std::fprintf(stderr, "Error: Couldn't read %d bytes from music stream (got %zu); stopping music\n",
                     static_cast<int>(MUSIC_CHUNK_BYTES), got);
        return false;
    }
    return true;
}

int mixCallback(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*,
                PaStreamCallbackFlags, void*) {
    AudioManager_mixSamples(static_cast<int16_t*>(output), frameCount);
    return paContinue;
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
void ignoreJackMessage(const char*) {}

// Without a sound device, ALSA and JACK print many lines of their own while PortAudio probes them. Their
// message hooks are looked up at run time, so the game needs neither library's headers and works
// whichever back ends PortAudio was built with.
void silenceAudioLibraries() {
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using AlsaSetHandler = int (*)(AlsaHandler);
    if (auto set = reinterpret_cast<AlsaSetHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))) {
        set(ignoreAlsaMessage);
    }
    using JackSetHandler = void (*)(void (*)(const char*));
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
        if (auto set = reinterpret_cast<JackSetHandler>(dlsym(RTLD_DEFAULT, name))) {
            set(ignoreJackMessage);
        }
    }
}

// "sounds.json" as an object, or nothing after its error line. For each member, the file it names, or
// an empty name after the error line for a member that is no string.
std::unique_ptr<JSONNode> readSoundList(std::vector<std::string>& fileNames) {
    JSONParserError error;
    std::unique_ptr<JSONNode> root = JSONParser_loadFile("sounds.json", &error);
    if (root == nullptr) {
        std::fprintf(stderr, "Error: Couldn't parse sounds.json: %s (%zu)\n",
                     error.description != nullptr ? error.description : "", error.charIndex);
        return nullptr;
    }
    if (root->type != JSON_TYPE_OBJECT) {
        std::fprintf(stderr, "Error: sounds.json malformed (expected JSON_TYPE_OBJECT, but got %d)\n",
                     static_cast<int>(root->type));
        return nullptr;
    }
    size_t count = root->value.count;
    fileNames.assign(count, std::string());
    for (size_t i = 0; i < count; i++) {
        const JSONNode& member = root->subitems[i];
        if (member.type != JSON_TYPE_STRING) {
            std::fprintf(
                stderr,
                "Error: sounds.json malformed (expected subitem %u to be JSON_TYPE_STRING, but got %d)\n",
                static_cast<unsigned>(i), static_cast<int>(member.type));
            continue;
        }
        fileNames[i] = member.value.string.get();
    }
    return root;
}

void reportUnloadedSound(const std::string& fileName, size_t index) {
    std::fprintf(stderr, "Error: Couldn't load \"%s\" (sounds.json subitem %u)\n", fileName.c_str(),
                 static_cast<unsigned>(index));
}

// PortAudio and the default output stream, started; nothing when there is no device.
PaStream* openDefaultOutput() {
    silenceAudioLibraries();
    bool initialised = Pa_Initialize() == paNoError;
    PaStream* opened = nullptr;
    PaError error =
        Pa_OpenDefaultStream(&opened, 0, static_cast<int>(AUDIO_MANAGER_CHANNEL_COUNT), paInt16,
                             AUDIO_MANAGER_SAMPLE_RATE, paFramesPerBufferUnspecified, mixCallback, nullptr);
    if (error != paNoError) {
        std::fprintf(stderr, "Pa_OpenDefaultStream returned %d\n", error);
        if (initialised) {
            Pa_Terminate();
        }
        return nullptr;
    }
    error = Pa_StartStream(opened);
    if (error != paNoError) {
        std::fprintf(stderr, "Pa_StartStream returned %d\n", error);
    }
    return opened;
}

// The start-up thread: the slow part of starting (decoding every effect, probing the sound devices),
// on data no other thread touches until it has finished.
void runStartUp(StartUpWork* work) {
    work->decoded.resize(work->fileNames.size());
    for (size_t i = 0; i < work->fileNames.size(); i++) {
        if (!work->fileNames[i].empty()) {
            work->decoded[i] = VorbisAudioIO_loadOggVorbisFile(work->fileNames[i].c_str());
        }
    }
    if (work->openOutput) {
        work->stream = openDefaultOutput();
    }
    work->finished.store(true, std::memory_order_release);
}

} // namespace

void AudioManager_loadSoundList(ResourceManager& manager, const Preferences& storedPreferences) {
    AudioManager_unload();
    resourceManager = &manager;
    preferences = &storedPreferences;

    std::vector<std::string> fileNames;
    soundList = readSoundList(fileNames);
    sounds.clear();
    sounds.resize(fileNames.size());
    for (size_t i = 0; i < fileNames.size(); i++) {
        if (fileNames[i].empty()) {
            continue;
        }
        PCMAudio* sound =
            ResourceManager_referenceResourceAs<PCMAudio>(manager, "vorbis", fileNames[i].c_str());
        if (sound == nullptr) {
            reportUnloadedSound(fileNames[i], i);
            continue;
        }
        sounds[i].fileName = fileNames[i];
        sounds[i].sound = sound;
    }
}

void AudioManager_openOutput() {
    if (stream == nullptr) {
        stream = openDefaultOutput();
    }
}

void AudioManager_globalInit(ResourceManager& manager, const Preferences& storedPreferences) {
    AudioManager_loadSoundList(manager, storedPreferences);
    AudioManager_openOutput();
}

void AudioManager_beginStartUp(ResourceManager& manager, const Preferences& storedPreferences,
                               bool openOutput, bool held) {
    AudioManager_unload();
    resourceManager = &manager;
    auto work = std::make_unique<StartUpWork>();
    work->soundList = readSoundList(work->fileNames);
    work->preferences = &storedPreferences;
    work->openOutput = openOutput && stream == nullptr;
    startUpPending.store(true, std::memory_order_release);
    startUp = std::move(work);
    if (!held) {
        AudioManager_releaseStartUp();
    }
}

void AudioManager_releaseStartUp() {
    if (startUp != nullptr && !startUp->thread.joinable() &&
        !startUp->finished.load(std::memory_order_acquire)) {
        startUp->thread = std::thread(runStartUp, startUp.get());
    }
}

bool AudioManager_finishStartUp(bool wait) {
    if (startUp == nullptr) {
        return true;
    }
    if (!wait && !startUp->finished.load(std::memory_order_acquire)) {
        return false;
    }
    AudioManager_releaseStartUp();
    startUp->thread.join();
    std::unique_ptr<StartUpWork> work = std::move(startUp);
    soundList = std::move(work->soundList);
    sounds.clear();
    sounds.resize(work->fileNames.size());
    for (size_t i = 0; i < work->fileNames.size(); i++) {
        if (work->fileNames[i].empty()) {
            continue;
        }
        if (work->decoded[i] == nullptr) {
            reportUnloadedSound(work->fileNames[i], i);
            continue;
        }
        sounds[i].fileName = work->fileNames[i];
        sounds[i].sound = work->decoded[i].get();
        sounds[i].owned = std::move(work->decoded[i]);
    }
    if (work->stream != nullptr) {
        stream = work->stream;
    }
    preferences = work->preferences;
    // The mixer may play from here on: the slots and the sounds above are complete.
    startUpPending.store(false, std::memory_order_release);
    std::string music = std::move(pendingMusic);
    pendingMusic.clear();
    if (!music.empty() && musicPlaying.load()) {
        bool paused = musicPaused.load();
        musicPlaying.store(false);
        AudioManager_startMusic(music.c_str());
        if (paused) {
            AudioManager_pauseMusic();
        }
    }
    return true;
}

void AudioManager_globalShutdown() {
    AudioManager_finishStartUp(true);
    if (stream == nullptr) {
        return;
    }
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    Pa_Terminate();
    stream = nullptr;
}

void AudioManager_setSpeakerOutput(bool on) {
    AudioManager_finishStartUp(true);
    if (stream == nullptr) {
        return;
    }
    if (on) {
        if (Pa_IsStreamStopped(stream) == 1) {
            PaError error = Pa_StartStream(stream);
            if (error != paNoError) {
                std::fprintf(stderr, "Pa_StartStream returned %d\n", error);
            }
        }
    } else if (Pa_IsStreamActive(stream) == 1) {
        Pa_StopStream(stream);
    }
}

void AudioManager_unload() {
    AudioManager_finishStartUp(true);
    // The callback must not be mixing effects while they are released: stopping waits for it to return.
    bool wasRunning = stream != nullptr && Pa_IsStreamActive(stream) == 1;
    if (wasRunning) {
        Pa_StopStream(stream);
    }
    for (PlayingSound& slot : playingSounds) {
        slot.active.store(false, std::memory_order_release);
        slot.sound = nullptr;
        slot.position = 0;
    }
    if (resourceManager != nullptr) {
        for (const LoadedSound& loaded : sounds) {
            if (loaded.sound != nullptr && loaded.owned == nullptr) {
                resourceManager->releaseResource("vorbis", loaded.fileName.c_str());
            }
        }
    }
    sounds.clear();
    soundList.reset();
    resourceManager = nullptr;
    preferences = nullptr;
    musicPlaying.store(false);
    musicPaused.store(false);
    musicFrameIndex.store(0);
    nextMusicChunkIndex = 0;
    musicStream.reset();
    pendingMusic.clear();
    if (wasRunning) {
        Pa_StartStream(stream);
    }
}

void AudioManager_play(const char* soundName) {
    if (soundName == nullptr) {
        return;
    }
    std::vector<std::string>& record = playedSounds();
    if (record.size() < AUDIO_MANAGER_RECORD_MAX) {
        record.emplace_back(soundName);
    }
    if (soundList == nullptr || !preferenceIsOn("play_sound")) {
        return;
    }
    size_t index = JSONNode_subitemIndexForKey(*soundList, soundName, JSON_KEY_LENGTH_MEASURE);
    if (index == JSON_SUBITEM_NOT_FOUND) {
        std::fprintf(stderr, "Warning: Request to play sound \"%s\", which wasn't specified in sounds.json\n",
                     soundName);
        return;
    }
    if (index >= sounds.size() || sounds[index].sound == nullptr) {
        return;
    }
    for (PlayingSound& slot : playingSounds) {
        if (!slot.active.load(std::memory_order_acquire)) {
            slot.sound = sounds[index].sound;
            slot.position = 0;
            slot.active.store(true, std::memory_order_release);
            return;
        }
    }
}

const std::vector<std::string>& AudioManager_playedSounds() {
    return playedSounds();
}

void AudioManager_clearPlayedSounds() {
    playedSounds().clear();
}

void AudioManager_startMusic(const char* fileName) {
    if (startUp != nullptr && fileName != nullptr) {
        // Starts when the manager is ready; meanwhile the game sees it playing.
        pendingMusic = fileName;
    }
    if (preferences == nullptr) {
        // Not started (tests, tools): keep the state game logic looks at, and stay silent.
        nextMusicChunkIndex = 0;
        musicFrameIndex.store(0);
        musicPaused.store(false);
        musicPlaying.store(true);
        return;
    }
    if (!preferenceIsOn("play_music")) {
        return;
    }
    if (musicStream != nullptr) {
        VorbisAudioStream_seek(*musicStream, 0, PCM_AUDIO_STREAM_SEEK_SET);
    } else {
        musicStream = VorbisAudioStream_createWithFile(fileName);
        if (musicStream == nullptr) {
            std::fprintf(stderr, "Error: Couldn't load %s as ogg vorbis audio stream\n", fileName);
            return;
        }
    }
    // Silent while the ring is rewritten, rather than playing a mix of old and new music.
    musicPlaying.store(false);
    bool complete = true;
    for (size_t chunk = 0; chunk < AUDIO_MANAGER_MUSIC_CHUNK_COUNT; chunk++) {
        complete = readMusicChunk(chunk) && complete;
    }
    nextMusicChunkIndex = 0;
    musicFrameIndex.store(0);
    musicPaused.store(false);
    musicPlaying.store(complete);
}

void AudioManager_stopMusic() {
    musicPlaying.store(false);
    musicPaused.store(false);
}

void AudioManager_pauseMusic() {
    musicPaused.store(true);
}

void AudioManager_resumeMusic() {
    musicPaused.store(false);
}

bool AudioManager_isMusicPlaying() {
    return musicPlaying.load();
}

void AudioManager_singleThreadStreamMusic() {
    if (musicStream == nullptr || !musicPlaying.load() || musicPaused.load()) {
        return;
    }
    size_t index = musicFrameIndex.load();
    size_t chunk = nextMusicChunkIndex;
    // Refill a chunk only once playback has moved past it into the next one.
    bool due = false;
    if (chunk == 0) {
        due = index > AUDIO_MANAGER_MUSIC_CHUNK_FRAMES;
    } else if (chunk == 1) {
        due = index > 2 * AUDIO_MANAGER_MUSIC_CHUNK_FRAMES;
    } else {
        due = index <= AUDIO_MANAGER_MUSIC_CHUNK_FRAMES;
    }
    if (!due) {
        return;
    }
    if (!readMusicChunk(chunk)) {
        musicPlaying.store(false);
        musicPaused.store(false);
        return;
    }
    nextMusicChunkIndex = (chunk + 1) % AUDIO_MANAGER_MUSIC_CHUNK_COUNT;
}

void AudioManager_mixSamples(int16_t* output, size_t frameCount) {
    std::memset(output, 0, frameCount * AUDIO_MANAGER_CHANNEL_COUNT * sizeof(int16_t));
    if (startUpPending.load(std::memory_order_acquire)) {
        return;
    }
    for (PlayingSound& slot : playingSounds) {
        if (!slot.active.load(std::memory_order_acquire)) {
            continue;
        }
        const PCMAudio& sound = *slot.sound;
        size_t position = slot.position;
        size_t left = sound.frameCount > position ? sound.frameCount - position : 0;
        size_t frames = frameCount < left ? frameCount : left;
        size_t frameStride = static_cast<size_t>(sound.channelCount) * 2;
        mixEffect(output, sound.samples.data() + position * frameStride, frameStride, frames);
        slot.position = position + frames;
        if (slot.position >= sound.frameCount) {
            slot.active.store(false, std::memory_order_release);
        }
    }
    if (!musicPlaying.load(std::memory_order_acquire) || musicPaused.load(std::memory_order_acquire)) {
        return;
    }
    size_t index = musicFrameIndex.load(std::memory_order_acquire);
    for (size_t j = 0; j < frameCount; j++) {
        int32_t left = musicSamples[2 * index].load(std::memory_order_relaxed);
        int32_t right = musicSamples[2 * index + 1].load(std::memory_order_relaxed);
        output[2 * j] = saturate(output[2 * j] + left);
        output[2 * j + 1] = saturate(output[2 * j + 1] + right);
        index = index + 1 == AUDIO_MANAGER_MUSIC_RING_FRAMES ? 0 : index + 1;
    }
    musicFrameIndex.store(index, std::memory_order_release);
}

size_t AudioManager_musicFrameIndex() {
    return musicFrameIndex.load();
}

size_t AudioManager_nextMusicChunkIndex() {
    return nextMusicChunkIndex;
}

bool AudioManager_isMusicPaused() {
    return musicPaused.load();
}

size_t AudioManager_activeSlotCount() {
    size_t count = 0;
    for (const PlayingSound& slot : playingSounds) {
        count += slot.active.load() ? 1 : 0;
    }
    return count;
}
