/*
 * Keeps an ordered list of (event atom, callback, context) registrations and calls the matching
 * ones when an event is dispatched. Event IDs are atoms, so matching compares addresses. The table
 * helpers intern each row's name with Atom_fromString, so they match the same atoms other callers
 * use. Registering the same triple twice adds two entries, and both are called.
 */
#include "framework/EventDispatcher.h"

std::unique_ptr<EventDispatcher> EventDispatcher_create() {
    auto dispatcher = std::make_unique<EventDispatcher>();
    dispatcher->targets.reserve(1);
    return dispatcher;
}

void EventDispatcher_registerForEvent(EventDispatcher& dispatcher, Atom eventID,
                                      EventDispatcherCallback callback, void* context) {
    // No duplicate check is made, so unregister removes one copy at a time.
    dispatcher.targets.push_back({eventID, callback, context});
}

void EventDispatcher_unregisterForEvent(EventDispatcher& dispatcher, Atom eventID,
                                        EventDispatcherCallback callback, void* context) {
    for (auto it = dispatcher.targets.begin(); it != dispatcher.targets.end(); ++it) {
        if (it->eventID == eventID && it->callback == callback && it->context == context) {
            dispatcher.targets.erase(it);
            return;
        }
    }
}

bool EventDispatcher_dispatchEvent(EventDispatcher& dispatcher, Atom eventID, void* eventData) {
    // Handlers may register and unregister (a screen transition does both) while we walk, so walk a copy:
    // registrations added now wait for the next event, and ones removed now still hear this one.
    const std::vector<EventTarget> targets = dispatcher.targets;
    bool handled = false;
    for (const EventTarget& target : targets) {
        if (target.eventID == eventID) {
            // Every matching handler runs even after one answers true; the result only reports
            // whether any did.
            if (target.callback(eventID, eventData, target.context)) {
                handled = true;
            }
        }
    }
    return handled;
}

void EventDispatcher_registerAll(EventDispatcher& dispatcher, std::span<const EventRegistration> table,
                                 void* context) {
    for (const EventRegistration& registration : table) {
        EventDispatcher_registerForEvent(dispatcher, Atom_fromString(registration.event),
                                         registration.callback, context);
    }
}

void EventDispatcher_unregisterAll(EventDispatcher& dispatcher, std::span<const EventRegistration> table,
                                   void* context) {
    for (const EventRegistration& registration : table) {
        // Interning again answers the same address as at registration, so each row finds the entry
        // registerAll added.
        EventDispatcher_unregisterForEvent(dispatcher, Atom_fromString(registration.event),
                                           registration.callback, context);
    }
}
