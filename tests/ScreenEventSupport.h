#pragma once
// Feeding a screen manager its events as the game frame does (the payloads the frame builds), and reading
// back the text and sprites that one "draw" adds.

#include "framework/Atom.h"
#include "framework/ScreenManager.h"
#include "platform/ScreenEvents.h"
#include "session/GameSession.h"
#include "ui/StreamDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A session read as at start-up (preferences and imported sets from HOME). The built-in sets may not be
// built in this tree: any slot left empty gets a one-level stand-in, so that every slot holds a set.
inline std::unique_ptr<GameSession> createSessionWithBuiltInSets() {
    testing::internal::CaptureStderr(); // the missing built-in sets' error lines
    std::unique_ptr<GameSession> session = GameSession_create();
    testing::internal::GetCapturedStderr();
    for (uint32_t i = 0; i < GAME_SESSION_BUILT_IN_LEVEL_SET_COUNT; i++) {
        if (session->levelSets[i] == nullptr) {
            session->levelSets[i] = LevelSetModel_create(("Built-in " + std::to_string(i)).c_str());
            LevelSetModel_addLevelAtIndex(*session->levelSets[i], LevelModel_create(), 0);
        }
    }
    return session;
}

struct ScreenEventDriver {
    std::unique_ptr<ScreenManager> manager = ScreenManager_create();

    bool dispatch(const char* name, void* data) {
        return EventDispatcher_dispatchEvent(manager->eventDispatcher, Atom_fromString(name), data);
    }

    void key(uint32_t keyCode, int32_t charCode = 0) {
        KeyEventData data;
        data.keyCode = keyCode;
        data.charCode = charCode;
        dispatch("key_down", &data);
        dispatch("key_up", &data);
    }

    // Canvas and window coordinates alike (a window of the canvas's size), unless a window y is given.
    bool mouse(const char* name, float x, float y, float windowY = -1.0f) {
        MouseEventData data;
        data.x = x;
        data.y = y;
        data.windowX = x;
        data.windowY = windowY >= 0.0f ? windowY : y;
        return dispatch(name, &data);
    }

    struct Drawn {
        std::vector<StreamDrawTextItem> texts;
        std::vector<StreamDrawSpriteItem> sprites;
        const StreamDrawTextItem* text(const std::string& wanted) const {
            for (const auto& item : texts) {
                if (item.text == wanted) {
                    return &item;
                }
            }
            return nullptr;
        }
    };

    // One "draw" of the current screen into whatever is bound, with what it added.
    Drawn recordDraw() {
        Drawn drawn;
        {
            StreamDrawRecording recording(&drawn.texts, &drawn.sprites);
            dispatch("draw", nullptr);
        }
        return drawn;
    }

    // The current screen lets go of its registrations, as it would on leaving.
    void deactivateCurrent() {
        if (manager->currentScreen != nullptr) {
            manager->currentScreen->deactivate();
        }
    }
};
