/*
 * Thin wrappers that put POSIX threads, mutexes and semaphores behind the shell's handle types. A
 * new thread gets a heap record holding its function and context, and that record is owned by the
 * thread once pthread_create succeeds. The thread's int result travels through pthread's void* by
 * way of intptr_t, both when it returns and when it calls Shell_exitThread. Mutexes are recursive.
 * Mutex and semaphore handles point to heap objects that the dispose functions destroy and free.
 */
#include "platform/Shell.h"

#include <pthread.h>
#include <semaphore.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <type_traits>

// Shell_createThread and Shell_getCurrentThread return a pthread_t as a ShellThread without
// converting it, which this check allows.
static_assert(std::is_same_v<pthread_t, ShellThread>, "ShellThread holds a pthread_t");

struct ShellMutexImpl {
    pthread_mutex_t mutex;
};

struct ShellSemaphoreImpl {
    sem_t semaphore;
};

namespace {

struct ThreadStart {
    int (*function)(void*);
    void* context;
};

// The unique_ptr frees the start record when the thread function returns. A thread that ends
// through Shell_exitThread never returns here.
void* runThread(void* argument) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    int result = start->function(start->context);
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

} // namespace

ShellThread Shell_createThread(int (*threadFunction)(void* context), void* context) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{threadFunction, context});
    pthread_t thread;
    // When pthread_create fails, start still owns the record and frees it on return, and the
    // caller gets 0.
    if (pthread_create(&thread, nullptr, runThread, start.get()) != 0) {
        return 0;
    }
    start.release(); // the thread owns it now
    return thread;
}

void Shell_detachThread(ShellThread thread) {
    pthread_detach(thread);
}

int Shell_joinThread(ShellThread thread) {
    void* result = nullptr;
    int error = pthread_join(thread, &result);
    if (error != 0) {
        return error;
    }
    // On success the thread's int comes back from the pointer. When pthread_join fails, its error
    // number is returned instead.
    return static_cast<int>(reinterpret_cast<intptr_t>(result));
}

void Shell_exitThread(int statusCode) {
    pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(statusCode)));
}

ShellThread Shell_getCurrentThread() {
    return pthread_self();
}

// Recursive, so a thread that already holds the mutex may lock it again. It must unlock it once
// for each lock.
ShellMutex Shell_createMutex() {
    auto mutex = std::make_unique<ShellMutexImpl>();
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return mutex.release();
}

void Shell_disposeMutex(ShellMutex mutex) {
    // Takes ownership, so the object is freed when the function returns; a null handle does
    // nothing.
    std::unique_ptr<ShellMutexImpl> owned(mutex);
    if (owned) {
        pthread_mutex_destroy(&owned->mutex);
    }
}

void Shell_lockMutex(ShellMutex mutex) {
    pthread_mutex_lock(&mutex->mutex);
}
void Shell_unlockMutex(ShellMutex mutex) {
    pthread_mutex_unlock(&mutex->mutex);
}
bool Shell_tryLockMutex(ShellMutex mutex) {
    return pthread_mutex_trylock(&mutex->mutex) == 0;
}

ShellSemaphore Shell_createSemaphore(int value) {
    auto semaphore = std::make_unique<ShellSemaphoreImpl>();
    // sem_init caps the count at SEM_VALUE_MAX, which is INT_MAX on Linux.
    unsigned int initial = value < 0 ? static_cast<unsigned int>(INT_MAX) : static_cast<unsigned int>(value);
    if (sem_init(&semaphore->semaphore, 0, initial) != 0) {
        // Failure returns null, and the unique_ptr frees the unused object.
        return nullptr;
    }
    return semaphore.release();
}

void Shell_disposeSemaphore(ShellSemaphore semaphore) {
    std::unique_ptr<ShellSemaphoreImpl> owned(semaphore);
    if (owned) {
        sem_destroy(&owned->semaphore);
    }
}

void Shell_postSemaphore(ShellSemaphore semaphore) {
    sem_post(&semaphore->semaphore);
}

void Shell_waitSemaphore(ShellSemaphore semaphore) {
    // A signal may interrupt the wait; it is not a post.
    while (sem_wait(&semaphore->semaphore) != 0) {
    }
}

// Answers false without blocking when the count is 0.
bool Shell_tryWaitSemaphore(ShellSemaphore semaphore) {
    return sem_trywait(&semaphore->semaphore) == 0;
}
