/*
 * Implements each of the gamepad layer's operating-system operations by calling the matching POSIX
 * function directly, so return values and errno reach the layer unchanged. GamepadSystem_real
 * hands out one shared instance, built on first use and kept for the rest of the program.
 */
#include "input/GamepadSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct RealGamepadSystem final : GamepadSystem {
    void* openDirectory(const char* path) override { return opendir(path); }

    const char* readDirectory(void* directory) override {
        struct dirent* entry = readdir(static_cast<DIR*>(directory));
        // The returned name lives inside the dirent, so it is only valid until the next
        // readDirectory or closeDirectory on that directory.
        return entry != nullptr ? entry->d_name : nullptr;
    }

    void closeDirectory(void* directory) override { closedir(static_cast<DIR*>(directory)); }

    int statFile(const char* path, struct stat* status) override { return stat(path, status); }

    int openFile(const char* path, int flags) override { return open(path, flags); }

    int ioctlFile(int fileDescriptor, unsigned long request, void* argument) override {
        return ioctl(fileDescriptor, request, argument);
    }

    ssize_t readFile(int fileDescriptor, void* buffer, size_t size) override {
        return read(fileDescriptor, buffer, size);
    }

    int pollFile(int fileDescriptor, int timeoutMilliseconds) override {
        // A hangup or error also ends the wait, so the following read reports the failure.
        struct pollfd entry = {fileDescriptor, POLLIN, 0};
        return poll(&entry, 1, timeoutMilliseconds);
    }

    int closeFile(int fileDescriptor) override { return close(fileDescriptor); }

    time_t currentTime() override { return time(nullptr); }
};

} // namespace

GamepadSystem& GamepadSystem_real() {
    static RealGamepadSystem realSystem;
    return realSystem;
}
