#pragma once

#include <string>
#include <string_view>

namespace ledges::platform {

class Page;

// The 80x25 grid of 8x14 text cells over the page, with its cursor.
// Rows and columns count from 1, as the game's text cursor does.
class TextScreen {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 14;

    void home() { locate(1, 1); }
    void locate(int row, int column);
    int row() const { return row_; }
    int column() const { return column_; }

    void fit_check(std::string_view item);
    // Each character fills its whole cell: glyph pixels 15, all others 0.
    void print(Page& page, std::string_view text, bool line_end);

  private:
    void new_line();

    int row_ = 1;
    int column_ = 1;
};

// A blank or "-", then at most 7 significant digits: plain digits below
// 10,000,000 in magnitude, d.ddddddE+xx (trailing zeros dropped) above.
std::string float_to_text(float value);

}  // namespace ledges::platform
