#pragma once
// A menu screen under test: a real window and GL context on $DISPLAY, the session read from the built
// resource folder with HOME in a fresh folder, and a screen manager whose transitions from the screen
// lead to plain screens named after them. Events are dispatched as the game frame does.

#include "framework/Atom.h"
#include "framework/ScreenManager.h"
#include "input/InputController.h"
#include "input/InputMap.h"
#include "platform/ScreenEvents.h"
#include "platform/ShellInternal.h"
#include "session/GameSession.h"
#include "ui/MenuScreen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MenuTestEnvironment {
  public:
    // Once per program: the window (for GL and the full-screen calls), HOME and the resource folder.
    static GameSession* session() {
        static bool tried = false;
        static std::unique_ptr<GameSession> session;
        if (!tried) {
            tried = true;
            if (!Shell_openDisplay()) {
                return nullptr;
            }
            WindowConfiguration configuration;
            configuration.width = 640;
            configuration.height = 480;
            configuration.title = "menu tests";
            if (!Shell_createWindow(configuration)) {
                return nullptr;
            }
            Shell_discardPendingEvents();
            static char home[] = "/tmp/fs-menu-tests-XXXXXX";
            if (mkdtemp(home) == nullptr) {
                return nullptr;
            }
            setenv("HOME", home, 1);
            const char* build = getenv("FS_BUILD_DIR");
            std::string resources = std::string(build != nullptr ? build : "../..") + "/Resources";
            if (chdir(resources.c_str()) != 0) {
                return nullptr;
            }
            session = GameSession_create();
        }
        return session.get();
    }

    static std::string preferencesPath() {
        return std::string(getenv("HOME")) + "/.config/" + GAME_SESSION_PREFERENCES_FILE_NAME;
    }
};

template <typename ScreenType> class MenuTest : public ::testing::Test {
  protected:
    GameSession* session = nullptr;
    std::unique_ptr<ScreenType> screen;
    std::unique_ptr<ScreenManager> manager;
    std::map<std::string, std::unique_ptr<Screen>> elsewhere;
    std::vector<StreamDrawTextItem> texts;
    std::vector<StreamDrawSpriteItem> sprites;

    // create: the screen's create function; transitions: the names the screen may fire.
    void setUpScreen(std::unique_ptr<ScreenType> (*create)(GameSession*),
                     std::initializer_list<const char*> transitions) {
        session = MenuTestEnvironment::session();
        if (session == nullptr) {
            GTEST_SKIP() << "these tests need an X display and the built resource folder";
        }
        resetSession();
        screen = create(session);
        manager = ScreenManager_create();
        ScreenManager_addScreen(*manager, screen.get());
        for (const char* name : transitions) {
            elsewhere[name] = std::make_unique<Screen>();
            ScreenManager_addScreen(*manager, elsewhere[name].get());
            ScreenManager_addTransition(*manager, screen.get(), elsewhere[name].get(), name);
        }
        ScreenManager_setScreen(*manager, screen.get());
    }

    void resetSession() {
        session->selectedLevelSetIndex = 0;
        session->testLevelSet.reset();
        session->activeLevelIndex = 0;
        session->testingLevel = false;
        session->settingsFromGame = false;
        session->unsavedEditorChanges = false;
        InputMap& map = *session->inputMap;
        map.keyboardBindings.clear();
        map.keyModifierBindings.clear();
        map.gamepadMaps.clear();
        GameSession_makeDefaultBindings(map);
        const char* booleans[] = {"play_sound", "play_music",   "integer_scale",   "linear_filter",
                                  "fullscreen", "vsync_window", "vsync_fullscreen"};
        for (const char* name : booleans) {
            Preferences_set(*session->preferences, name,
                            valueCreateBoolean(std::string(name) == "play_sound" ||
                                               std::string(name) == "play_music" ||
                                               std::string(name) == "vsync_fullscreen"));
        }
        // No progress in any set: each test starts from a fresh player.
        Preferences_set(*session->preferences, "level_progress", valueCreateHashTable(hashCreate()));
        session->newBestScore = false;
        if (Shell_isFullScreen()) {
            Shell_exitFullScreen();
        }
        unlink(MenuTestEnvironment::preferencesPath().c_str());
    }

    bool dispatch(const char* eventName, void* data) {
        return EventDispatcher_dispatchEvent(manager->eventDispatcher, Atom_fromString(eventName), data);
    }
    bool keyDown(uint32_t keyCode, bool isRepeat = false) {
        KeyEventData key;
        key.keyCode = keyCode;
        key.isRepeat = isRepeat;
        return dispatch("key_down", &key);
    }
    bool keyUp(uint32_t keyCode) {
        KeyEventData key;
        key.keyCode = keyCode;
        return dispatch("key_up", &key);
    }
    // A full press: down, then up.
    void press(uint32_t keyCode) {
        keyDown(keyCode);
        keyUp(keyCode);
    }
    bool click(float x, float y) {
        MouseEventData mouse;
        mouse.x = x;
        mouse.y = y;
        return dispatch("mouse_down", &mouse);
    }
    bool gamepadButton(GamepadDevice& device, uint32_t buttonID, bool down) {
        GamepadButtonEventData event;
        event.device = &device;
        event.buttonID = buttonID;
        return dispatch(down ? "gamepad_button_down" : "gamepad_button_up", &event);
    }
    bool gamepadAxis(GamepadDevice& device, uint32_t axisID, float value, float lastValue) {
        GamepadAxisEventData event;
        event.device = &device;
        event.axisID = axisID;
        event.value = value;
        event.lastValue = lastValue;
        return dispatch("gamepad_axis_move", &event);
    }

    // The screen that is current: "" for the screen under test, else the transition that led away.
    std::string where() const {
        for (const auto& [name, target] : elsewhere) {
            if (manager->currentScreen == target.get()) {
                return name;
            }
        }
        return manager->currentScreen == screen.get() ? "" : "?";
    }

    // Draws one frame and keeps the text items it drew.
    const std::vector<StreamDrawTextItem>& draw() {
        texts.clear();
        sprites.clear();
        StreamDrawRecording recording(&texts, &sprites);
        dispatch("draw", nullptr);
        return texts;
    }

    // Draws a frame and finds the item with that text, or nullptr.
    const StreamDrawTextItem* drawnText(const std::string& text) {
        draw();
        for (const StreamDrawTextItem& item : texts) {
            if (item.text == text) {
                return &item;
            }
        }
        return nullptr;
    }

    bool preferencesWritten() const {
        struct stat status;
        return stat(MenuTestEnvironment::preferencesPath().c_str(), &status) == 0;
    }

    bool boolPreference(const char* name) const {
        return Preferences_getBoolean(*session->preferences, name);
    }
};

inline bool sameColour(const StreamDrawTextItem& item, MenuColour colour) {
    return item.red == colour.red && item.green == colour.green && item.blue == colour.blue &&
           item.alpha == colour.alpha;
}

// The two gamepad models with default bindings.
constexpr uint32_t XBOX_VENDOR = 0x045E;
constexpr uint32_t XBOX_PRODUCT = 0x028E;
