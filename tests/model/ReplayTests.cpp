/*
 * Tests the replay text format and the runner that plays it on a level. Replay_parse and
 * Replay_readFile turn lines of "step +action" or "step -action" into ReplayEvent lists, or into
 * an error that names the line. ReplayRunner_create copies a level and sets up a player at its
 * start, so that ReplayRunner_step, ReplayRunner_run, ReplayRunner_save and ReplayRunner_restore
 * can play the events on that copy. Most runs go through runReplay and makeLevel from the physics
 * test support, and a ReplayTrace records each step's position and sounds. The checks cover
 * parsing, when events take effect, determinism, resuming from a saved state and which sink hears
 * the sounds.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "PhysicsTestSupport.h"
#include "audio/AudioManager.h"
#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"
#include "model/SoundSink.h"

using namespace physics_test;

namespace {

TEST(Replay, ParsesEventsCommentsAndBlankLines) {
    Replay replay;
    std::string error;
    const char* text = "# a walk and a jump\r\n"
                       "\n"
                       "0 +right   # go\r\n"
                       "  0\t+jump\n"
                       "12 -right\n"
                       "12 +action\n"
                       "40 -jump";
    ASSERT_TRUE(Replay_parse(text, replay, error)) << error;
    ASSERT_EQ(replay.events.size(), 5u);
    EXPECT_EQ(replay.events[0].step, 0);
    EXPECT_TRUE(replay.events[0].press);
    EXPECT_EQ(replay.events[0].action, REPLAY_ACTION_RIGHT);
    EXPECT_EQ(replay.events[0].line, 3);
    EXPECT_EQ(replay.events[1].action, REPLAY_ACTION_JUMP);
    EXPECT_FALSE(replay.events[2].press);
    EXPECT_EQ(replay.events[2].step, 12);
    EXPECT_EQ(replay.events[3].action, REPLAY_ACTION_ACTION);
    EXPECT_EQ(replay.events[4].line, 7);
    // An empty text parses without error and clears the events left over from the parse above.
    EXPECT_TRUE(Replay_parse("", replay, error));
    EXPECT_TRUE(replay.events.empty());
}

// A key has to come up before it can go down again: a press of a held action reads as a release and a press
// in its step, so that a replay means the same to the tool and to the gameplay screen's controller, which
// ignores a second press of a held action. A jump pressed again in the air still buffers a new jump.
TEST(Replay, APressOfAHeldActionReadsAsAReleaseAndAPress) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(Replay_parse("0 +jump\n0 +right\n8 +jump\n9 -right\n9 +right\n", replay, error)) << error;
    std::vector<std::string> events;
    for (const ReplayEvent& event : replay.events) {
        events.push_back(std::to_string(event.step) + (event.press ? " +" : " -") +
                         ReplayAction_name(event.action) + " line " + std::to_string(event.line));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"0 +jump line 1", "0 +right line 2", "8 -jump line 3",
                                                "8 +jump line 3", "9 -right line 4", "9 +right line 5"}));

    // On a floor in the open: a jump pressed again while still held jumps again on landing.
    std::unique_ptr<LevelModel> level = makeLevel();
    setWater(*level, -100.0f);
    // Counts take-offs over at most 120 steps, or until ReplayRunner_step returns false. A
    // take-off is a step where velocityY drops below zero after being zero or above on the step
    // before.
    const auto jumpsIn = [&](const char* text) {
        Replay held;
        EXPECT_TRUE(Replay_parse(text, held, error)) << error;
        std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, held);
        int32_t takeOffs = 0;
        float lastVelocity = 0.0f;
        for (int32_t step = 0; step < 120 && ReplayRunner_step(*runner); step++) {
            takeOffs += runner->player->velocityY < 0.0f && lastVelocity >= 0.0f;
            lastVelocity = runner->player->velocityY;
        }
        return takeOffs;
    };
    // A jump held from step 0 takes off once. Pressing it again at step 31 without a release jumps
    // a second time, the same as the explicit release and press on the next line.
    EXPECT_EQ(jumpsIn("0 +jump\n"), 1);
    EXPECT_EQ(jumpsIn("0 +jump\n31 +jump\n"), 2);
    EXPECT_EQ(jumpsIn("0 +jump\n31 -jump\n31 +jump\n"), 2);
}

// Step numbers must be followed by whitespace and may not be negative or decrease. Action names
// are lowercase and must end the event. Since no step runs before the first press, any event at a
// step above zero that comes before a press is rejected.
TEST(Replay, RejectsMalformedLinesNamingThem) {
    struct Case {
        const char* text;
        const char* message; // the error starts with it
    };
    const Case cases[] = {
        {"0 +left\nwalk\n", "line 2: expected"},
        {"0 +left\n5 +fly\n", "line 2: unknown action \"fly\""},
        {"0 +left\n5 left\n", "line 2: expected"},
        {"0 +left\n5 +left extra\n", "line 2: unknown action"},
        {"+left\n", "line 1: expected"},
        {"0+left\n", "line 1: expected"},
        {"-3 +left\n", "line 1: expected"},
        {"0 +LEFT\n", "line 1: unknown action"},
        {"0 +left\n9 -left\n8 +right\n", "line 3: step 8 comes after step 9"},
        {"99999999999 +left\n", "line 1: step number too large"},
        {"# waits first\n10 +right\n", "line 2: no step runs before the first press"},
        {"0 -left\n5 -right\n6 +left\n", "line 2: no step runs before the first press"},
    };
    for (const Case& c : cases) {
        Replay replay;
        // Prefilling the list shows that a failed parse leaves no stale events behind.
        replay.events.resize(3);
        std::string error;
        EXPECT_FALSE(Replay_parse(c.text, replay, error)) << c.text;
        // rfind with position 0 can only match at the start, so this checks that the message
        // begins with the expected prefix.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " gave: " << error;
        EXPECT_TRUE(replay.events.empty());
    }
}

// The file is written, read, removed and then read again, so the second read must fail and say so
// in the error.
TEST(Replay, ReadsFilesAndReportsUnreadableOnes) {
    const std::optional<std::string> path = temporaryFilePath("replayXXXXXX", nullptr);
    ASSERT_TRUE(path);
    const std::string text = "0 +right\n3 -right\n";
    ASSERT_TRUE(writeFileSimple(path->c_str(), text.data(), text.size()));
    Replay replay;
    std::string error;
    EXPECT_TRUE(Replay_readFile(path->c_str(), replay, error)) << error;
    EXPECT_EQ(replay.events.size(), 2u);
    std::remove(path->c_str());
    EXPECT_FALSE(Replay_readFile(path->c_str(), replay, error));
    EXPECT_NE(error.find("couldn't read"), std::string::npos);
}

TEST(Replay, NamesOfActionsAndOutcomes) {
    EXPECT_STREQ(ReplayAction_name(REPLAY_ACTION_ACTION), "action");
    // An action number that has no name gives nullptr instead of a string.
    EXPECT_EQ(ReplayAction_name(6), nullptr);
    EXPECT_STREQ(ReplayOutcome_name(REPLAY_OUTCOME_TOP), "top");
    EXPECT_STREQ(ReplayOutcome_name(REPLAY_OUTCOME_FELL), "fell");
    EXPECT_STREQ(ReplayOutcome_name(REPLAY_OUTCOME_KILLED), "killed");
    EXPECT_STREQ(ReplayOutcome_name(REPLAY_OUTCOME_TIMEOUT), "timeout");
}

// With no press at all, or with releases only, the run never starts: zero steps, a timeout, the
// water still at -100 and the player's fade still at 0.
TEST(Replay, NothingRunsBeforeTheFirstPress) {
    auto level = makeLevel();
    level->waterSpeed = 1.0f;
    for (const char* text : {"", "0 -left\n0 -jump\n"}) {
        const ReplayTrace run = runReplay(*level, text, 100);
        EXPECT_EQ(run.result.outcome, REPLAY_OUTCOME_TIMEOUT);
        EXPECT_EQ(run.result.steps, 0);
        EXPECT_EQ(run.level().waterLevel, -100.0f); // the level did not move
        EXPECT_EQ(run.player().fade, 0);
    }
    // A press at step 0 starts the run even though it is released in the same step. Ten steps at
    // waterSpeed 1 take the water from -100 to -90, while x stays at 264.
    const ReplayTrace started = runReplay(*level, "0 -left\n0 +left\n0 -left\n", 10);
    EXPECT_EQ(started.result.steps, 10);
    EXPECT_EQ(started.player().fade, 255);
    EXPECT_EQ(started.level().waterLevel, -90.0f);
    EXPECT_EQ(started.after(10).x, 264.0f);
}

// An event at step N applies after N steps have run. Right is held for steps 0 to 10, moving 15,
// so 1.5 per step. Nothing moves from 10 to 20. Left is held for steps 20 to 22, moving back 3 to
// 264 + 12.
TEST(Replay, EventsApplyAfterTheirStepCount) {
    auto level = makeLevel();
    const ReplayTrace run = runReplay(*level, "0 +right\n10 -right\n20 +left\n22 -left\n", 30);
    EXPECT_EQ(run.after(10).x, 264.0f + 15.0f);
    EXPECT_EQ(run.after(20).x, 264.0f + 15.0f);
    EXPECT_EQ(run.after(30).x, 264.0f + 12.0f);
    EXPECT_EQ(run.result.outcome, REPLAY_OUTCOME_TIMEOUT);
    EXPECT_EQ(run.result.steps, 30);
}

TEST(Replay, SetsUpThePlayerAsALevelStart) {
    auto level = makeLevel(5, 10);
    place(*level, 5, 11, BLOCK_TYPE_STONE);
    Replay replay;
    std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, replay);
    // The grid is 32 wide, so tile (5, 11) is slot 5 + 32 * 11. The pointer goes into the runner's
    // own level copy, not into the level passed in.
    EXPECT_EQ(runner->player->standingBlock, &runner->level->blocks[5 + 32 * 11]);
    EXPECT_EQ(runner->player->numberOfTouchedBlocks, 0);
    EXPECT_NE(runner->level.get(), level.get());

    // Above something that is not solid at tick 0, or in the bottom row, nothing is stood on.
    place(*level, 5, 11, BLOCK_TYPE_LADDER);
    EXPECT_EQ(ReplayRunner_create(*level, replay)->player->standingBlock, nullptr);
    // Row 29 is treated here as the bottom row, with nothing below it to stand on.
    level->playerStartY = 29;
    EXPECT_EQ(ReplayRunner_create(*level, replay)->player->standingBlock, nullptr);
    // Start tiles out of the grid (a damaged file) do not fault.
    level->playerStartX = 70000;
    level->playerStartY = -4;
    std::unique_ptr<ReplayRunner> odd = ReplayRunner_create(*level, replay);
    EXPECT_EQ(odd->player->standingBlock, nullptr);
    Replay go;
    std::string error;
    ASSERT_TRUE(Replay_parse("0 +action\n0 +right\n", go, error));
    odd->replay = go;
    EXPECT_NE(ReplayRunner_run(*odd, 100, nullptr, nullptr).outcome, REPLAY_OUTCOME_NONE);
}

TEST(Replay, RunsAreDeterministic) {
    // Every third column gets a pushable block, a floating block and a lift moving right, so two
    // runs can only agree if every one of these moves the same way each time.
    auto level = makeLevel(2, 28);
    setWater(*level, -20.0f, 0.3f);
    for (int32_t column = 4; column < 30; column += 3) {
        place(*level, column, 28, BLOCK_TYPE_PUSHABLE);
        place(*level, column, 20, BLOCK_TYPE_FLOATING);
        Block& lift = place(*level, column + 1, 24, BLOCK_TYPE_MOVING);
        lift.direction = DIRECTION_RIGHT;
        lift.speed = 3 * 8192;
    }
    const std::string text = "0 +right\n30 +jump\n90 +jump\n200 -right\n210 +left\n400 +jump\n";
    const ReplayTrace first = runReplay(*level, text, 600);
    const ReplayTrace second = runReplay(*level, text, 600);
    ASSERT_EQ(first.steps.size(), second.steps.size());
    for (size_t index = 0; index < first.steps.size(); index++) {
        ASSERT_EQ(first.steps[index].x, second.steps[index].x) << index;
        ASSERT_EQ(first.steps[index].y, second.steps[index].y) << index;
        ASSERT_EQ(first.steps[index].sounds, second.steps[index].sounds) << index;
    }
    EXPECT_TRUE(first.level() == second.level());
}

// A run that goes back to a saved state and plays on ends exactly as the run that never went back: the
// player, every block, the powerups and the water. The levels are the tutorial's, each with a kind of
// block that changes (crumbling, falling, keys and locks, switches, sponges, boulders, ice, lifts, phasing).
TEST(Replay, RestoringASavedStatePlaysOnExactlyAsBefore) {
    // Both environment variables must be set. The test skips when the built tutorial set can't be
    // loaded.
    const char* source = std::getenv("FS_SOURCE_DIR");
    const char* build = std::getenv("FS_BUILD_DIR");
    ASSERT_TRUE(source != nullptr && build != nullptr);
    const std::string tutorial = std::string(build) + "/Resources/tutorial.lvl";
    const std::unique_ptr<LevelSetModel> set = LevelFileIO_createLevelSetFromFile(tutorial.c_str(), nullptr);
    if (!set) {
        GTEST_SKIP() << "no " << tutorial;
    }
    // The set's play order, to find each level by the end of its name ("05-crumbling").
    std::vector<std::string> names;
    {
        const std::optional<std::vector<uint8_t>> list =
            readFileSimple((std::string(source) + "/assets/levels/tutorial/set.txt").c_str());
        ASSERT_TRUE(list);
        std::istringstream lines(std::string(list->begin(), list->end()));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line[0] != '#') {
                names.push_back(line);
            }
        }
    }
    const char* const kinds[] = {"crumbling", "falling",          "keys-and-locks", "switches", "sponges",
                                 "boulders",  "floating-and-ice", "moving",         "phasing"};
    for (const char* kind : kinds) {
        uint32_t index = 0;
        // Levels are found by the "-kind" ending of their names in set.txt. This relies on the
        // set's level order matching the listed order, which is why the index is also checked
        // against levelCount.
        while (index < names.size() && !names[index].ends_with(std::string("-") + kind)) {
            index++;
        }
        ASSERT_LT(index, names.size()) << kind;
        ASSERT_LT(index, set->levelCount) << kind;
        const struct {
            uint32_t index;
            std::string name;
        } c{index, names[index]};
        Replay replay;
        std::string error;
        const std::string path = std::string(source) + "/assets/levels/tutorial/" + c.name + ".replay";
        ASSERT_TRUE(Replay_readFile(path.c_str(), replay, error)) << error;
        const std::unique_ptr<LevelModel> level = LevelSetModel_copyLevelAtIndex(*set, c.index);
        const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, replay);
        const ReplayResult whole = ReplayRunner_run(*runner, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
        ASSERT_EQ(whole.outcome, REPLAY_OUTCOME_TOP) << c.name;
        const std::unique_ptr<LevelModel> end = LevelModel_copy(*runner->level);
        const float endX = runner->player->x;
        const float endY = runner->player->y;

        // Again, saving at a third of the way and going back to it from two thirds.
        const std::unique_ptr<ReplayRunner> again = ReplayRunner_create(*level, replay);
        ReplayRunnerState saved;
        size_t savedEvent = 0;
        // If the whole run took 300 steps, the state is saved at tick 100, play goes on to tick
        // 200 and then returns to tick 100. nextEvent is kept and put back by hand alongside the
        // saved state.
        while (again->tickCount < whole.steps * 2 / 3) {
            ReplayRunner_step(*again);
            if (again->tickCount == whole.steps / 3) {
                ReplayRunner_save(*again, saved);
                savedEvent = again->nextEvent;
            }
        }
        ReplayRunner_restore(*again, saved);
        again->nextEvent = savedEvent;
        const ReplayResult resumed = ReplayRunner_run(*again, REPLAY_DEFAULT_MAX_STEPS, nullptr, nullptr);
        EXPECT_EQ(resumed.outcome, REPLAY_OUTCOME_TOP) << c.name;
        // The resumed run must finish on the same step count, score and position as the
        // uninterrupted run, and its level must compare equal to the uninterrupted run's end
        // level.
        EXPECT_EQ(resumed.steps, whole.steps) << c.name;
        EXPECT_EQ(resumed.levelPoints, whole.levelPoints) << c.name;
        EXPECT_EQ(again->player->x, endX) << c.name;
        EXPECT_EQ(again->player->y, endY) << c.name;
        EXPECT_TRUE(*again->level == *end) << c.name;
    }
}

// Sounds go to the sink of the thread that runs the simulation: a recording sink in one thread hears that
// thread's run and nothing reaches the audio manager, while the main thread still plays through it.
TEST(Replay, EachThreadHearsItsOwnSimulation) {
    auto level = makeLevel(2, 28);
    setWater(*level, -100.0f, 0.0f);
    // The trampoline is placed so the walk to the right sets off its sound within 60 steps.
    place(*level, 4, 29, BLOCK_TYPE_TRAMPOLINE);
    Replay replay;
    std::string error;
    ASSERT_TRUE(Replay_parse("0 +right\n", replay, error));
    AudioManager_clearPlayedSounds();
    std::vector<std::string> heard;
    std::thread other([&] {
        // The scope installs a sink for this thread only, and the sink appends each sound name to
        // heard through its context pointer.
        const SoundSinkScope scope{SoundSink{[](void* context, const char* name) {
                                                 static_cast<std::vector<std::string>*>(context)->push_back(
                                                     name);
                                             },
                                             &heard}};
        const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, replay);
        runner->emptiesPool = false;
        ReplayRunner_run(*runner, 60, nullptr, nullptr);
    });
    other.join();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0], "trampoline");
    // Sounds from the other thread's run must not have reached the shared played-sounds list.
    EXPECT_TRUE(AudioManager_playedSounds().empty());

    const std::unique_ptr<ReplayRunner> runner = ReplayRunner_create(*level, replay);
    ReplayRunner_run(*runner, 60, nullptr, nullptr);
    ASSERT_FALSE(AudioManager_playedSounds().empty());
    EXPECT_EQ(AudioManager_playedSounds()[0], "trampoline");
    // The list is cleared again so that later tests start with no recorded sounds.
    AudioManager_clearPlayedSounds();
}

} // namespace
