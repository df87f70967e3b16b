#pragma once
// Level sources: the editable text form of the built-in levels under assets/levels/.
//
//   assets/levels/sets.txt          the sets in slot order, one folder name a line ("tutorial" ...)
//   assets/levels/SET/set.txt       the set's levels in play order, one name a line
//   assets/levels/SET/NAME.level    one level (format below)
//   assets/levels/SET/NAME.replay   its proof: a replay that reaches the top
//   assets/levels/SET/NAME.script   optional: the goal-directed moves the replay was made from
//
// A level source: "water LEVEL SPEED", then "grid" and exactly 30 rows of 32 characters (see
// LevelSource_legend), then one line per property a character cannot hold:
//
//   switchable POSITIONS ids=1,2 on|off
//   switch POSITIONS id=N
//   teleport POSITIONS id=N
//   moving POSITIONS left|right|up|down speed=S     (S in eighths: 0 to 3.875)
//   phasing POSITIONS delay=D on=N off=F start=on|off   (whole seconds, 0 to 31)
//
// POSITIONS are one or more "COLUMN,ROW" tokens, where either part may be a range "A-B". '#' starts a
// comment anywhere outside the grid. Every block of those five kinds needs exactly one property line.

#include <memory>
#include <string>
#include <vector>

#include "model/LevelSetModel.h"

struct LevelSourceLegendEntry {
    char character;
    int32_t blockType;   // BLOCK_TYPE_NONE for the powerups and the start
    int32_t powerupType; // 0 unless a powerup
    const char* meaning;
};

// Every character a grid may hold.
const std::vector<LevelSourceLegendEntry>& LevelSource_legend();

// Compiles one level source. On failure answers nullptr and sets error to "PATH:LINE: message".
std::unique_ptr<LevelModel> LevelSource_parse(const std::string& text, const std::string& path,
                                              std::string& error);

// The names listed in a set.txt or sets.txt: non-empty lines without comments, in order.
bool LevelSource_readList(const std::string& path, std::vector<std::string>& names, std::string& error);

struct LevelSourceSet {
    std::string folder; // the set's source folder
    std::string name;   // its folder name, which is also the .lvl file's stem
    std::vector<std::string> levelNames;
    std::unique_ptr<LevelSetModel> set;
};

// Compiles assets/levels/SET (the folder given) into a set named after the folder, exactly as its .lvl
// file reads back.
bool LevelSource_compileSet(const std::string& folder, LevelSourceSet& result, std::string& error);
