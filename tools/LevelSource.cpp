/*
 * Turns a text level source into a LevelModel, and a folder of such sources into a level set. A
 * source has one "water LEVEL SPEED" line, one grid of 30 rows of 32 legend characters, and, after
 * the grid, property lines that configure the block kinds needing them. LevelSource_parse fills
 * the grid first, then applies each property line to the positions it names, then checks that
 * every required piece is present; each failure sets error to "PATH:LINE: message" and answers
 * null. LevelSource_compileSet reads the folder's set.txt list, parses each named level and
 * round-trips the set through the level file format.
 */
#include "LevelSource.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

#include "framework/FileUtilities.h"
#include "model/LevelFileIO.h"

namespace {

// Maps each grid character to a block type, a powerup type (0 for none) and a label. Powerup
// characters and '@' leave the tile's block empty.
const std::vector<LevelSourceLegendEntry> legend = {
    {'.', BLOCK_TYPE_NONE, 0, "empty"},
    {'#', BLOCK_TYPE_STONE, 0, "stone block"},
    {'b', BLOCK_TYPE_BLUE_SPONGE, 0, "blue sponge"},
    {'y', BLOCK_TYPE_YELLOW_SPONGE, 0, "yellow sponge"},
    {'c', BLOCK_TYPE_CRUMBLING, 0, "crumbling block"},
    {'S', BLOCK_TYPE_SWITCHABLE, 0, "switchable block (needs a switchable line)"},
    {'X', BLOCK_TYPE_DEADLY, 0, "deadly block"},
    {'M', BLOCK_TYPE_MOVING, 0, "moving block (needs a moving line)"},
    {'w', BLOCK_TYPE_FLOATING, 0, "floating block"},
    {'P', BLOCK_TYPE_PHASING, 0, "phasing block (needs a phasing line)"},
    {'L', BLOCK_TYPE_LOCKED, 0, "locked block"},
    {'H', BLOCK_TYPE_LADDER, 0, "ladder"},
    {'s', BLOCK_TYPE_SWITCH, 0, "switch (needs a switch line)"},
    {'o', BLOCK_TYPE_PUSHABLE, 0, "pushable block"},
    {'^', BLOCK_TYPE_TRAMPOLINE, 0, "trampoline"},
    {'T', BLOCK_TYPE_TELEPORT, 0, "teleport (needs a teleport line)"},
    {'F', BLOCK_TYPE_FIRE, 0, "fire"},
    {'i', BLOCK_TYPE_ICE, 0, "ice block"},
    {':', BLOCK_TYPE_SAND, 0, "sand block"},
    {'g', BLOCK_TYPE_STICKY, 0, "sticky block"},
    {'v', BLOCK_TYPE_FALLING, 0, "falling block"},
    {'k', BLOCK_TYPE_NONE, POWERUP_TYPE_KEY, "key"},
    {'h', BLOCK_TYPE_NONE, POWERUP_TYPE_HEART, "heart"},
    {'*', BLOCK_TYPE_NONE, POWERUP_TYPE_GEM, "gem"},
    {'@', BLOCK_TYPE_NONE, 0, "the player's start (an empty tile)"},
};

// A linear scan of the legend; nullptr for a character it does not list.
const LevelSourceLegendEntry* legendEntry(char character) {
    for (const LevelSourceLegendEntry& entry : legend) {
        if (entry.character == character) {
            return &entry;
        }
    }
    return nullptr;
}

// The kinds whose blocks need a property line, with the line's first word.
struct PropertyKind {
    const char* word;
    int32_t blockType;
};
// The five kinds that need a property line, keyed by the word that starts the line.
const PropertyKind propertyKinds[] = {
    {"switchable", BLOCK_TYPE_SWITCHABLE}, {"switch", BLOCK_TYPE_SWITCH},   {"teleport", BLOCK_TYPE_TELEPORT},
    {"moving", BLOCK_TYPE_MOVING},         {"phasing", BLOCK_TYPE_PHASING},
};

// True only for the block types listed in propertyKinds.
bool needsProperties(int32_t type) {
    for (const PropertyKind& kind : propertyKinds) {
        if (kind.blockType == type) {
            return true;
        }
    }
    return false;
}

// Cuts at the first '#' and trims trailing spaces, tabs and carriage returns, so lines saved with
// CRLF endings parse the same.
std::string stripComment(const std::string& line) {
    const size_t hash = line.find('#');
    std::string text = hash == std::string::npos ? line : line.substr(0, hash);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Splits on whitespace; runs of spaces never yield empty words.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) {
        result.push_back(word);
    }
    return result;
}

// Accepts only a whole base-10 integer that fits int32_t: "12" and "-3" pass, while "", "+3", "
// 3", "3a" and values out of range fail.
std::optional<int32_t> parseInt(std::string_view text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Accepts only a whole finite number, so "1.5" passes while "1.5x", "inf" and "nan" fail.
std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "A" or "A-B" into first and last (inclusive).
bool parseRange(std::string_view text, int32_t limit, int32_t& first, int32_t& last) {
    // The dash search starts at index 1 so a leading minus is not taken as a separator; "-3" then
    // parses as a negative number and is refused. "3-5" gives 3 to 5 and "7" gives 7 to 7; the
    // last value must be below limit and not below the first.
    const size_t dash = text.find('-', 1);
    const std::optional<int32_t> a = parseInt(text.substr(0, dash));
    const std::optional<int32_t> b = dash == std::string_view::npos ? a : parseInt(text.substr(dash + 1));
    if (!a || !b || *a < 0 || *b < *a || *b >= limit) {
        return false;
    }
    first = *a;
    last = *b;
    return true;
}

// Prints with %g so whole numbers appear without decimals in messages.
std::string formatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Carries the source path and the caller's error string, so every failure is reported as
// "PATH:LINE: message".
struct Failure {
    std::string path;
    std::string& error;
    bool fail(int32_t line, const std::string& message) {
        error = path + ":" + std::to_string(line) + ": " + message;
        return false;
    }
};

// The properties of one line applied to one block; answers an error message or "".
std::string applyProperties(Block& block, const std::vector<std::string>& settings) {
    // Each setting is either a bare word or KEY=VALUE, and which settings are allowed depends on
    // the block's type. A later setting overwrites an earlier one of the same kind. After all
    // settings, the type's required settings are checked.
    bool stateGiven = false;
    bool idGiven = false;
    bool directionGiven = false;
    bool speedGiven = false;
    int32_t timingsGiven = 0;
    for (const std::string& setting : settings) {
        // Only the first '=' splits, so a bare word has an empty value, and number is empty unless
        // the value is a whole integer.
        const size_t equals = setting.find('=');
        const std::string key = setting.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : setting.substr(equals + 1);
        const std::optional<int32_t> number = parseInt(value);
        switch (block.type) {
        case BLOCK_TYPE_SWITCHABLE:
            if (setting == "on" || setting == "off") {
                block.on = setting == "on";
                stateGiven = true;
                continue;
            }
            if (key == "ids") {
                int32_t count = 0;
                std::string_view rest = value;
                // Parses a comma list such as "ids=1,4,7" into switchIDs in order. "ids=" gives an
                // empty list, which then fails the required-ids check, and "ids=1,,2" fails on its
                // empty item.
                while (!rest.empty()) {
                    const size_t comma = rest.find(',');
                    const std::optional<int32_t> id = parseInt(rest.substr(0, comma));
                    // A comma always has an ID after it: "ids=1," is a slip, not a list of one.
                    const bool dangling = comma != std::string_view::npos && comma + 1 == rest.size();
                    if (!id || *id < 0 || *id > SWITCHABLE_ID_MAX || dangling) {
                        return "switch IDs are whole numbers from 0 to " + std::to_string(SWITCHABLE_ID_MAX) +
                               ", got \"" + value + "\"";
                    }
                    // A further ID once all SWITCH_ID_COUNT entries are filled is an error, not
                    // silently dropped.
                    if (count == SWITCH_ID_COUNT) {
                        return "a switchable block lists at most " + std::to_string(SWITCH_ID_COUNT) + " IDs";
                    }
                    block.switchIDs[count++] = *id;
                    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
                }
                idGiven = count > 0;
                continue;
            }
            break;
        case BLOCK_TYPE_SWITCH:
        case BLOCK_TYPE_TELEPORT:
            if (key == "id" && number && *number >= 0 && *number <= BLOCK_ID_MAX) {
                (block.type == BLOCK_TYPE_SWITCH ? block.switchID : block.teleportID) = *number;
                idGiven = true;
                continue;
            }
            break;
        case BLOCK_TYPE_MOVING:
            if (equals == std::string::npos) {
                // The index stored in direction follows this order: left 0, right 1, up 2, down 3.
                const char* const names[] = {"left", "right", "up", "down"};
                bool found = false;
                for (int32_t direction = 0; direction < 4; direction++) {
                    if (setting == names[direction]) {
                        block.direction = direction;
                        directionGiven = found = true;
                    }
                }
                if (found) {
                    continue;
                }
            }
            if (key == "speed") {
                const std::optional<double> speed = parseNumber(value);
                // The speed must be a whole number of MOVING_SPEED_STEP units in fixed point; a
                // speed that comes to 2.5 units is refused. The block stores units times
                // MOVING_SPEED_STEP.
                const double steps = speed ? *speed * FIXED_ONE / MOVING_SPEED_STEP : -1.0;
                if (!speed || *speed < 0.0 || *speed > Fixed_toDouble(MOVING_SPEED_MAX) ||
                    std::fmod(steps, 1.0) != 0.0) {
                    return "speed is 0 to " + formatNumber(Fixed_toDouble(MOVING_SPEED_MAX)) +
                           " in steps of " + formatNumber(Fixed_toDouble(MOVING_SPEED_STEP)) + ", got \"" +
                           value + "\"";
                }
                block.speed = static_cast<int32_t>(steps) * MOVING_SPEED_STEP;
                speedGiven = true;
                continue;
            }
            break;
        case BLOCK_TYPE_PHASING:
            if (key == "start" && (value == "on" || value == "off")) {
                block.initiallyOn = value == "on";
                stateGiven = true;
                continue;
            }
            // delay, on and off take whole numbers from 0 to PHASING_SECONDS_MAX.
            if ((key == "delay" || key == "on" || key == "off") && number && *number >= 0 &&
                *number <= PHASING_SECONDS_MAX) {
                (key == "delay" ? block.initialDelay
                 : key == "on"  ? block.onPeriod
                                : block.offPeriod) = *number;
                // Each timing sets its own bit (delay 1, on 2, off 4), so "delay=0 on=2 off=3"
                // reaches 7 in any order and a repeated key counts once.
                timingsGiven |= key == "delay" ? 1 : key == "on" ? 2 : 4;
                continue;
            }
            break;
        default:
            break;
        }
        // Reached by any setting no case accepted, including every setting on a type with no
        // properties.
        return "unknown or invalid setting \"" + setting + "\" for a " + BlockType_label(block.type);
    }
    // Setting checks are done; now the required settings of the type must all have appeared.
    switch (block.type) {
    case BLOCK_TYPE_SWITCHABLE:
        return !idGiven      ? "a switchable block needs ids=..."
               : !stateGiven ? "a switchable block needs on or off"
                             : "";
    case BLOCK_TYPE_SWITCH:
    case BLOCK_TYPE_TELEPORT:
        return idGiven ? "" : "needs id=N";
    case BLOCK_TYPE_MOVING:
        return !directionGiven ? "a moving block needs left, right, up or down"
               : !speedGiven   ? "a moving block needs speed=S"
                               : "";
    case BLOCK_TYPE_PHASING:
        return timingsGiven != 7 ? "a phasing block needs delay=, on= and off="
               : !stateGiven     ? "a phasing block needs start=on or start=off"
                                 : "";
    default:
        return "";
    }
}

} // namespace

const std::vector<LevelSourceLegendEntry>& LevelSource_legend() {
    return legend;
}

// Parses a whole level source. Lines are numbered from 1 as in the file, the grid's rows are read
// directly after the "grid" line, and the final checks run only once every line is read.
std::unique_ptr<LevelModel> LevelSource_parse(const std::string& text, const std::string& path,
                                              std::string& error) {
    Failure failure{path, error};
    auto level = LevelModel_create();
    std::vector<std::string> lines;
    {
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
    }
    bool waterGiven = false;
    bool gridGiven = false;
    bool startGiven = false;
    // The source line of each grid row, so a later complaint about a tile points at its row.
    int32_t gridLines[LEVEL_HEIGHT] = {};
    // The line that configured each slot; 0 means none yet, which cannot clash with a real line
    // number since those start at 1.
    int32_t propertyLine[BLOCK_COUNT] = {};
    for (size_t index = 0; index < lines.size(); index++) {
        const int32_t lineNumber = static_cast<int32_t>(index) + 1;
        const std::vector<std::string> parts = words(stripComment(lines[index]));
        if (parts.empty()) {
            continue;
        }
        if (parts[0] == "water") {
            // Like the grid, the water is given once: a second line is a slip, not a correction.
            if (waterGiven) {
                // The comma operator sets the error through fail and then answers nullptr.
                return failure.fail(lineNumber, "a second water line"), nullptr;
            }
            // Exactly two numbers must follow "water"; any other count leaves both empty and fails
            // below.
            const std::optional<double> waterLevel = parts.size() == 3 ? parseNumber(parts[1]) : std::nullopt;
            const std::optional<double> waterSpeed = parts.size() == 3 ? parseNumber(parts[2]) : std::nullopt;
            if (!waterLevel || !waterSpeed || *waterLevel < -32768.0 || *waterLevel > 480.0 ||
                std::fabs(*waterSpeed) > 16.0) {
                return failure.fail(lineNumber,
                                    "expected \"water LEVEL SPEED\" (level up to 480, speed up to 16)"),
                       nullptr;
            }
            LevelModel_setWaterLevel(*level, static_cast<float>(*waterLevel));
            level->waterSpeed = static_cast<float>(*waterSpeed);
            waterGiven = true;
            continue;
        }
        if (parts[0] == "grid") {
            if (gridGiven) {
                return failure.fail(lineNumber, "a second grid"), nullptr;
            }
            gridGiven = true;
            for (int32_t row = 0; row < LEVEL_HEIGHT; row++) {
                // The rows are consumed here by advancing index, so the main loop resumes after
                // the grid.
                index++;
                const int32_t rowLine = static_cast<int32_t>(index) + 1;
                if (index >= lines.size()) {
                    return failure.fail(rowLine,
                                        "the grid has " + std::to_string(row) + " rows; it needs 30"),
                           nullptr;
                }
                // Rows skip stripComment because '#' is the stone character; only trailing
                // whitespace is trimmed.
                std::string row_text = lines[index];
                while (!row_text.empty() &&
                       (row_text.back() == ' ' || row_text.back() == '\t' || row_text.back() == '\r')) {
                    row_text.pop_back();
                }
                if (row_text.size() != static_cast<size_t>(LEVEL_WIDTH)) {
                    return failure.fail(rowLine, "grid row " + std::to_string(row) + " has " +
                                                     std::to_string(row_text.size()) +
                                                     " characters; it needs 32"),
                           nullptr;
                }
                gridLines[row] = rowLine;
                for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
                    const char character = row_text[column];
                    const LevelSourceLegendEntry* entry = legendEntry(character);
                    if (entry == nullptr) {
                        return failure.fail(rowLine, std::string("unknown character '") + character +
                                                         "' in column " + std::to_string(column)),
                               nullptr;
                    }
                    Block& block = level->blocks[column + LEVEL_WIDTH * row];
                    // Each tile starts from a default Block, so nothing from the model's initial
                    // contents is kept.
                    block = Block();
                    block.tileX = column;
                    block.tileY = row;
                    block.type = entry->blockType;
                    if (BlockType_isFreeMoving(block.type)) {
                        // Free-moving blocks also get a pixel position at the tile's centre.
                        block.x = static_cast<float>(TILE_SIZE * column + TILE_SIZE / 2);
                        block.y = static_cast<float>(TILE_SIZE * row + TILE_SIZE / 2);
                    }
                    if (entry->powerupType != 0) {
                        // Powerups are collected in grid order, row by row, left to right, up to
                        // MAX_POWERUPS.
                        if (level->powerupCount == static_cast<uint32_t>(MAX_POWERUPS)) {
                            return failure.fail(rowLine, "more than 40 powerups"), nullptr;
                        }
                        level->powerups[level->powerupCount++] = Powerup{entry->powerupType, column, row};
                    }
                    if (character == '@') {
                        if (startGiven) {
                            return failure.fail(rowLine, "a second player start '@'"), nullptr;
                        }
                        startGiven = true;
                        level->playerStartX = column;
                        level->playerStartY = row;
                    }
                }
            }
            continue;
        }
        // The first word must name one of the five property kinds.
        const PropertyKind* kind = nullptr;
        for (const PropertyKind& candidate : propertyKinds) {
            if (parts[0] == candidate.word) {
                kind = &candidate;
            }
        }
        if (kind == nullptr) {
            return failure.fail(lineNumber, "unknown line \"" + parts[0] +
                                                "\" (expected water, grid, switchable, switch, teleport, "
                                                "moving or phasing)"),
                   nullptr;
        }
        // Positions refer to grid contents, so a property line before the grid is refused.
        if (!gridGiven) {
            return failure.fail(lineNumber, "properties come after the grid"), nullptr;
        }
        std::vector<int32_t> slots;
        std::vector<std::string> settings;
        for (size_t part = 1; part < parts.size(); part++) {
            const size_t comma = parts[part].find(',');
            // A word with a comma and no '=' is a position; every other word is a setting.
            // "ids=1,2" thus counts as a setting.
            if (comma == std::string::npos || parts[part].find('=') != std::string::npos) {
                settings.push_back(parts[part]);
                continue;
            }
            int32_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
            const std::string_view token = parts[part];
            // Column and row may each be a range, e.g. "3-5,10" names columns 3 to 5 of row 10.
            if (!parseRange(token.substr(0, comma), LEVEL_WIDTH, firstColumn, lastColumn) ||
                !parseRange(token.substr(comma + 1), LEVEL_HEIGHT, firstRow, lastRow)) {
                return failure.fail(lineNumber, "bad position \"" + parts[part] +
                                                    "\" (COLUMN,ROW with 0-31 and 0-29, or ranges A-B)"),
                       nullptr;
            }
            // A range pair expands to every slot in the rectangle, row by row.
            for (int32_t row = firstRow; row <= lastRow; row++) {
                for (int32_t column = firstColumn; column <= lastColumn; column++) {
                    slots.push_back(column + LEVEL_WIDTH * row);
                }
            }
        }
        if (slots.empty()) {
            return failure.fail(lineNumber, "no position given"), nullptr;
        }
        // The same settings are applied to every named slot, each checked on its own.
        for (const int32_t slot : slots) {
            Block& block = level->blocks[slot];
            const std::string where =
                std::to_string(slot % LEVEL_WIDTH) + "," + std::to_string(slot / LEVEL_WIDTH);
            if (block.type != kind->blockType) {
                return failure.fail(lineNumber,
                                    "the grid holds no " + std::string(kind->word) + " at " + where),
                       nullptr;
            }
            // A slot named twice, even on the same line, is refused with the line that configured
            // it first.
            if (propertyLine[slot] != 0) {
                return failure.fail(lineNumber, "the " + std::string(kind->word) + " at " + where +
                                                    " already has properties on line " +
                                                    std::to_string(propertyLine[slot])),
                       nullptr;
            }
            propertyLine[slot] = lineNumber;
            const std::string message = applyProperties(block, settings);
            if (!message.empty()) {
                return failure.fail(lineNumber, message), nullptr;
            }
        }
    }
    // Errors about something missing are reported at the last line of the file.
    const int32_t lastLine = static_cast<int32_t>(lines.size());
    if (!gridGiven) {
        return failure.fail(lastLine, "no grid"), nullptr;
    }
    if (!waterGiven) {
        return failure.fail(lastLine, "no \"water LEVEL SPEED\" line"), nullptr;
    }
    if (!startGiven) {
        return failure.fail(lastLine, "no player start '@' in the grid"), nullptr;
    }
    // Every block whose kind needs properties must have had a property line; the error points at
    // the grid row holding it.
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot++) {
        if (needsProperties(level->blocks[slot].type) && propertyLine[slot] == 0) {
            return failure.fail(gridLines[slot / LEVEL_WIDTH],
                                std::string("the ") + BlockType_label(level->blocks[slot].type) + " at " +
                                    std::to_string(slot % LEVEL_WIDTH) + "," +
                                    std::to_string(slot / LEVEL_WIDTH) + " has no property line"),
                   nullptr;
        }
    }
    return level;
}

// Reads one name per non-empty line, with '#' comments allowed. Names are appended to names as
// they are read, so the caller clears it first if needed.
bool LevelSource_readList(const std::string& path, std::vector<std::string>& names, std::string& error) {
    const std::optional<std::vector<uint8_t>> data = readFileSimple(path.c_str());
    if (!data) {
        error = path + ": cannot be read";
        return false;
    }
    std::istringstream stream(std::string(data->begin(), data->end()));
    int32_t lineNumber = 0;
    for (std::string line; std::getline(stream, line);) {
        lineNumber++;
        const std::vector<std::string> parts = words(stripComment(line));
        if (parts.empty()) {
            continue;
        }
        // Names stay inside their folder: no separators, no "." or "..".
        if (parts.size() != 1 || parts[0].find('/') != std::string::npos || parts[0][0] == '.') {
            error = path + ":" + std::to_string(lineNumber) +
                    ": expected one name (no '/', not starting with '.')";
            return false;
        }
        // A name is a level's file name without the ".level" extension.
        names.push_back(parts[0]);
    }
    // A list holding only blank or comment lines is an error, reported at its last line.
    if (names.empty()) {
        error = path + ":" + std::to_string(lineNumber) + ": lists nothing";
        return false;
    }
    return true;
}

// Compiles a folder of sources into result. The set's name is the folder's last path component,
// and the levels keep the order of set.txt.
bool LevelSource_compileSet(const std::string& folder, LevelSourceSet& result, std::string& error) {
    result.folder = folder;
    // Searching from the second-last character ignores one trailing slash: for "levels/world/" and
    // "levels/world" alike, the slash at index 6 is found and the name becomes "world".
    const size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
    result.name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    while (!result.name.empty() && result.name.back() == '/') {
        result.name.pop_back();
    }
    result.levelNames.clear();
    if (!LevelSource_readList(folder + "/set.txt", result.levelNames, error)) {
        return false;
    }
    // The list may name at most MAX_LEVELS_PER_SET levels.
    if (result.levelNames.size() > static_cast<size_t>(MAX_LEVELS_PER_SET)) {
        error = folder + "/set.txt: more than 100 levels";
        return false;
    }
    result.set = LevelSetModel_create(result.name.c_str());
    for (const std::string& name : result.levelNames) {
        const std::string path = folder + "/" + name + ".level";
        const std::optional<std::vector<uint8_t>> data = readFileSimple(path.c_str());
        if (!data) {
            error = path + ": cannot be read";
            return false;
        }
        std::unique_ptr<LevelModel> level =
            LevelSource_parse(std::string(data->begin(), data->end()), path, error);
        if (!level) {
            return false;
        }
        // Each level is appended at the current end of the set.
        LevelSetModel_addLevelAtIndex(*result.set, std::move(level), result.set->levelCount);
    }
    // The set exactly as the .lvl file will hold it: the file keeps the water in 16.16 fixed point, and a
    // replay proven on a float the file cannot store would prove nothing.
    const std::vector<uint8_t> data = LevelFileIO_writeLevelSetToData(*result.set);
    // The set answered is the copy read back from the written data, not the one built from the
    // sources.
    result.set = LevelFileIO_createLevelSetFromData(data.data(), data.size(), result.name.c_str());
    if (!result.set) {
        error = folder + ": the compiled set does not read back";
        return false;
    }
    return true;
}
