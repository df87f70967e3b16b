// The mixer in the output callback: one 512-frame buffer (11.6 ms of sound at 44100 Hz) with the music
// playing and all 96 effect slots busy, the heaviest load the game can ask for.
#include "audio/AudioManager.h"
#include "audio/PCMAudio.h"
#include "data/Preferences.h"
#include "framework/FileUtilities.h"
#include "framework/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_MixSamples512FramesMusicAnd96Effects(benchmark::State& state) {
    // The game's own music from build/Resources, and a minute-long effect in every slot.
    std::filesystem::path music =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "Resources" / "music.ogg";
    std::error_code error;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fs-bench-audio-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, error);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder, error);
    std::string list = R"({"long": "long.ogg"})";
    if (error || !std::filesystem::exists(music) ||
        !writeFileSimple("sounds.json", list.data(), list.size())) {
        state.SkipWithError("needs build/Resources/music.ogg and a temporary folder");
        return;
    }

    ResourceManager manager;
    manager.addTypeHandler(
        "vorbis", [](const char*, void*) -> std::unique_ptr<VarnObject> { return nullptr; },
        [](std::unique_ptr<VarnObject>, void*) {}, nullptr);
    std::vector<int16_t> samples(44100 * 60);
    for (size_t i = 0; i < samples.size(); i++) {
        samples[i] = static_cast<int16_t>(12000.0 * std::sin(static_cast<double>(i) * 0.05));
    }
    ResourceManager_addResource(manager, "vorbis", "long.ogg",
                                PCMAudio_create(2, 1, 44100, samples.size(), samples.data()));
    auto preferences = Preferences_create();
    AudioManager_loadSoundList(manager, *preferences);
    for (size_t i = 0; i < AUDIO_MANAGER_SLOT_COUNT; i++) {
        AudioManager_play("long");
    }
    AudioManager_startMusic(music.c_str());

    std::vector<int16_t> output(512 * 2);
    for (auto _ : state) {
        AudioManager_mixSamples(output.data(), 512);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        // The main thread's part: the music refill, and new effects for those that ended.
        state.PauseTiming();
        AudioManager_singleThreadStreamMusic();
        for (size_t i = AudioManager_activeSlotCount(); i < AUDIO_MANAGER_SLOT_COUNT; i++) {
            AudioManager_play("long");
        }
        state.ResumeTiming();
    }
    if (AudioManager_activeSlotCount() != AUDIO_MANAGER_SLOT_COUNT || !AudioManager_isMusicPlaying()) {
        state.SkipWithError("the load fell off during the run");
    }
    AudioManager_unload();
    std::filesystem::current_path(previous, error);
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_MixSamples512FramesMusicAnd96Effects);

} // namespace
