#include "menus/MainMenuScreen.h"

#include "graphics/GLTexture.h"
#include "input/InputController.h"
#include "platform/KeyCodes.h"
#include "platform/Shell.h"
#include "session/GameSession.h"
#include "session/GameSessionProgress.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* TEXTURE_TYPE = "texture";
constexpr const char* BACKGROUND_NAME = "splash_background.json";
constexpr const char* TITLE_NAME = "splash_text.json";

constexpr float BACKGROUND_ALPHA = 0.1875f;
constexpr float BACKGROUND_SIZE = 512.0f;
constexpr float BACKGROUND_SCALE = 2.0f;

constexpr float ITEM_X = 320.0f;
const char* const itemTexts[MAIN_MENU_ITEM_COUNT] = {"PLAY", "SETTINGS", "MANAGE LEVELS", "ABOUT", "EXIT"};
constexpr float itemY[MAIN_MENU_ITEM_COUNT] = {314.0f, 358.0f, 390.0f, 422.0f, 454.0f};
constexpr float LEVEL_SET_LINE_Y = 334.0f;

// Mouse rows by y: play from 298, the level set line from 326, then one 32-unit row per item from 342.
constexpr float PLAY_ROW_TOP = 298.0f;
constexpr float LEVEL_SET_ROW_TOP = 326.0f;
constexpr float ITEM_ROWS_TOP = 342.0f;
constexpr float ITEM_ROW_HEIGHT = 32.0f;

GLTexture* referenceTexture(GameSession& session, const char* name) {
    return dynamic_cast<GLTexture*>(session.resourceManager->referenceResource(TEXTURE_TYPE, name));
}

void releaseTexture(GameSession& session, GLTexture* texture, const char* name) {
    if (texture != nullptr) {
        session.resourceManager->releaseResource(TEXTURE_TYPE, name);
    }
}

// Steps the selected level set by delta (+1 or -1), wrapping.
void stepLevelSet(GameSession& session, int delta) {
    const uint32_t count = session.levelSetCount;
    if (count == 0) {
        return;
    }
    session.selectedLevelSetIndex = (session.selectedLevelSetIndex + (delta < 0 ? count - 1 : 1)) % count;
    Shell_redisplay();
}

void addTexturedQuad(StreamDrawPass& pass, const GLTexture* texture, float x0, float y0, float x1, float y1,
                     float alpha) {
    if (texture == nullptr) {
        return;
    }
    StreamDraw_setTexture(pass, texture->textureID);
    // Textures are stored bottom row first, so the top of the quad takes t = 1.
    StreamDraw_addQuad(pass, x0, y0, x1, y1, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, alpha);
}

constexpr float TITLE_X = 64.0f;
constexpr float TITLE_Y = 32.0f;
constexpr uint32_t TITLE_WIDTH = 512;
constexpr uint32_t TITLE_HEIGHT = 256;
// Rows of the title joined into one band at most: fewer quads against fewer clear pixels blended.
constexpr uint32_t TITLE_BAND_ROWS = 8;

// The parts of the title that are not wholly clear, as bands of rows each as wide as its widest row,
// read from the texture once. Blending a clear texel leaves the pixel as it was, so drawing the bands
// alone, texel for texel, gives the picture of the whole quad. Answers false (draw the whole quad) for a
// texture that is not drawn unscaled and nearest.
bool findTitleBands(const GLTexture& title, std::vector<MainMenuTitleBand>& bands) {
    bands.clear();
    if (title.textureID == 0 || title.pixelWidth != TITLE_WIDTH || title.pixelHeight != TITLE_HEIGHT ||
        title.minFilter != GL_NEAREST || title.magFilter != GL_NEAREST) {
        return false;
    }
    std::vector<uint8_t> pixels(TITLE_WIDTH * TITLE_HEIGHT * 4);
    glBindTexture(GL_TEXTURE_2D, title.textureID);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (uint32_t row = 0; row < TITLE_HEIGHT; row++) {
        // Stored bottom row first: the screen's row counts from the top.
        const uint8_t* texels = &pixels[(TITLE_HEIGHT - 1 - row) * TITLE_WIDTH * 4];
        uint32_t first = TITLE_WIDTH;
        uint32_t end = 0;
        for (uint32_t column = 0; column < TITLE_WIDTH; column++) {
            if (texels[column * 4 + 3] != 0) {
                first = std::min(first, column);
                end = column + 1;
            }
        }
        if (end == 0) {
            continue;
        }
        if (!bands.empty() && bands.back().rowEnd == row && row - bands.back().row < TITLE_BAND_ROWS) {
            MainMenuTitleBand& band = bands.back();
            band.column = std::min(band.column, first);
            band.columnEnd = std::max(band.columnEnd, end);
            band.rowEnd = row + 1;
        } else {
            bands.push_back({first, row, end, row + 1});
        }
    }
    return true;
}

void addTitle(StreamDrawPass& pass, const MainMenuScreen& screen) {
    if (screen.titleTexture == nullptr) {
        return;
    }
    if (!screen.titleBandsFound) {
        addTexturedQuad(pass, screen.titleTexture, TITLE_X, TITLE_Y, TITLE_X + TITLE_WIDTH,
                        TITLE_Y + TITLE_HEIGHT, 1.0f);
        return;
    }
    StreamDraw_setTexture(pass, screen.titleTexture->textureID);
    for (const MainMenuTitleBand& band : screen.titleBands) {
        const auto x = [](uint32_t column) { return static_cast<float>(column); };
        // The top of the texture is t = 1.
        StreamDraw_addQuad(pass, TITLE_X + x(band.column), TITLE_Y + x(band.row), TITLE_X + x(band.columnEnd),
                           TITLE_Y + x(band.rowEnd), x(band.column) / TITLE_WIDTH,
                           1.0f - x(band.row) / TITLE_HEIGHT, x(band.columnEnd) / TITLE_WIDTH,
                           1.0f - x(band.rowEnd) / TITLE_HEIGHT, 1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void buildMenu(StreamDrawPass& pass, void* context) {
    MainMenuScreen& screen = *static_cast<MainMenuScreen*>(context);
    addTitle(pass, screen);
    screen.buildText(pass);
}

// The background faint over white in one pass that writes every pixel it covers without reading it:
// the texture stage mixes the picture with white by the colour's alpha, which is what blending it over a
// white canvas gave, so the canvas needs neither a clear nor blending here.
void beginFading(GLuint textureID) {
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureID);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
    // Blending weighed with the alpha as 8 bits; the same weight gives the same pixels.
    glColor4f(1.0f, 1.0f, 1.0f, std::round(BACKGROUND_ALPHA * 255.0f) / 255.0f);
}

// The whole texture on the rectangle (x0, y0)-(x1, y1), opaque and unblended.
void drawOpaqueQuad(float x0, float y0, float x1, float y1) {
    // Textures are stored bottom row first, so the top of the quad takes t = 1.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x1, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x1, y1);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y1);
    glEnd();
}

void endTexturing() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// The background faded over white once, texel for texel, into a new texture of its size: drawn
// unscaled and nearest like the background, it gives every pixel that the texture stage's fade gives
// (the weight is 48/255 and no texel's mix lies within a rounding error of a half step). Answers the
// new texture, or 0.
GLuint makeFadedBackground(const GLTexture& background) {
    if (background.textureID == 0 || background.pixelWidth == 0 || background.pixelHeight == 0 ||
        background.minFilter != GL_NEAREST || background.magFilter != GL_NEAREST) {
        return 0;
    }
    const GLsizei width = static_cast<GLsizei>(background.pixelWidth);
    const GLsizei height = static_cast<GLsizei>(background.pixelHeight);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindTexture(GL_TEXTURE_2D, background.textureID);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const double weight = std::round(BACKGROUND_ALPHA * 255.0f) / 255.0;
    for (size_t i = 0; i < pixels.size(); i++) {
        const double texel = pixels[i];
        // Colour: mixed with white by the weight; alpha: modulated by it.
        const double faded = i % 4 == 3 ? texel * weight : texel * weight + 255.0 * (1.0 - weight);
        pixels[i] = static_cast<uint8_t>(std::lround(faded));
    }
    GLuint faded = 0;
    glGenTextures(1, &faded);
    glBindTexture(GL_TEXTURE_2D, faded);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(background.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(background.wrapT));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return faded;
}

// The moving background, faint over white. Opaque and, twice its size, it covers the canvas wherever
// its circle takes it, so it is drawn without blending over a canvas that is not cleared first.
void drawBackground(MainMenuScreen& screen, double frameTime) {
    if (!screen.fadedBackgroundTried) {
        screen.fadedBackgroundTried = true;
        screen.fadedBackgroundID = makeFadedBackground(*screen.backgroundTexture);
    }
    float x = 0.0f;
    float y = 0.0f;
    MainMenuScreen_backgroundOrigin(frameTime, &x, &y);
    const float size = BACKGROUND_SIZE * BACKGROUND_SCALE;
    if (screen.fadedBackgroundID != 0) {
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, screen.fadedBackgroundID);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    } else {
        beginFading(screen.backgroundTexture->textureID);
    }
    drawOpaqueQuad(x, y, x + size, y + size);
    endTexturing();
}

} // namespace

MainMenuScreen::MainMenuScreen(GameSession* session)
    : MenuScreen(session, MENU_FIXED_KEYS, {"backgrounded", "foregrounded"}) {
    backgroundTexture = referenceTexture(*session, BACKGROUND_NAME);
    titleTexture = referenceTexture(*session, TITLE_NAME);
}

MainMenuScreen::~MainMenuScreen() {
    if (fadedBackgroundID != 0) {
        glDeleteTextures(1, &fadedBackgroundID);
    }
    releaseTexture(*gameSession, backgroundTexture, BACKGROUND_NAME);
    releaseTexture(*gameSession, titleTexture, TITLE_NAME);
}

std::unique_ptr<MainMenuScreen> MainMenuScreen_create(GameSession* session) {
    return std::make_unique<MainMenuScreen>(session);
}

void MainMenuScreen_backgroundOrigin(double time, float* outX, float* outY) {
    *outX = static_cast<float>(80.0 * std::cos(time / 8.0) - 100.0);
    *outY = static_cast<float>(80.0 * std::sin(time / 8.0) - 100.0);
}

void MainMenuScreen_performItem(MainMenuScreen& screen, uint32_t item) {
    GameSession& session = *screen.gameSession;
    session.newBestScore = false; // said while the menu stood after the game
    switch (item) {
    case 0: {
        if (GameSession_selectedLevelSet(session) == nullptr) {
            return; // a built-in set whose file could not be read: nothing to play
        }
        session.activeLevelIndex = 0;
        session.testingLevel = false;
        // A player who has completed a level of the set chooses where to start; otherwise play begins
        // at level 1 at once.
        const bool hasProgress =
            GameSession_levelSetProgress(session, session.selectedLevelSetIndex).completedCount > 0;
        MenuScreen_transition(screen, hasProgress ? "choose_level" : "start_game", {"jump"});
        break;
    }
    case 1:
        MenuScreen_transition(screen, "settings", {"jump"});
        break;
    case 2:
        MenuScreen_transition(screen, "manage_levels", {"jump"});
        break;
    case 3:
        MenuScreen_transition(screen, "about", {"jump"});
        break;
    case 4:
        Shell_endProgram(0);
    default:
        break;
    }
}

bool MainMenuScreen::actionDown(Atom action) {
    if (action == Atom_fromString("up")) {
        selectedItem = (selectedItem + MAIN_MENU_ITEM_COUNT - 1) % MAIN_MENU_ITEM_COUNT;
    } else if (action == Atom_fromString("down")) {
        selectedItem = (selectedItem + 1) % MAIN_MENU_ITEM_COUNT;
    } else if (action == Atom_fromString("left")) {
        if (selectedItem == 0) {
            stepLevelSet(*gameSession, -1);
        }
    } else if (action == Atom_fromString("right")) {
        if (selectedItem == 0) {
            stepLevelSet(*gameSession, 1);
        }
    } else if (action == Atom_fromString("jump")) {
        MainMenuScreen_performItem(*this, selectedItem);
    } else {
        return false;
    }
    Shell_redisplay();
    return true;
}

void MainMenuScreen::buildText(StreamDrawPass& pass) {
    if (font == nullptr) {
        return;
    }
    if (gameSession->newBestScore) {
        char line[48];
        snprintf(line, sizeof line, "NEW BEST SCORE: %lld",
                 static_cast<long long>(gameSession->lastGameScore));
        MenuScreen_addText(pass, *font, line, MENU_EM_SMALL, ITEM_X, 16.0f, 0.5f, 0.5f,
                           MENU_COLOUR_HIGHLIGHT);
    }
    for (uint32_t item = 0; item < MAIN_MENU_ITEM_COUNT; item++) {
        const MenuColour colour = item == selectedItem ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT;
        MenuScreen_addText(pass, *font, itemTexts[item], MENU_EM_ITEM, ITEM_X, itemY[item], 0.5f, 0.5f,
                           colour);
        if (item == 0) {
            const LevelSetModel* levelSet = GameSession_selectedLevelSet(*gameSession);
            const char* name = levelSet != nullptr ? levelSet->name.c_str() : "";
            char line[68];
            snprintf(line, sizeof line, selectedItem == 0 ? "< %s >" : "%s", name);
            MenuScreen_addText(pass, *font, line, MENU_EM_SMALL, ITEM_X, LEVEL_SET_LINE_Y, 0.5f, 0.5f,
                               colour);
        }
    }
}

bool MainMenuScreen::draw(double frameTime) {
    if (!titleBandsTried && titleTexture != nullptr) {
        titleBandsTried = true;
        titleBandsFound = findTitleBands(*titleTexture, titleBands);
    }
    if (backgroundTexture != nullptr) {
        MenuScreen_beginDrawCovered();
        drawBackground(*this, frameTime);
        glEnable(GL_BLEND);
    } else {
        MenuScreen_beginDraw();
    }
    MenuScreen_drawText(vertexBufferID, indexBufferID, buildMenu, this);
    if (!backgrounded) {
        Shell_redisplay();
    }
    return true;
}

bool MainMenuScreen::mouseDown(const MouseEventData& mouse) {
    if (mouse.y < PLAY_ROW_TOP) {
        return false;
    }
    if (mouse.y < LEVEL_SET_ROW_TOP) {
        MainMenuScreen_performItem(*this, 0);
    } else if (mouse.y < ITEM_ROWS_TOP) {
        stepLevelSet(*gameSession, mouse.x < ITEM_X ? -1 : 1);
    } else {
        const float row = std::floor((mouse.y - ITEM_ROWS_TOP) / ITEM_ROW_HEIGHT) + 1.0f;
        if (row >= MAIN_MENU_ITEM_COUNT) {
            return false;
        }
        MainMenuScreen_performItem(*this, static_cast<uint32_t>(row));
    }
    return true;
}

bool MainMenuScreen::fixedKeyDown(uint32_t) {
    Shell_endProgram(0); // Escape, the only fixed key without an action
}

bool MainMenuScreen::otherEvent(Atom eventID, void*) {
    if (eventID == Atom_fromString("backgrounded")) {
        backgrounded = true;
    } else if (eventID == Atom_fromString("foregrounded")) {
        backgrounded = false;
        Shell_redisplay();
    } else {
        return false;
    }
    return true;
}
