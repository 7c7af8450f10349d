// Text on the LCD, read back the way a person reads it: by the shapes of the
// firmware's own 8 × 16 font (its `font` table, read from the loaded ELF).
//
// The firmware draws a character as a whole 8 × 16 cell: the glyph's pixels
// in the text's gray, every other pixel of the cell white.  A cell of the
// screen therefore shows character c when its non-white pixels are exactly
// c's glyph and all of one gray; an all-white cell is a space.  Rows of a
// cell below the screen's last row (the status line at y 225) are not drawn;
// a character still reads there when all its ink is on screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "harness/session.h"

namespace emu {

// A run of characters found on one text line.
struct ScreenLine {
    std::string text;
    int x = 0;
    int y = 0;
};

class ScreenText {
public:
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 16;

    // `font`: 256 glyphs of 16 bytes, row r of a glyph in byte r, bit 7 its
    // leftmost pixel (the firmware's table).  Throws std::invalid_argument
    // for a table of another size.
    explicit ScreenText(const std::vector<std::uint8_t>& font);
    // The font of the program the session runs; throws std::runtime_error
    // when its ELF has no `font` table.
    static ScreenText ofFirmware(Firmware& firmware);

    // The character whose cell has its top-left pixel at (x, y): a printable
    // ASCII character, ' ' for a white cell, or none.
    std::optional<char> cellAt(const LcdFrame& frame, int x, int y) const;
    // `text` drawn from (x, y) on, one cell after another.
    bool showsAt(const LcdFrame& frame, std::string_view text, int x, int y) const;
    // The top-left pixel of the first place (top to bottom, left to right)
    // that shows `text`.
    std::optional<std::pair<int, int>> find(const LcdFrame& frame, std::string_view text) const;
    // Every run of characters on screen, top to bottom and left to right;
    // single spaces inside a run are kept.
    std::vector<ScreenLine> lines(const LcdFrame& frame) const;

private:
    using Cell = std::array<std::uint8_t, kCellHeight>;
    struct CellHash {
        std::size_t operator()(const Cell& c) const;
    };
    // The cell's ink mask (one byte a row, bit 7 the leftmost pixel) when its
    // non-white pixels are all of one gray; none otherwise.
    static std::optional<Cell> inkMask(const LcdFrame& frame, int x, int y);
    // The cell at (x, y) shows `glyph`: its ink, in one gray, and white
    // elsewhere; none of the glyph's ink may fall below the screen.
    static bool cellShows(const LcdFrame& frame, int x, int y, const Cell& glyph);
    // The run of characters whose first, `first`, has its cell at (x, y).
    ScreenLine runFrom(const LcdFrame& frame, char first, int x, int y) const;

    std::array<Cell, 256> glyphs_{};
    std::unordered_map<Cell, char, CellHash> byShape_;  // printable characters but space
};

}  // namespace emu
