#pragma once

#include "framework/VarnObject.h"

struct ScreenManager;

// A screen receives input and drawing as events while it is current. By convention it registers its
// handlers (with itself as context) on the manager's dispatcher in activate and removes the same
// registrations in deactivate.
struct Screen : VarnObject {
    ScreenManager* screenManager = nullptr; // set when added to a manager
    virtual void activate() {}
    virtual void deactivate() {}
};
