#pragma once

#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>

// Every operating-system call the gamepad layer makes goes through one of these operations, so that
// the layer can be driven by devices that do not exist on this machine. The game only ever uses the
// real system (GamepadSystem_real); failures answer -1 (or null) and leave the reason in errno, as the
// system calls do.
struct GamepadSystem {
    virtual ~GamepadSystem() = default;

    // Folder listing, as opendir, readdir (entry names only) and closedir.
    virtual void* openDirectory(const char* path) = 0;
    virtual const char* readDirectory(void* directory) = 0; // null after the last entry
    virtual void closeDirectory(void* directory) = 0;

    virtual int statFile(const char* path, struct stat* status) = 0;
    virtual int openFile(const char* path, int flags) = 0;
    // Only the evdev requests EVIOCGBIT, EVIOCGNAME, EVIOCGID and EVIOCGABS are made.
    virtual int ioctlFile(int fileDescriptor, unsigned long request, void* argument) = 0;
    virtual ssize_t readFile(int fileDescriptor, void* buffer, size_t size) = 0;
    // Waits until the file can be read (or has failed); > 0 readable, 0 timed out, < 0 error.
    virtual int pollFile(int fileDescriptor, int timeoutMilliseconds) = 0;
    virtual int closeFile(int fileDescriptor) = 0;

    // Wall-clock time in whole seconds, comparable with file times.
    virtual time_t currentTime() = 0;
};

GamepadSystem& GamepadSystem_real();
