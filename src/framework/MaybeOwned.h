#pragma once

#include <memory>

// A pointer that either owns its object or only borrows it, as one member: the deleter records which,
// and frees the object only when it is owned. A borrowed object belongs to whoever lent it (usually the
// resource manager).
template <class T> struct MaybeOwnedDeleter {
    bool owned = false;
    void operator()(T* object) const {
        if (owned) {
            std::default_delete<T>()(object);
        }
    }
};

template <class T> using MaybeOwnedPtr = std::unique_ptr<T, MaybeOwnedDeleter<T>>;

template <class T> MaybeOwnedPtr<T> MaybeOwned_borrow(T* object) {
    return MaybeOwnedPtr<T>(object, MaybeOwnedDeleter<T>{false});
}

// Owned when there is an object.
template <class T> MaybeOwnedPtr<T> MaybeOwned_own(std::unique_ptr<T> object) {
    const bool owned = object != nullptr;
    return MaybeOwnedPtr<T>(object.release(), MaybeOwnedDeleter<T>{owned});
}
