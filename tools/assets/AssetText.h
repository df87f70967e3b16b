// Reading the editable text sources under assets/ and writing generated text files.
#pragma once

#include <string>
#include <vector>

struct SourceLine {
    int number = 0; // 1-based line number in the file, for error lines
    std::string text;
};

struct SourceFile {
    std::string path;
    std::vector<SourceLine> lines; // every line, comments and blank lines included
};

// Reads a whole text file; prints "Error: ..." and answers false when it cannot.
bool SourceFile_read(const std::string& path, SourceFile& out);
// Prints "Error: path:line: message".
void SourceFile_error(const SourceFile& file, int line, const std::string& message);

// Splits on blanks; a token in double quotes may contain blanks.
std::vector<std::string> splitWords(const std::string& text);
bool isBlankOrComment(const std::string& text);
bool parseInt(const std::string& text, int& out);
bool parseDouble(const std::string& text, double& out);

// Locale-independent shortest round-trip form of a number, as JSON wants it.
std::string formatNumber(double value);
std::string jsonString(const std::string& text);

// Writes through a temporary file and a rename, so a failed run never leaves a half-written file.
bool writeTextFile(const std::string& path, const std::string& text);
bool writeBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes);
