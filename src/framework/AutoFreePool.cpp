#include "framework/AutoFreePool.h"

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
    void* mutex = nullptr;
    void (*lockMutex)(void*) = nullptr;
    void (*unlockMutex)(void*) = nullptr;
};

PoolStack& poolStack() {
    static PoolStack stack;
    return stack;
}

// Holds the installed mutex (if any) for the whole of one pool operation.
struct PoolLock {
    PoolStack& stack;
    explicit PoolLock(PoolStack& stack_) : stack(stack_) {
        if (stack.mutex != nullptr) {
            stack.lockMutex(stack.mutex);
        }
    }
    ~PoolLock() {
        if (stack.mutex != nullptr) {
            stack.unlockMutex(stack.mutex);
        }
    }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;
};

// Room for one entry at the first addition, doubled whenever full.
template <class T> void appendDoubling(std::vector<T>& list, const T& value) {
    if (list.size() == list.capacity()) {
        list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2);
    }
    list.push_back(value);
}

void pushPool(PoolStack& stack) {
    if (stack.depth >= AUTO_FREE_POOL_MAX_DEPTH - 1) {
        std::fprintf(stderr,
                     "Warning: AutoFreePool maximum stack depth (%d) exceeded; couldn't push another pool as "
                     "requested\n",
                     AUTO_FREE_POOL_MAX_DEPTH);
        return;
    }
    stack.depth++;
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
        PoolCallback entry = stack.pools[stack.depth].callbacks[i];
        entry.callback(entry.context);
    }
    stack.pools[stack.depth].callbacks.clear();
}

} // namespace

void AutoFreePool_push() {
    PoolStack& stack = poolStack();
    PoolLock lock(stack);
    pushPool(stack);
}

void AutoFreePool_pop() {
    PoolStack& stack = poolStack();
    PoolLock lock(stack);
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
    PoolLock lock(stack);
    if (stack.depth < 0) {
        pushPool(stack);
    }
    appendDoubling(stack.pools[stack.depth].pointers, PoolPointer{pointer, release});
    return pointer;
}

void AutoFreePool_addCallback(void (*callback)(void* context), void* context) {
    PoolStack& stack = poolStack();
    PoolLock lock(stack);
    if (stack.depth < 0) {
        pushPool(stack);
    }
    appendDoubling(stack.pools[stack.depth].callbacks, PoolCallback{callback, context});
}

void AutoFreePool_empty() {
    PoolStack& stack = poolStack();
    PoolLock lock(stack);
    emptyPool(stack);
}

void AutoFreePool_initMutex(void* (*createMutex)(), void (*lockMutex)(void*), void (*unlockMutex)(void*)) {
    PoolStack& stack = poolStack();
    if (stack.mutex != nullptr) {
        return;
    }
    stack.lockMutex = lockMutex;
    stack.unlockMutex = unlockMutex;
    stack.mutex = createMutex();
}

int AutoFreePool_depth() {
    return poolStack().depth + 1;
}
