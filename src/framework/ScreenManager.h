#pragma once

#include "framework/EventDispatcher.h"
#include "framework/Screen.h"

#include <memory>
#include <string>
#include <vector>

struct ScreenTransition {
    Screen* from;
    Screen* to;
    std::string name;
};

struct ScreenManager : VarnObject {
    EventDispatcher eventDispatcher;
    Screen* currentScreen = nullptr;
    std::vector<Screen*> screens; // in the order added; not owned
    std::vector<ScreenTransition> transitions;
};

std::unique_ptr<ScreenManager> ScreenManager_create();
// Appends the screen unless it is already listed, and sets its screenManager.
void ScreenManager_addScreen(ScreenManager& manager, Screen* screen);
// Adds from -> to under name; both must be listed and differ; the first transition added for a
// (from, name) pair wins.
void ScreenManager_addTransition(ScreenManager& manager, Screen* from, Screen* to, const char* name);
// Deactivates the current screen (even when it is the same one) and activates the given one.
void ScreenManager_setScreen(ScreenManager& manager, Screen* screen);
// Follows the first transition from the current screen with that name; none does nothing.
void ScreenManager_transition(ScreenManager& manager, const char* name);
