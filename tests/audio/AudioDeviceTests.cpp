// Through a real sound device: the probe program plays through PortAudio's default device into a null
// sink of a PulseAudio server (./test starts one), and parec records that sink's monitor. Each test has a
// sink of its own (PULSE_SINK), so tests running side by side do not hear each other.
#include "audio/PCMAudio.h"
#include "audio/VorbisAudioIO.h"
#include "audio/VorbisAudioStream.h"
#include "framework/FileUtilities.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string resourceFolder() {
    const char* build = std::getenv("FS_BUILD_DIR");
    return build != nullptr ? std::string(build) + "/Resources" : std::string();
}

// Output of a shell command, or nothing when it failed.
std::optional<std::string> commandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// Starts a program with its output in files, extra environment variables and, when given, a working
// folder of its own.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& outputPath,
            const std::string& errorPath,
            const std::vector<std::pair<std::string, std::string>>& environment = {},
            const char* folder = nullptr) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = std::freopen(outputPath.c_str(), "wb", stdout);
        FILE* err = std::freopen(errorPath.c_str(), "wb", stderr);
        if (out == nullptr || err == nullptr || (folder != nullptr && chdir(folder) != 0)) {
            _exit(126);
        }
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int waitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Recording {
    std::vector<int16_t> samples; // interleaved stereo
    std::string probeErrors;
    int probeStatus = -1;
    size_t frames() const { return samples.size() / 2; }
    int16_t at(size_t frame, int channel) const { return samples[2 * frame + static_cast<size_t>(channel)]; }
};

// Records a null sink of the test's own while the player runs; the player gets the sink's name (for
// PULSE_SINK), a scratch folder, the recording file (to see how far it has got) and the recording.
Recording recordWhile(const std::string& testName,
                      const std::function<void(const std::string& sink, const std::filesystem::path& folder,
                                               const std::string& raw, Recording& recording)>& player) {
    Recording recording;
    std::string sink = "fs_" + testName + "_" + std::to_string(getpid());
    std::optional<std::string> module = commandOutput("pactl load-module module-null-sink sink_name=" + sink +
                                                      " rate=44100 channels=2 format=s16le 2>&1");
    EXPECT_TRUE(module.has_value()) << "pactl load-module failed";
    if (!module.has_value()) {
        return recording;
    }
    std::filesystem::path folder = std::filesystem::temp_directory_path() / sink;
    std::filesystem::create_directories(folder);
    std::string raw = (folder / "recording.raw").string();
    pid_t recorder = spawn({"parec", "--device=" + sink + ".monitor", "--rate=44100", "--channels=2",
                            "--format=s16le", "--raw", "--latency-msec=20"},
                           raw, (folder / "parec.err").string());
    std::this_thread::sleep_for(500ms);
    player(sink, folder, raw, recording);
    std::this_thread::sleep_for(500ms); // what is still buffered on its way to the recorder
    kill(recorder, SIGINT);
    waitStatus(recorder);
    commandOutput("pactl unload-module " + *module);

    std::optional<std::vector<uint8_t>> bytes = readFileSimple(raw.c_str());
    if (bytes.has_value()) {
        recording.samples.resize(bytes->size() / 4 * 2);
        for (size_t i = 0; i < recording.samples.size(); i++) {
            recording.samples[i] =
                static_cast<int16_t>(static_cast<uint16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8)));
        }
    }
    // The last recording of each test stays beside the build for listening to (sox -t raw -r 44100 -e signed
    // -b 16 -c 2 FILE -d).
    if (const char* build = std::getenv("FS_BUILD_DIR")) {
        std::error_code ignored;
        std::filesystem::copy_file(raw, std::string(build) + "/audio-device-" + testName + ".raw",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    std::filesystem::remove_all(folder);
    return recording;
}

// Runs the probe with the two preferences.
Recording recordProbe(const std::string& testName, bool playSound, bool playMusic) {
    return recordWhile(testName, [&](const std::string& sink, const std::filesystem::path& folder,
                                     const std::string&, Recording& recording) {
        pid_t probe = spawn(
            {FS_AUDIO_PLAY_PROBE, resourceFolder(), playSound ? "1" : "0", playMusic ? "1" : "0", "1.5"},
            (folder / "probe.out").string(), (folder / "probe.err").string(), {{"PULSE_SINK", sink}});
        recording.probeStatus = waitStatus(probe);
        std::optional<std::vector<uint8_t>> errors = readFileSimple((folder / "probe.err").string().c_str());
        if (errors.has_value()) {
            recording.probeErrors.assign(errors->begin(), errors->end());
        }
    });
}

// First frame at or after start whose left or right value is louder than the threshold.
std::optional<size_t> onset(const std::vector<int16_t>& interleaved, int channels, size_t start,
                            int threshold = 300) {
    for (size_t frame = start; frame * channels < interleaved.size(); frame++) {
        for (int c = 0; c < channels; c++) {
            if (std::abs(interleaved[frame * channels + static_cast<size_t>(c)]) > threshold) {
                return frame;
            }
        }
    }
    return std::nullopt;
}

// The probe waits a little between the effect and the music: the frame after the first tenth of a
// second of silence from the given frame on.
size_t endOfSilence(const Recording& recording, size_t from) {
    size_t quiet = 0;
    for (size_t frame = from; frame < recording.frames(); frame++) {
        bool silent = std::abs(recording.at(frame, 0)) <= 30 && std::abs(recording.at(frame, 1)) <= 30;
        quiet = silent ? quiet + 1 : 0;
        if (quiet == 4410) {
            return frame + 1;
        }
    }
    return recording.frames();
}

int peak(const Recording& recording, size_t from, size_t to) {
    int loudest = 0;
    for (size_t frame = from; frame < to && frame < recording.frames(); frame++) {
        loudest = std::max({loudest, std::abs(static_cast<int>(recording.at(frame, 0))),
                            std::abs(static_cast<int>(recording.at(frame, 1)))});
    }
    return loudest;
}

// How a reference (frames from..from+length of one of its channels) is found in a recording channel,
// piece by piece: a busy machine may starve the output now and then, which puts a gap of silence into
// the recording and moves everything after it, so each piece is looked for near where the one before it
// was found, and half of the pieces found is enough.
struct SegmentMatch {
    size_t loudSegments = 0;    // pieces with enough sound to compare
    size_t matchedSegments = 0; // of those, the ones found with a correlation above 0.9
};

SegmentMatch matchSegments(const Recording& recording, int channel, const std::vector<int16_t>& reference,
                           int referenceChannels, int referenceChannel, size_t from, size_t length,
                           long guess) {
    constexpr size_t SEGMENT = 1024;
    constexpr long RANGE = 4410;
    SegmentMatch result;
    long shift = guess; // recording frame of the reference's frame 0
    for (size_t start = from; start + SEGMENT <= from + length; start += SEGMENT) {
        double referenceEnergy = 0.0;
        for (size_t i = start; i < start + SEGMENT; i++) {
            double r = reference[i * referenceChannels + referenceChannel];
            referenceEnergy += r * r;
        }
        if (referenceEnergy < 300.0 * 300.0 * SEGMENT / 10) {
            continue;
        }
        result.loudSegments++;
        double best = 0.0;
        long bestShift = shift;
        for (long candidate = shift - RANGE; candidate <= shift + RANGE; candidate++) {
            if (candidate + static_cast<long>(start) < 0 ||
                static_cast<size_t>(candidate) + start + SEGMENT > recording.frames()) {
                continue;
            }
            double product = 0.0, energy = 0.0;
            for (size_t i = start; i < start + SEGMENT; i++) {
                double x = recording.at(static_cast<size_t>(candidate + static_cast<long>(i)), channel);
                product += x * reference[i * referenceChannels + referenceChannel];
                energy += x * x;
            }
            double correlation = energy > 0.0 ? product / std::sqrt(energy * referenceEnergy) : 0.0;
            if (correlation > best) {
                best = correlation;
                bestShift = candidate;
            }
        }
        if (best > 0.9) {
            result.matchedSegments++;
            shift = bestShift;
        }
    }
    return result;
}

class AudioDevice : public testing::Test {
  protected:
    std::unique_ptr<PCMAudio> gem;
    std::vector<int16_t> music; // the first two seconds of "music.ogg", interleaved stereo

    void SetUp() override {
        if (!commandOutput("pactl info >/dev/null 2>&1").has_value()) {
            GTEST_SKIP() << "no PulseAudio server to play into (./test starts one)";
        }
        std::string folder = resourceFolder();
        if (!std::filesystem::exists(folder + "/gem.ogg") ||
            !std::filesystem::exists(folder + "/music.ogg")) {
            GTEST_SKIP() << "no built resource folder";
        }
        gem = VorbisAudioIO_loadOggVorbisFile((folder + "/gem.ogg").c_str());
        ASSERT_NE(gem, nullptr);
        ASSERT_EQ(gem->channelCount, 1u);
        auto stream = VorbisAudioStream_createWithFile((folder + "/music.ogg").c_str());
        ASSERT_NE(stream, nullptr);
        music.resize(2 * 44100 * 2);
        ASSERT_EQ(VorbisAudioStream_read(*stream, music.size() * 2, music.data(), true), music.size() * 2);
    }

    std::vector<int16_t> gemSamples() const {
        std::vector<int16_t> samples(gem->frameCount);
        for (size_t i = 0; i < samples.size(); i++) {
            samples[i] = gem->sample16(i, 0);
        }
        return samples;
    }

    // Finds the gem from the first sound heard; answers the frame where the silence after it ends.
    size_t expectGemFirst(const Recording& recording) {
        std::vector<int16_t> samples = gemSamples();
        std::optional<size_t> heard = onset(recording.samples, 2, 0);
        std::optional<size_t> gemStart = onset(samples, 1, 0);
        EXPECT_TRUE(heard.has_value() && gemStart.has_value()) << "nothing heard";
        if (!heard.has_value() || !gemStart.has_value()) {
            return 0;
        }
        long guess = static_cast<long>(*heard) - static_cast<long>(*gemStart);
        for (int channel : {0, 1}) {
            SegmentMatch match = matchSegments(recording, channel, samples, 1, 0, 0, samples.size(), guess);
            EXPECT_GE(match.loudSegments, 6u);
            EXPECT_GE(match.matchedSegments * 2, match.loudSegments)
                << "gem on channel " << channel << ": " << match.matchedSegments << " of "
                << match.loudSegments;
        }
        return endOfSilence(recording, *heard);
    }

    // The music is the first sound heard from the frame on, and plays from its own beginning.
    void expectMusicFrom(const Recording& recording, size_t from) {
        std::optional<size_t> heard = onset(recording.samples, 2, from);
        std::optional<size_t> musicStart = onset(music, 2, 0);
        ASSERT_TRUE(heard.has_value()) << "no music heard";
        ASSERT_TRUE(musicStart.has_value());
        EXPECT_LE(peak(recording, from, *heard), 300);
        long guess = static_cast<long>(*heard) - static_cast<long>(*musicStart);
        for (int channel : {0, 1}) {
            SegmentMatch match =
                matchSegments(recording, channel, music, 2, channel, *musicStart, 44100, guess);
            EXPECT_GE(match.loudSegments, 10u);
            EXPECT_GE(match.matchedSegments * 2, match.loudSegments)
                << "music on channel " << channel << ": " << match.matchedSegments << " of "
                << match.loudSegments;
        }
    }
};

TEST_F(AudioDevice, GemThenMusic) {
    Recording recording = recordProbe("gem_music", true, true);
    EXPECT_EQ(recording.probeStatus, 0);
    EXPECT_EQ(recording.probeErrors, "");
    expectMusicFrom(recording, expectGemFirst(recording));
}

TEST_F(AudioDevice, SoundOffLeavesOnlyTheMusic) {
    Recording recording = recordProbe("music_only", false, true);
    EXPECT_EQ(recording.probeErrors, "");
    expectMusicFrom(recording, 0);
}

TEST_F(AudioDevice, MusicOffLeavesOnlyTheEffect) {
    Recording recording = recordProbe("gem_only", true, false);
    EXPECT_EQ(recording.probeErrors, "");
    size_t afterGem = expectGemFirst(recording);
    EXPECT_LE(peak(recording, afterGem, recording.frames()), 30) << "nothing after the gem";
    EXPECT_GT(recording.frames(), afterGem + 44100) << "the stream went on playing silence";
}

TEST_F(AudioDevice, BothOffIsSilent) {
    Recording recording = recordProbe("silent", false, false);
    EXPECT_EQ(recording.probeErrors, "");
    EXPECT_GT(recording.frames(), 44100u) << "the output stream was open and playing silence";
    EXPECT_EQ(peak(recording, 0, recording.frames()), 0);
}

} // namespace

namespace {

// The real game: the main menu starts play, and the first movement starts the music, which the game's
// own draw loop keeps streaming.
TEST_F(AudioDevice, TheGameStartsTheMusicOnTheFirstMove) {
    const char* build = std::getenv("FS_BUILD_DIR");
    if (std::getenv("DISPLAY") == nullptr || build == nullptr ||
        !std::filesystem::exists(std::string(build) + "/floodspire") ||
        !commandOutput("command -v xdotool >/dev/null").has_value()) {
        GTEST_SKIP() << "needs an X display, xdotool and the built game";
    }
    size_t framesBeforeTheMove = 0;
    std::string gameErrors;
    Recording recording = recordWhile("game", [&](const std::string& sink,
                                                  const std::filesystem::path& folder, const std::string& raw,
                                                  Recording&) {
        std::filesystem::create_directories(folder / "home");
        pid_t game = spawn({std::string(build) + "/floodspire"}, (folder / "game.out").string(),
                           (folder / "game.err").string(),
                           {{"PULSE_SINK", sink}, {"HOME", (folder / "home").string()}}, build);
        std::optional<std::string> window;
        for (int i = 0; i < 200 && !window.has_value(); i++) {
            std::this_thread::sleep_for(100ms);
            window = commandOutput(
                "xdotool search --onlyvisible --name '^Floodspire Classic$' 2>/dev/null | head -n 1 "
                "| grep .");
        }
        EXPECT_TRUE(window.has_value()) << "no game window";
        if (window.has_value()) {
            std::string id = window->substr(0, window->find('\n'));
            commandOutput("xdotool windowactivate --sync " + id + " >/dev/null 2>&1");
            std::this_thread::sleep_for(1s);
            commandOutput("xdotool key --clearmodifiers Return"); // the main menu starts play
            std::this_thread::sleep_for(1500ms);
            framesBeforeTheMove = static_cast<size_t>(std::filesystem::file_size(raw) / 4);
            commandOutput("xdotool key --clearmodifiers Right");
            std::this_thread::sleep_for(3s);
        }
        kill(game, SIGTERM);
        waitStatus(game);
        std::optional<std::vector<uint8_t>> errors = readFileSimple((folder / "game.err").string().c_str());
        if (errors.has_value()) {
            gameErrors.assign(errors->begin(), errors->end());
        }
    });
    EXPECT_EQ(gameErrors.find("Pa_"), std::string::npos) << gameErrors;
    ASSERT_GT(framesBeforeTheMove, 44100u) << "the game's stream was not recorded before the move";
    EXPECT_LE(peak(recording, 0, framesBeforeTheMove), 30) << "no music before the first move";
    expectMusicFrom(recording, framesBeforeTheMove);
}

} // namespace
