#pragma once

#include "ui/MenuScreen.h"

#include <cstdint>
#include <memory>

// The history of the flooded tower and of the game, its version, and a link to its web site.
struct AboutScreen : MenuScreen {
    uint32_t selectedItem = 1; // 0 "VISIT WEBSITE", 1 "BACK" (2 after a press below "BACK": neither)

    explicit AboutScreen(GameSession* session);

    bool actionDown(Atom action) override;
    void buildText(StreamDrawPass& pass) override;
    bool mouseDown(const MouseEventData& mouse) override;
    bool fixedKeyDown(uint32_t keyCode) override;
};

constexpr uint32_t ABOUT_HISTORY_LINE_COUNT = 15;
extern const char* const ABOUT_TITLE_LINE;
extern const char* const ABOUT_HISTORY[ABOUT_HISTORY_LINE_COUNT];
constexpr unsigned int ABOUT_VERSION_MAJOR = 1;
constexpr unsigned int ABOUT_VERSION_MINOR = 0;
constexpr unsigned int ABOUT_VERSION_PATCH = 1;

std::unique_ptr<AboutScreen> AboutScreen_create(GameSession* session);

// The address shown and opened: the configured one, or else a file:// address of the installed README
// when it exists, or else of the source tree's.
const char* AboutScreen_websiteAddress();
