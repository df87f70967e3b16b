#pragma once

#include "ui/MenuScreen.h"

#include <cstdint>
#include <memory>
#include <string>

// The history of the flooded tower and of the game, its version, and a link to its web site.
struct AboutScreen : MenuScreen {
    uint32_t selectedItem = 1; // 0 "VISIT WEBSITE", 1 "BACK" (2 after a press below "BACK": neither)
    // The address shown and opened by "VISIT WEBSITE" (nothing opens while empty); the game frame sets
    // it, knowing where the game is installed and what the build was configured with.
    std::string websiteAddress;

    explicit AboutScreen(GameSession* session);

    bool actionDown(Atom action) override;
    void buildText(StreamDrawPass& pass) override;
    bool mouseDown(const MouseEventData& mouse) override;
    bool fixedKeyDown(uint32_t keyCode) override;
};

constexpr uint32_t ABOUT_HISTORY_LINE_COUNT = 15;
extern const char* const ABOUT_TITLE_LINE;
extern const char* const ABOUT_HISTORY[ABOUT_HISTORY_LINE_COUNT];
// The game's version, as the build names it.
constexpr unsigned int ABOUT_VERSION_MAJOR = FS_VERSION_MAJOR;
constexpr unsigned int ABOUT_VERSION_MINOR = FS_VERSION_MINOR;
constexpr unsigned int ABOUT_VERSION_PATCH = FS_VERSION_PATCH;

std::unique_ptr<AboutScreen> AboutScreen_create(GameSession* session);
