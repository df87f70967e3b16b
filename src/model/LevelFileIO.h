#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/LevelSetModel.h"

// The binary .lvl level set format: a big-endian 16-bit level count (1 to 100) followed by the level
// records. No magic number, no version, no name: the name comes from the caller or the file name.

// No valid set is longer: the count, then 100 levels of 15376 bytes with 40 powerups of 7 bytes each.
constexpr size_t LEVEL_FILE_MAX_BYTES = 2 + 100 * (15376 + 7 * 40); // 1,565,602

// A new set named name (nullptr counts as ""), or nullptr when the data is not a level set: a level
// count of 0 or above 100, a level declaring more than MAX_POWERUPS powerups, or data that ends before
// the last field of the last level. Bytes after the last level are ignored.
std::unique_ptr<LevelSetModel> LevelFileIO_createLevelSetFromData(const void* data, size_t length,
                                                                  const char* name);
// The same for the whole file at path; nullptr also when it cannot be read, is not a regular file or is
// longer than LEVEL_FILE_MAX_BYTES (both checked before reading, so that a pipe or a huge file neither
// hangs nor exhausts memory). With no name the set is
// named after the path's last component (after the last '/' or '\\'), extension included.
std::unique_ptr<LevelSetModel> LevelFileIO_createLevelSetFromFile(const char* path, const char* name);
// The file's bytes. Free-moving blocks are written in their slots as placed, without their state.
std::vector<uint8_t> LevelFileIO_writeLevelSetToData(const LevelSetModel& set);
// Writes the file atomically; false when it could not be written, or when the set holds no levels or
// more than MAX_LEVELS_PER_SET (such a file would not load again).
bool LevelFileIO_writeLevelSetToFile(const LevelSetModel& set, const char* path);

// The name a set read from path gets when none is given.
std::string LevelFileIO_nameFromPath(const char* path);
