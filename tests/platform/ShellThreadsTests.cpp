/*
 * Tests the thread, mutex and semaphore wrappers: a thread's result comes back through join,
 * whether it returns or calls Shell_exitThread; a recursive mutex shuts out other threads while
 * its owner may lock it again; and a semaphore counts posts against waits. Each test creates its
 * own objects and disposes of them at the end.
 */
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The int is read on the new thread, so it has to outlive the thread; the test joins before
// leaving its scope.
int returnContext(void* context) {
    return *static_cast<int*>(context);
}

int exitEarly(void*) {
    // Ends the thread with 42 from inside, so join sees 42 although the function never returns.
    Shell_exitThread(42);
}

TEST(ShellThreadsTest, JoinAnswersTheThreadResult) {
    int value = -7;
    ShellThread thread = Shell_createThread(returnContext, &value);
    ASSERT_NE(thread, 0u);
    EXPECT_EQ(Shell_joinThread(thread), -7);
    ShellThread exiting = Shell_createThread(exitEarly, nullptr);
    EXPECT_EQ(Shell_joinThread(exiting), 42);
    // Joining oneself is refused with the error code.
    EXPECT_NE(Shell_joinThread(Shell_getCurrentThread()), 0);
}

// Shared by two threads; count is only changed while the mutex is held.
struct Counter {
    ShellMutex mutex;
    long count = 0;
};

// Locks twice per round to exercise recursion; each lock needs its own unlock, or the other thread
// would wait forever. Two threads of 10000 rounds give 20000.
int increment(void* context) {
    auto* counter = static_cast<Counter*>(context);
    for (int i = 0; i < 10000; i++) {
        Shell_lockMutex(counter->mutex);
        Shell_lockMutex(counter->mutex); // recursive
        counter->count++;
        Shell_unlockMutex(counter->mutex);
        Shell_unlockMutex(counter->mutex);
    }
    return 0;
}

// The mutex handle arrives through the context pointer; answers 1 if this second thread got the
// lock.
int tryLockFromOtherThread(void* context) {
    return Shell_tryLockMutex(static_cast<ShellMutex>(context)) ? 1 : 0;
}

TEST(ShellThreadsTest, RecursiveMutexExcludesOtherThreads) {
    Counter counter;
    counter.mutex = Shell_createMutex();
    ShellThread a = Shell_createThread(increment, &counter);
    ShellThread b = Shell_createThread(increment, &counter);
    Shell_joinThread(a);
    Shell_joinThread(b);
    EXPECT_EQ(counter.count, 20000);

    // The main thread now holds the mutex twice, so two unlocks come before it is disposed of.
    ASSERT_TRUE(Shell_tryLockMutex(counter.mutex));
    EXPECT_TRUE(Shell_tryLockMutex(counter.mutex)); // the owner may take it again
    EXPECT_EQ(Shell_joinThread(Shell_createThread(tryLockFromOtherThread, counter.mutex)), 0);
    Shell_unlockMutex(counter.mutex);
    Shell_unlockMutex(counter.mutex);
    Shell_disposeMutex(counter.mutex);
}

struct Handoff {
    ShellSemaphore semaphore;
    std::atomic<int> received{0};
};

// Posts that come before a wait are kept in the count, so none is lost even if the main thread
// posts all three first.
int waitThreeTimes(void* context) {
    auto* handoff = static_cast<Handoff*>(context);
    for (int i = 0; i < 3; i++) {
        Shell_waitSemaphore(handoff->semaphore);
        handoff->received++;
    }
    return 0;
}

TEST(ShellThreadsTest, SemaphoreCountsPostsAndWaits) {
    Handoff handoff;
    handoff.semaphore = Shell_createSemaphore(0);
    // A count of 0 makes the try-wait fail at once instead of blocking.
    EXPECT_FALSE(Shell_tryWaitSemaphore(handoff.semaphore));
    ShellThread waiter = Shell_createThread(waitThreeTimes, &handoff);
    for (int i = 0; i < 3; i++) {
        Shell_postSemaphore(handoff.semaphore);
    }
    Shell_joinThread(waiter);
    EXPECT_EQ(handoff.received.load(), 3);
    Shell_postSemaphore(handoff.semaphore);
    EXPECT_TRUE(Shell_tryWaitSemaphore(handoff.semaphore));
    EXPECT_FALSE(Shell_tryWaitSemaphore(handoff.semaphore));
    Shell_disposeSemaphore(handoff.semaphore);

    // A negative start stands for the largest count.
    ShellSemaphore plenty = Shell_createSemaphore(-1);
    ASSERT_NE(plenty, nullptr);
    // All 1000 try-waits must succeed without a single post.
    for (int i = 0; i < 1000; i++) {
        ASSERT_TRUE(Shell_tryWaitSemaphore(plenty));
    }
    Shell_disposeSemaphore(plenty);
}

} // namespace
