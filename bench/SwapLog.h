#pragma once
// The shared record between the swap-counting library and bench_session.
#include <atomic>
#include <cstdint>

struct SwapLog {
    std::atomic<int64_t> firstSwapNanoseconds; // CLOCK_MONOTONIC of the end of the first swap, 0 before
    std::atomic<int64_t> swaps;
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the record is shared between processes");
