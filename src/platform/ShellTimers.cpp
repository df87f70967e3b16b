#include "platform/ShellInternal.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

struct ShellTimer {
    double interval;
    double nextFireTime;
    bool repeat;
    unsigned int id;
    ShellTimerCallback callback;
    void* context;
};

// In creation order; the loop walks it by position because callbacks may append to it.
std::vector<ShellTimer> timers;
unsigned int nextTimerID = 0;

} // namespace

double Shell_getCurrentTime() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

unsigned int Shell_setTimer(double interval, bool repeat, ShellTimerCallback callback, void* context) {
    unsigned int id = nextTimerID++;
    timers.push_back({interval, Shell_getCurrentTime() + interval, repeat, id, callback, context});
    return id;
}

void Shell_cancelTimer(unsigned int timerID) {
    auto found = std::find_if(timers.begin(), timers.end(),
                              [timerID](const ShellTimer& timer) { return timer.id == timerID; });
    if (found != timers.end()) {
        timers.erase(found);
    }
}

void Shell_fireDueTimers(double now) {
    size_t position = 0;
    while (position < timers.size()) {
        if (timers[position].nextFireTime > now) {
            position++;
            continue;
        }
        unsigned int id = timers[position].id;
        timers[position].callback(id, timers[position].context);
        // The callback may have added timers (the table may have moved) or cancelled some, so find the
        // fired entry again; usually it is still at the same position.
        size_t firedPosition = position;
        if (firedPosition >= timers.size() || timers[firedPosition].id != id) {
            auto found = std::find_if(timers.begin(), timers.end(),
                                      [id](const ShellTimer& timer) { return timer.id == id; });
            if (found == timers.end()) {
                // It cancelled itself; whatever followed it has moved up to this position.
                position = std::min(position, timers.size());
                continue;
            }
            firedPosition = static_cast<size_t>(found - timers.begin());
        }
        if (timers[firedPosition].repeat) {
            // Once per pass even when still overdue: a starved timer catches up over several passes.
            timers[firedPosition].nextFireTime += timers[firedPosition].interval;
            position = firedPosition + 1;
        } else {
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(firedPosition));
            position = firedPosition;
        }
    }
}

double Shell_nextTimerFireTime() {
    if (timers.empty()) {
        return -1.0;
    }
    double earliest = timers.front().nextFireTime;
    for (const ShellTimer& timer : timers) {
        earliest = std::min(earliest, timer.nextFireTime);
    }
    return earliest;
}

unsigned int Shell_timerCount() {
    return static_cast<unsigned int>(timers.size());
}
