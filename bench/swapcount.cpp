// A preloaded library that counts the buffer swaps of the program it is loaded into, for bench_session.
// The file named by FS_SWAP_LOG is mapped shared: SwapLog below is its layout, written here and read
// by the benchmark while the program runs.
#include "SwapLog.h"

#include <GL/glx.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace {

SwapLog* openLog() {
    const char* path = std::getenv("FS_SWAP_LOG");
    if (path == nullptr) {
        return nullptr;
    }
    int fd = open(path, O_RDWR);
    if (fd < 0) {
        return nullptr;
    }
    void* mapped = mmap(nullptr, sizeof(SwapLog), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<SwapLog*>(mapped);
}

} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static Swap realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static SwapLog* log = openLog();
    realSwap(display, drawable);
    if (log == nullptr) {
        return;
    }
    if (log->swaps.load() == 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        log->firstSwapNanoseconds.store(static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec);
    }
    log->swaps.fetch_add(1);
}
