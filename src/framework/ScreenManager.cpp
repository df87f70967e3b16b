/*
 * Keeps the screens, the named transitions between them, and the current screen. Both setScreen
 * and transition call deactivate on the outgoing screen before activate on the incoming one. That
 * order lets the old screen remove its event registrations before the new screen adds its own.
 */
#include "framework/ScreenManager.h"

#include <algorithm>

namespace {

bool isListed(const ScreenManager& manager, const Screen* screen) {
    // Screens are compared by pointer, in a linear search.
    return std::find(manager.screens.begin(), manager.screens.end(), screen) != manager.screens.end();
}

} // namespace

std::unique_ptr<ScreenManager> ScreenManager_create() {
    return std::make_unique<ScreenManager>();
}

void ScreenManager_addScreen(ScreenManager& manager, Screen* screen) {
    if (screen == nullptr || isListed(manager, screen)) {
        return;
    }
    manager.screens.push_back(screen);
    // The back pointer is set only on first addition; adding the same screen again leaves it
    // unchanged.
    screen->screenManager = &manager;
}

void ScreenManager_addTransition(ScreenManager& manager, Screen* from, Screen* to, const char* name) {
    if (from == nullptr || to == nullptr || from == to || name == nullptr) {
        return;
    }
    if (!isListed(manager, from) || !isListed(manager, to)) {
        return;
    }
    for (const ScreenTransition& transition : manager.transitions) {
        // Transitions are keyed by source screen and name, so the same name can lead elsewhere
        // from another screen.
        if (transition.from == from && transition.name == name) {
            return; // the first transition added for this name wins
        }
    }
    manager.transitions.push_back({from, to, name});
}

void ScreenManager_setScreen(ScreenManager& manager, Screen* screen) {
    if (screen == nullptr || !isListed(manager, screen)) {
        return;
    }
    if (manager.currentScreen != nullptr) {
        manager.currentScreen->deactivate();
    }
    manager.currentScreen = screen;
    screen->activate();
}

void ScreenManager_transition(ScreenManager& manager, const char* name) {
    if (name == nullptr) {
        return;
    }
    for (const ScreenTransition& transition : manager.transitions) {
        if (transition.from == manager.currentScreen && transition.name == name) {
            Screen* to = transition.to; // the list may change while the screens switch
            // currentScreen cannot be null here: addTransition refuses a null from, and this loop
            // only matches a from equal to currentScreen.
            manager.currentScreen->deactivate();
            manager.currentScreen = to;
            to->activate();
            return;
        }
    }
}
