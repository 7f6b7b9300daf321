#pragma once

#include <string>
#include <string_view>

namespace ledges::platform {

class Page;

// The 80x25 grid of 8x14 text cells over the page, with its cursor.
// Rows and columns count from 1, as the game's text cursor does.
//
// Past the grid: a character that would stand right of column 80 goes to
// column 1 of the next row first; a row below row 25 lies off the page, so
// nothing printed there shows, and the cursor stays one row below the last
// (row 26) until it is moved back. The page is never written outside.
class TextScreen {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 14;

    void home() { locate(1, 1); }
    // Row and column are brought into the grid first.
    void locate(int row, int column);
    int row() const { return row_; }
    int column() const { return column_; }

    // Ends the row first when the cursor is past column 1 and the item would
    // run past column 80 (column - 1 + length above 80); otherwise nothing.
    void fit_check(std::string_view item);
    // Each character fills its whole cell: glyph pixels 15, all others 0.
    // The line-end flag then moves the cursor to column 1 of the next row.
    void print(Page& page, std::string_view text, bool line_end);

  private:
    void new_line();
    // Characters that all fit in the cursor's row, from the cursor on.
    void draw_cells(Page& page, std::string_view run) const;

    int row_ = 1;
    int column_ = 1;
};

// A blank or "-", then at most 7 significant digits: plain digits below
// 10,000,000 in magnitude, d.ddddddE+xx (trailing zeros dropped) above.
std::string float_to_text(float value);

}  // namespace ledges::platform
