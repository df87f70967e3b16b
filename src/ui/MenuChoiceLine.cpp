/*
 * Lays out a line of answers once, then uses that layout both to map a horizontal position to an
 * answer and to draw each piece. Layout must run first, because answerAt and add only read the
 * stored x and width. Without a font every width is 0, so answerAt never matches.
 */
#include "ui/MenuChoiceLine.h"

#include <string>

MenuChoiceLine MenuChoiceLine_layout(const GLBitmapFont* font, float emHeight, float centreX,
                                     const char* prefix, std::initializer_list<const char*> answers) {
    MenuChoiceLine line;
    line.emHeight = emHeight;
    auto addPiece = [&line](const char* text, int32_t choice) {
        // Pieces past the cap are not added: with a prefix, at most four answers fit (prefix, four
        // answers and three separators make 8).
        if (line.count < MENU_CHOICE_LINE_PIECES_MAX) {
            line.pieces[line.count].text = text;
            line.pieces[line.count].choice = choice;
            line.count++;
        }
    };
    if (prefix != nullptr) {
        addPiece(prefix, -1);
    }
    // choice counts answers only, so separators do not shift indices: in "YES | NO", YES is 0 and
    // NO is 1.
    int32_t choice = 0;
    for (const char* answer : answers) {
        if (choice > 0) {
            addPiece(" | ", -1);
        }
        addPiece(answer, choice++);
    }
    std::string whole;
    for (size_t i = 0; i < line.count; i++) {
        whole += line.pieces[i].text;
    }
    auto measure = [font, emHeight](const char* text) {
        return font != nullptr ? MenuScreen_textWidth(*font, text, emHeight) : 0.0f;
    };
    // Centring uses the width of the joined text. At centreX 320, a whole width of 120 starts the
    // first piece at 260, and each later piece starts where the previous one ends.
    float x = centreX - measure(whole.c_str()) / 2.0f;
    for (size_t i = 0; i < line.count; i++) {
        line.pieces[i].x = x;
        line.pieces[i].width = measure(line.pieces[i].text);
        x += line.pieces[i].width;
    }
    return line;
}

int32_t MenuChoiceLine_answerAt(const MenuChoiceLine& line, float x) {
    for (size_t i = 0; i < line.count; i++) {
        const MenuChoicePiece& piece = line.pieces[i];
        // The range is half-open, so an x on a shared boundary belongs to the later piece; the
        // prefix and separators carry -1 and never match.
        if (piece.choice >= 0 && x >= piece.x && x < piece.x + piece.width) {
            return piece.choice;
        }
    }
    return -1;
}

void MenuChoiceLine_add(StreamDrawPass& pass, const GLBitmapFont& font, const MenuChoiceLine& line, float y,
                        int32_t highlighted) {
    for (size_t i = 0; i < line.count; i++) {
        const MenuChoicePiece& piece = line.pieces[i];
        // The choice >= 0 test keeps the -1 pieces unlit even when highlighted is -1.
        const bool lit = piece.choice >= 0 && piece.choice == highlighted;
        MenuScreen_addText(pass, font, piece.text, line.emHeight, piece.x, y, 0.0f, 1.0f,
                           lit ? MENU_COLOUR_HIGHLIGHT : MENU_COLOUR_TEXT);
    }
}
