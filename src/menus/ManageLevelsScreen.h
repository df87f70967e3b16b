#pragma once

#include "ui/MenuScreen.h"

#include <cstdint>
#include <memory>
#include <string>

// The level set management screen: lists every level set and offers eight actions on them. Built-in
// sets can only be duplicated; the others apply to the player's own sets. The session does the storage;
// this screen picks the set, asks before deleting, edits a new name in place, runs the file dialogs and
// reports failures in a red line with a beep.

enum ManageLevelsAction : int32_t {
    MANAGE_LEVELS_NEW = 0,
    MANAGE_LEVELS_EDIT = 1,
    MANAGE_LEVELS_DELETE = 2,
    MANAGE_LEVELS_RENAME = 3,
    MANAGE_LEVELS_DUPLICATE = 4,
    MANAGE_LEVELS_IMPORT = 5,
    MANAGE_LEVELS_EXPORT = 6,
    MANAGE_LEVELS_DONE = 7,
    MANAGE_LEVELS_ACTION_COUNT = 8,
};

constexpr size_t MANAGE_LEVELS_MESSAGE_MAX = 255; // bytes of the error line that are kept
constexpr size_t MANAGE_LEVELS_NAME_MAX = 63;     // characters of a name being edited

struct ManageLevelsScreen : MenuScreen {
    int32_t selectedAction = MANAGE_LEVELS_NEW; // kept across visits; above 7 highlights nothing
    uint32_t chosenLevelSet = 0;                // while choosing; levelSetCount stands for "CANCEL"
    bool deleteConfirmYes = false;
    bool choosingLevelSet = false;
    bool renaming = false;
    bool confirmingDelete = false;
    std::string message;    // the error line; empty for none
    std::string nameBuffer; // the name being edited

    explicit ManageLevelsScreen(GameSession* session);

    void activate() override;
    bool actionDown(Atom action) override;
    void buildText(StreamDrawPass& pass) override;
    bool mouseDown(const MouseEventData& mouse) override;
    bool keyDown(const KeyEventData& key) override;
    bool fixedKeyDown(uint32_t keyCode) override;
};

// Needs the GL context current.
std::unique_ptr<ManageLevelsScreen> ManageLevelsScreen_create(GameSession& session);

bool ManageLevelsScreen_isActionEnabled(const ManageLevelsScreen& screen, int32_t action);
// Whether the set list entry may be chosen for the selected action ("CANCEL" always may).
bool ManageLevelsScreen_isEligible(const ManageLevelsScreen& screen, uint32_t index);
