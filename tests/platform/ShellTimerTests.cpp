#include "platform/ShellInternal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Firings {
    std::vector<unsigned int> ids;
};

void record(unsigned int id, void* context) {
    static_cast<Firings*>(context)->ids.push_back(id);
}

// Timers live for the whole process, so each test removes what it left behind.
class ShellTimerTest : public ::testing::Test {
  protected:
    std::vector<unsigned int> created;
    unsigned int add(double interval, bool repeat, ShellTimerCallback callback, void* context) {
        unsigned int id = Shell_setTimer(interval, repeat, callback, context);
        created.push_back(id);
        return id;
    }
    void TearDown() override {
        for (unsigned int id : created) {
            Shell_cancelTimer(id);
        }
        ASSERT_EQ(Shell_timerCount(), 0u);
    }
};

TEST_F(ShellTimerTest, OneShotTimerFiresOnceWhenDueAndIsRemoved) {
    Firings firings;
    double start = Shell_getCurrentTime();
    unsigned int id = add(10.0, false, record, &firings);
    Shell_fireDueTimers(start + 5.0);
    EXPECT_TRUE(firings.ids.empty());
    Shell_fireDueTimers(start + 20.0);
    Shell_fireDueTimers(start + 40.0);
    EXPECT_EQ(firings.ids, std::vector<unsigned int>{id});
    EXPECT_EQ(Shell_timerCount(), 0u);
}

TEST_F(ShellTimerTest, StarvedRepeatingTimerFiresOncePerPassUntilCaughtUp) {
    Firings firings;
    double interval = 1.0 / 60.0;
    add(interval, true, record, &firings);
    // Starved for about a tenth of a second: due 0, 1, ... 5 sixtieths ago (clear of the 6/60 boundary).
    double now = Shell_nextTimerFireTime() + 0.09;
    int passes = 0;
    size_t lastCount = 0;
    for (; passes < 20; passes++) {
        Shell_fireDueTimers(now);
        ASSERT_LE(firings.ids.size(), lastCount + 1) << "more than one firing in a pass";
        if (firings.ids.size() == lastCount) {
            break;
        }
        lastCount = firings.ids.size();
    }
    EXPECT_EQ(firings.ids.size(), 6u);
    EXPECT_GT(Shell_nextTimerFireTime(), now);
}

TEST_F(ShellTimerTest, IdsCountUpAndCancelKeepsTheOrderOfTheRest) {
    Firings firings;
    unsigned int first = add(1.0, false, record, &firings);
    unsigned int second = add(1.0, false, record, &firings);
    unsigned int third = add(1.0, false, record, &firings);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    Shell_cancelTimer(second);
    Shell_cancelTimer(12345678); // unknown ids are ignored
    Shell_fireDueTimers(Shell_getCurrentTime() + 2.0);
    EXPECT_EQ(firings.ids, (std::vector<unsigned int>{first, third}));
    // A cancelled id is never handed out again.
    EXPECT_GT(add(1.0, false, record, &firings), third);
}

struct Chain {
    Firings firings;
    unsigned int added = 0;
};

void addAnother(unsigned int id, void* context) {
    auto* chain = static_cast<Chain*>(context);
    chain->firings.ids.push_back(id);
    // Appending may move the table while the loop walks it.
    for (int i = 0; i < 64; i++) {
        Shell_setTimer(1000.0, false, record, &chain->firings);
        chain->added++;
    }
}

void cancelSelf(unsigned int id, void* context) {
    static_cast<Firings*>(context)->ids.push_back(id);
    Shell_cancelTimer(id);
}

TEST_F(ShellTimerTest, CallbacksMayAddTimersAndEvenCancelTheirOwn) {
    Chain chain;
    Firings cancelled;
    unsigned int adder = add(0.5, true, addAnother, &chain);
    unsigned int canceller = add(0.5, true, cancelSelf, &cancelled);
    unsigned int after = add(0.5, false, record, &chain.firings);
    Shell_fireDueTimers(Shell_getCurrentTime() + 1.0);
    EXPECT_EQ(chain.firings.ids, (std::vector<unsigned int>{adder, after}));
    EXPECT_EQ(cancelled.ids, std::vector<unsigned int>{canceller});
    // The adder stays, the self-cancelled timer and the one-shot are gone; the new ones are not due yet.
    EXPECT_EQ(Shell_timerCount(), 1u + chain.added);
    for (unsigned int id = after + 1; id <= after + chain.added; id++) {
        created.push_back(id);
    }
}

TEST(ShellClockTest, MonotonicClockDoesNotGoBack) {
    double first = Shell_getCurrentTime();
    double second = Shell_getCurrentTime();
    EXPECT_GE(second, first);
    EXPECT_GT(first, 0.0);
}

} // namespace

namespace {

// The pacer that spaces presented frames while vertical sync is off, on a clock the test gives.
TEST(ShellFramePacer, WaitsUntilTheNextFrameIsDue) {
    struct Case {
        double nextFrameTime, now, wait;
    };
    const Case cases[] = {
        {0.0, 5.0, 0.0},    // nothing presented yet: at once
        {10.0, 9.99, 0.01}, // early: the rest of the interval
        {10.0, 10.0, 0.0},  // due
        {10.0, 10.5, 0.0},  // late: at once, never a negative wait
    };
    for (const Case& c : cases) {
        ShellFramePacer pacer;
        pacer.nextFrameTime = c.nextFrameTime;
        EXPECT_NEAR(ShellFramePacer_wait(pacer, c.now), c.wait, 1e-9) << c.nextFrameTime << " at " << c.now;
    }
}

TEST(ShellFramePacer, PresentedFramesKeepTheirRhythm) {
    struct Case {
        const char* name;
        double nextFrameTime, presentedAt, expectedNext;
    };
    const Case cases[] = {
        {"first frame", 0.0, 5.0, 5.01},
        {"on time", 5.01, 5.01, 5.02},
        {"a little late keeps the rhythm", 5.02, 5.025, 5.03},
        {"an interval behind starts again from now", 5.03, 5.05, 5.06},
        {"early, as without pacing: never more than an interval ahead", 5.06, 5.0, 5.01},
    };
    for (const Case& c : cases) {
        ShellFramePacer pacer;
        pacer.interval = 0.01;
        pacer.nextFrameTime = c.nextFrameTime;
        ShellFramePacer_presented(pacer, c.presentedAt);
        EXPECT_NEAR(pacer.nextFrameTime, c.expectedNext, 1e-9) << c.name;
    }
}

// Frames drawn as fast as asked for, without pacing, do not push the plan into the future: pacing that
// starts afterwards waits at most one interval.
TEST(ShellFramePacer, UnpacedFramesLeaveAtMostOneIntervalToWait) {
    ShellFramePacer pacer;
    pacer.interval = 0.01;
    for (int frame = 0; frame < 100; frame++) {
        ShellFramePacer_presented(pacer, 1.0 + frame * 0.001);
    }
    EXPECT_LE(ShellFramePacer_wait(pacer, 1.099), 0.01 + 1e-9);
}

} // namespace
