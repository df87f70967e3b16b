#pragma once
// Metadata helpers shared by the graphics tests: JSON text in, JSON text out.

#include "data/JSONDeserializationContext.h"
#include "data/JSONSerializationContext.h"
#include "graphics/GLBitmapFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace graphicstest {

// The text with the first occurrence of `from` replaced (a test failure when there is none).
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t position = text.find(from);
    EXPECT_NE(position, std::string::npos) << from;
    if (position != std::string::npos) {
        text.replace(position, from.size(), to);
    }
    return text;
}

inline std::unique_ptr<JSONDeserializationContext> readerFor(const std::string& json) {
    return JSONDeserializationContext_createWithString(json.data(), json.size());
}

// Runs a serialize function into a JSON context and answers the compact text ("" on failure).
template <class Serialize> std::string writeJSON(Serialize&& serialize) {
    std::unique_ptr<JSONSerializationContext> context = JSONSerializationContext_create();
    serialize(*context);
    if (context->status != 0) {
        return "";
    }
    return JSONSerializationContext_writeToString(*context, JSON_EMIT_COMPACT, nullptr, nullptr).value_or("");
}

// A JSON string literal for one character.
inline std::string jsonCharacterName(char character) {
    if (character == '"' || character == '\\') {
        return std::string("\"\\") + character + "\"";
    }
    return std::string("\"") + character + "\"";
}

// Font metadata with every printable character: advance 0.5, offset 0.05, width 0.4, atlas key "g<code>"
// and no kerning, except where `kerning` (inserted verbatim as the kerning table of `kernedCharacter`)
// and `skipCharacter` say otherwise.
inline std::string fontJSON(int formatVersion = 2, char kernedCharacter = 0, const std::string& kerning = "",
                            char skipCharacter = 0) {
    std::string json = "{\"format_version\":" + std::to_string(formatVersion) +
                       ",\"atlas_name\":\"font_atlas.json\",\"characters\":{";
    bool first = true;
    for (int code = 32; code <= 126; code++) {
        char character = static_cast<char>(code);
        if (character == skipCharacter) {
            continue;
        }
        if (!first) {
            json += ",";
        }
        first = false;
        json += jsonCharacterName(character) +
                ":{\"advance\":0.5,\"glyph_offset\":0.05,\"glyph_width\":0.4," + "\"atlas_key\":\"g" +
                std::to_string(code) + "\",\"kerning_table\":{" +
                (character == kernedCharacter ? kerning : "") + "}}";
    }
    return json + "}}";
}

} // namespace graphicstest
