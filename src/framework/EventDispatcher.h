#pragma once

#include "framework/Atom.h"
#include "framework/VarnObject.h"

#include <memory>
#include <span>
#include <vector>

// Answers true when it handled the event.
using EventDispatcherCallback = bool (*)(Atom eventID, void* eventData, void* context);

struct EventTarget {
    Atom eventID;
    EventDispatcherCallback callback;
    void* context;
};

struct EventDispatcher : VarnObject {
    std::vector<EventTarget> targets; // in registration order
};

std::unique_ptr<EventDispatcher> EventDispatcher_create();
void EventDispatcher_registerForEvent(EventDispatcher& dispatcher, Atom eventID,
                                      EventDispatcherCallback callback, void* context);
// Removes the first registration equal in all three; no match does nothing.
void EventDispatcher_unregisterForEvent(EventDispatcher& dispatcher, Atom eventID,
                                        EventDispatcherCallback callback, void* context);
// Calls every matching registration of a copy of the list, in order; true when any answered true.
bool EventDispatcher_dispatchEvent(EventDispatcher& dispatcher, Atom eventID, void* eventData);

// A screen's handlers as data: one row per event name. A screen registers its whole table with the same
// context on activation and removes exactly that on deactivation.
struct EventRegistration {
    const char* event;
    EventDispatcherCallback callback;
};
void EventDispatcher_registerAll(EventDispatcher& dispatcher, std::span<const EventRegistration> table,
                                 void* context);
void EventDispatcher_unregisterAll(EventDispatcher& dispatcher, std::span<const EventRegistration> table,
                                   void* context);
