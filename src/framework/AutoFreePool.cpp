/*
 * Keeps a fixed stack of up to 16 pools, each holding owned pointers with their release functions
 * and deferred callbacks. A depth of -1 means there is no pool: adding to an empty stack pushes
 * the bottom pool, and every add goes to the top pool. Emptying the top pool releases its pointers
 * in insertion order and then runs its callbacks. Popping empties the pool before dropping it.
 * Each public call holds the installed mutex, so a release or callback that calls back into the
 * pool runs under the same lock.
 */
#include "framework/AutoFreePool.h"

#include "framework/InstalledMutex.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int AUTO_FREE_POOL_MAX_DEPTH = 16;

struct PoolPointer {
    void* pointer;
    void (*release)(void*);
};

struct PoolCallback {
    void (*callback)(void*);
    void* context;
};

struct AutoFreePool {
    std::vector<PoolPointer> pointers;
    std::vector<PoolCallback> callbacks;
};

struct PoolStack {
    AutoFreePool pools[AUTO_FREE_POOL_MAX_DEPTH];
    int depth = -1;
    InstalledMutex mutex;
};

PoolStack& poolStack() {
    static PoolStack stack;
    return stack;
}

// Room for one entry at the first addition, doubled whenever full.
template <class T> void appendDoubling(std::vector<T>& list, const T& value) {
    if (list.size() == list.capacity()) {
        list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2);
    }
    list.push_back(value);
}

void pushPool(PoolStack& stack) {
    // At depth 15 the stack is full, so the push is refused with a warning and further adds keep
    // going to the top pool.
    if (stack.depth >= AUTO_FREE_POOL_MAX_DEPTH - 1) {
        std::fprintf(stderr,
                     "Warning: AutoFreePool maximum stack depth (%d) exceeded; couldn't push another pool as "
                     "requested\n",
                     AUTO_FREE_POOL_MAX_DEPTH);
        return;
    }
    stack.depth++;
    // Assigning a fresh pool discards any lists left in that slot from earlier use.
    stack.pools[stack.depth] = AutoFreePool();
}

void emptyPool(PoolStack& stack) {
    if (stack.depth < 0) {
        return;
    }
    AutoFreePool& pool = stack.pools[stack.depth];
    for (size_t i = 0; i < pool.pointers.size(); i++) {
        pool.pointers[i].release(pool.pointers[i].pointer);
    }
    pool.pointers.clear();
    // A callback may add callbacks, which run in this same empty: re-read the list after every call.
    for (size_t i = 0; i < stack.pools[stack.depth].callbacks.size(); i++) {
        // The entry is copied before the call because an addition made during it may reallocate
        // the vector.
        PoolCallback entry = stack.pools[stack.depth].callbacks[i];
        entry.callback(entry.context);
    }
    stack.pools[stack.depth].callbacks.clear();
}

} // namespace

void AutoFreePool_push() {
    PoolStack& stack = poolStack();
    InstalledMutexLock lock(stack.mutex);
    pushPool(stack);
}

void AutoFreePool_pop() {
    PoolStack& stack = poolStack();
    InstalledMutexLock lock(stack.mutex);
    if (stack.depth < 0) {
        std::fprintf(stderr,
                     "Warning: AutoFreePool stack underflow; you've popped more times than you've pushed\n");
        return;
    }
    emptyPool(stack);
    stack.pools[stack.depth] = AutoFreePool();
    stack.depth--;
}

void* AutoFreePool_addPointer(void* pointer, void (*release)(void*)) {
    PoolStack& stack = poolStack();
    InstalledMutexLock lock(stack.mutex);
    if (stack.depth < 0) {
        pushPool(stack);
    }
    appendDoubling(stack.pools[stack.depth].pointers, PoolPointer{pointer, release});
    return pointer;
}

void AutoFreePool_addCallback(void (*callback)(void* context), void* context) {
    PoolStack& stack = poolStack();
    InstalledMutexLock lock(stack.mutex);
    if (stack.depth < 0) {
        pushPool(stack);
    }
    appendDoubling(stack.pools[stack.depth].callbacks, PoolCallback{callback, context});
}

void AutoFreePool_empty() {
    PoolStack& stack = poolStack();
    InstalledMutexLock lock(stack.mutex);
    emptyPool(stack);
}

void AutoFreePool_initMutex(void* (*createMutex)(), void (*lockMutex)(void*), void (*unlockMutex)(void*)) {
    InstalledMutex_install(poolStack().mutex, createMutex, lockMutex, unlockMutex);
}

// Converts the index, which starts at -1, to a count: depth -1 answers 0 and depth 0 answers 1.
int AutoFreePool_depth() {
    return poolStack().depth + 1;
}
