#pragma once

#include "ui/MenuScreen.h"

#include <cstdint>
#include <memory>

// Toggles the boolean preferences and leads to the controls screen. Full screen and vertical sync take
// effect at once; the preferences file is written on the way out, back to the game or the main menu,
// whichever opened the screen.
struct SettingsScreen : MenuScreen {
    uint32_t selectedItem = 0; // 0 "CONTROLS" ... 7 "DONE"; kept across visits

    explicit SettingsScreen(GameSession* session);

    bool actionDown(Atom action) override;
    void buildText(StreamDrawPass& pass) override;
    bool mouseDown(const MouseEventData& mouse) override;
    bool fixedKeyDown(uint32_t keyCode) override;
    bool otherEvent(Atom eventID, void* eventData) override;
};

constexpr uint32_t SETTINGS_ITEM_COUNT = 8;

std::unique_ptr<SettingsScreen> SettingsScreen_create(GameSession* session);

// Carries out item 0 to 7 as if chosen.
void SettingsScreen_performItem(SettingsScreen& screen, uint32_t item);
// The text of an item as shown now ("SOUND: ON", "VSYNC: OFF" ...).
void SettingsScreen_itemText(const SettingsScreen& screen, uint32_t item, char* buffer, size_t size);
