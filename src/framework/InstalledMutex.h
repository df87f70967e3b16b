#pragma once

// A mutex that a module accepts from its user (Atom_initMutex, AutoFreePool_initMutex): none until one
// is installed, and then locked around every operation of the module.
struct InstalledMutex {
    void* mutex = nullptr;
    void (*lockMutex)(void*) = nullptr;
    void (*unlockMutex)(void*) = nullptr;
};

// Installs a mutex made by createMutex, unless one is installed already.
inline void InstalledMutex_install(InstalledMutex& installed, void* (*createMutex)(),
                                   void (*lockMutex)(void*), void (*unlockMutex)(void*)) {
    if (installed.mutex != nullptr) {
        return;
    }
    installed.lockMutex = lockMutex;
    installed.unlockMutex = unlockMutex;
    installed.mutex = createMutex();
}

// Holds the installed mutex, when there is one, for its own lifetime.
struct InstalledMutexLock {
    const InstalledMutex& installed;
    explicit InstalledMutexLock(const InstalledMutex& installed) : installed(installed) {
        if (installed.mutex != nullptr) {
            installed.lockMutex(installed.mutex);
        }
    }
    ~InstalledMutexLock() {
        if (installed.mutex != nullptr) {
            installed.unlockMutex(installed.mutex);
        }
    }
    InstalledMutexLock(const InstalledMutexLock&) = delete;
    InstalledMutexLock& operator=(const InstalledMutexLock&) = delete;
};
