/*
 * Turns a level and its options into an ordered list of sprite rectangles, and gives the
 * background colour at any x. LevelPicture_build takes blocks and powerups either from the options
 * (when options.blocks is set) or from the level. It makes two passes over the block slots so that
 * free-moving blocks land after the others, then appends powerups, the player or start marker, and
 * the water last. Each slot-bound block's sprite comes from LevelPicture_blockSprite, which can
 * hide a block or show it as an outline. Every sprite's bottom edge is shifted by options.yOffset.
 */
#include "model/LevelPicture.h"

#include "model/Collision.h"
#include "model/PlayerModel.h"

#include <cmath>

namespace {

constexpr float TILE = static_cast<float>(TILE_SIZE);

void addBlock(std::vector<LevelPictureSprite>& out, const Block& block, const char* sprite, float yOffset) {
    // The rect's yMax becomes the sprite's bottom, because pictures are anchored bottom-left and
    // drawn upwards; only the position is rounded, so width and height stay exact.
    const PixelRect rect = getBlockPixelRect(block);
    // Rounded after the offset, so a scrolling level keeps its blocks on whole pixels.
    out.push_back({sprite, std::round(rect.xMin), std::round(rect.yMax + yOffset), rect.xMax - rect.xMin,
                   rect.yMax - rect.yMin, 1.0f});
}

} // namespace

const char* LevelPicture_blockSprite(const Block& block, float spongeWaterLevel, uint32_t tick,
                                     bool editing) {
    if (block.type < BLOCK_TYPE_NONE || block.type > BLOCK_TYPE_FALLING) {
        return BlockType_spriteName(BLOCK_TYPE_STONE);
    }
    if (editing) {
        return BlockType_spriteName(block.type);
    }
    switch (block.type) {
    case BLOCK_TYPE_BLUE_SPONGE:
    case BLOCK_TYPE_YELLOW_SPONGE:
        // A soaked sponge still shows, as "outline", where switchable and phasing blocks below
        // return nullptr and are skipped entirely.
        return isSpongeBlockSolid(block, spongeWaterLevel) ? BlockType_spriteName(block.type) : "outline";
    case BLOCK_TYPE_SWITCHABLE:
        return block.on ? BlockType_spriteName(block.type) : nullptr;
    case BLOCK_TYPE_PHASING:
        return isPhasingBlockSolid(block, tick) ? BlockType_spriteName(block.type) : nullptr;
    default:
        return BlockType_spriteName(block.type);
    }
}

void LevelPicture_build(const LevelModel& level, const LevelPictureOptions& options,
                        std::vector<LevelPictureSprite>& out) {
    // All three overrides hang on options.blocks: a powerups pointer given without blocks is
    // ignored, so a stroke must supply both together.
    const Block* blocks = options.blocks != nullptr ? options.blocks : level.blocks;
    const Powerup* powerups = options.blocks != nullptr ? options.powerups : level.powerups;
    const uint32_t powerupCount = options.blocks != nullptr ? options.powerupCount : level.powerupCount;
    const float spongeWater = options.spongeWaterLevel.value_or(level.waterLevel);
    const float yOffset = options.yOffset;

    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const Block& block = blocks[slot];
        // Free-moving blocks are skipped here and drawn in the next pass. Their sprite comes
        // straight from BlockType_spriteName, so they never disappear by state.
        if (block.type == BLOCK_TYPE_NONE || BlockType_isFreeMoving(block.type)) {
            continue;
        }
        if (const char* sprite =
                LevelPicture_blockSprite(block, spongeWater, options.tick, options.editing)) {
            addBlock(out, block, sprite, yOffset);
        }
    }
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        const Block& block = blocks[slot];
        if (BlockType_isFreeMoving(block.type)) {
            addBlock(out, block, BlockType_spriteName(block.type), yOffset);
        }
    }
    // Stops at whichever comes first, powerupCount or MAX_POWERUPS; a null powerups array draws
    // none.
    for (uint32_t i = 0; powerups != nullptr && i < powerupCount && i < static_cast<uint32_t>(MAX_POWERUPS);
         i++) {
        const char* sprite = PowerupType_spriteName(powerups[i].type);
        if (sprite == nullptr) {
            continue;
        }
        const PixelRect rect = getPowerupPixelRect(powerups[i]);
        // Unlike blocks, powerup positions are used unrounded.
        out.push_back(
            {sprite, rect.xMin, rect.yMax + yOffset, rect.xMax - rect.xMin, rect.yMax - rect.yMin, 1.0f});
    }
    if (options.player != nullptr) {
        const PlayerModel& player = *options.player;
        // Centred on the player's whole-pixel position.
        out.push_back({player.getSpriteName(), std::round(player.x) - TILE / 2.0f,
                       std::round(player.y + yOffset) + TILE / 2.0f, TILE, TILE,
                       static_cast<float>(player.fade) / static_cast<float>(PLAYER_FADE_FULL)});
    } else if (options.startMarker) {
        // Its bottom is the top edge of row playerStartY + 1, so the marker fills the start tile
        // itself.
        out.push_back({"player_front", TILE * static_cast<float>(level.playerStartX),
                       TILE * static_cast<float>(level.playerStartY + 1) + yOffset, TILE, TILE, 1.0f});
    }
    if (level.waterLevel > 0.0f) {
        const float height = static_cast<float>(LEVEL_PIXEL_HEIGHT);
        // The water's bottom sits on the level's bottom edge and it rises by waterLevel pixels;
        // without clipWater it can reach above the top.
        const float water = options.clipWater ? std::fmin(level.waterLevel, height) : level.waterLevel;
        out.push_back({"water", 0.0f, height + yOffset, static_cast<float>(LEVEL_PIXEL_WIDTH), water, 1.0f});
    }
}

void LevelPicture_backgroundColour(double levelX, double rgb[3]) {
    const double half = LEVEL_PIXEL_WIDTH / 2.0;
    // t is 1 at the centre line and 0 at either edge. With a width of 512 and levelX = 128: half =
    // 256 and t = 1 - 128/256 = 0.5, so each channel lies midway between the edge and middle
    // colours.
    const double t = 1.0 - std::fabs(levelX - half) / half;
    for (int channel = 0; channel < 3; channel++) {
        const double edge = LEVEL_PICTURE_EDGE_COLOUR[channel];
        rgb[channel] = edge + (LEVEL_PICTURE_MIDDLE_COLOUR[channel] - edge) * t;
    }
}
