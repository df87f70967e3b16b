#pragma once

#include "ui/MenuScreen.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct GLBitmapFont;
struct StreamDrawPass;

// A line of answers such as "YES | NO", maybe after a question ("Confirm delete? YES | NO"), centred on
// a point and drawn piece by piece so that the highlighted answer can take its own colour. Drawing and
// pressing use the same measured layout.

constexpr size_t MENU_CHOICE_LINE_PIECES_MAX = 8;

struct MenuChoicePiece {
    const char* text = "";
    float x = 0.0f;      // where the piece starts
    float width = 0.0f;  // measured at the line's em height
    int32_t choice = -1; // the answer's index, or -1 for the question and the separators
};

struct MenuChoiceLine {
    MenuChoicePiece pieces[MENU_CHOICE_LINE_PIECES_MAX];
    size_t count = 0;
    float emHeight = 0.0f;
};

// The line's pieces: the prefix (when given), then the answers with " | " between them; the whole line
// measured as one text is centred on centreX. Without a font every width is 0.
MenuChoiceLine MenuChoiceLine_layout(const GLBitmapFont* font, float emHeight, float centreX,
                                     const char* prefix, std::initializer_list<const char*> answers);
// The answer whose piece holds x (its start included, its end not), or -1.
int32_t MenuChoiceLine_answerAt(const MenuChoiceLine& line, float x);
// Every piece at y with anchor (0, 1): the highlighted answer in the highlight colour, the rest as text.
void MenuChoiceLine_add(StreamDrawPass& pass, const GLBitmapFont& font, const MenuChoiceLine& line, float y,
                        int32_t highlighted);
