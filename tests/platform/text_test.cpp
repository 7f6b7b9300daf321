/*
 * Checks text drawn onto the page. A TextScreen keeps a 1-based cursor on an 80 by 25 grid, and
 * print draws each byte's glyph from kGlyphs into one cell, 15 on 0, moving the cursor as it goes.
 * A row ends when a character would go past column 80, when a new line is asked for, or when
 * fit_check finds an item would not fit; below row 25 nothing more is drawn. float_to_text builds
 * the number text, and HeadlessPlatform joins the page, the TextScreen and these calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "platform/font/glyphs.h"
#include "platform/headless/headless_platform.h"
#include "platform/page.h"
#include "platform/text.h"

namespace ledges::platform {
namespace {

// Whether the cell at (row, column) shows the character: glyph pixels 15,
// every other pixel of the cell 0.
::testing::AssertionResult cell_shows(const Page& page, int row, int column,
                                      unsigned char character) {
    const Glyph& glyph = kGlyphs[character];
    for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
            // Each glyph row is one byte, with bit 7 the leftmost pixel. Cells are placed from the
            // 1-based row and column.
            const bool lit = ((glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0;
            const int px = (column - 1) * TextScreen::kCellWidth + x;
            const int py = (row - 1) * TextScreen::kCellHeight + y;
            // The whole cell is compared, so drawing a cell must also overwrite the old background
            // with 0.
            if (page.pixel(px, py) != (lit ? 15 : 0)) {
                return ::testing::AssertionFailure()
                       << "cell " << row << ", " << column << " pixel (" << px << ", " << py
                       << ") is " << page.pixel(px, py) << " for '" << character << "'";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult row_shows(const Page& page, int row, int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto result = cell_shows(page, row, column + static_cast<int>(i),
                                 static_cast<unsigned char>(text[i]));
        // Stops at the first wrong cell, whose message names it.
        if (!result) {
            return result;
        }
    }
    return ::testing::AssertionSuccess();
}

int lit_count(const Glyph& glyph) {
    int count = 0;
    for (const std::uint8_t bits : glyph) {
        // __builtin_popcount is a GCC and Clang builtin that counts set bits.
        count += __builtin_popcount(bits);
    }
    return count;
}

TEST(Glyphs, ComeFromTheConsoleFont) {
    EXPECT_EQ(lit_count(kGlyphs[' ']), 0);
    std::set<Glyph> seen;
    for (int c = '!'; c <= '~'; ++c) {
        EXPECT_GT(lit_count(kGlyphs[static_cast<std::size_t>(c)]), 0) << char(c);
        // insert returns false when an equal glyph is already in the set.
        EXPECT_TRUE(seen.insert(kGlyphs[static_cast<std::size_t>(c)]).second)
            << char(c) << " looks like another character";
    }
}

struct Screen {
    // The page lives on the heap. The TextScreen starts at row 1, column 1.
    std::unique_ptr<Page> page = std::make_unique<Page>();
    TextScreen text;
};

TEST(Print, FillsWholeCellsAndMovesTheCursor) {
    Screen s;
    // Filling the page with 7 first lets the test tell drawn 0 pixels from untouched ones.
    s.page->clear(7);
    s.text.print(*s.page, "hp: 9000 ", false);
    EXPECT_TRUE(row_shows(*s.page, 1, 1, "hp: 9000 "));
    EXPECT_EQ(s.text.row(), 1);
    // Nine characters from column 1 leave the cursor at column 10.
    EXPECT_EQ(s.text.column(), 10);
    // Right of the last cell and below the row the page is untouched.
    EXPECT_EQ(s.page->pixel(9 * 8, 0), 7);
    EXPECT_EQ(s.page->pixel(0, 14), 7);

    // An empty print with a new line only moves the cursor.
    s.text.print(*s.page, "", true);
    EXPECT_EQ(s.text.row(), 2);
    EXPECT_EQ(s.text.column(), 1);
    s.text.print(*s.page, "ok", true);
    EXPECT_TRUE(row_shows(*s.page, 2, 1, "ok"));
    EXPECT_EQ(s.text.row(), 3);
    EXPECT_EQ(s.text.column(), 1);
}

TEST(Print, StartsAtTheLocatedCell) {
    Screen s;
    s.text.locate(3, 10);
    s.text.print(*s.page, "hi", false);
    EXPECT_TRUE(row_shows(*s.page, 3, 10, "hi"));
}

TEST(Print, WrapsPastColumn80) {
    Screen s;
    const std::string line(80, 'x');
    s.text.print(*s.page, line, false);
    EXPECT_EQ(s.text.row(), 1);
    // After 80 characters the cursor rests at column 81. The wrap waits until the next character
    // is drawn.
    EXPECT_EQ(s.text.column(), 81);
    s.text.print(*s.page, "y", false);
    EXPECT_TRUE(row_shows(*s.page, 1, 1, line));
    EXPECT_TRUE(cell_shows(*s.page, 2, 1, 'y'));
    EXPECT_EQ(s.text.row(), 2);
    EXPECT_EQ(s.text.column(), 2);
}

TEST(Print, WritesNothingBelowRow25) {
    Screen s;
    s.page->clear(3);
    s.text.locate(25, 79);
    s.text.print(*s.page, "ab", true);
    EXPECT_TRUE(row_shows(*s.page, 25, 79, "ab"));
    // Columns 79 and 80 fill, and the new line takes the cursor to row 26, below the grid.
    EXPECT_EQ(s.text.row(), 26);

    auto before = std::make_unique<Page>(*s.page);
    // From row 26, neither long text nor a plain print changes a pixel, and the row stays 26
    // instead of scrolling.
    s.text.print(*s.page, std::string(500, 'z'), true);
    s.text.print(*s.page, "more", false);
    EXPECT_EQ(std::memcmp(before->data(), s.page->data(), Page::kPixelCount), 0);
    EXPECT_EQ(s.text.row(), 26);

    s.text.home();
    EXPECT_EQ(s.text.row(), 1);
    EXPECT_EQ(s.text.column(), 1);
}

// Every byte's glyph, in cells drawn two at a time and alone, down to the
// cell in the bottom right corner of the page; starting one column later,
// the last byte falls below the page and writes nothing.
TEST(Print, DrawsEveryGlyphUpToThePageCorner) {
    Screen s;
    s.page->clear(3);
    std::string every_byte;
    for (int c = 0; c < 256; ++c) {
        every_byte += static_cast<char>(c);
    }
    // From column 65, byte 255 lands in cell 64 + 255 = 319, which is row 22 + 319 / 80 = 25,
    // column 80, and the cursor ends on row 25. From column 66 it would be cell 320, row 26, so it
    // is skipped and the cursor ends on row 26. NUL, newline and every other byte are drawn as
    // glyphs.
    for (const int column : {65, 66}) {
        s.text.locate(22, column);
        s.text.print(*s.page, every_byte, false);
        for (int c = 0; c < 256; ++c) {
            const int cell = column - 1 + c;
            if (22 + cell / 80 <= TextScreen::kRows) {
                ASSERT_TRUE(cell_shows(*s.page, 22 + cell / 80, 1 + cell % 80,
                                       static_cast<unsigned char>(c)));
            }
        }
        EXPECT_EQ(s.text.row(), 25 + (column - 65));
    }
}

TEST(Locate, KeepsTheCursorInTheGrid) {
    struct Case {
        int row, column, expected_row, expected_column;
    };
    // Rows clamp to 1..25 and columns to 1..80, while print itself can leave the column at 81.
    for (const Case c :
         {Case{25, 1, 25, 1}, Case{0, 0, 1, 1}, Case{-5, 81, 1, 80}, Case{26, 100, 25, 80}}) {
        TextScreen text;
        text.locate(c.row, c.column);
        EXPECT_EQ(text.row(), c.expected_row) << c.row << ", " << c.column;
        EXPECT_EQ(text.column(), c.expected_column) << c.row << ", " << c.column;
    }
}

TEST(FitCheck, EndsTheRowOnlyWhenTheItemWouldRunPastColumn80) {
    struct Case {
        int column;
        std::size_t length;
        bool new_row;
    };
    // The cases fit one rule: a new row starts when the column is above 1 and column + length >
    // 81. So 71 + 11 = 82 breaks, but 71 + 10 does not.
    const Case cases[] = {
        {1, 100, false},  // column 1 never breaks
        {1, 0, false},   {2, 79, false}, {2, 80, true},  {71, 10, false}, {71, 11, true},
        {80, 1, false},  {80, 2, true},  {81, 0, false}, {81, 1, true},
    };
    for (const Case c : cases) {
        Screen s;
        s.text.locate(4, 1);
        // Printing column − 1 dots from column 1 sets the cursor. For column 81 that is 80 dots,
        // which leaves it at 81 on row 4.
        s.text.print(*s.page, std::string(static_cast<std::size_t>(c.column - 1), '.'), false);
        ASSERT_EQ(s.text.column(), c.column);
        s.text.fit_check(std::string(c.length, 'i'));
        EXPECT_EQ(s.text.row(), c.new_row ? 5 : 4) << c.column << " + " << c.length;
        EXPECT_EQ(s.text.column(), c.new_row ? 1 : c.column) << c.column << " + " << c.length;
    }
}

TEST(FloatToText, WritesTheLayersNumberFormat) {
    struct Case {
        float value;
        const char* text;
    };
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Non-negative values get a leading space and negative ones a minus, and −0 prints as " 0". Up
    // to seven significant digits are kept, with no zero before the point and trailing zeros
    // dropped. From 10^7 upward the exponent form with a signed two-digit exponent is used; 0.01
    // stays plain, but 1/30 does not.
    const Case cases[] = {
        {9000, " 9000"},
        {0, " 0"},
        {-0.0f, " 0"},
        {-4, "-4"},
        {1, " 1"},
        {180, " 180"},
        {9999999, " 9999999"},
        {-9999999, "-9999999"},
        {10000000, " 1E+07"},
        {16777216, " 1.677722E+07"},
        {-12345678, "-1.234568E+07"},
        {12000000, " 1.2E+07"},
        {99999999.0f, " 1E+08"},
        {3.4028235e38f, " 3.402823E+38"},
        {0.5f, " .5"},
        {-1.25f, "-1.25"},
        {1.0f / 3.0f, " .3333333"},
        {0.01f, " .01"},
        {1.0f / 30.0f, " 3.333334E-02"},  // the float is 0.033333335
        {1e-10f, " 1E-10"},
        {kInfinity, " INF"},
        {-kInfinity, "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), " NaN"},
    };
    for (const Case c : cases) {
        EXPECT_EQ(float_to_text(c.value), c.text) << c.value;
    }
}

// Whole numbers below 10^7 take a quicker road than the rest; at its edges
// both roads must write what the general form does.
TEST(FloatToText, WholeNumbersAndTheirNeighbours) {
    struct Case {
        float value;
        const char* text;
    };
    // 10000001 rounds at seven digits to 1.000000E+07, and dropping the trailing zeros leaves
    // 1E+07.
    const Case cases[] = {
        {1000000, " 1000000"},
        {-1, "-1"},
        {8388607, " 8388607"},
        {8388607.5f, " 8388608"},   // the last float with a fraction, rounded to 7 digits
        {-8388606.5f, "-8388606"},  // ties to even at the 7th digit
        {4194303.75f, " 4194304"},
        {9999998, " 9999998"},
        {9999999.0f, " 9999999"},
        {10000001, " 1E+07"},
        {1.5f, " 1.5"},
        {-0.5f, "-.5"},
    };
    for (const Case c : cases) {
        EXPECT_EQ(float_to_text(c.value), c.text) << c.value;
    }
}

TEST(PlatformText, PrintsTheStatusLineAndEndsIt) {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform->clear_screen();
    // The items join to "hp: 9000  |emenies left: 0 ", 27 characters, so no fit check breaks the
    // row.
    const std::string items[] = {"hp:", platform->float_to_text(9000) + " ",
                                 " |emenies left:", platform->float_to_text(0) + " "};
    for (const std::string& item : items) {
        platform->print_fit_check(item);
        platform->print_string(item);
    }
    platform->print_string("", true);
    EXPECT_TRUE(row_shows(platform->page(), 1, 1, "hp: 9000  |emenies left: 0 "));
    EXPECT_EQ(platform->text().row(), 2);
    EXPECT_EQ(platform->text().column(), 1);

    // From column 75, seven characters give 75 + 7 = 82 > 81, so fit_check moves the cursor to row
    // 2, column 1.
    platform->text().locate(1, 75);
    platform->print_fit_check("abcdefg");
    EXPECT_EQ(platform->text().row(), 2);
    EXPECT_EQ(platform->text().column(), 1);
}

}  // namespace
}  // namespace ledges::platform
