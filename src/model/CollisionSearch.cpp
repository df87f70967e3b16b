#include "model/Collision.h"

#include "model/CollisionInternal.h"
#include "model/PlayerModel.h"

// ---- Obstacle search ----

namespace {

// Where a search looks: the mover's candidate rectangle, its home tile, and which neighbours of the home
// tile the candidate reaches into.
struct SearchArea {
    PixelRect candidate;
    int32_t homeX = 0;
    int32_t homeY = 0;
    bool leftFlag = false;
    bool rightFlag = false;
    bool upFlag = false;
    bool downFlag = false;
};

// A block mover's rectangle where it would be after moving distance in direction, narrowed to its centre
// line for centreOnly. Answers false when that leaves the level sideways. left and top get the edges
// before narrowing, from which the home tile is found.
bool blockCandidate(const Block& mover, int32_t direction, float distance, bool centreOnly,
                    PixelRect& candidate, float& left, float& top) {
    candidate = blockRect(mover);
    PixelPoint centre = blockCentre(mover);
    switch (direction) {
    case DIRECTION_LEFT:
        candidate.xMin -= distance;
        candidate.xMax -= distance;
        centre.x -= distance;
        break;
    case DIRECTION_RIGHT:
        candidate.xMin += distance;
        candidate.xMax += distance;
        centre.x += distance;
        break;
    case DIRECTION_UP:
        candidate.yMin -= distance;
        candidate.yMax -= distance;
        break;
    case DIRECTION_DOWN:
        candidate.yMin += distance;
        candidate.yMax += distance;
        break;
    default:
        break;
    }
    left = candidate.xMin;
    top = candidate.yMin;
    if (centreOnly) {
        candidate.xMin = static_cast<float>(static_cast<double>(centre.x) - 0.1);
        candidate.xMax = static_cast<float>(static_cast<double>(centre.x) + 0.1);
    }
    return !(candidate.xMin < 0.0f || candidate.xMax > LEVEL_PIXEL_WIDTH);
}

// The home tile of a block candidate whose unnarrowed rectangle starts at (left, top), and the neighbours
// it reaches into, from its position inside a tile in quarter pixels (remainders of 16-bit values,
// negative left of or above the level).
void blockHome(float left, float top, SearchArea& area) {
    const int32_t quarterX = static_cast<int16_t>(truncToInt32(4.0f * left)) % 64;
    const int32_t quarterY = static_cast<int16_t>(truncToInt32(4.0f * top)) % 64;
    const float cellX = (left + HALF_TILE_SIZE) / TILE_SIZE;
    const float cellY = (top + HALF_TILE_SIZE) / TILE_SIZE;
    area.leftFlag = cellX > 0.0f && quarterX > 31;
    area.rightFlag = cellX < LEVEL_WIDTH - 1 && quarterX <= 32;
    area.upFlag = cellY > 0.0f && quarterY > 31;
    area.downFlag = cellY < LEVEL_HEIGHT - 1 && quarterY <= 32;
    area.homeX = truncToInt32(cellX);
    area.homeY = truncToInt32(cellY);
}

// The player is tested where it stands, from its own tile; the flags look ahead by the distance (upwards,
// back by the player's horizontal speed).
void playerHome(const PlayerModel& player, int32_t direction, float distance, SearchArea& area) {
    area.homeX = player.tileX;
    area.homeY = player.tileY;
    float aheadX = player.x;
    float aheadY = player.y;
    switch (direction) {
    case DIRECTION_LEFT:
        aheadX = player.x - distance;
        break;
    case DIRECTION_RIGHT:
        aheadX = player.x + distance;
        break;
    case DIRECTION_UP:
        aheadX = player.x - player.velocityX;
        aheadY = player.y - distance;
        break;
    default:
        aheadY = player.y + distance;
        break;
    }
    const float inTileX = aheadX - static_cast<float>(TILE_SIZE * area.homeX);
    const float inTileY = aheadY - static_cast<float>(TILE_SIZE * area.homeY);
    area.leftFlag = area.homeX > 0 && inTileX < PLAYER_HALF_WIDTH;
    area.rightFlag = area.homeX < LEVEL_WIDTH - 1 && inTileX > TILE_SIZE - PLAYER_HALF_WIDTH;
    area.upFlag = area.homeY > 0 && inTileY < HALF_TILE_SIZE;
    area.downFlag = area.homeY < LEVEL_HEIGHT - 1 && inTileY > HALF_TILE_SIZE;
}

// The obstacles found so far, and the room for them.
struct ObstacleList {
    Block** entries;
    int16_t count;
    int16_t maxCount;

    // Answers true when the list is full.
    bool add(Block* block) {
        entries[count++] = block;
        return count >= maxCount;
    }
    bool contains(const Block* block) const {
        for (int32_t index = 0; index < count; index++) {
            if (entries[index] == block) {
                return true;
            }
        }
        return false;
    }
};

// The player meets edges that just touch; blocks only what they move into.
bool hits(const SearchArea& area, const PixelRect& other, int32_t direction, bool moverIsPlayer) {
    return inContact(area.candidate, other, direction, moverIsPlayer);
}

// At most one slot-bound obstacle: of the slot straight ahead and the two beside it that the candidate
// reaches into, the first solid one (that is not the mover) is the only one tested. Answers true when that
// fills the list.
bool findSlotObstacle(const PhysicsScope& scope, const Block* mover, int32_t direction,
                      const SearchArea& area, ObstacleList& list) {
    int32_t aheadX = area.homeX;
    int32_t aheadY = area.homeY;
    bool aheadFlag = false;
    bool firstSideFlag = false;
    bool secondSideFlag = false;
    int32_t sideX = 0; // step from the slot ahead to its side slots
    int32_t sideY = 0;
    switch (direction) {
    case DIRECTION_LEFT:
        aheadX = area.homeX - 1;
        aheadFlag = area.leftFlag;
        firstSideFlag = area.upFlag;
        secondSideFlag = area.downFlag;
        sideY = 1;
        break;
    case DIRECTION_RIGHT:
        aheadX = area.homeX + 1;
        aheadFlag = area.rightFlag;
        firstSideFlag = area.upFlag;
        secondSideFlag = area.downFlag;
        sideY = 1;
        break;
    case DIRECTION_UP:
        aheadY = area.homeY - 1;
        aheadFlag = area.upFlag;
        firstSideFlag = area.leftFlag;
        secondSideFlag = area.rightFlag;
        sideX = 1;
        break;
    default:
        aheadY = area.homeY + 1;
        aheadFlag = area.downFlag;
        firstSideFlag = area.leftFlag;
        secondSideFlag = area.rightFlag;
        sideX = 1;
        break;
    }
    if (!aheadFlag) {
        return false;
    }
    LevelModel& level = scope.level;
    Block* const slots[3] = {
        blockAtTile(level, aheadX, aheadY),
        firstSideFlag ? blockAtTile(level, aheadX - sideX, aheadY - sideY) : nullptr,
        secondSideFlag ? blockAtTile(level, aheadX + sideX, aheadY + sideY) : nullptr,
    };
    for (Block* slot : slots) {
        if (slot == nullptr || slot == mover || !isBlockSolid(*slot, scope.tick, level.waterLevel)) {
            continue;
        }
        return hits(area, blockRect(*slot), direction, mover == nullptr) && list.add(slot);
    }
    return false;
}

// Free-moving obstacles in a window of tiles ahead (rows outer), each recorded once.
void findFreeObstacles(const PhysicsScope& scope, const Block* mover, int32_t direction,
                       const SearchArea& area, bool thinFreeBlocks, ObstacleList& list) {
    int32_t firstColumn = area.homeX - 1;
    int32_t lastColumn = area.homeX + 1;
    int32_t firstRow = area.homeY - 1;
    int32_t lastRow = area.homeY + 1;
    switch (direction) {
    case DIRECTION_LEFT:
        lastColumn = area.leftFlag ? area.homeX - 1 : area.homeX;
        break;
    case DIRECTION_RIGHT:
        firstColumn = area.rightFlag ? area.homeX + 1 : area.homeX;
        break;
    case DIRECTION_UP:
        lastRow = area.upFlag ? area.homeY - 1 : area.homeY;
        break;
    default:
        firstRow = area.downFlag ? area.homeY + 1 : area.homeY;
        break;
    }
    const bool moverIsPlayer = mover == nullptr;
    PhysicsScope_forEachFreeBlock(scope, firstColumn, lastColumn, firstRow, lastRow, [&](Block& block) {
        if (&block == mover) {
            return false;
        }
        PixelRect rect = blockRect(block);
        if (thinFreeBlocks && isPushableBlockType(block.type)) {
            // Riders are carried only when their centre line rests on the carrier.
            rect.xMin = block.x;
            rect.xMax = block.x;
        }
        return hits(area, rect, direction, moverIsPlayer) && !list.contains(&block) && list.add(&block);
    });
}

} // namespace

int16_t PhysicsScope_detectCollision(PhysicsScope& scope, Block* mover, int32_t direction, Block** obstacles,
                                     float distance, int16_t maxCount, bool centreOnly, bool thinFreeBlocks) {
    const PlayerModel& player = scope.player;
    const PixelRect playerBox = playerRect(player);
    SearchArea area;
    ObstacleList list{obstacles, 0, maxCount};
    if (mover != nullptr) {
        float left = 0.0f;
        float top = 0.0f;
        if (!blockCandidate(*mover, direction, distance, centreOnly, area.candidate, left, top)) {
            return -1;
        }
        if (!isValidDirection(direction) || maxCount <= 0) {
            return 0;
        }
        // The player is an obstacle too; a block moving sideways only pushes the player with a top edge
        // above the player's centre.
        if (inContact(area.candidate, playerBox, direction, true) &&
            (!isHorizontal(direction) || area.candidate.yMin < player.y) && list.add(nullptr)) {
            return list.count;
        }
        blockHome(left, top, area);
    } else {
        area.candidate = playerBox;
        if (area.candidate.xMin < 0.0f || area.candidate.xMax > LEVEL_PIXEL_WIDTH ||
            area.candidate.yMin < 0.0f || area.candidate.yMax > LEVEL_PIXEL_HEIGHT) {
            return -1;
        }
        if (!isValidDirection(direction) || maxCount <= 0) {
            return 0;
        }
        playerHome(player, direction, distance, area);
    }
    if (area.homeX < 0 || area.homeX >= LEVEL_WIDTH || area.homeY < 0 || area.homeY >= LEVEL_HEIGHT) {
        return 0;
    }
    if (findSlotObstacle(scope, mover, direction, area, list)) {
        return list.count;
    }
    findFreeObstacles(scope, mover, direction, area, thinFreeBlocks, list);
    return list.count;
}

int16_t detectCollision(LevelModel& level, PlayerModel& player, uint32_t tick, Block* mover,
                        int32_t direction, Block** obstacles, float distance, int16_t maxCount,
                        bool centreOnly, bool thinFreeBlocks) {
    PhysicsScope scope(level, player, tick);
    return PhysicsScope_detectCollision(scope, mover, direction, obstacles, distance, maxCount, centreOnly,
                                        thinFreeBlocks);
}
