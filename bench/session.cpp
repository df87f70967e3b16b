// Start-up, frames per second and CPU per frame of the real game beside the floor program, each run as
// its own process on the current X display (an Xvfb server with a window manager) with the swap-counting
// library preloaded. The game runs with a fresh HOME, so with its default preferences (vertical sync off
// in a window). Rounds alternate floor and game; the table shows the best figure of each measure over
// the rounds, because the machine is shared and slower rounds mostly measure other load; each round's
// line gives the load average it ran under. CPU per frame is compared with the floor paced like the game
// (both at the display's rate, so that both pay the same wake-ups per frame); the unpaced floor, drawing
// as fast as it can, is shown beside it. Each round checks that the two ran alike: the same number of
// GL driver threads and the same window size.
//   bench_session [rounds [game]]   (default 3 rounds of the game built beside it; another build of the
//                                   game, started from this build's folder, compares two builds)
#include "SwapLog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double SETTLE_SECONDS = 1.5;
constexpr double MEASURE_SECONDS = 4.0;
constexpr int STARTUP_ROUNDS_PER_ROUND = 4;

double now() {
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

void sleepFor(double seconds) {
    struct timespec time;
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_nsec = static_cast<long>((seconds - static_cast<double>(time.tv_sec)) * 1e9);
    nanosleep(&time, nullptr);
}

// User plus system CPU seconds of every thread of the process.
double cpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    if (end == std::string::npos) {
        return 0.0;
    }
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0.0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; index++) {
        if (index == 14 || index == 15) {
            ticks += std::atof(field.c_str());
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Running {
    pid_t pid = 0;
    SwapLog* log = nullptr;
    double spawnTime = 0.0;
    std::string home;
};

Running start(const std::string& program, const std::string& folder, const std::string& preload,
              const char* argument = nullptr) {
    Running running;
    char homeTemplate[] = "/tmp/fs-bench-home-XXXXXX";
    running.home = mkdtemp(homeTemplate);
    std::string logPath = running.home + "/swaps";
    int fd = open(logPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(SwapLog)) != 0) {
        std::perror("swap log");
        std::exit(1);
    }
    running.log =
        static_cast<SwapLog*>(mmap(nullptr, sizeof(SwapLog), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; entry++) {
        if (std::strncmp(*entry, "HOME=", 5) != 0 && std::strncmp(*entry, "LD_PRELOAD=", 11) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("HOME=" + running.home);
    environment.push_back("LD_PRELOAD=" + preload);
    environment.push_back("FS_SWAP_LOG=" + logPath);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    std::string quiet = running.home + "/output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, quiet.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, quiet.c_str(), O_WRONLY | O_CREAT, 0600);
    std::string programCopy = program;
    std::string argumentCopy = argument != nullptr ? argument : "";
    char* argv[] = {programCopy.data(), argument != nullptr ? argumentCopy.data() : nullptr, nullptr};
    // The game finds "Resources" in the folder it is started from.
    std::string previous = get_current_dir_name();
    if (chdir(folder.c_str()) != 0) {
        std::perror(folder.c_str());
        std::exit(1);
    }
    running.spawnTime = now();
    if (posix_spawn(&running.pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
        std::perror(program.c_str());
        std::exit(1);
    }
    if (chdir(previous.c_str()) != 0) {
        std::perror(previous.c_str());
    }
    posix_spawn_file_actions_destroy(&actions);
    return running;
}

void stop(Running& running) {
    kill(running.pid, SIGKILL);
    waitpid(running.pid, nullptr, 0);
    munmap(running.log, sizeof(SwapLog));
    std::string command = "rm -rf '" + running.home + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "Warning: could not remove %s\n", running.home.c_str());
    }
}

// Milliseconds from the spawn to the end of the first swap, or a negative number after 30 s (then the
// best figures ignore it).
double startUp(const Running& running) {
    for (double waited = 0.0; waited < 30.0; waited += 0.002) {
        int64_t first = running.log->firstSwapNanoseconds.load();
        if (first != 0) {
            return (static_cast<double>(first) * 1e-9 - running.spawnTime) * 1000.0;
        }
        sleepFor(0.002);
    }
    return -1.0;
}

// The number of the process's threads whose name starts with prefix (Mesa's llvmpipe names its
// rasterizer threads "llvmpipe-N").
int threadsNamed(pid_t pid, const std::string& prefix) {
    std::string command = "cat /proc/" + std::to_string(pid) + "/task/*/comm 2>/dev/null";
    FILE* names = popen(command.c_str(), "r");
    if (names == nullptr) {
        return -1;
    }
    int count = 0;
    char line[64];
    while (std::fgets(line, sizeof line, names) != nullptr) {
        count += std::strncmp(line, prefix.c_str(), prefix.size()) == 0 ? 1 : 0;
    }
    pclose(names);
    return count;
}

// "WIDTHxHEIGHT" of the only visible window of that title on the display, or "?".
std::string windowSize(const char* title) {
    std::string command = std::string("timeout 10 xdotool search --sync --onlyvisible --name '^") + title +
                          "$' getwindowgeometry --shell 2>/dev/null";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) {
        return "?";
    }
    std::string width = "?";
    std::string height = "?";
    char line[64];
    while (std::fgets(line, sizeof line, output) != nullptr) {
        std::string text(line);
        text.erase(text.find_last_not_of('\n') + 1);
        if (text.rfind("WIDTH=", 0) == 0) {
            width = text.substr(6);
        } else if (text.rfind("HEIGHT=", 0) == 0) {
            height = text.substr(7);
        }
    }
    pclose(output);
    return width + "x" + height;
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one;
}

struct Rate {
    double framesPerSecond = 0.0;
    double cpuMillisecondsPerFrame = 0.0;
};

Rate measure(const Running& running) {
    sleepFor(SETTLE_SECONDS);
    double cpu0 = cpuSeconds(running.pid);
    int64_t swaps0 = running.log->swaps.load();
    double time0 = now();
    sleepFor(MEASURE_SECONDS);
    double cpu1 = cpuSeconds(running.pid);
    int64_t swaps1 = running.log->swaps.load();
    double time1 = now();
    Rate rate;
    double frames = static_cast<double>(swaps1 - swaps0);
    rate.framesPerSecond = frames / (time1 - time0);
    rate.cpuMillisecondsPerFrame = frames > 0.0 ? (cpu1 - cpu0) * 1000.0 / frames : 0.0;
    return rate;
}

struct Best {
    double startUp = 1e30;
    Rate menu{0.0, 1e30};
    Rate play{0.0, 1e30};
};

void keepStartUp(Best& best, double startUpMilliseconds) {
    if (startUpMilliseconds > 0.0) {
        best.startUp = std::min(best.startUp, startUpMilliseconds);
    }
}

void keep(Best& best, double startUpMilliseconds, const Rate& menu, const Rate* play) {
    keepStartUp(best, startUpMilliseconds);
    best.menu.framesPerSecond = std::max(best.menu.framesPerSecond, menu.framesPerSecond);
    best.menu.cpuMillisecondsPerFrame =
        std::min(best.menu.cpuMillisecondsPerFrame, menu.cpuMillisecondsPerFrame);
    if (play != nullptr) {
        best.play.framesPerSecond = std::max(best.play.framesPerSecond, play->framesPerSecond);
        best.play.cpuMillisecondsPerFrame =
            std::min(best.play.cpuMillisecondsPerFrame, play->cpuMillisecondsPerFrame);
    }
}

// Return on the main menu starts the selected level set.
void startPlaying(const Running& running) {
    (void)running; // the game's window names no process id: found by its title, the only one on the display
    std::string command = "timeout 20 xdotool search --sync --onlyvisible --name '^Floodspire Classic$' "
                          "windowactivate --sync key Return >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "Warning: xdotool could not press Return in the game's window\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "bench_session needs an X display (DISPLAY)\n");
        return 1;
    }
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string gameProgram = argc > 2 ? argv[2] : FS_BENCH_GAME;
    Best game;
    Best floor;
    // Start-up alone is quick to measure and the noisiest figure: more rounds of it.
    for (int round = 0; round < rounds * STARTUP_ROUNDS_PER_ROUND; round++) {
        Running floorRun = start(FS_BENCH_FLOOR, ".", FS_BENCH_SWAPCOUNT);
        keepStartUp(floor, startUp(floorRun));
        stop(floorRun);
        Running gameRun = start(gameProgram, FS_BENCH_GAME_FOLDER, FS_BENCH_SWAPCOUNT);
        keepStartUp(game, startUp(gameRun));
        stop(gameRun);
    }
    Best unpacedFloor;
    for (int round = 0; round < rounds; round++) {
        std::string loadBefore = loadAverage();
        Running floorRun = start(FS_BENCH_FLOOR, ".", FS_BENCH_SWAPCOUNT);
        double floorStart = startUp(floorRun);
        std::string floorWindow = windowSize("floor");
        Rate floorRate = measure(floorRun);
        int floorThreads = threadsNamed(floorRun.pid, "llvmpipe");
        stop(floorRun);
        keep(floor, floorStart, floorRate, &floorRate);

        Running unpacedRun = start(FS_BENCH_FLOOR, ".", FS_BENCH_SWAPCOUNT, "unpaced");
        startUp(unpacedRun);
        Rate unpacedRate = measure(unpacedRun);
        stop(unpacedRun);
        keep(unpacedFloor, -1.0, unpacedRate, nullptr);

        Running gameRun = start(gameProgram, FS_BENCH_GAME_FOLDER, FS_BENCH_SWAPCOUNT);
        double gameStart = startUp(gameRun);
        std::string gameWindow = windowSize("Floodspire Classic");
        Rate menu = measure(gameRun);
        int gameThreads = threadsNamed(gameRun.pid, "llvmpipe");
        startPlaying(gameRun);
        Rate play = measure(gameRun);
        stop(gameRun);
        keep(game, gameStart, menu, &play);
        std::fprintf(stderr,
                     "round %d (load %s to %s): floor %.0f ms, %.0f fps, %.2f ms CPU/frame (unpaced %.0f fps "
                     "%.2f ms); game %.0f ms, menu %.0f fps %.2f ms, play %.0f fps %.2f ms\n",
                     round + 1, loadBefore.c_str(), loadAverage().c_str(), floorStart,
                     floorRate.framesPerSecond, floorRate.cpuMillisecondsPerFrame,
                     unpacedRate.framesPerSecond, unpacedRate.cpuMillisecondsPerFrame, gameStart,
                     menu.framesPerSecond, menu.cpuMillisecondsPerFrame, play.framesPerSecond,
                     play.cpuMillisecondsPerFrame);
        std::fprintf(stderr, "  alike: window %s (floor %s), llvmpipe threads %d (floor %d)%s\n",
                     gameWindow.c_str(), floorWindow.c_str(), gameThreads, floorThreads,
                     gameWindow == floorWindow && gameThreads == floorThreads ? "" : "  NOT ALIKE");
    }
    std::printf("best of %d alternating rounds (the machine is shared: each figure is the best round); load "
                "average %s at the end\n",
                rounds, loadAverage().c_str());
    std::printf("%-38s %10s %10s %7s\n", "measure", "game", "floor", "ratio");
    auto row = [](const char* name, double value, double floorValue) {
        std::printf("%-38s %10.2f %10.2f %7.2f\n", name, value, floorValue, value / floorValue);
    };
    row("start-up to first presented frame, ms", game.startUp, floor.startUp);
    row("main menu: CPU per frame, ms", game.menu.cpuMillisecondsPerFrame,
        floor.menu.cpuMillisecondsPerFrame);
    row("play: CPU per frame, ms", game.play.cpuMillisecondsPerFrame, floor.menu.cpuMillisecondsPerFrame);
    row("main menu: frames per second", game.menu.framesPerSecond, floor.menu.framesPerSecond);
    row("play: frames per second", game.play.framesPerSecond, floor.menu.framesPerSecond);
    std::printf("%-38s %10s %10.2f\n", "unpaced floor: CPU per frame, ms", "",
                unpacedFloor.menu.cpuMillisecondsPerFrame);
    std::printf("%-38s %10s %10.2f\n", "unpaced floor: frames per second", "",
                unpacedFloor.menu.framesPerSecond);
    return 0;
}
