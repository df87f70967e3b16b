#pragma once

#include "model/LevelModel.h"

#include <cstdint>
#include <optional>
#include <vector>

struct PlayerModel;

// What a level looks like, in one place: the list of sprites that make up its picture, in drawing order,
// and the colours of the background behind them. The gameplay view, the level editor, the level select's
// small pictures and the tool's software renderer all draw this list, each onto its own target; none of
// them decides which sprite a block shows.
//
// Coordinates are level pixels (512 by 480, origin top-left, y down). Each sprite covers x from left to
// left + width and y from bottom - height to bottom: the sprite sheet's rows are stored bottom-up, so a
// picture is anchored at its bottom-left corner and drawn upwards.

struct LevelPictureSprite {
    const char* name = nullptr; // an atlas entry
    float left = 0.0f;
    float bottom = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float alpha = 1.0f;
};

struct LevelPictureOptions {
    // Phasing blocks show whether they are solid at this tick.
    uint32_t tick = 0;
    // Added to every y: a level scrolling in or out.
    float yOffset = 0.0f;
    // The water that decides whether sponges show as solid; the level's own when absent. Play judges
    // both levels of a transition by the new level's water.
    std::optional<float> spongeWaterLevel;
    // The designer's view: every block shows its own kind whatever its state (switched off, phased out,
    // soaked), so nothing placed is ever invisible.
    bool editing = false;
    // The player where it stands, with its own sprite and fade; drawn over the powerups.
    const PlayerModel* player = nullptr;
    // Without a player: "player_front" on the start tile.
    bool startMarker = false;
    // Water higher than the level is cut at the level's top, for pictures that must stay in their frame.
    bool clipWater = false;
    // A stroke in progress: these blocks and powerups stand in for the level's.
    const Block* blocks = nullptr;
    const Powerup* powerups = nullptr;
    uint32_t powerupCount = 0;
};

// Appends the level's sprites to out in drawing order: slot-bound blocks, then free-moving blocks (so
// they always lie on top), powerups, the player or start marker, the water.
void LevelPicture_build(const LevelModel& level, const LevelPictureOptions& options,
                        std::vector<LevelPictureSprite>& out);

// The sprite a block shows, or nullptr when it shows nothing (a switchable block that is off, a phasing
// block that is not solid at the tick); kinds beyond the table show as stone.
const char* LevelPicture_blockSprite(const Block& block, float spongeWaterLevel, uint32_t tick, bool editing);

// The background: a horizontal gradient, the edge colour at both sides and the middle colour at the
// centre line, over the whole height. 8-bit RGB.
constexpr uint8_t LEVEL_PICTURE_EDGE_COLOUR[3] = {157, 171, 204};
constexpr uint8_t LEVEL_PICTURE_MIDDLE_COLOUR[3] = {222, 223, 224};
// The gradient's colour at a level x (0 to 512), channel by channel, unrounded.
void LevelPicture_backgroundColour(double levelX, double rgb[3]);
