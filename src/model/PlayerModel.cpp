#include "model/PlayerModel.h"

#include "model/SoundSink.h"
#include "model/Collision.h"
#include "model/CollisionInternal.h"

namespace {

constexpr float WALK_SPEED = 1.5f;
constexpr float CLIMB_SPEED = 1.5f;
constexpr float JUMP_SPEED = -4.25f;
constexpr float STICKY_JUMP_SPEED = -3.1875f;
constexpr float FALL_SPEED_LIMIT = 7.75f;
constexpr float GRAVITY = 0.25f;
constexpr float WATER_GRAVITY = 0.125f;
constexpr int8_t JUMP_BUFFER_TICKS = 5;
constexpr int8_t JUMP_NONE = -1;
constexpr int16_t LIVES_MAX = 10;
constexpr int64_t BREATH_SOUND_LIMIT = 599; // surfacing with this little air left (or less) gasps

bool isType(const Block* block, int32_t type) {
    return block != nullptr && block->type == type;
}

bool isSolid(const PhysicsScope& scope, const Block* block) {
    return block != nullptr && isBlockSolid(*block, scope.tick, scope.level.waterLevel);
}

void applyGravity(PlayerModel& player) {
    if (player.velocityY < FALL_SPEED_LIMIT && !player.onLadder) {
        player.velocityY += player.inWater ? WATER_GRAVITY : GRAVITY;
    }
}

// The tile that holds the player's centre, and how far into its neighbours the player reaches.
struct Overlaps {
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
};

void updateTile(PlayerModel& player) {
    int32_t tileX = truncToInt32(player.x / TILE_SIZE);
    int32_t tileY = truncToInt32(player.y / TILE_SIZE);
    tileX = tileX < 0 ? 0 : (tileX > LEVEL_WIDTH - 1 ? LEVEL_WIDTH - 1 : tileX);
    tileY = tileY < 0 ? 0 : (tileY > LEVEL_HEIGHT - 1 ? LEVEL_HEIGHT - 1 : tileY);
    player.tileX = tileX;
    player.tileY = tileY;
}

Overlaps computeOverlaps(const PlayerModel& player) {
    const float inTileX = player.x - static_cast<float>(TILE_SIZE * player.tileX);
    const float inTileY = player.y - static_cast<float>(TILE_SIZE * player.tileY);
    Overlaps overlaps;
    overlaps.left = player.tileX > 0 && inTileX < PLAYER_HALF_WIDTH;
    overlaps.right = player.tileX < LEVEL_WIDTH - 1 && inTileX > 12.0f;
    overlaps.up = player.tileY > 0 && inTileY < HALF_TILE_SIZE;
    overlaps.down = player.tileY < LEVEL_HEIGHT - 1 && inTileY > HALF_TILE_SIZE;
    return overlaps;
}

// The slot the player would stand on, looking below and, when reaching over an edge, diagonally below.
// strictSides: a diagonal slot only counts when the slot beside the player is open.
Block* groundSlot(PhysicsScope& scope, const Overlaps& overlaps, bool strictSides) {
    LevelModel& level = scope.level;
    PlayerModel& player = scope.player;
    Block* below = blockAtTile(level, player.tileX, player.tileY + 1);
    if (isSolid(scope, below)) {
        return below;
    }
    // A ladder's top carries the player, unless the player is climbing or inside the ladder.
    if (isType(below, BLOCK_TYPE_LADDER) && !player.onLadder &&
        !isType(blockAtTile(level, player.tileX, player.tileY), BLOCK_TYPE_LADDER)) {
        return below;
    }
    if (overlaps.left) {
        Block* belowLeft = blockAtTile(level, player.tileX - 1, player.tileY + 1);
        if (isSolid(scope, belowLeft) &&
            (!strictSides || !isSolid(scope, blockAtTile(level, player.tileX - 1, player.tileY)))) {
            return belowLeft;
        }
    } else if (overlaps.right) {
        Block* belowRight = blockAtTile(level, player.tileX + 1, player.tileY + 1);
        if (isSolid(scope, belowRight) &&
            (!strictSides || !isSolid(scope, blockAtTile(level, player.tileX + 1, player.tileY)))) {
            return belowRight;
        }
    }
    return nullptr;
}

// Whether the player can be lifted onto a free block whose top is at blockTop. A free block can come to
// rest anywhere, so its top may lie less than a player's height below a ceiling, and the lift then puts the
// head into the ceiling's slot. A few pixels do no harm (a jump from there meets the ceiling and is set back
// under it), and levels rely on stepping onto a raft that floats a little above the floor of a low
// corridor. But the ceiling is only looked for while the centre is below the slot's lower edge, so any move
// up that brings the centre past that edge before the next look goes through the slot: a jump then looks
// for its ceiling a row higher and rises through the floor. A jump looks before it moves, but grabbing a
// ladder moves the player up by a climbing step first, so a lift must leave the centre at least that far
// below the edge; a block that would lift the player higher is no ground. Only the slot above the player's
// own column counts: into a side column the player reaches by at most 4 pixels, and the wall phase moves it
// out of a solid one there. Looks, changes nothing.
bool hasHeadroom(PhysicsScope& scope, float blockTop) {
    const PlayerModel& player = scope.player;
    const float liftedY = blockTop - PLAYER_HALF_HEIGHT;
    if (!(liftedY < player.y) || player.tileY < 1 ||
        liftedY >= static_cast<float>(TILE_SIZE * player.tileY) + CLIMB_SPEED) {
        return true; // not lifted, or the centre stays a climbing step below the row above
    }
    return !isSolid(scope, blockAtTile(scope.level, player.tileX, player.tileY - 1));
}

// Free blocks under the player's feet in rows tileY and tileY + 1: the highest top wins, the earlier on a
// tie; candidate is the slot found so far. With liftsPlayer, blocks the player has no headroom to be lifted
// onto do not count.
Block* highestFreeGround(PhysicsScope& scope, Block* candidate, bool liftsPlayer) {
    const PlayerModel& player = scope.player;
    const PixelRect playerRect = getPlayerPixelRect(player);
    PhysicsScope_forEachFreeBlock(
        scope, player.tileX - 1, player.tileX + 1, player.tileY, player.tileY + 1, [&](Block& block) {
            const PixelRect rect = getBlockPixelRect(block);
            if (rectTouch(playerRect, rect, DIRECTION_DOWN) &&
                (candidate == nullptr || rect.yMin < getBlockPixelRect(*candidate).yMin) &&
                (!liftsPlayer || hasHeadroom(scope, rect.yMin))) {
                candidate = &block;
            }
            return false;
        });
    return candidate;
}

// Standing on something, or falling.
void resolveGround(PhysicsScope& scope, Overlaps& overlaps) {
    PlayerModel& player = scope.player;
    if (player.tileY == LEVEL_HEIGHT - 1) {
        applyGravity(player);
        return;
    }
    Block* ground = overlaps.down ? groundSlot(scope, overlaps, true) : nullptr;
    // The player is set on whatever is found, so a free block is only ground where there is headroom; one
    // without is left to the wall phase like any other block in the way.
    ground = highestFreeGround(scope, ground, true);
    if (ground != nullptr) {
        player.y = getBlockPixelRect(*ground).yMin - PLAYER_HALF_HEIGHT;
        player.velocityY = 0.0f;
        if (player.standingBlock == nullptr) {
            SoundSink_play("land");
        }
        player.standingBlock = ground;
        touchedBlocks_append(player, *ground);
        overlaps.down = false;
        return;
    }
    // Walking over an edge: the player keeps standing on what is still under the feet.
    if (player.standingBlock != nullptr && !overlaps.up) {
        Block* kept = groundSlot(scope, overlaps, false);
        if (kept != nullptr) {
            player.standingBlock = kept;
            return;
        }
    }
    applyGravity(player);
    player.standingBlock = nullptr;
}

} // namespace

Block* PhysicsScope_wallSlot(PhysicsScope& scope, int32_t tileX, int32_t tileY, bool overlapsUp,
                             bool overlapsDown, int32_t direction) {
    LevelModel& level = scope.level;
    const int32_t side = direction == DIRECTION_LEFT ? -1 : 1;
    Block* beside = blockAtTile(level, tileX + side, tileY);
    Block* besideUp = blockAtTile(level, tileX + side, tileY - 1);
    Block* besideDown = blockAtTile(level, tileX + side, tileY + 1);
    if (isSolid(scope, beside)) {
        return beside;
    }
    if (overlapsUp && isSolid(scope, besideUp)) {
        // Inside a one-tile gap under a ceiling the corner does not stop the player.
        return isSolid(scope, blockAtTile(level, tileX, tileY - 1)) ? nullptr : besideUp;
    }
    if (overlapsDown && isSolid(scope, besideDown)) {
        return besideDown;
    }
    return nullptr;
}

namespace {

// Walls, one side. Answers the wall met, if any.
Block* findWall(PhysicsScope& scope, const Overlaps& overlaps, int32_t direction) {
    const PlayerModel& player = scope.player;
    const bool overlapsSide = direction == DIRECTION_LEFT ? overlaps.left : overlaps.right;
    Block* wall = overlapsSide ? PhysicsScope_wallSlot(scope, player.tileX, player.tileY, overlaps.up,
                                                       overlaps.down, direction)
                               : nullptr;
    const PixelRect playerRect = getPlayerPixelRect(player);
    const int32_t firstColumn = direction == DIRECTION_LEFT ? player.tileX - 1 : player.tileX;
    PhysicsScope_forEachFreeBlock(scope, firstColumn, firstColumn + 1, player.tileY - 1, player.tileY + 1,
                                  [&](Block& block) {
                                      if (rectCollision(playerRect, getBlockPixelRect(block), direction)) {
                                          wall = &block;
                                      }
                                      return false;
                                  });
    return wall;
}

void resolveWalls(PhysicsScope& scope, Overlaps& overlaps) {
    PlayerModel& player = scope.player;
    int32_t leftLimit = 0;
    if (player.tileX >= 1) {
        Block* wall = findWall(scope, overlaps, DIRECTION_LEFT);
        if (wall != nullptr) {
            if (isPushableBlockType(wall->type)) {
                PhysicsScope_tryPush(scope, *wall, DIRECTION_LEFT, -0.5f * player.velocityX);
            }
            player.x = getBlockPixelRect(*wall).xMax + PLAYER_HALF_WIDTH;
            leftLimit = truncToInt32(player.x);
            touchedBlocks_append(player, *wall);
            overlaps.left = false;
        }
    }
    if (player.tileX <= LEVEL_WIDTH - 2) {
        Block* wall = findWall(scope, overlaps, DIRECTION_RIGHT);
        if (wall != nullptr) {
            if (isPushableBlockType(wall->type)) {
                PhysicsScope_tryPush(scope, *wall, DIRECTION_RIGHT, 0.5f * player.velocityX);
            }
            player.x = getBlockPixelRect(*wall).xMin - PLAYER_HALF_WIDTH;
            // Squeezed between two walls, the left one wins.
            if (player.x < static_cast<float>(leftLimit)) {
                player.x = static_cast<float>(leftLimit);
            }
            touchedBlocks_append(player, *wall);
            overlaps.right = false;
        }
    }
}

// Moving up.
void resolveRising(PhysicsScope& scope, Overlaps& overlaps) {
    LevelModel& level = scope.level;
    PlayerModel& player = scope.player;
    if (player.tileY != LEVEL_HEIGHT - 1) {
        Block* below = blockAtTile(level, player.tileX, player.tileY + 1);
        Block* ground = overlaps.down && isSolid(scope, below) ? below : nullptr;
        // Rising, the player is not moved onto the ground found.
        ground = highestFreeGround(scope, ground, false);
        if (player.standingBlock != nullptr && isSolid(scope, below)) {
            ground = below;
        }
        if (ground == nullptr) {
            applyGravity(player);
        } else {
            if (player.standingBlock == nullptr) {
                SoundSink_play("land");
            }
            player.standingBlock = ground;
        }
    } else {
        applyGravity(player);
    }

    if (player.tileY <= 0) {
        return;
    }
    Block* ceiling = nullptr;
    if (overlaps.up) {
        Block* above = blockAtTile(level, player.tileX, player.tileY - 1);
        Block* aboveLeft = blockAtTile(level, player.tileX - 1, player.tileY - 1);
        Block* aboveRight = blockAtTile(level, player.tileX + 1, player.tileY - 1);
        if (isSolid(scope, above)) {
            ceiling = above;
        } else if (overlaps.left && isSolid(scope, aboveLeft)) {
            ceiling = aboveLeft;
        } else if (overlaps.right && isSolid(scope, aboveRight)) {
            ceiling = aboveRight;
        }
    }
    const PixelRect playerRect = getPlayerPixelRect(player);
    PhysicsScope_forEachFreeBlock(
        scope, player.tileX - 1, player.tileX + 1, player.tileY - 1, player.tileY, [&](Block& block) {
            const PixelRect rect = getBlockPixelRect(block);
            if (rectTouch(playerRect, rect, DIRECTION_UP) &&
                (ceiling == nullptr || rect.yMax > getBlockPixelRect(*ceiling).yMax)) {
                ceiling = &block;
            }
            return false;
        });
    if (ceiling != nullptr) {
        player.y = getBlockPixelRect(*ceiling).yMax + PLAYER_HALF_HEIGHT;
        player.velocityY = 0.0f;
        touchedBlocks_append(player, *ceiling);
        overlaps.up = false;
    }
}

// On or off a ladder.
void resolveLadder(PhysicsScope& scope, const Overlaps& overlaps) {
    LevelModel& level = scope.level;
    PlayerModel& player = scope.player;
    const bool ownSlotIsLadder = isType(blockAtTile(level, player.tileX, player.tileY), BLOCK_TYPE_LADDER);
    if (player.onLadder) {
        if (!overlaps.down && !ownSlotIsLadder) {
            // Off the end of the ladder.
            player.onLadder = false;
            player.velocityY = 0.0f;
            player.y = static_cast<float>(TILE_SIZE * player.tileY + HALF_TILE_SIZE);
        }
        return;
    }
    if (player.climbIntent == 0) {
        return;
    }
    const bool standing = player.standingBlock != nullptr;
    const bool belowIsLadder = isType(blockAtTile(level, player.tileX, player.tileY + 1), BLOCK_TYPE_LADDER);
    const bool grab = ((overlaps.down || standing) && (belowIsLadder || ownSlotIsLadder)) ||
                      (standing && player.standingBlock->type == BLOCK_TYPE_LADDER) ||
                      (!overlaps.down && !standing && ownSlotIsLadder);
    if (!grab) {
        return;
    }
    player.onLadder = true;
    player.velocityX = 0.0f;
    player.x = static_cast<float>(TILE_SIZE * player.tileX + HALF_TILE_SIZE);
    if (standing) {
        // The reference stays: the player steps off only when the ground changes.
        leaveBlock(player.standingBlock);
    }
    player.velocityY = player.climbIntent < 0 ? -CLIMB_SPEED : CLIMB_SPEED;
    player.climbIntent = 0;
}

// At most one powerup from each tile the player reaches into.
void collectPowerups(PlayerModel& player, const Overlaps& overlaps) {
    LevelModel& level = *player.level;
    if (level.powerupCount == 0) {
        return;
    }
    for (int32_t dy = overlaps.up ? -1 : 0; dy <= (overlaps.down ? 1 : 0); dy++) {
        for (int32_t dx = overlaps.left ? -1 : 0; dx <= (overlaps.right ? 1 : 0); dx++) {
            const int32_t index =
                LevelModel_getPowerupByLocation(level, player.tileX + dx, player.tileY + dy);
            if (index < 0) {
                continue;
            }
            const int32_t type = level.powerups[index].type;
            switch (type) {
            case POWERUP_TYPE_HEART:
                if (player.lives < LIVES_MAX) {
                    player.lives++;
                }
                SoundSink_play("heart");
                break;
            case POWERUP_TYPE_GEM:
                SoundSink_play("gem");
                break;
            case POWERUP_TYPE_KEY:
                player.keys++;
                SoundSink_play("key");
                break;
            default:
                break;
            }
            player.levelPoints = static_cast<uint16_t>(player.levelPoints + getPowerupPointValue(type));
            LevelModel_removePowerupAtIndex(level, index);
        }
    }
}

Block* touchedBlockAt(LevelModel& level, const TouchedBlock& touched) {
    return blockAtTile(level, touched.tileX, touched.tileY);
}

bool inRange(uint8_t state, uint8_t first) {
    return state >= first && state <= first + 3;
}

// The next frame of a four-frame cycle starting at first.
uint8_t nextFrame(uint8_t state, uint8_t first) {
    return static_cast<uint8_t>(first + (state - first + 1) % 4);
}

void setState(PlayerModel& player, uint8_t state) {
    player.animationState = state;
    player.animationCounter = 0;
}

} // namespace

// ---- Creation ----

PlayerModel::PlayerModel(LevelModel& level)
    : tileX(level.playerStartX), tileY(level.playerStartY),
      x(static_cast<float>(TILE_SIZE * static_cast<int64_t>(level.playerStartX) + HALF_TILE_SIZE)),
      y(static_cast<float>(TILE_SIZE * static_cast<int64_t>(level.playerStartY) + HALF_TILE_SIZE)),
      level(&level) {}

std::unique_ptr<PlayerModel> PlayerModel_create(LevelModel& level) {
    return std::make_unique<PlayerModel>(level);
}

bool PlayerModel_init(PlayerModel& player, LevelModel& level) {
    player = PlayerModel(level);
    return true;
}

void PlayerModel::update() {
    PlayerModel_update(*this);
}
void PlayerModel::startMovingLeft() {
    PlayerModel_startMovingLeft(*this);
}
void PlayerModel::startMovingRight() {
    PlayerModel_startMovingRight(*this);
}
void PlayerModel::startMovingDown() {
    PlayerModel_startMovingDown(*this);
}
void PlayerModel::startMovingUp() {
    PlayerModel_startMovingUp(*this);
}
void PlayerModel::stopMovingLeft() {
    PlayerModel_stopMovingLeft(*this);
}
void PlayerModel::stopMovingRight() {
    PlayerModel_stopMovingRight(*this);
}
void PlayerModel::stopMovingDown() {
    PlayerModel_stopMovingDown(*this);
}
void PlayerModel::stopMovingUp() {
    PlayerModel_stopMovingUp(*this);
}
void PlayerModel::jump() {
    PlayerModel_jump(*this);
}
void PlayerModel::action() {
    PlayerModel_action(*this);
}
void PlayerModel::setAnimationState(int32_t event) {
    PlayerModel_setAnimationState(*this, event);
}
const char* PlayerModel::getSpriteName() const {
    return PlayerModel_getSpriteName(*this);
}

// ---- Movement operations ----

void PlayerModel_startMovingLeft(PlayerModel& player) {
    player.onLadder = false;
    player.velocityX = -WALK_SPEED;
}

void PlayerModel_startMovingRight(PlayerModel& player) {
    player.onLadder = false;
    player.velocityX = WALK_SPEED;
}

void PlayerModel_startMovingDown(PlayerModel& player) {
    if (player.onLadder) {
        player.velocityY = CLIMB_SPEED;
        return;
    }
    if (player.velocityX == 0.0f && player.velocityY == 0.0f) {
        PlayerModel_setAnimationState(player, ANIMATION_EVENT_FACE_FRONT);
    }
    player.climbIntent = 1;
}

void PlayerModel_startMovingUp(PlayerModel& player) {
    if (player.onLadder) {
        player.velocityY = -CLIMB_SPEED;
        return;
    }
    if (player.velocityX == 0.0f && player.velocityY == 0.0f) {
        PlayerModel_setAnimationState(player, ANIMATION_EVENT_FACE_BACK);
    }
    player.climbIntent = -1;
}

void PlayerModel_stopMovingLeft(PlayerModel& player) {
    if (player.velocityX < 0.0f) {
        player.velocityX = 0.0f;
    }
}

void PlayerModel_stopMovingRight(PlayerModel& player) {
    if (player.velocityX > 0.0f) {
        player.velocityX = 0.0f;
    }
}

void PlayerModel_stopMovingDown(PlayerModel& player) {
    player.climbIntent = 0;
    if (player.onLadder) {
        player.velocityY = 0.0f;
    }
}

void PlayerModel_stopMovingUp(PlayerModel& player) {
    player.climbIntent = 0;
    if (player.onLadder) {
        player.velocityY = 0.0f;
    }
}

void PlayerModel_jump(PlayerModel& player) {
    player.jumpBuffer = JUMP_BUFFER_TICKS;
}

void PlayerModel_action(PlayerModel& player) {
    LevelModel& level = *player.level;
    Block* own = blockAtTile(level, player.tileX, player.tileY);
    if (own == nullptr) {
        return;
    }
    if (own->type == BLOCK_TYPE_SWITCH) {
        LevelModel_switchBlocks(level, own->switchID);
        SoundSink_play("switch");
        return;
    }
    if (own->type != BLOCK_TYPE_TELEPORT) {
        return;
    }
    // Round the ring from the slot after this one; the last partner met is where the player goes, which
    // is the previous teleport of the ring in slot order.
    const int32_t ownSlot = player.tileX + LEVEL_WIDTH * player.tileY;
    int32_t destination = -1;
    for (int32_t offset = 1; offset < BLOCK_COUNT; offset++) {
        const int32_t slot = (ownSlot + offset) % BLOCK_COUNT;
        const Block& block = level.blocks[slot];
        if (block.type == BLOCK_TYPE_TELEPORT && block.teleportID == own->teleportID) {
            destination = slot;
        }
    }
    if (destination >= 0) {
        player.tileX = destination % LEVEL_WIDTH;
        player.tileY = destination / LEVEL_WIDTH;
        player.x = static_cast<float>(TILE_SIZE * player.tileX + HALF_TILE_SIZE);
        player.y = static_cast<float>(TILE_SIZE * player.tileY + HALF_TILE_SIZE);
    }
    SoundSink_play("teleport");
}

// ---- Animation ----

void PlayerModel_update(PlayerModel& player) {
    // A pending jump.
    if (player.jumpBuffer > 0) {
        bool jumped = false;
        bool dropped = false;
        if (player.onLadder) {
            SoundSink_play("land");
            player.onLadder = false;
            player.velocityY = JUMP_SPEED;
            jumped = true;
        } else if (player.standingBlock != nullptr) {
            if (player.standingBlock->type == BLOCK_TYPE_SAND) {
                dropped = true;
            } else {
                SoundSink_play("land");
                player.velocityY =
                    player.standingBlock->type == BLOCK_TYPE_STICKY ? STICKY_JUMP_SPEED : JUMP_SPEED;
                leaveBlock(player.standingBlock);
                jumped = true;
            }
        } else {
            // In the air: a jump pressed shortly before landing still happens on landing.
            player.jumpBuffer--;
        }
        if (jumped) {
            player.standingBlock = nullptr;
            PlayerModel_setAnimationState(player, ANIMATION_EVENT_JUMP);
        }
        if (jumped || dropped) {
            player.jumpBuffer = JUMP_NONE;
        }
    }

    // The animation frame.
    const int64_t frameTicks = player.inWater ? 10 : 5;
    if (player.animationCounter < frameTicks) {
        return;
    }
    const uint8_t state = player.animationState;
    if (inRange(state, PLAYER_ANIMATION_STATE_CLIMB_FIRST)) {
        // The climbing frames only change while the player moves along the ladder.
        if (player.velocityY != 0.0f) {
            player.animationState = nextFrame(state, PLAYER_ANIMATION_STATE_CLIMB_FIRST);
        }
    } else if (inRange(state, PLAYER_ANIMATION_STATE_WALK_LEFT_FIRST)) {
        player.animationState = nextFrame(state, PLAYER_ANIMATION_STATE_WALK_LEFT_FIRST);
    } else if (inRange(state, PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST)) {
        player.animationState = nextFrame(state, PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST);
    }
    player.animationCounter = 0;
}

void PlayerModel_setAnimationState(PlayerModel& player, int32_t event) {
    const uint8_t state = player.animationState;
    switch (event) {
    case ANIMATION_EVENT_STOP:
        if (inRange(state, PLAYER_ANIMATION_STATE_CLIMB_FIRST)) {
            setState(player, PLAYER_ANIMATION_STATE_BACK);
        } else if (inRange(state, PLAYER_ANIMATION_STATE_WALK_LEFT_FIRST) ||
                   state == PLAYER_ANIMATION_STATE_JUMP_LEFT) {
            setState(player, PLAYER_ANIMATION_STATE_LEFT);
        } else if (inRange(state, PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST) ||
                   state == PLAYER_ANIMATION_STATE_JUMP_RIGHT) {
            setState(player, PLAYER_ANIMATION_STATE_RIGHT);
        } else if (state == PLAYER_ANIMATION_STATE_JUMP_FRONT) {
            setState(player, PLAYER_ANIMATION_STATE_FRONT);
        } else if (state == PLAYER_ANIMATION_STATE_JUMP_BACK) {
            setState(player, PLAYER_ANIMATION_STATE_BACK);
        }
        break;
    case ANIMATION_EVENT_WALK_LEFT:
        if (!inRange(state, PLAYER_ANIMATION_STATE_WALK_LEFT_FIRST)) {
            setState(player, PLAYER_ANIMATION_STATE_WALK_LEFT_FIRST);
        }
        break;
    case ANIMATION_EVENT_WALK_RIGHT:
        if (!inRange(state, PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST)) {
            setState(player, PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST);
        }
        break;
    case ANIMATION_EVENT_CLIMB:
        if (!inRange(state, PLAYER_ANIMATION_STATE_CLIMB_FIRST)) {
            setState(player, PLAYER_ANIMATION_STATE_CLIMB_FIRST);
        }
        break;
    case ANIMATION_EVENT_JUMP:
        if (state == PLAYER_ANIMATION_STATE_FRONT) {
            setState(player, PLAYER_ANIMATION_STATE_JUMP_FRONT);
        } else if (state == PLAYER_ANIMATION_STATE_BACK ||
                   inRange(state, PLAYER_ANIMATION_STATE_CLIMB_FIRST)) {
            setState(player, PLAYER_ANIMATION_STATE_JUMP_BACK);
        } else if (state == PLAYER_ANIMATION_STATE_LEFT ||
                   inRange(state, PLAYER_ANIMATION_STATE_WALK_LEFT_FIRST)) {
            setState(player, PLAYER_ANIMATION_STATE_JUMP_LEFT);
        } else if (state == PLAYER_ANIMATION_STATE_RIGHT ||
                   inRange(state, PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST)) {
            setState(player, PLAYER_ANIMATION_STATE_JUMP_RIGHT);
        }
        break;
    case ANIMATION_EVENT_FACE_FRONT:
        setState(player, PLAYER_ANIMATION_STATE_FRONT);
        break;
    case ANIMATION_EVENT_FACE_BACK:
        setState(player, PLAYER_ANIMATION_STATE_BACK);
        break;
    default:
        break;
    }
}

const char* PlayerModel_getSpriteName(const PlayerModel& player) {
    static const char* const names[] = {
        "player_front",        "player_back",         "player_left",         "player_right",
        "player_climb_1",      "player_climb_2",      "player_climb_3",      "player_climb_2",
        "player_walk_left_1",  "player_walk_left_2",  "player_walk_left_3",  "player_walk_left_2",
        "player_walk_right_1", "player_walk_right_2", "player_walk_right_3", "player_walk_right_2",
        "player_jump_left",    "player_jump_right",   "player_jump_front",   "player_jump_back",
    };
    const uint8_t state = player.animationState;
    return state < sizeof(names) / sizeof(names[0]) ? names[state] : names[0];
}

// ---- The player step ----

PlayerStepOutcome PlayerModel_step(PlayerModel& player, int32_t& tickCount) {
    return PlayerModel_stepSlots(player, tickCount, nullptr, 0);
}

PlayerStepOutcome PlayerModel_stepSlots(PlayerModel& player, int32_t& tickCount, const int16_t* stepSlots,
                                        int32_t stepSlotCount) {
    LevelModel& level = *player.level;

    // Move: half speed in water, half again across sticky blocks.
    float speedX = player.velocityX;
    if (player.inWater) {
        speedX /= 2.0f;
    }
    const float stickiness = isType(player.standingBlock, BLOCK_TYPE_STICKY) ? 2.0f : 1.0f;
    player.x += speedX / stickiness;
    float speedY = player.velocityY;
    if (player.inWater) {
        speedY /= 2.0f;
    }
    player.y += speedY;

    // The level moves on by a tick.
    tickCount = static_cast<int32_t>(static_cast<uint32_t>(tickCount) + 1u);
    const uint32_t tick = static_cast<uint32_t>(tickCount);
    // The simulation indexes the free-moving blocks once; the player's searches below use the same index.
    PhysicsScope scope(level, player, tick, false);
    scope.stepSlots = stepSlots;
    scope.stepSlotCount = stepSlotCount;
    LevelModel_updateInScope(scope);

    // The player stays within the level's sides; the top and bottom end the level.
    constexpr float leftmost = PLAYER_HALF_WIDTH;
    constexpr float rightmost = LEVEL_PIXEL_WIDTH - PLAYER_HALF_WIDTH;
    if (player.x < leftmost) {
        player.x = leftmost;
    }
    if (player.x > rightmost) {
        player.x = rightmost;
    }
    if (player.y < PLAYER_HALF_HEIGHT) {
        return PLAYER_STEP_OUTCOME_TOP_REACHED;
    }
    if (player.y > LEVEL_PIXEL_HEIGHT + PLAYER_HALF_HEIGHT) {
        return PLAYER_STEP_OUTCOME_FELL_OUT;
    }

    // Speeds from the held directions.
    PlayerModel_update(player);
    Block* const previousStandingBlock = player.standingBlock;

    // The tile the player is in, and the neighbours it reaches into.
    updateTile(player);
    Overlaps overlaps = computeOverlaps(player);

    // Ground, walls and ceiling.
    if (player.velocityY >= 0.0f) {
        resolveGround(scope, overlaps);
    }
    resolveWalls(scope, overlaps);
    if (player.velocityY < 0.0f) {
        resolveRising(scope, overlaps);
    }

    // Ladders and powerups, from the tile the player has come to.
    updateTile(player);
    resolveLadder(scope, overlaps);
    collectPowerups(player, overlaps);

    // Block effects; the touched blocks latest first.
    if (player.standingBlock != previousStandingBlock) {
        leaveBlock(previousStandingBlock);
        enterBlock(player, player.standingBlock);
        if (player.standingBlock != nullptr &&
            touchBlock(player, *player.standingBlock) == TOUCH_RESULT_DEADLY) {
            return PLAYER_STEP_OUTCOME_KILLED;
        }
    }
    while (player.numberOfTouchedBlocks > 0) {
        player.numberOfTouchedBlocks--;
        Block* touched = touchedBlockAt(level, player.touchedBlocks[player.numberOfTouchedBlocks]);
        if (touched != nullptr && touchBlock(player, *touched) == TOUCH_RESULT_DEADLY) {
            return PLAYER_STEP_OUTCOME_KILLED;
        }
    }

    // Water and breath.
    player.inWater = player.y > LEVEL_PIXEL_HEIGHT - level.waterLevel;
    player.animationCounter++;
    if (player.inWater) {
        player.breath--;
        if (player.breath <= 0) {
            return PLAYER_STEP_OUTCOME_KILLED;
        }
    } else {
        if (player.breath <= BREATH_SOUND_LIMIT) {
            SoundSink_play("breath");
        }
        player.breath = PLAYER_BREATH_MAX;
    }

    // The animation that fits what the player now does.
    if (player.onLadder) {
        PlayerModel_setAnimationState(player, ANIMATION_EVENT_CLIMB);
    } else if (player.standingBlock != nullptr) {
        if (player.velocityX < 0.0f) {
            PlayerModel_setAnimationState(player, ANIMATION_EVENT_WALK_LEFT);
        } else if (player.velocityX > 0.0f) {
            PlayerModel_setAnimationState(player, ANIMATION_EVENT_WALK_RIGHT);
        } else {
            PlayerModel_setAnimationState(player, ANIMATION_EVENT_STOP);
        }
    } else {
        PlayerModel_setAnimationState(player, ANIMATION_EVENT_JUMP);
    }
    return PLAYER_STEP_OUTCOME_NONE;
}
