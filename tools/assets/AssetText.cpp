/*
 * Reads line-based text sources and writes generated output for the asset tools. SourceFile_read
 * keeps each line with its 1-based number so SourceFile_error can point at the offending line.
 * Parsers then tokenise lines with splitWords, skip lines that isBlankOrComment accepts, and
 * convert fields with parseInt and parseDouble. formatNumber and jsonString build JSON text, and
 * writeTextFile or writeBinaryFile store it through a temporary file that is renamed into place.
 */
#include "AssetText.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

bool SourceFile_read(const std::string& path, SourceFile& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Error: Couldn't read %s\n", path.c_str());
        return false;
    }
    out.path = path;
    out.lines.clear();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        // Drops the carriage return of CRLF line endings so files edited on Windows parse the
        // same.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank lines are stored too, so the numbers stay equal to the lines seen in an editor.
        out.lines.push_back({number, line});
    }
    return true;
}

void SourceFile_error(const SourceFile& file, int line, const std::string& message) {
    std::fprintf(stderr, "Error: %s:%d: %s\n", file.path.c_str(), line, message.c_str());
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            i++;
        }
        if (i >= text.size()) {
            break;
        }
        // A quoted word may hold spaces and loses its quotes: `name "two words" 3` gives name, two
        // words and 3. An unterminated quote runs to the end of the line; a quote inside an
        // unquoted word is kept as an ordinary character.
        if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos) {
                end = text.size();
            }
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
                end++;
            }
            words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

bool isBlankOrComment(const std::string& text) {
    size_t i = text.find_first_not_of(" \t");
    // A line counts as a comment only when # is its first non-blank character.
    return i == std::string::npos || text[i] == '#';
}

bool parseInt(const std::string& text, int& out) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed, so "12x", "", " 12", "+5" and out-of-range values all fail.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool parseDouble(const std::string& text, double& out) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string formatNumber(double value) {
    char buffer[64];
    // to_chars gives the shortest text that reads back to the same double, independent of locale,
    // so 2.0 becomes "2" and 0.5 stays "0.5".
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

static bool writeBytes(const std::string& path, const char* data, size_t size) {
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "Error: Couldn't open %s for writing\n", temporary.c_str());
        return false;
    }
    bool ok = std::fwrite(data, 1, size, file) == size;
    // fclose runs even when fwrite failed, and its result is checked because buffered write errors
    // can surface only when the file is closed.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "Error: Couldn't write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    return writeBytes(path, text.data(), text.size());
}

bool writeBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    return writeBytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
