#pragma once

#include <memory>

// A stack of at most 16 pools that destroy what they hold (and run clean-up callbacks) when emptied.
// The game never pushes explicitly: the first add creates the bottom pool, and the run loop and the
// gameplay tick empty it, so pooled results live until the end of the current game tick.

void AutoFreePool_push();
void AutoFreePool_pop();
void AutoFreePool_addCallback(void (*callback)(void* context), void* context);
void AutoFreePool_empty();
// Installs a (recursive) mutex around every pool operation; only the first call has an effect.
void AutoFreePool_initMutex(void* (*createMutex)(), void (*lockMutex)(void*), void (*unlockMutex)(void*));

// Type-erased form of AutoFreePool_add: release(pointer) runs when the pool is emptied.
void* AutoFreePool_addPointer(void* pointer, void (*release)(void*));

// The top pool takes ownership of the object and destroys it when emptied; answers the object.
template <class T> T* AutoFreePool_add(std::unique_ptr<T> object) {
    return static_cast<T*>(AutoFreePool_addPointer(
        object.release(), [](void* pointer) { std::default_delete<T>()(static_cast<T*>(pointer)); }));
}

// Number of pools on the stack (0 when none); for tests and diagnostics.
int AutoFreePool_depth();
