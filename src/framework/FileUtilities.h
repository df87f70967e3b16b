#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The whole file's bytes, or nothing when it cannot be opened or read in full.
std::optional<std::vector<uint8_t>> readFileSimple(const char* path);

// Writes the bytes to a new temporary file beside the target, flushes it to disk and renames it over
// the target, so a failure at any point leaves the old file as it was. False when any step fails.
bool writeFileSimple(const char* path, const void* data, size_t length);

// Standard input to its end.
std::vector<uint8_t> readStdinSimple();

// Creates a unique file from a template ending in "XXXXXX" in the temporary folder ($TMPDIR, $TEMPDIR,
// $TEMP, $TMP or /tmp) and answers its path; the open descriptor goes to fileDescriptor when given,
// otherwise it is closed. Nothing when the file cannot be created.
std::optional<std::string> temporaryFilePath(const char* fileNameTemplate, int* fileDescriptor);
