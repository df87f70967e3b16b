#include "gameplay/GameplayScreen.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "framework/Atom.h"
#include "framework/ScreenManager.h"
#include "gameplay/GameplayView.h"
#include "graphics/GLBitmapFont.h"
#include "framework/ResourceManager.h"
#include "input/InputBindings.h"
#include "model/LevelPlay.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenEvents.h"
#include "platform/Shell.h"
#include "session/GameSession.h"
#include "session/GameSessionProgress.h"
#include "ui/MenuScreen.h"
#include "ui/StreamDraw.h"

namespace {

const char* const PAUSE_ITEMS[GAMEPLAY_PAUSE_ITEM_COUNT] = {"RESUME", "SETTINGS", "RETRY LEVEL", "END GAME"};
constexpr float PAUSE_MENU_X = 320.0f;
constexpr float PAUSE_TITLE_Y = 144.0f;
constexpr float LEVEL_TOP_WATER = static_cast<float>(LEVEL_PIXEL_HEIGHT);

// While playing only Escape is the screen's own; the pause menu adds the menus' fixed keys.
constexpr MenuFixedKey PLAY_FIXED_KEYS[] = {{KEYCODE_ESCAPE, nullptr}};

struct Actions {
    Atom left, right, down, up, jump, action, pause;
};

const Actions& actions() {
    static const Actions atoms = {
        Atom_fromString("left"), Atom_fromString("right"),  Atom_fromString("down"), Atom_fromString("up"),
        Atom_fromString("jump"), Atom_fromString("action"), Atom_fromString("pause")};
    return atoms;
}

double now(const GameplayScreen& screen) {
    return screen.clock();
}

bool playMusicPreference(const GameplayScreen& screen) {
    return Preferences_getBoolean(*screen.session->preferences, "play_music");
}

bool hasNextLevel(const GameplayScreen& screen) {
    return screen.levelIndex + 1 < screen.levelSet->levelCount;
}

void transition(GameplayScreen& screen, const char* name) {
    ScreenManager_transition(*screen.screenManager, name);
    Shell_redisplay();
}

void releaseAction(GameplayScreen& screen, Atom action) {
    InputController_releaseAction(*screen.inputController, action);
}

void initLevel(GameplayScreen& screen) {
    std::unique_ptr<LevelModel> level = LevelSetModel_copyLevelAtIndex(*screen.levelSet, screen.levelIndex);
    if (!level) {
        // Only a set emptied behind the screen's back gets here; an empty level keeps play going.
        level = LevelModel_create();
    }
    std::unique_ptr<PlayerModel> player = LevelPlay_start(*level);
    if (screen.player) {
        player->lives = screen.player->lives;
        player->score = screen.player->score;
    }
    player->fade = 0;
    player->fadeRising = true;
    screen.tickCount = 0;
    // The old player points into the old level: both go together.
    screen.player = std::move(player);
    screen.level = std::move(level);
}

void startPlaying(GameplayScreen& screen) {
    if (screen.state != GAMEPLAY_STATE_READY) {
        return;
    }
    screen.state = GAMEPLAY_STATE_PLAYING;
    screen.player->fade = PLAYER_FADE_FULL;
    if (playMusicPreference(screen) && !AudioManager_isMusicPlaying()) {
        AudioManager_startMusic("music.ogg");
    }
}

void die(GameplayScreen& screen) {
    AudioManager_stopMusic();
    if (screen.session->testingLevel) {
        AudioManager_play("die");
        transition(screen, "level_test_ended");
        return;
    }
    screen.player->lives--;
    AudioManager_play(screen.player->lives < 0 ? "game_over" : "die");
    screen.deathCountdown = GAMEPLAY_DEATH_STEPS;
    screen.state = GAMEPLAY_STATE_DYING;
}

bool running(const GameplayScreen& screen) {
    return !screen.paused && !screen.backgrounded;
}

// The run loop runs only while the game is neither paused nor in the background. Whatever brings it
// back, it carries on from where it stood: the time it stood still is never caught up.
void updateRunLoop(GameplayScreen& screen) {
    if (!screen.runLoop) {
        return;
    }
    if (running(screen)) {
        FixedIntervalRunLoop_resume(*screen.runLoop);
    } else {
        FixedIntervalRunLoop_pause(*screen.runLoop);
    }
}

// The music follows the run loop. When it comes back with none playing (switched off and on again on the
// settings screen), it starts afresh, as at the first movement, if play is under way.
void updateMusic(GameplayScreen& screen) {
    if (!running(screen)) {
        AudioManager_pauseMusic();
    } else if (AudioManager_isMusicPlaying()) {
        AudioManager_resumeMusic();
    } else if (screen.state == GAMEPLAY_STATE_PLAYING && playMusicPreference(screen)) {
        AudioManager_startMusic("music.ogg");
    }
}

void pause(GameplayScreen& screen) {
    screen.paused = true;
    screen.selectedPauseItem = 0;
    updateRunLoop(screen);
    updateMusic(screen);
    Shell_setCursorVisible(true);
    Shell_redisplay();
}

void resume(GameplayScreen& screen) {
    InputController_releaseAction(*screen.inputController, actions().jump);
    InputController_releaseAction(*screen.inputController, actions().action);
    screen.paused = false;
    screen.lastDrawTime = now(screen);
    updateRunLoop(screen);
    updateMusic(screen);
    Shell_redisplay();
    if (Shell_isFullScreen()) {
        Shell_setCursorVisible(false);
    }
}

void choosePauseItem(GameplayScreen& screen, int32_t item) {
    switch (item) {
    case 0:
        resume(screen);
        break;
    case 1:
        // A detour: the game stays paused and everything is kept for the way back.
        screen.session->settingsFromGame = true;
        releaseAction(screen, actions().jump);
        transition(screen, "settings");
        break;
    case 2:
    case 3:
        if (!GameplayScreen_hasFullPauseMenu(screen)) {
            break;
        }
        resume(screen);
        startPlaying(screen);
        if (item == 3) {
            screen.player->lives = 0; // so that this death ends the game
        }
        die(screen);
        break;
    default:
        break;
    }
}

// Bonus points per pixel of rising water: 1 below a water speed of 1, otherwise the rounded speed.
int32_t waterBonusFactor(float waterSpeed) {
    if (waterSpeed < 1.0f) {
        return 1;
    }
    const double rounded = std::trunc(static_cast<double>(waterSpeed) + 0.5);
    return rounded < GAMEPLAY_BONUS_FACTOR_MAX ? static_cast<int32_t>(rounded) : GAMEPLAY_BONUS_FACTOR_MAX;
}

bool bonusRunning(const LevelModel& level) {
    return level.waterSpeed > 0.0f && level.waterLevel < LEVEL_TOP_WATER;
}

// The game is over (no lives left, or the set's last level done): a score above the set's best is
// recorded and the main menu will say so.
void endGame(GameplayScreen& screen) {
    GameSession& session = *screen.session;
    session.lastGameScore = screen.player->score;
    session.newBestScore = GameSession_recordGameScore(session, screen.levelSet, screen.player->score);
    releaseAction(screen, actions().jump);
    transition(screen, "game_over");
}

void stepLevelComplete(GameplayScreen& screen) {
    LevelModel& level = *screen.level;
    if (bonusRunning(level)) {
        level.waterLevel = std::fmin(level.waterLevel + GAMEPLAY_BONUS_WATER_STEP, LEVEL_TOP_WATER);
        screen.player->score +=
            static_cast<int64_t>(GAMEPLAY_BONUS_WATER_STEP) * waterBonusFactor(level.waterSpeed);
        return;
    }
    screen.player->score += screen.player->levelPoints;
    if (hasNextLevel(screen)) {
        GameplayView_beginLevelTransition(*screen.view);
        screen.levelIndex++;
        initLevel(screen);
        screen.state = GAMEPLAY_STATE_LEVEL_TRANSITION;
        screen.transitionCountdown = GAMEPLAY_TRANSITION_STEPS;
        return;
    }
    endGame(screen);
}

void topReached(GameplayScreen& screen) {
    const bool next = hasNextLevel(screen);
    if (screen.session->testingLevel) {
        AudioManager_stopMusic();
        AudioManager_play(next ? "finish_level" : "finish_level_set");
        releaseAction(screen, actions().jump);
        transition(screen, "level_test_ended");
        return;
    }
    // On file at once: progress survives a crash or a power cut from here on.
    GameSession_recordLevelCompleted(*screen.session, screen.levelSet, screen.levelIndex);
    if (next) {
        AudioManager_play("finish_level");
    } else {
        AudioManager_stopMusic();
        AudioManager_play("finish_level_set");
    }
    screen.state = GAMEPLAY_STATE_LEVEL_COMPLETE;
}

// The solution's events due before this step, exactly as the replay runner applies them: a press starts
// play, and the step that follows runs at once.
void playSolution(GameplayScreen& screen) {
    if (!screen.solution ||
        (screen.state != GAMEPLAY_STATE_READY && screen.state != GAMEPLAY_STATE_PLAYING)) {
        return;
    }
    const std::vector<ReplayEvent>& events = screen.solution->events;
    while (screen.solutionNext < events.size() && events[screen.solutionNext].step <= screen.tickCount) {
        const ReplayEvent& event = events[screen.solutionNext++];
        if (event.press) {
            startPlaying(screen);
            LevelPlay_pressAction(*screen.player, event.action);
        } else {
            LevelPlay_releaseAction(*screen.player, event.action);
        }
    }
}

// A key or button takes over from a solution being shown: what it held is let go.
void takeOver(GameplayScreen& screen) {
    if (!screen.solution) {
        return;
    }
    screen.solution.reset();
    if (screen.player) {
        for (const int32_t action : {PLAY_ACTION_LEFT, PLAY_ACTION_RIGHT, PLAY_ACTION_UP, PLAY_ACTION_DOWN}) {
            LevelPlay_releaseAction(*screen.player, action);
        }
    }
}

void step(void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    if (screen.paused) {
        return;
    }
    playSolution(screen);
    PlayerModel& player = *screen.player;
    switch (screen.state) {
    case GAMEPLAY_STATE_READY:
        if (player.fadeRising) {
            player.fade += GAMEPLAY_FADE_STEP;
            if (player.fade > PLAYER_FADE_FULL) {
                player.fade = PLAYER_FADE_FULL;
                player.fadeRising = false;
            }
        } else {
            player.fade -= GAMEPLAY_FADE_STEP;
            if (player.fade < 0) {
                player.fade = 0;
                player.fadeRising = true;
            }
        }
        break;
    case GAMEPLAY_STATE_PLAYING:
        switch (LevelPlay_step(player, screen.tickCount)) {
        case PLAYER_STEP_OUTCOME_TOP_REACHED:
            topReached(screen);
            break;
        case PLAYER_STEP_OUTCOME_FELL_OUT:
        case PLAYER_STEP_OUTCOME_KILLED:
            die(screen);
            break;
        default:
            break;
        }
        break;
    case GAMEPLAY_STATE_DYING:
        if (screen.deathCountdown > 0) {
            screen.deathCountdown--;
            player.fade = player.fade > GAMEPLAY_FADE_STEP ? player.fade - GAMEPLAY_FADE_STEP : 0;
        } else if (player.lives < 0) {
            endGame(screen);
        } else {
            initLevel(screen);
            screen.state = GAMEPLAY_STATE_READY;
        }
        break;
    case GAMEPLAY_STATE_LEVEL_COMPLETE:
        stepLevelComplete(screen);
        break;
    case GAMEPLAY_STATE_LEVEL_TRANSITION:
        if (screen.transitionCountdown > 0) {
            screen.transitionCountdown--;
        } else {
            screen.state = GAMEPLAY_STATE_READY;
        }
        break;
    default:
        break;
    }
}

bool actionDown(Atom, void* eventData, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    const Atom action = static_cast<Atom>(eventData);
    const Actions& atoms = actions();
    if (!screen.player) {
        return false;
    }
    if (action == atoms.pause) {
        screen.paused ? resume(screen) : pause(screen);
        return true;
    }
    if (screen.paused) {
        const int32_t count = GameplayScreen_hasFullPauseMenu(screen) ? GAMEPLAY_PAUSE_ITEM_COUNT : 2;
        if (action == atoms.down) {
            screen.selectedPauseItem = (screen.selectedPauseItem + 1) % count;
        } else if (action == atoms.up) {
            screen.selectedPauseItem = (screen.selectedPauseItem + count - 1) % count;
        } else if (action == atoms.jump) {
            choosePauseItem(screen, screen.selectedPauseItem);
            return true;
        } else if (action == atoms.action) {
            resume(screen);
            return true;
        } else if (action != atoms.left && action != atoms.right) {
            return false;
        }
        Shell_redisplay();
        return true;
    }
    PlayerModel& player = *screen.player;
    if (action == atoms.jump && screen.state == GAMEPLAY_STATE_LEVEL_COMPLETE &&
        bonusRunning(*screen.level)) {
        // The rest of the bonus at once.
        LevelModel& level = *screen.level;
        const float factor = static_cast<float>(waterBonusFactor(level.waterSpeed));
        const double remaining = static_cast<double>(LEVEL_TOP_WATER - level.waterLevel) * factor;
        player.score = static_cast<int64_t>(std::trunc(static_cast<double>(player.score) + remaining));
        level.waterLevel = LEVEL_TOP_WATER;
        return true;
    }
    int32_t playAction;
    if (action == atoms.left) {
        playAction = PLAY_ACTION_LEFT;
    } else if (action == atoms.right) {
        playAction = PLAY_ACTION_RIGHT;
    } else if (action == atoms.down) {
        playAction = PLAY_ACTION_DOWN;
    } else if (action == atoms.up) {
        playAction = PLAY_ACTION_UP;
    } else if (action == atoms.jump) {
        playAction = PLAY_ACTION_JUMP;
    } else if (action == atoms.action) {
        playAction = PLAY_ACTION_ACTION;
    } else {
        return false;
    }
    startPlaying(screen);
    LevelPlay_pressAction(player, playAction);
    return true;
}

bool actionUp(Atom, void* eventData, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    const Atom action = static_cast<Atom>(eventData);
    const Actions& atoms = actions();
    if (!screen.player) {
        return false;
    }
    // Releases count while paused too, so a key let go behind the menu does not keep the player moving.
    if (action == atoms.left) {
        LevelPlay_releaseAction(*screen.player, PLAY_ACTION_LEFT);
    } else if (action == atoms.right) {
        LevelPlay_releaseAction(*screen.player, PLAY_ACTION_RIGHT);
    } else if (action == atoms.down) {
        LevelPlay_releaseAction(*screen.player, PLAY_ACTION_DOWN);
    } else if (action == atoms.up) {
        LevelPlay_releaseAction(*screen.player, PLAY_ACTION_UP);
    } else {
        return false;
    }
    return true;
}

std::span<const MenuFixedKey> fixedKeys(const GameplayScreen& screen) {
    if (screen.paused) {
        return MENU_VERTICAL_FIXED_KEYS;
    }
    return PLAY_FIXED_KEYS;
}

// Escape pauses and resumes whatever the bindings; while paused, Return, Space and the vertical arrows
// work the menu as on every menu screen. A key the controller takes only asks for a frame: it never
// restarts a run loop that the pause or the background holds.
bool keyDown(Atom, void* eventData, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    takeOver(screen);
    const MenuFixedKey* escape = nullptr;
    const bool handled = MenuScreen_keyDown(*screen.inputController, fixedKeys(screen),
                                            *static_cast<const KeyEventData*>(eventData), &escape);
    if (escape != nullptr) {
        screen.paused ? resume(screen) : pause(screen);
        return true;
    }
    if (handled) {
        Shell_redisplay();
    }
    return handled;
}

// Every release reaches the controller, paused or not, so that a key let go behind the menu stops what
// it started whatever it is bound to.
bool keyUp(Atom, void* eventData, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    return MenuScreen_keyUp(*screen.inputController, fixedKeys(screen),
                            *static_cast<const KeyEventData*>(eventData));
}

bool keyModifiersChanged(Atom, void* eventData, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    const KeyEventData& key = *static_cast<const KeyEventData*>(eventData);
    return InputController_keyModifiersChanged(*screen.inputController, key.modifiers);
}

bool gamepadButtonDown(Atom, void* eventData, void* context) {
    takeOver(*static_cast<GameplayScreen*>(context));
    return MenuScreen_gamepadButtonDown(*static_cast<GameplayScreen*>(context)->inputController,
                                        *static_cast<const GamepadButtonEventData*>(eventData));
}

bool gamepadButtonUp(Atom, void* eventData, void* context) {
    return MenuScreen_gamepadButtonUp(*static_cast<GameplayScreen*>(context)->inputController,
                                      *static_cast<const GamepadButtonEventData*>(eventData));
}

bool gamepadAxisMove(Atom, void* eventData, void* context) {
    return MenuScreen_gamepadAxisMoved(*static_cast<GameplayScreen*>(context)->inputController,
                                       *static_cast<const GamepadAxisEventData*>(eventData));
}

bool mouseDown(Atom, void* eventData, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    const MouseEventData& mouse = *static_cast<const MouseEventData*>(eventData);
    if (screen.paused && mouse.y >= GAMEPLAY_PAUSE_MENU_TOP) {
        const float row = std::trunc((mouse.y - GAMEPLAY_PAUSE_MENU_TOP) / GAMEPLAY_PAUSE_ITEM_HEIGHT);
        if (row < static_cast<float>(GAMEPLAY_PAUSE_ITEM_COUNT)) {
            choosePauseItem(screen, static_cast<int32_t>(row));
        }
    }
    return true;
}

bool resized(Atom, void*, void*) {
    Shell_redisplay();
    return true;
}

// Keys held when the window loses the keyboard are let go elsewhere: their key-ups never come here.
bool backgrounded(Atom, void*, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    screen.backgrounded = true;
    InputController_releaseAll(*screen.inputController);
    updateRunLoop(screen);
    updateMusic(screen);
    return true;
}

bool foregrounded(Atom, void*, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    screen.backgrounded = false;
    if (!screen.paused) {
        screen.lastDrawTime = now(screen);
        Shell_redisplay();
    }
    updateRunLoop(screen);
    updateMusic(screen);
    return true;
}

bool fullscreened(Atom, void*, void* context) {
    const GameplayScreen& screen = *static_cast<const GameplayScreen*>(context);
    if (!screen.paused) {
        Shell_setCursorVisible(false);
    }
    return true;
}

bool windowed(Atom, void*, void*) {
    Shell_setCursorVisible(true);
    return true;
}

bool confirmQuit(Atom, void*, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    if (!screen.session->testingLevel || !screen.session->unsavedEditorChanges) {
        return false;
    }
    AudioManager_stopMusic();
    releaseAction(screen, actions().jump);
    transition(screen, "level_test_ended");
    return true;
}

void buildPauseMenu(StreamDrawPass& pass, void* context) {
    const GameplayScreen& screen = *static_cast<const GameplayScreen*>(context);
    const GLBitmapFont& font = *screen.font;
    MenuScreen_addText(pass, font, "Paused", MENU_EM_ITEM, PAUSE_MENU_X, PAUSE_TITLE_Y, 0.5f, 0.5f,
                       MENU_COLOUR_TEXT);
    const bool full = GameplayScreen_hasFullPauseMenu(screen);
    for (int32_t item = 0; item < GAMEPLAY_PAUSE_ITEM_COUNT; item++) {
        const float y =
            GAMEPLAY_PAUSE_MENU_TOP + GAMEPLAY_PAUSE_ITEM_HEIGHT * (static_cast<float>(item) + 0.5f);
        MenuColour colour = MENU_COLOUR_TEXT;
        if (item == screen.selectedPauseItem) {
            colour = MENU_COLOUR_HIGHLIGHT;
        } else if (item >= 2 && !full) {
            colour = MENU_COLOUR_DISABLED;
        }
        MenuScreen_addText(pass, font, PAUSE_ITEMS[item], MENU_EM_ITEM, PAUSE_MENU_X, y, 0.5f, 0.5f, colour);
    }
}

// Over the frame of play: blended, without clearing.
void drawPauseMenu(GameplayScreen& screen) {
    if (screen.font == nullptr) {
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    MenuScreen_drawText(screen.vertexBufferID, screen.indexBufferID, buildPauseMenu, &screen);
}

bool draw(Atom, void* eventData, void* context) {
    GameplayScreen& screen = *static_cast<GameplayScreen*>(context);
    // One time for the whole frame: the steps run up to it and the view draws at it. A "draw" that a
    // test sends without data is at the screen's clock.
    const double time = eventData != nullptr ? ScreenEvents_frameTime(eventData) : now(screen);
    if (screen.runLoop) {
        FixedIntervalRunLoop_runUntil(*screen.runLoop, time);
    }
    if (!screen.runLoop || !screen.view) {
        return true; // a step left the screen
    }
    AudioManager_singleThreadStreamMusic();
    GameplayView_draw(*screen.view, time - screen.lastDrawTime);
    screen.lastDrawTime = time;
    if (screen.paused) {
        drawPauseMenu(screen);
    } else if (!screen.backgrounded) {
        Shell_redisplay();
    }
    return true;
}

constexpr EventRegistration REGISTRATIONS[] = {
    {"mouse_down", mouseDown},
    {"key_down", keyDown},
    {"key_up", keyUp},
    {"key_modifiers_changed", keyModifiersChanged},
    {"gamepad_button_down", gamepadButtonDown},
    {"gamepad_button_up", gamepadButtonUp},
    {"gamepad_axis_move", gamepadAxisMove},
    {"resized", resized},
    {"backgrounded", backgrounded},
    {"foregrounded", foregrounded},
    {"fullscreened", fullscreened},
    {"windowed", windowed},
    {"draw", draw},
    {"confirm_quit", confirmQuit},
};

void freshStart(GameplayScreen& screen) {
    GameSession& session = *screen.session;
    // Keys let go while another screen was current never reached this controller: without the reset,
    // a key held when the last game ended would do nothing at its first press in this one.
    InputController_reset(*screen.inputController);
    screen.runLoop = FixedIntervalRunLoop_create(screen.clock, GAMEPLAY_STEP_INTERVAL, step, &screen);
    FixedIntervalRunLoop_setTolerance(*screen.runLoop, GAMEPLAY_STEP_TOLERANCE);
    screen.paused = false;
    screen.selectedPauseItem = 0;
    screen.solution = session.testingLevel ? std::move(session.testSolution) : nullptr;
    session.testSolution.reset();
    screen.solutionNext = 0;
    screen.levelSet = GameSession_activeLevelSet(session);
    if (screen.levelSet == nullptr) {
        screen.levelSet = session.levelSets[0].get(); // nothing selected, or its file could not be read
    }
    screen.lastDrawTime = now(screen);
    screen.view = GameplayView_create(screen, *session.resourceManager);
    if (Shell_isFullScreen()) {
        Shell_setCursorVisible(false);
    }
    screen.level.reset();
    screen.player.reset();
    screen.levelIndex = session.activeLevelIndex;
    if (screen.levelSet != nullptr && screen.levelIndex >= screen.levelSet->levelCount) {
        screen.levelIndex = 0;
    }
    if (screen.levelSet == nullptr) {
        // No set at all: one empty level stands in, so the screen never plays without a level.
        static LevelSetModel emptySet("");
        if (emptySet.levelCount == 0) {
            LevelSetModel_addLevelAtIndex(emptySet, LevelModel_create(), 0);
        }
        screen.levelSet = &emptySet;
    }
    initLevel(screen);
    screen.state = GAMEPLAY_STATE_READY;
    screen.deathCountdown = 0;
    screen.transitionCountdown = 0;
}

} // namespace

GameplayScreen::GameplayScreen(GameSession& gameSession, double (*clock_)())
    : session(&gameSession), inputController(InputBindings_createController(gameSession.inputMap.get())),
      clock(clock_ != nullptr ? clock_ : Shell_getCurrentTime) {
    glGenBuffers(1, &vertexBufferID);
    glGenBuffers(1, &indexBufferID);
    font = ResourceManager_referenceResourceAs<GLBitmapFont>(*gameSession.resourceManager, "bitmap_font",
                                                             "pixelfont.json");
}

GameplayScreen::~GameplayScreen() {
    glDeleteBuffers(1, &vertexBufferID);
    glDeleteBuffers(1, &indexBufferID);
    runLoop.reset();
    view.reset();
    inputController.reset();
    if (font != nullptr) {
        session->resourceManager->releaseResource("bitmap_font", "pixelfont.json");
    }
}

void GameplayScreen::activate() {
    EventDispatcher_registerAll(screenManager->eventDispatcher, REGISTRATIONS, this);
    EventDispatcher_registerForEvent(inputController->eventDispatcher,
                                     Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN), actionDown, this);
    EventDispatcher_registerForEvent(inputController->eventDispatcher,
                                     Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_UP), actionUp, this);
    // Back from the settings screen (a detour) with the game kept, still paused: the music setting may
    // have changed (it takes effect when play resumes), and keys let go on the settings screen never came
    // here. Without a game to go back to, a fresh start is all that makes sense.
    if (session->settingsFromGame && runLoop && view) {
        session->settingsFromGame = false;
        InputController_releaseAll(*inputController);
        if (!playMusicPreference(*this)) {
            AudioManager_stopMusic();
        }
        updateRunLoop(*this);
        updateMusic(*this);
    } else {
        session->settingsFromGame = false;
        freshStart(*this);
    }
    Shell_redisplay();
}

void GameplayScreen::deactivate() {
    EventDispatcher_unregisterAll(screenManager->eventDispatcher, REGISTRATIONS, this);
    EventDispatcher_unregisterForEvent(inputController->eventDispatcher,
                                       Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_DOWN), actionDown, this);
    EventDispatcher_unregisterForEvent(inputController->eventDispatcher,
                                       Atom_fromString(INPUT_CONTROLLER_EVENT_ACTION_UP), actionUp, this);
    if (!session->settingsFromGame) {
        AudioManager_stopMusic();
        runLoop.reset();
        view.reset();
        levelSet = nullptr; // the game is over: the next one looks its set up afresh
    }
    Shell_setCursorVisible(true);
}

std::unique_ptr<GameplayScreen> GameplayScreen_create(GameSession& session, double (*clock)()) {
    return std::make_unique<GameplayScreen>(session, clock);
}

bool GameplayScreen_hasFullPauseMenu(const GameplayScreen& screen) {
    return screen.state == GAMEPLAY_STATE_READY || screen.state == GAMEPLAY_STATE_PLAYING;
}
