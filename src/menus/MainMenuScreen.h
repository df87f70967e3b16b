#pragma once

#include "ui/MenuScreen.h"

#include <cstdint>
#include <memory>
#include <vector>

struct GLTexture;

// Rows row to rowEnd - 1, columns column to columnEnd - 1 of the title texture, counted from its top left.
struct MainMenuTitleBand {
    uint32_t column = 0;
    uint32_t row = 0;
    uint32_t columnEnd = 0;
    uint32_t rowEnd = 0;
};

// The first screen and the hub of the game: play the level set chosen on the "< name >" line, open the
// settings, the level set management and the about screen, or quit. The background drifts in a circle,
// so the screen redraws every frame unless the game is in the background.
struct MainMenuScreen : MenuScreen {
    uint32_t selectedItem = 0; // 0 play, 1 settings, 2 manage levels, 3 about, 4 exit; kept across visits
    GLTexture* backgroundTexture = nullptr; // "splash_background.json"
    GLTexture* titleTexture = nullptr;      // "splash_text.json"
    // The background as it is shown, faint over white, made from it once so that each frame only copies
    // it; 0 until the first frame, and for good where it cannot be made (then every frame fades the
    // background as it draws it).
    GLuint fadedBackgroundID = 0;
    bool fadedBackgroundTried = false;
    // The title's parts that are not wholly clear, drawn instead of its whole quad once found (on the
    // first frame; for good not where the texture is not drawn unscaled and nearest).
    std::vector<MainMenuTitleBand> titleBands;
    bool titleBandsTried = false;
    bool titleBandsFound = false;
    bool backgrounded = false;

    explicit MainMenuScreen(GameSession* session);
    ~MainMenuScreen() override;

    bool actionDown(Atom action) override;
    void buildText(StreamDrawPass& pass) override;
    bool draw(double frameTime) override;
    bool mouseDown(const MouseEventData& mouse) override;
    bool fixedKeyDown(uint32_t keyCode) override;
    bool otherEvent(Atom eventID, void* eventData) override;
};

constexpr uint32_t MAIN_MENU_ITEM_COUNT = 5;

std::unique_ptr<MainMenuScreen> MainMenuScreen_create(GameSession* session);

// Carries out item 0 to 4 as if chosen; 4 ends the program.
void MainMenuScreen_performItem(MainMenuScreen& screen, uint32_t item);
// The background quad's top-left corner at time t (seconds): the quad is twice the texture's 512 units
// and moves on a circle of radius 80 around (-100, -100), once every 16 pi seconds.
void MainMenuScreen_backgroundOrigin(double time, float* outX, float* outY);
