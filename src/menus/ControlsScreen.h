#pragma once

#include "ui/MenuScreen.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct InputMap;

// Lists the keys, gamepad buttons and axes bound to each of the seven actions and rebinds an action to
// the next key, button or axis push after its row is chosen (Escape, or a known pad's Back button,
// cancels). The bindings change in the session's input map at once; they are written to the preferences
// file when the screen is left, or at once when "DEFAULTS" restores the built-in ones.
struct ControlsScreen : MenuScreen {
    uint32_t selectedRow = 0; // 0 to 6 the actions, 7 "DEFAULTS", 8 "DONE"; kept across visits
    bool waitingForInput = false;

    explicit ControlsScreen(GameSession* session);

    bool actionDown(Atom action) override;
    void buildText(StreamDrawPass& pass) override;
    bool mouseDown(const MouseEventData& mouse) override;
    bool keyDown(const KeyEventData& key) override;
    bool fixedKeyDown(uint32_t keyCode) override;
    bool gamepadButtonDown(const GamepadButtonEventData& event) override;
    bool gamepadAxisMoved(const GamepadAxisEventData& event) override;
    bool otherEvent(Atom eventID, void* eventData) override;
};

constexpr uint32_t CONTROLS_ACTION_COUNT = 7; // the rows of the actions, in the input library's order
constexpr uint32_t CONTROLS_ROW_DEFAULTS = 7; // restores the default bindings, saved at once
constexpr uint32_t CONTROLS_ROW_DONE = 8;
constexpr size_t CONTROLS_STRING_MAX = 127;

std::unique_ptr<ControlsScreen> ControlsScreen_create(GameSession* session);

// The keys, then the buttons and axes of every connected gamepad's model, bound to the action, joined by
// ", " and cut to CONTROLS_STRING_MAX characters.
std::string ControlsScreen_controlString(const InputMap& map, Atom action);
