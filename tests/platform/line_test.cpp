#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "page_probe.h"
#include "platform/headless/headless_platform.h"
#include "platform/page.h"

namespace ledges::platform {
namespace {

using testing::lit_pixels;
using testing::PointSet;

// The rule as stated, step by step with no clipping arithmetic: every step
// along the longer axis (y on a tie) from the first end point, the other
// coordinate rounded half away from zero by std::round. Only steps whose
// major coordinate is on the page are looked at, so lines may be long.
PointSet reference_line(long long x1, long long y1, long long x2, long long y2) {
    PointSet points;
    const long long dx = x2 - x1;
    const long long dy = y2 - y1;
    const bool along_y = std::llabs(dy) >= std::llabs(dx);
    const long long m1 = along_y ? y1 : x1;
    const long long dm = along_y ? dy : dx;
    const long long c1 = along_y ? x1 : y1;
    const long long dc = along_y ? dx : dy;
    const long long n = std::llabs(dm);
    const long long m_size = along_y ? Page::kHeight : Page::kWidth;
    for (long long m = 0; m < m_size; ++m) {
        const long long i = dm >= 0 ? m - m1 : m1 - m;
        if (i < 0 || i > n) {
            continue;
        }
        const long double exact =
            n == 0 ? static_cast<long double>(c1)
                   : static_cast<long double>(c1 * n + i * dc) / static_cast<long double>(n);
        const auto c = static_cast<long long>(std::round(exact));
        const long long x = along_y ? c : m;
        const long long y = along_y ? m : c;
        if (x >= 0 && x < Page::kWidth && y >= 0 && y < Page::kHeight) {
            points.insert({static_cast<int>(x), static_cast<int>(y)});
        }
    }
    return points;
}

PointSet drawn_line(long long x1, long long y1, long long x2, long long y2) {
    auto page = std::make_unique<Page>();
    page->draw_line(x1, y1, x2, y2, Page::kDrawingColour);
    return lit_pixels(*page);
}

PointSet row_of(int y, int x_from, int x_to) {
    PointSet points;
    for (int x = x_from; x <= x_to; ++x) {
        points.insert({x, y});
    }
    return points;
}

PointSet column_of(int x, int y_from, int y_to) {
    PointSet points;
    for (int y = y_from; y <= y_to; ++y) {
        points.insert({x, y});
    }
    return points;
}

// (12, 1) to (2, 10), either way round.
const PointSet kHalfStepLine = {{12, 1}, {11, 2}, {10, 3}, {9, 4}, {8, 5}, {7, 6},
                                {6, 6},  {5, 7},  {4, 8},  {3, 9}, {2, 10}};

struct LineCase {
    const char* name;
    long long x1, y1, x2, y2;
    PointSet expected;
};

class LineRule : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRule, SetsExactlyTheExpectedPixels) {
    const LineCase& c = GetParam();
    EXPECT_EQ(drawn_line(c.x1, c.y1, c.x2, c.y2), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineRule,
    ::testing::Values(
        LineCase{"single_point", 9, 9, 9, 9, {{9, 9}}},
        LineCase{"horizontal", 3, 5, 7, 5, row_of(5, 3, 7)},
        LineCase{"horizontal_backwards", 7, 5, 3, 5, row_of(5, 3, 7)},
        LineCase{"vertical", 4, 2, 4, 6, column_of(4, 2, 6)},
        LineCase{"vertical_backwards", 4, 6, 4, 2, column_of(4, 2, 6)},
        LineCase{"diagonal_down", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        LineCase{"diagonal_up", 4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
        // The eight octants around (10, 10), each a quarter-pixel slope, so
        // every rounding of .25, .5 and .75 shows.
        LineCase{"east_down", 10, 10, 14, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 11}}},
        LineCase{"east_up", 10, 10, 14, 9, {{10, 10}, {11, 10}, {12, 10}, {13, 9}, {14, 9}}},
        LineCase{"west_down", 10, 10, 6, 11, {{10, 10}, {9, 10}, {8, 11}, {7, 11}, {6, 11}}},
        LineCase{"west_up", 10, 10, 6, 9, {{10, 10}, {9, 10}, {8, 10}, {7, 9}, {6, 9}}},
        LineCase{"south_right", 10, 10, 11, 14, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {11, 14}}},
        LineCase{"south_left", 10, 10, 9, 14, {{10, 10}, {10, 11}, {10, 12}, {9, 13}, {9, 14}}},
        LineCase{"north_right", 10, 10, 11, 6, {{10, 10}, {10, 9}, {11, 8}, {11, 7}, {11, 6}}},
        LineCase{"north_left", 10, 10, 9, 6, {{10, 10}, {10, 9}, {10, 8}, {9, 7}, {9, 6}}},
        // y = 1 + 0.9 i lands on 5.5 at i = 5, and 10 - 0.9 i on 5.5 going
        // back: both round to 6, which a float slope can miss by a hair.
        LineCase{"half_step_forwards", 12, 1, 2, 10, kHalfStepLine},
        LineCase{"half_step_backwards", 2, 10, 12, 1, kHalfStepLine},
        LineCase{"half_step_shallow", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        // -0.5 rounds away from zero to -1, off the page: only the far end shows.
        LineCase{"half_below_top_edge", 5, -1, 7, 0, {{7, 0}}},
        LineCase{"half_left_of_left_edge", -1, 5, 0, 7, {{0, 7}}},
        // 639.5 rounds to 640, off the page.
        LineCase{"half_right_of_right_edge", 639, 0, 640, 2, {{639, 0}}},
        LineCase{"partly_left", -5, 10, 5, 10, row_of(10, 0, 5)},
        LineCase{"partly_right", 630, 100, 650, 100, row_of(100, 630, 639)},
        LineCase{"through_both_sides", -100, 349, 800, 349, row_of(349, 0, 639)},
        LineCase{"through_top_and_bottom", 100, -50, 100, 400, column_of(100, 0, 349)},
        LineCase{"from_above_left", -10, -10, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"wholly_left", -10, -10, -1, -1, {}},
        LineCase{"wholly_right", 700, 0, 800, 100, {}},
        LineCase{"wholly_below", 0, 350, 639, 350, {}},
        LineCase{"wholly_above", 0, -1, 639, -1, {}},
        LineCase{"past_the_corner", -10, 5, 5, -10, {}},
        LineCase{"far_end_along_row", 0, 0, 1000000000, 1, row_of(0, 0, 639)},
        LineCase{"far_end_along_column", 7, 0, 7, -1000000000000LL, {{7, 0}}},
        LineCase{"both_ends_far_off", -4000000000000LL, 20, 4000000000000LL, 20,
                 row_of(20, 0, 639)}),
    [](const ::testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

// Draws the line on a cleared page and compares it whole with the rule taken
// step by step.
void expect_the_rule(Page& drawn, Page& expected, long long x1, long long y1, long long x2,
                     long long y2) {
    drawn.clear();
    drawn.draw_line(x1, y1, x2, y2, Page::kDrawingColour);
    expected.clear();
    const PointSet reference = reference_line(x1, y1, x2, y2);
    for (const auto& [x, y] : reference) {
        expected.set_pixel(x, y, Page::kDrawingColour);
    }
    if (std::memcmp(drawn.data(), expected.data(), Page::kPixelCount) != 0) {
        ASSERT_EQ(lit_pixels(drawn), reference)
            << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
    }
}

// Random lines on and around the page, and long lines with far-off ends,
// against the rule taken step by step. Pages are compared whole.
TEST(LineRule, MatchesTheStepByStepRuleForRandomLines) {
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<long long> near_x(-700, 1340);
    std::uniform_int_distribution<long long> near_y(-400, 750);
    std::uniform_int_distribution<long long> far(-(1LL << 24), 1LL << 24);
    auto drawn = std::make_unique<Page>();
    auto expected = std::make_unique<Page>();
    for (int round = 0; round < 600; ++round) {
        const bool long_line = round % 3 == 0;
        const long long x1 = near_x(random);
        const long long y1 = near_y(random);
        const long long x2 = long_line ? far(random) : near_x(random);
        const long long y2 = long_line ? far(random) : near_y(random);
        expect_the_rule(*drawn, *expected, x1, y1, x2, y2);
    }
}

// Lines between two points on the page are stepped from their first end
// without solving for the visible part; lines that come from far off start
// stepping far along. Short lines give every small slope, diagonals included.
TEST(LineRule, MatchesTheStepByStepRuleOnThePageAndFromFarOff) {
    std::mt19937_64 random(20240602);
    std::uniform_int_distribution<long long> page_x(0, Page::kWidth - 1);
    std::uniform_int_distribution<long long> page_y(0, Page::kHeight - 1);
    std::uniform_int_distribution<long long> nearby(-12, 12);
    std::uniform_int_distribution<long long> far(-(1LL << 24), 1LL << 24);
    auto drawn = std::make_unique<Page>();
    auto expected = std::make_unique<Page>();
    for (int round = 0; round < 900; ++round) {
        long long x1 = page_x(random);
        long long y1 = page_y(random);
        long long x2 = page_x(random);
        long long y2 = page_y(random);
        if (round % 3 == 1) {
            x2 = std::clamp(x1 + nearby(random), 0LL, Page::kWidth - 1LL);
            y2 = std::clamp(y1 + nearby(random), 0LL, Page::kHeight - 1LL);
        } else if (round % 3 == 2) {
            x1 = far(random);
            y1 = far(random);
        }
        expect_the_rule(*drawn, *expected, x1, y1, x2, y2);
        if (round % 3 == 2) {
            expect_the_rule(*drawn, *expected, x2, y2, x1, y1);
        }
    }
}

// An end beyond the exact range is moved along the line to its edge first;
// a slope that never lands near a half keeps every visible pixel.
TEST(LineRule, EndsBeyondTheExactRangeKeepTheVisiblePixels) {
    const long long far = 3 * Page::kCoordinateLimit;
    EXPECT_EQ(drawn_line(320, 175, 320 + far, 175 + far / 3),
              reference_line(320, 175, 320 + far, 175 + far / 3));
    EXPECT_EQ(drawn_line(-far, 175 + far / 3, 320, 175),
              reference_line(-far, 175 + far / 3, 320, 175));
    constexpr long long kMost = std::numeric_limits<long long>::max();
    EXPECT_EQ(drawn_line(-kMost, 3, kMost, 3), row_of(3, 0, 639));
    EXPECT_EQ(drawn_line(5, -kMost, 5, kMost), column_of(5, 0, 349));
    EXPECT_EQ(drawn_line(kMost, kMost, kMost - 1, -kMost), PointSet{});
}

TEST(LineRule, UsesTheGivenColourModulo16) {
    Page page;
    page.draw_line(0, 0, 3, 0, 4);
    page.draw_line(0, 1, 3, 1, 16 + 9);
    EXPECT_EQ(page.pixel(2, 0), 4);
    EXPECT_EQ(page.pixel(2, 1), 9);
}

// The platform takes float coordinates: infinite and huge ones lie far off
// the page, NaN draws nothing, and a missing colour means 15.
TEST(PlatformLine, TakesAnyFloat) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x1, y1, x2, y2;
        PointSet expected;
    };
    const Case cases[] = {
        {0, 0, 1e30f, 0, row_of(0, 0, 639)},
        {-kInfinity, 5, kInfinity, 5, row_of(5, 0, 639)},
        {3, -3e38f, 3, 3e38f, column_of(3, 0, 349)},
        {0, 0, kNaN, 10, {}},
        {kNaN, kNaN, kNaN, kNaN, {}},
        {12, 1, 2, 10, drawn_line(12, 1, 2, 10)},
    };
    for (const Case& c : cases) {
        auto platform = std::make_unique<HeadlessPlatform>();
        platform->draw_line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(lit_pixels(platform->page()), c.expected)
            << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")";
        for (const auto& [x, y] : c.expected) {
            ASSERT_EQ(platform->page().pixel(x, y), Page::kDrawingColour);
        }
    }
}

TEST(PlatformLine, UsesTheGivenColour) {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform->draw_line(150, 21, 250, 21, 7);
    EXPECT_EQ(lit_pixels(platform->page()), row_of(21, 150, 250));
    EXPECT_EQ(platform->page().pixel(200, 21), 7);
}

}  // namespace
}  // namespace ledges::platform
