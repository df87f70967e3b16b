#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "PhysicsTestSupport.h"
#include "framework/AutoFreePool.h"

using namespace physics_test;

namespace {

constexpr float START_Y = 28 * 16 + 8; // the default start tile is (16, 28)

// Runs a replay after adjusting the freshly set-up player.
ReplayTrace runWithPlayer(const LevelModel& level, const std::string& text, int32_t maxSteps,
                          void (*adjust)(PlayerModel& player)) {
    ReplayTrace run;
    Replay replay;
    std::string error;
    EXPECT_TRUE(Replay_parse(text, replay, error)) << error;
    run.runner = ReplayRunner_create(level, replay);
    adjust(*run.runner->player);
    AudioManager_clearPlayedSounds();
    run.result = ReplayRunner_run(*run.runner, maxSteps, recordStep, &run);
    return run;
}

TEST(PlayerModel, StartsAtItsTile) {
    auto level = makeLevel(3, 7);
    PlayerModel player(*level);
    EXPECT_EQ(player.tileX, 3);
    EXPECT_EQ(player.tileY, 7);
    EXPECT_EQ(player.x, 56.0f);
    EXPECT_EQ(player.y, 120.0f);
    EXPECT_EQ(player.breath, 900);
    EXPECT_EQ(player.lives, 3);
    EXPECT_EQ(player.level, level.get());
    EXPECT_STREQ(player.getSpriteName(), "player_front");
}

TEST(PlayerModel, JumpFromStoneRisesThirtyFourPixels) {
    auto level = makeLevel();
    const ReplayTrace run = runReplay(*level, "0 +jump\n", 40);
    EXPECT_EQ(run.after(1).sounds, std::vector<std::string>{"land"});
    EXPECT_EQ(run.after(1).velocityY, -4.0f); // gravity already took its first quarter
    EXPECT_EQ(run.after(1).y, START_Y);
    EXPECT_EQ(run.after(1).standing, -1);
    float highest = START_Y;
    for (const Snapshot& snapshot : run.steps) {
        highest = std::min(highest, snapshot.y);
    }
    EXPECT_EQ(highest, START_Y - 34.0f);
    EXPECT_EQ(run.after(17).y, START_Y - 34.0f);
    EXPECT_EQ(run.after(40).y, START_Y);
    EXPECT_EQ(run.after(40).standing, 16 + 32 * 29);
    EXPECT_EQ(run.countSound("land"), 2);
}

TEST(PlayerModel, StickyBlocksLowerJumpsAndSandPreventsThem) {
    auto sticky = makeLevel();
    place(*sticky, 16, 29, BLOCK_TYPE_STICKY);
    EXPECT_EQ(runReplay(*sticky, "0 +jump\n", 1).after(1).velocityY, -3.1875f + 0.25f);

    auto sand = makeLevel();
    place(*sand, 16, 29, BLOCK_TYPE_SAND);
    const ReplayTrace run = runReplay(*sand, "0 +jump\n", 10);
    EXPECT_EQ(run.after(10).y, START_Y);
    EXPECT_EQ(run.countSound("land"), 0);
    EXPECT_EQ(run.runner->player->jumpBuffer, -1); // the request is dropped, not kept
}

TEST(PlayerModel, JumpPressedShortlyBeforeLandingHappensOnLanding) {
    auto level = makeLevel(16, 24); // falls 4 rows onto the floor
    const ReplayTrace fall = runReplay(*level, "0 +left\n0 -left\n", 40);
    int32_t landing = 0;
    for (const Snapshot& snapshot : fall.steps) {
        if (landing == 0 && snapshot.standing >= 0) {
            landing = snapshot.step;
        }
    }
    ASSERT_GT(landing, 5);
    const auto jumpAt = [&](int32_t step) {
        return runReplay(*level, "0 +left\n0 -left\n" + std::to_string(step) + " +jump\n", landing + 1)
            .after(landing + 1)
            .velocityY;
    };
    EXPECT_LT(jumpAt(landing - 4), 0.0f); // within the five steps after the press
    EXPECT_EQ(jumpAt(landing - 5), 0.0f); // forgotten
}

struct WalkCase {
    const char* name;
    int32_t floor;
    float water;
    float speed;
};

TEST(PlayerModel, WalkingSpeeds) {
    const WalkCase cases[] = {
        {"stone", BLOCK_TYPE_STONE, -100.0f, 1.5f},
        {"sticky", BLOCK_TYPE_STICKY, -100.0f, 0.75f},
        {"water", BLOCK_TYPE_STONE, 100.0f, 0.75f},
        {"sticky in water", BLOCK_TYPE_STICKY, 100.0f, 0.375f},
    };
    for (const WalkCase& c : cases) {
        auto level = makeLevel();
        for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
            place(*level, column, 29, c.floor);
        }
        setWater(*level, c.water);
        const ReplayTrace run = runReplay(*level, "0 +right\n", 12);
        EXPECT_EQ(run.after(12).x - run.after(2).x, 10.0f * c.speed) << c.name;
        EXPECT_EQ(run.after(12).y, START_Y) << c.name;
    }
}

TEST(PlayerModel, ClimbingDownFromTheTopOfALadder) {
    auto level = makeLevel(16, 19);
    for (int32_t row = 20; row <= 28; row++) {
        place(*level, 16, row, BLOCK_TYPE_LADDER);
    }
    const ReplayTrace run = runReplay(*level, "0 +down\n5 -down\n8 +down\n20 +left\n", 24);
    // The ladder's top carries the player; holding down grabs it.
    EXPECT_EQ(run.after(2).sounds, std::vector<std::string>{"land"});
    EXPECT_TRUE(run.after(2).onLadder);
    EXPECT_EQ(run.after(2).y, 312.0f);
    EXPECT_EQ(run.after(3).y, 313.5f);
    EXPECT_EQ(run.after(5).y, 316.5f);
    EXPECT_EQ(run.after(7).y, 316.5f); // released: holds on
    EXPECT_EQ(run.after(9).y, 318.0f);
    EXPECT_STREQ(PlayerModel_getSpriteName(*run.runner->player), "player_jump_back");
    // Left lets go: the player falls.
    EXPECT_FALSE(run.after(21).onLadder);
    EXPECT_EQ(run.after(21).velocityX, -1.5f);
    EXPECT_GT(run.after(24).velocityY, run.after(21).velocityY);
}

TEST(PlayerModel, ClimbingUpLeavesTheLadderOnTop) {
    auto level = makeLevel();
    for (int32_t row = 24; row <= 28; row++) {
        place(*level, 16, row, BLOCK_TYPE_LADDER);
    }
    const ReplayTrace run = runReplay(*level, "0 +up\n", 80);
    EXPECT_TRUE(run.after(1).onLadder);
    EXPECT_EQ(run.after(1).velocityY, -1.5f);
    EXPECT_EQ(run.after(3).y, START_Y - 3.0f);
    EXPECT_FALSE(run.after(80).onLadder);
    EXPECT_EQ(run.after(80).y, 23 * 16 + 8.0f); // standing on the ladder's top
    EXPECT_EQ(run.after(80).standing, 16 + 32 * 24);
}

TEST(PlayerModel, DrowningAndCatchingBreath) {
    auto deep = makeLevel();
    setWater(*deep, 100.0f);
    const ReplayTrace drowned = runReplay(*deep, "0 +down\n", 2000);
    EXPECT_EQ(drowned.result.outcome, REPLAY_OUTCOME_KILLED);
    EXPECT_EQ(drowned.result.steps, 900);
    EXPECT_EQ(drowned.after(1).breath, 899);

    // The water sinks by half a pixel per step and leaves the player after 300 or 301 steps.
    for (const auto& [start, submergedSteps, gasps] :
         {std::tuple{174.5f, 300, 0}, std::tuple{175.0f, 301, 1}}) {
        auto level = makeLevel();
        setWater(*level, start, -0.5f);
        const ReplayTrace run = runReplay(*level, "0 +down\n", 310);
        EXPECT_TRUE(run.after(submergedSteps).inWater);
        EXPECT_EQ(run.after(submergedSteps).breath, 900 - submergedSteps);
        EXPECT_FALSE(run.after(submergedSteps + 1).inWater);
        EXPECT_EQ(run.after(submergedSteps + 1).breath, 900);
        EXPECT_EQ(run.countSound("breath"), gasps) << start;
    }
}

TEST(PlayerModel, KeysOpenLockedBlocks) {
    auto level = makeLevel(10, 28);
    addPowerup(*level, POWERUP_TYPE_KEY, 12, 28);
    addPowerup(*level, POWERUP_TYPE_KEY, 13, 28);
    place(*level, 16, 28, BLOCK_TYPE_LOCKED);
    place(*level, 17, 28, BLOCK_TYPE_LOCKED);
    place(*level, 18, 28, BLOCK_TYPE_LOCKED);
    const ReplayTrace run = runReplay(*level, "0 +right\n", 100);
    EXPECT_EQ(run.countSound("key"), 2);
    EXPECT_EQ(run.countSound("open_door"), 2);
    EXPECT_EQ(run.after(100).keys, 0);
    EXPECT_EQ(run.after(100).levelPoints, 20);
    EXPECT_EQ(run.level().powerupCount, 0u);
    EXPECT_EQ(blockAt(run.level(), 16, 28).type, BLOCK_TYPE_NONE);
    EXPECT_EQ(blockAt(run.level(), 17, 28).type, BLOCK_TYPE_NONE);
    EXPECT_EQ(blockAt(run.level(), 18, 28).type, BLOCK_TYPE_LOCKED);
    EXPECT_EQ(run.after(100).x, 18 * 16 - 4.0f); // against the third one
}

TEST(PlayerModel, SwitchesToggleSwitchableBlocks) {
    for (bool useSwitch : {false, true}) {
        auto level = makeLevel(10, 28);
        place(*level, 10, 28, BLOCK_TYPE_SWITCH).switchID = 3;
        Block& door = place(*level, 12, 28, BLOCK_TYPE_SWITCHABLE);
        door.switchIDs[5] = 3;
        door.on = true;
        const ReplayTrace run = runReplay(*level, useSwitch ? "0 +action\n0 +right\n" : "0 +right\n", 30);
        EXPECT_EQ(run.countSound("switch"), useSwitch ? 1 : 0);
        EXPECT_EQ(run.after(30).x, useSwitch ? 168.0f + 45.0f : 188.0f);
    }
}

TEST(PlayerModel, TeleportsGoRoundTheirRing) {
    auto level = makeLevel();
    for (int32_t slot : {10, 500, 900}) {
        place(*level, slot % 32, slot / 32, BLOCK_TYPE_TELEPORT).teleportID = 4;
    }
    place(*level, 3, 3, BLOCK_TYPE_TELEPORT).teleportID = 5;
    PlayerModel player(*level);
    player.velocityX = 1.5f;
    const std::pair<int32_t, int32_t> hops[] = {{500, 10}, {10, 900}, {900, 500}};
    for (const auto& [from, to] : hops) {
        player.tileX = from % 32;
        player.tileY = from / 32;
        AudioManager_clearPlayedSounds();
        PlayerModel_action(player);
        EXPECT_EQ(player.tileX + 32 * player.tileY, to) << from;
        EXPECT_EQ(player.x, static_cast<float>(16 * (to % 32) + 8));
        EXPECT_EQ(player.y, static_cast<float>(16 * (to / 32) + 8));
        EXPECT_EQ(AudioManager_playedSounds(), std::vector<std::string>{"teleport"});
    }
    EXPECT_EQ(player.velocityX, 1.5f);
    // A teleport without a partner stays where it is but still sounds.
    player.tileX = 3;
    player.tileY = 3;
    PlayerModel_action(player);
    EXPECT_EQ(player.tileX + 32 * player.tileY, 3 + 32 * 3);
}

TEST(PlayerModel, TrampolineLaunchesTheLandingPlayer) {
    auto level = makeLevel(16, 20);
    place(*level, 16, 27, BLOCK_TYPE_TRAMPOLINE);
    const ReplayTrace run = runReplay(*level, "0 +left\n0 -left\n", 70);
    int32_t landing = 0;
    for (const Snapshot& snapshot : run.steps) {
        if (landing == 0 && !snapshot.sounds.empty()) {
            landing = snapshot.step;
        }
    }
    ASSERT_GT(landing, 0);
    EXPECT_EQ(run.after(landing).sounds, (std::vector<std::string>{"land", "trampoline"}));
    EXPECT_EQ(run.after(landing).y, 27 * 16 - 8.0f);
    EXPECT_EQ(run.after(landing).velocityY, -6.375f);
    EXPECT_EQ(run.after(landing + 1).y, 27 * 16 - 8.0f - 6.375f);
    float highest = 480.0f;
    for (const Snapshot& snapshot : run.steps) {
        highest = std::min(highest, snapshot.y);
    }
    EXPECT_LT(highest, 27 * 16 - 8.0f - 80.0f); // well over the 34 pixels of a jump
}

TEST(PlayerModel, CrumblingBlockGoesWhenLeft) {
    auto level = makeLevel(16, 20);
    place(*level, 16, 21, BLOCK_TYPE_CRUMBLING);
    place(*level, 17, 21, BLOCK_TYPE_STONE);
    const ReplayTrace run = runReplay(*level, "0 +right\n", 8);
    int32_t crumbled = 0;
    for (const Snapshot& snapshot : run.steps) {
        if (crumbled == 0 && !snapshot.sounds.empty()) {
            crumbled = snapshot.step;
        }
    }
    ASSERT_GT(crumbled, 0);
    EXPECT_EQ(run.after(crumbled).sounds, std::vector<std::string>{"crumble"});
    EXPECT_EQ(run.after(crumbled).standing, 17 + 32 * 21);
    EXPECT_EQ(blockAt(run.level(), 16, 21).type, BLOCK_TYPE_NONE);
}

TEST(PlayerModel, PushingABlockMovesItAtHalfSpeed) {
    auto level = makeLevel(10, 28);
    place(*level, 12, 28, BLOCK_TYPE_PUSHABLE);
    const ReplayTrace run = runReplay(*level, "0 +right\n", 30);
    const Block& block = blockAt(run.level(), 12, 28);
    EXPECT_EQ(block.x, 212.75f);
    EXPECT_EQ(run.after(30).x, block.x - 12.0f); // against it
    EXPECT_EQ(run.after(30).x - run.after(20).x, 7.5f);
}

TEST(PlayerModel, DeadlyBlocksAndFireKill) {
    for (int32_t kind : {BLOCK_TYPE_DEADLY, BLOCK_TYPE_FIRE}) {
        auto level = makeLevel();
        place(*level, 18, 28, kind);
        const ReplayTrace run = runReplay(*level, "0 +right\n", 100);
        EXPECT_EQ(run.result.outcome, REPLAY_OUTCOME_KILLED) << kind;
        EXPECT_EQ(run.steps.back().x, 18 * 16 - 4.0f) << kind;
    }
    auto landing = makeLevel(16, 20);
    place(*landing, 16, 24, BLOCK_TYPE_DEADLY);
    EXPECT_EQ(runReplay(*landing, "0 +jump\n", 100).result.outcome, REPLAY_OUTCOME_KILLED);
}

TEST(PlayerModel, LeavingTheLevel) {
    auto top = makeLevel(16, 1);
    place(*top, 16, 2, BLOCK_TYPE_STONE);
    const ReplayTrace up = runReplay(*top, "0 +jump\n", 100);
    EXPECT_EQ(up.result.outcome, REPLAY_OUTCOME_TOP);
    EXPECT_EQ(up.result.steps, 6);

    auto pit = makeLevel();
    blockAt(*pit, 16, 29).type = BLOCK_TYPE_NONE;
    const ReplayTrace down = runReplay(*pit, "0 +left\n0 -left\n", 100);
    EXPECT_EQ(down.result.outcome, REPLAY_OUTCOME_FELL);
    EXPECT_GT(down.steps.back().y, 480.0f);
}

TEST(PlayerModel, HeartsAddLivesUpToTen) {
    auto level = makeLevel();
    addPowerup(*level, POWERUP_TYPE_HEART, 17, 28);
    addPowerup(*level, POWERUP_TYPE_GEM, 20, 28);
    addPowerup(*level, 9, 22, 28); // no such kind: silently taken
    const ReplayTrace run =
        runWithPlayer(*level, "0 +right\n", 60, [](PlayerModel& player) { player.lives = 10; });
    EXPECT_EQ(run.after(60).lives, 10);
    EXPECT_EQ(run.after(60).levelPoints, 250);
    EXPECT_EQ(run.countSound("heart"), 1);
    EXPECT_EQ(run.countSound("gem"), 1);
    EXPECT_EQ(run.level().powerupCount, 0u);
}

TEST(PlayerModel, AdjacentPowerupsAreCollectedTogether) {
    auto level = makeLevel();
    addPowerup(*level, POWERUP_TYPE_GEM, 16, 28);
    addPowerup(*level, POWERUP_TYPE_KEY, 17, 28);
    addPowerup(*level, POWERUP_TYPE_KEY, 17, 28); // one per tile and step
    const ReplayTrace run =
        runWithPlayer(*level, "0 +down\n", 2, [](PlayerModel& player) { player.x = 16 * 16 + 13.0f; });
    EXPECT_EQ(run.after(1).sounds, (std::vector<std::string>{"gem", "key"}));
    EXPECT_EQ(run.after(1).levelPoints, 210);
    EXPECT_EQ(run.after(2).levelPoints, 220);
}

TEST(PlayerModel, FacingAndWalkingFrames) {
    auto level = makeLevel();
    const ReplayTrace still = runReplay(*level, "0 +up\n", 3);
    EXPECT_STREQ(PlayerModel_getSpriteName(*still.runner->player), "player_back");
    const ReplayTrace walking = runReplay(*level, "0 +right\n5 +up\n", 8);
    EXPECT_GE(walking.after(8).animationState, PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST);
    EXPECT_LE(walking.after(8).animationState, PLAYER_ANIMATION_STATE_WALK_RIGHT_FIRST + 3);
    const ReplayTrace stopped = runReplay(*level, "0 +left\n3 -left\n", 5);
    EXPECT_STREQ(PlayerModel_getSpriteName(*stopped.runner->player), "player_left");
}

TEST(PlayerModel, AnimationEvents) {
    struct Case {
        uint8_t from;
        int32_t event;
        uint8_t to;
    };
    const Case cases[] = {
        {6, ANIMATION_EVENT_STOP, 1},         {9, ANIMATION_EVENT_STOP, 2},
        {14, ANIMATION_EVENT_STOP, 3},        {16, ANIMATION_EVENT_STOP, 2},
        {17, ANIMATION_EVENT_STOP, 3},        {18, ANIMATION_EVENT_STOP, 0},
        {19, ANIMATION_EVENT_STOP, 1},        {2, ANIMATION_EVENT_STOP, 2},
        {10, ANIMATION_EVENT_WALK_LEFT, 10},  {3, ANIMATION_EVENT_WALK_LEFT, 8},
        {13, ANIMATION_EVENT_WALK_RIGHT, 13}, {0, ANIMATION_EVENT_CLIMB, 4},
        {0, ANIMATION_EVENT_JUMP, 18},        {5, ANIMATION_EVENT_JUMP, 19},
        {8, ANIMATION_EVENT_JUMP, 16},        {15, ANIMATION_EVENT_JUMP, 17},
        {17, ANIMATION_EVENT_JUMP, 17},       {12, ANIMATION_EVENT_FACE_FRONT, 0},
        {12, ANIMATION_EVENT_FACE_BACK, 1},
    };
    auto level = makeLevel();
    PlayerModel player(*level);
    for (const Case& c : cases) {
        player.animationState = c.from;
        player.setAnimationState(c.event);
        EXPECT_EQ(player.animationState, c.to) << int(c.from) << " " << c.event;
    }
    player.animationState = 200;
    EXPECT_STREQ(player.getSpriteName(), "player_front");
    player.animationState = 7;
    EXPECT_STREQ(player.getSpriteName(), "player_climb_2");
}

TEST(PlayerModel, MovingBlockCarriesThePlayerAndTurnsAtAPushableBlock) {
    auto level = makeLevel(10, 19);
    Block& lift = place(*level, 10, 20, BLOCK_TYPE_MOVING);
    lift.direction = DIRECTION_RIGHT;
    lift.speed = 65536;
    place(*level, 12, 20, BLOCK_TYPE_PUSHABLE);
    place(*level, 12, 21, BLOCK_TYPE_STONE);
    place(*level, 13, 21, BLOCK_TYPE_STONE);
    const ReplayTrace run = runReplay(*level, "0 +left\n0 -left\n", 30);
    EXPECT_EQ(run.after(1).standing, 10 + 32 * 20);
    EXPECT_EQ(run.after(16).x, 184.0f); // carried 1 pixel per step
    // At step 17 the block moves the pushable block, turns, and carries the player the new way.
    EXPECT_EQ(run.after(17).x, 183.0f);
    EXPECT_EQ(run.after(30).x, 170.0f);
    EXPECT_EQ(run.after(30).y, 312.0f);
    EXPECT_EQ(blockAt(run.level(), 10, 20).x, 172.0f);
    EXPECT_EQ(blockAt(run.level(), 10, 20).direction, DIRECTION_LEFT);
    EXPECT_EQ(blockAt(run.level(), 12, 20).x, 201.0f);
}

TEST(PlayerModel, FloatingBlockLiftsThePlayerInWater) {
    auto level = makeLevel(16, 27);
    setWater(*level, 200.0f);
    place(*level, 16, 28, BLOCK_TYPE_FLOATING);
    const ReplayTrace run = runReplay(*level, "0 +down\n", 200);
    const Block& raft = blockAt(run.level(), 16, 28);
    // Lifting the player stops the raft each step, so it only ever rises 127/256 pixel at a time.
    EXPECT_EQ(raft.y, 456.0f - 200.0f * 127.0f / 256.0f);
    EXPECT_EQ(run.after(200).y + 16.0f, raft.y); // riding on top
    EXPECT_EQ(run.after(200).standing, 16 + 32 * 28);
}

// A corridor one tile high: the player stands on a stone ledge at (14, 12) under a stone ceiling in row 10
// (lower edge at y 176). To the right a raft floats at rest with its top at raftTop (by default 186, 6
// pixels above the ledge), and beyond it a loose falling block hangs with its top at 180.5. ceilingRow
// moves the ceiling.
std::unique_ptr<LevelModel> makeRaftCorridor(int32_t ceilingRow, float raftTop = 186.0f) {
    auto level = makeLevel(14, 11);
    for (int32_t column = 12; column <= 18; column++) {
        place(*level, column, ceilingRow, BLOCK_TYPE_STONE);
    }
    place(*level, 14, 12, BLOCK_TYPE_STONE);
    place(*level, 15, 12, BLOCK_TYPE_FLOATING).y = raftTop + 8.0f;
    setWater(*level, 480.0f - raftTop);                   // the surface holds the raft where it is
    place(*level, 16, 11, BLOCK_TYPE_FALLING).y = 188.5f; // top at 180.5
    return level;
}

constexpr int32_t RAFT_SLOT = 15 + 32 * 12;
constexpr int32_t HANGING_SLOT = 16 + 32 * 11;

// Each step onto a higher free block lifts the player by less than 8 pixels. Two such steps under the low
// ceiling used to bring the player's centre up to the ceiling's row, from where a jump went through it.
TEST(PlayerModel, FreeBlocksDoNotLiftThePlayerIntoACeiling) {
    auto level = makeRaftCorridor(10);
    // Walking right, jumping as the hanging block comes under the feet.
    const ReplayTrace run = runReplay(*level, "0 +right\n14 -right\n14 +jump\n", 80);
    // Onto the raft: the head goes 6 pixels into the ceiling's slot, as it always has.
    EXPECT_EQ(run.after(4).y, 178.0f);
    EXPECT_EQ(run.after(4).standing, RAFT_SLOT);
    // The hanging block would lift the centre above the ceiling's lower edge: it stops the player instead.
    EXPECT_EQ(run.after(14).x, 252.0f);
    EXPECT_EQ(run.after(14).y, 178.0f);
    EXPECT_EQ(run.after(14).standing, RAFT_SLOT);
    float highest = run.after(1).y;
    for (const Snapshot& step : run.steps) {
        highest = std::min(highest, step.y);
    }
    EXPECT_GT(highest, 176.0f);
    // The jump meets the ceiling (instead of going through it), and the player is back on the raft.
    EXPECT_EQ(run.after(80).y, 178.0f);
    EXPECT_EQ(run.after(80).standing, RAFT_SLOT);
    EXPECT_EQ(blockAt(run.level(), 16, 11).y, 188.5f);
}

// With headroom the same steps lift the player exactly as before.
TEST(PlayerModel, FreeBlocksLiftThePlayerWhereThereIsHeadroom) {
    auto level = makeRaftCorridor(9);
    const ReplayTrace run = runReplay(*level, "0 +right\n16 -right\n", 20);
    EXPECT_EQ(run.after(4).y, 178.0f);
    EXPECT_EQ(run.after(4).standing, RAFT_SLOT);
    EXPECT_EQ(run.after(15).x, 254.5f);
    EXPECT_EQ(run.after(15).y, 172.5f);
    EXPECT_EQ(run.after(15).standing, HANGING_SLOT);
    EXPECT_EQ(run.after(20).y, 172.5f);
}

// The same corridor with a ladder standing on the raft, in slot (15, 11), where the player walks right
// and climbs.
std::unique_ptr<LevelModel> makeRaftCorridorWithLadder(int32_t ceilingRow, float raftTop) {
    auto level = makeRaftCorridor(ceilingRow, raftTop);
    place(*level, 15, 11, BLOCK_TYPE_LADDER);
    return level;
}

constexpr const char* WALK_ONTO_THE_RAFT_AND_CLIMB = "0 +right\n11 -right\n12 +up\n";

// A raft 7 pixels above the ledge used to lift the player's centre to 1 pixel below the ceiling's lower
// edge. The ceiling is looked for only while the centre is below that edge, and grabbing the ladder there
// moved the player up by a climbing step before the next look, so the player climbed up through the
// ceiling (and could then jump through the floor above). Now the raft is no ground: the player stops
// against it on the ledge.
TEST(PlayerModel, FreeBlocksLeaveRoomForAClimbUnderACeiling) {
    auto level = makeRaftCorridorWithLadder(10, 185.0f);
    const ReplayTrace run = runReplay(*level, WALK_ONTO_THE_RAFT_AND_CLIMB, 60);
    ASSERT_EQ(run.steps.size(), 60u);
    for (const Snapshot& step : run.steps) {
        ASSERT_GE(step.y, 176.0f) << "step " << step.step;
    }
    EXPECT_EQ(run.after(4).x, 236.0f);
    EXPECT_EQ(run.after(60).x, 236.0f);
    EXPECT_EQ(run.after(60).y, 184.0f);
    EXPECT_EQ(run.after(60).standing, 14 + 32 * 12);
    EXPECT_EQ(blockAt(run.level(), 15, 12).y, 193.0f);
}

// Lifts that leave the centre a climbing step or more below a ceiling's edge, or that meet no ceiling,
// are unchanged: the player rides the raft and takes the ladder.
TEST(PlayerModel, LiftsWithRoomForAClimbAreUnchanged) {
    struct Case {
        int32_t ceilingRow;
        float raftTop;
        float yAt14;
        float yAt60;
        int32_t standingAt60;
    };
    constexpr int32_t LADDER_SLOT = 15 + 32 * 11;
    const Case cases[] = {
        {10, 186.0f, 184.0f, 178.0f, RAFT_SLOT},  // the climb meets the ceiling, back onto the raft
        {9, 185.0f, 175.5f, 168.0f, LADDER_SLOT}, // up the ladder and onto its top
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ceiling row " << test.ceilingRow << ", raft top " << test.raftTop);
        auto level = makeRaftCorridorWithLadder(test.ceilingRow, test.raftTop);
        const ReplayTrace run = runReplay(*level, WALK_ONTO_THE_RAFT_AND_CLIMB, 60);
        ASSERT_EQ(run.steps.size(), 60u);
        EXPECT_EQ(run.after(4).y, test.raftTop - 8.0f);
        EXPECT_EQ(run.after(4).standing, RAFT_SLOT);
        EXPECT_EQ(run.after(13).velocityY, -1.5f); // on the ladder
        EXPECT_EQ(run.after(14).y, test.yAt14);
        EXPECT_EQ(run.after(60).y, test.yAt60);
        EXPECT_EQ(run.after(60).standing, test.standingAt60);
    }
}

// A carrier (moving block) at (10, 20) going right at speed pixels per step, with the player on it at (10,
// 19), rows 304 to 320. Columns 14 and 15 hold a wall hanging in rows wallRow - 1 and wallRow, left edge at
// x 224; the carrier runs on beneath it. mirrored swaps left and right (column c becomes 31 - c).
std::unique_ptr<LevelModel> makeRideToAWall(float speed, int32_t wallType, int32_t wallRow, bool mirrored) {
    const auto column = [mirrored](int32_t c) { return mirrored ? LEVEL_WIDTH - 1 - c : c; };
    auto level = makeLevel(column(10), 19);
    Block& carrier = place(*level, column(10), 20, BLOCK_TYPE_MOVING);
    carrier.direction = mirrored ? DIRECTION_LEFT : DIRECTION_RIGHT;
    carrier.speed = static_cast<int32_t>(speed * 65536.0f);
    for (int32_t c = 14; c <= 15; c++) {
        place(*level, column(c), wallRow, wallType);
        place(*level, column(c), wallRow - 1, wallType);
    }
    return level;
}

struct RideCase {
    float speed;
    bool walking; // the player walks the way the carrier goes
    bool mirrored;
};

std::string rideReplay(const RideCase& ride) {
    return !ride.walking ? "0 +down\n" : (ride.mirrored ? "0 +left\n" : "0 +right\n");
}

// x as seen from the carrier's side: mirrored runs are turned back.
float unmirrored(float x, bool mirrored) {
    return mirrored ? static_cast<float>(LEVEL_PIXEL_WIDTH) - x : x;
}

// A ride of more than 4 pixels a step (walking included) used to put the player's centre inside the wall's
// column, where the wall phase no longer sees the wall, and the player went through the wall. Now the
// player stops against it, as after a slower ride, and is left behind when the carrier runs on beneath.
TEST(PlayerModel, FastRidesStopAtAWall) {
    const RideCase rides[] = {
        {3.875f, true, false}, {3.875f, true, true}, {4.5f, false, false}, {4.5f, false, true}};
    for (const RideCase& ride : rides) {
        SCOPED_TRACE(testing::Message() << ride.speed << (ride.walking ? " walking" : "")
                                        << (ride.mirrored ? " left" : " right"));
        auto level = makeRideToAWall(ride.speed, BLOCK_TYPE_STONE, 19, ride.mirrored);
        const ReplayTrace run = runReplay(*level, rideReplay(ride), 40);
        ASSERT_EQ(run.steps.size(), 40u);
        for (const Snapshot& step : run.steps) {
            if (step.y - 8.0f < 320.0f) { // beside the wall, not yet fallen below it
                ASSERT_LE(unmirrored(step.x, ride.mirrored), 220.0f) << "step " << step.step;
            }
        }
        EXPECT_EQ(unmirrored(run.after(12).x, ride.mirrored), 220.0f);
        EXPECT_EQ(run.after(12).standing, slotOf(*level, &blockAt(*level, ride.mirrored ? 21 : 10, 20)));
        // Off the carrier's end, down beside the wall.
        EXPECT_EQ(run.after(40).standing, -1);
        EXPECT_GT(run.after(40).y, 330.0f);
    }
    // The wall is touched on the way, as after a slow ride: a deadly one kills where it stands.
    for (const RideCase& ride : rides) {
        auto level = makeRideToAWall(ride.speed, BLOCK_TYPE_DEADLY, 19, ride.mirrored);
        const ReplayTrace run = runReplay(*level, rideReplay(ride), 40);
        EXPECT_EQ(run.result.outcome, REPLAY_OUTCOME_KILLED);
        ASSERT_EQ(run.steps.size(), 12u);
        EXPECT_EQ(unmirrored(run.after(12).x, ride.mirrored), 220.0f);
    }
}

// Rides that never bring the centre into a wall's column move the player exactly as before: a slow ride
// into the wall (the wall phase sets the player back), and a fast ride under a wall that hangs above the
// player's head.
TEST(PlayerModel, RidesThatEnterNoWallColumnAreUnchanged) {
    struct Case {
        RideCase ride;
        int32_t wallRow;
        float xAt20;
        bool onCarrierAt20; // or fallen off it
        float xAt30;
    };
    const Case cases[] = {
        {{2.0f, true, false}, 19, 218.0f, true, 220.0f},
        {{2.0f, true, true}, 19, 218.0f, true, 220.0f},
        {{3.5f, false, false}, 19, 220.0f, false, 220.0f},
        {{3.5f, false, true}, 19, 220.0f, false, 220.0f},
        {{3.875f, true, false}, 18, 256.125f, true, 294.375f},
        {{3.875f, true, true}, 18, 256.125f, true, 294.375f},
    };
    for (const Case& test : cases) {
        const RideCase& ride = test.ride;
        SCOPED_TRACE(testing::Message()
                     << ride.speed << " wall row " << test.wallRow << (ride.mirrored ? " left" : " right"));
        auto level = makeRideToAWall(ride.speed, BLOCK_TYPE_STONE, test.wallRow, ride.mirrored);
        const ReplayTrace run = runReplay(*level, rideReplay(ride), 30);
        ASSERT_EQ(run.steps.size(), 30u);
        const int32_t carrierSlot = slotOf(*level, &blockAt(*level, ride.mirrored ? 21 : 10, 20));
        EXPECT_EQ(unmirrored(run.after(20).x, ride.mirrored), test.xAt20);
        EXPECT_EQ(run.after(20).standing, test.onCarrierAt20 ? carrierSlot : -1);
        EXPECT_EQ(unmirrored(run.after(30).x, ride.mirrored), test.xAt30);
        EXPECT_EQ(run.after(30).y, test.onCarrierAt20 ? 312.0f : 325.75f);
    }
}

} // namespace
