#include "platform/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/font/glyphs.h"
#include "platform/page.h"

namespace ledges::platform {

namespace {

constexpr int kSignificantDigits = 7;
// Fixed notation as long as the last significant digit stands no further
// right of the point than this; smaller numbers take the exponent form.
constexpr int kLowestFixedPlace = -7;

// The grid covers the page exactly, so no cell of it ever crosses the edge.
static_assert(TextScreen::kCellWidth == kGlyphWidth && TextScreen::kCellHeight == kGlyphHeight);
static_assert(TextScreen::kColumns * TextScreen::kCellWidth == Page::kWidth);
static_assert(TextScreen::kRows * TextScreen::kCellHeight == Page::kHeight);

using CellRow = std::array<std::uint8_t, TextScreen::kCellWidth>;
using CellPixels = std::array<CellRow, TextScreen::kCellHeight>;

std::array<CellPixels, 256> expand_glyphs() {
    std::array<CellPixels, 256> all{};
    for (std::size_t character = 0; character < all.size(); ++character) {
        for (std::size_t y = 0; y < all[character].size(); ++y) {
            const std::uint8_t bits = kGlyphs[character][y];
            CellRow& row = all[character][y];
            for (std::size_t x = 0; x < row.size(); ++x) {
                const bool lit = ((bits >> (row.size() - 1 - x)) & 1) != 0;
                row[x] = lit ? Page::kDrawingColour : Page::kBackgroundColour;
            }
        }
    }
    return all;
}

// Every glyph as the page bytes of its rows (high bit leftmost), made once at
// start-up from the font, so that a cell row is one 8-byte copy.
const std::array<CellPixels, 256> kCellPixels = expand_glyphs();

// Whole numbers below this in magnitude are written as their plain digits.
constexpr float kPlainDigitsLimit = 10'000'000;

// The text of a whole number below kPlainDigitsLimit in magnitude, which is
// what the general form gives it: seven significant digits hold it exactly.
std::string plain_whole_number(float value) {
    char digits[16];
    digits[0] = value < 0 ? '-' : ' ';
    const auto magnitude = static_cast<std::uint32_t>(std::fabs(value));
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, magnitude).ptr;
    return std::string(digits, end);
}

}  // namespace

void TextScreen::locate(int row, int column) {
    row_ = std::clamp(row, 1, kRows);
    column_ = std::clamp(column, 1, kColumns);
}

void TextScreen::fit_check(std::string_view item) {
    if (column_ != 1 && static_cast<std::size_t>(column_ - 1) + item.size() > kColumns) {
        new_line();
    }
}

// A run of characters that stays in the cursor's row is drawn in one go.
void TextScreen::print(Page& page, std::string_view text, bool line_end) {
    while (!text.empty()) {
        if (column_ > kColumns) {
            new_line();
        }
        const std::string_view run =
            text.substr(0, static_cast<std::size_t>(kColumns - column_ + 1));
        if (row_ <= kRows) {
            draw_cells(page, run);
        }
        column_ += static_cast<int>(run.size());
        text.remove_prefix(run.size());
    }
    if (line_end) {
        new_line();
    }
}

void TextScreen::new_line() {
    column_ = 1;
    row_ = std::min(row_ + 1, kRows + 1);
}

// Two cells side by side share each 16-byte row store.
void TextScreen::draw_cells(Page& page, std::string_view run) const {
    std::uint8_t* cell =
        page.data() + (row_ - 1) * kCellHeight * Page::kWidth + (column_ - 1) * kCellWidth;
    for (; run.size() >= 2; run.remove_prefix(2), cell += 2 * kCellWidth) {
        const CellPixels& left = kCellPixels[static_cast<unsigned char>(run[0])];
        const CellPixels& right = kCellPixels[static_cast<unsigned char>(run[1])];
        for (std::size_t y = 0; y < left.size(); ++y) {
            std::uint8_t pair[2 * kCellWidth];
            std::memcpy(pair, left[y].data(), kCellWidth);
            std::memcpy(pair + kCellWidth, right[y].data(), kCellWidth);
            std::memcpy(cell + y * Page::kWidth, pair, sizeof pair);
        }
    }
    if (!run.empty()) {
        const CellPixels& last = kCellPixels[static_cast<unsigned char>(run[0])];
        for (std::size_t y = 0; y < last.size(); ++y) {
            std::memcpy(cell + y * Page::kWidth, last[y].data(), kCellWidth);
        }
    }
}

// Rounded to 7 significant digits, trailing zeros dropped. Below 10^7 in
// magnitude a number is written in fixed notation without a leading 0 before
// the point (" .5"), unless its last digit stands beyond the 7th place after
// the point; everything else as d.ddddddE+xx.
std::string float_to_text(float value) {
    if (std::fabs(value) < kPlainDigitsLimit && value == std::trunc(value)) {
        return plain_whole_number(value);
    }
    if (std::isnan(value)) {
        return " NaN";
    }
    std::string text = value < 0 ? "-" : " ";
    if (std::isinf(value)) {
        return text + "INF";
    }
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0) {
        return text + "0";
    }
    // "d.dddddde+xx": the digit, the point, six digits, then the exponent.
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.*e", kSignificantDigits - 1, magnitude);
    std::string digits(1, scientific[0]);
    digits.append(scientific + 2, kSignificantDigits - 1);
    digits.erase(digits.find_last_not_of('0') + 1);
    const int exponent = std::atoi(scientific + kSignificantDigits + 2);
    const int count = static_cast<int>(digits.size());

    if (exponent < kSignificantDigits && exponent - (count - 1) >= kLowestFixedPlace) {
        if (exponent < 0) {
            text += '.';
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        } else if (count <= exponent + 1) {
            text += digits;
            text.append(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            const auto point = static_cast<std::size_t>(exponent + 1);
            text.append(digits, 0, point);
            text += '.';
            text.append(digits, point);
        }
        return text;
    }
    text += digits[0];
    if (count > 1) {
        text += '.';
        text.append(digits, 1);
    }
    char power[16];
    std::snprintf(power, sizeof power, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + power;
}

}  // namespace ledges::platform
