#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameSession;
struct LevelSetModel;

// How far the player got in each level set: which levels were completed and the best score of a game in
// the set. Kept in the preferences under "level_progress", a table from the set's key (the resource file
// name of a built-in set, the support-folder path of the player's own) to {"completed": [level indexes],
// "best_score": points}. Older builds keep the key through their saves without reading it.

constexpr const char* GAME_SESSION_PROGRESS_KEY = "level_progress";

struct LevelSetProgress {
    std::vector<bool> completed; // one per level of the set
    uint32_t completedCount = 0;
    int64_t bestScore = 0; // 0 until a game in the set has scored
};

// Level 1 can always be started; any other level once it or the level before it was completed.
bool LevelSetProgress_isReachable(const LevelSetProgress& progress, uint32_t levelIndex);
// The level the level select highlights first: the first reachable level not yet completed, else level 1.
uint32_t LevelSetProgress_firstOpenLevel(const LevelSetProgress& progress);

// The key a set's progress is kept under; empty for an index beyond the session's sets.
std::string GameSession_levelSetKey(const GameSession& session, uint32_t setIndex);
// The slot of a set among the session's sets, or -1 (an editor's working copy, a set since deleted).
int32_t GameSession_indexOfLevelSet(const GameSession& session, const LevelSetModel* set);
// What is stored for the set, read defensively: entries of the wrong type, negative numbers and levels
// past the set's end are ignored.
LevelSetProgress GameSession_levelSetProgress(const GameSession& session, uint32_t setIndex);

// Marks a level of one of the session's sets completed and saves the preferences at once. Sets that are
// not the session's (a level test of the editor's copy) are ignored.
void GameSession_recordLevelCompleted(GameSession& session, const LevelSetModel* set, uint32_t levelIndex);
// Records a finished game's score when it beats the set's best, saving at once; answers whether it did.
bool GameSession_recordGameScore(GameSession& session, const LevelSetModel* set, int64_t score);
// Drops the set's progress from the store (the set is being deleted); the caller saves.
void GameSession_forgetProgress(GameSession& session, uint32_t setIndex);
// After the set at the index changed its levels: drops completed levels past its end, saving when any.
void GameSession_trimProgress(GameSession& session, uint32_t setIndex);
