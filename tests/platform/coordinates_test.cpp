#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "page_probe.h"
#include "platform/headless/headless_platform.h"
#include "platform/page.h"

namespace ledges::platform {
namespace {

using testing::lit_pixels;
using testing::PointSet;

// The platform's float coordinates become the page's whole ones by rounding
// half away from zero; whole numbers take a quicker road than fractions,
// values beyond the 32-bit range and NaN, and every road must agree.
TEST(PlatformCoordinates, RoundHalfAwayFromZeroOnEveryRoad) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x, y;
        PointSet expected;
    };
    const Case cases[] = {
        {"whole", 3, 4, {{3, 4}}},
        {"halves_up", 2.5f, 3.5f, {{3, 4}}},
        {"just_below_a_half", 2.4999998f, 0.49999997f, {{2, 0}}},
        {"minus_a_half_leaves_the_page", -0.5f, 0, {}},
        {"a_little_below_zero_is_zero", -0.4f, -0.49999997f, {{0, 0}}},
        {"last_column_and_row", 639.4f, 349, {{639, 349}}},
        {"a_half_past_the_last_column", 639.5f, 349, {}},
        {"lowest_32_bit_value", -2147483648.0f, 5, {}},
        {"just_past_the_32_bit_range", 2147483648.0f, 5, {}},
        {"nan", kNaN, 5, {}},
    };
    for (const Case& c : cases) {
        auto platform = std::make_unique<HeadlessPlatform>();
        platform->set_pixel(c.x, c.y);
        EXPECT_EQ(lit_pixels(platform->page()), c.expected) << c.name;
    }
}

// One end that is not a whole number sends the whole line down the rounding
// road; its whole ends must come out as they do on the quick one.
TEST(PlatformCoordinates, LinesWithSomeEndsNotWhole) {
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        long long px1, py1, px2, py2;
    };
    const Case cases[] = {
        {"last_end_a_half", 10, 10, 13.5f, 10, 10, 10, 14, 10},
        {"first_end_a_half", 20.5f, 30, 40, 50, 21, 30, 40, 50},
        {"negative_half", 5, -0.5f, 9, 20, 5, -1, 9, 20},
        {"whole_but_beyond_32_bits", -2147483648.0f, 7, 2147483648.0f, 7, -2147483648LL, 7,
         2147483648LL, 7},
    };
    for (const Case& c : cases) {
        auto platform = std::make_unique<HeadlessPlatform>();
        platform->draw_line(c.x1, c.y1, c.x2, c.y2, 9);
        auto page = std::make_unique<Page>();
        page->draw_line(c.px1, c.py1, c.px2, c.py2, 9);
        EXPECT_EQ(lit_pixels(platform->page()), lit_pixels(*page)) << c.name;
        EXPECT_FALSE(lit_pixels(*page).empty()) << c.name;
    }
}

TEST(PlatformCoordinates, CircleRadiusRoundsLikeTheCentre) {
    auto rounded = std::make_unique<HeadlessPlatform>();
    rounded->draw_circle(100.5f, 80, 9.5f);
    auto whole = std::make_unique<HeadlessPlatform>();
    whole->draw_circle(101, 80, 10);
    EXPECT_EQ(lit_pixels(rounded->page()), lit_pixels(whole->page()));

    auto below = std::make_unique<HeadlessPlatform>();
    below->draw_circle(101, 80, 9.4999995f);
    auto nine = std::make_unique<HeadlessPlatform>();
    nine->draw_circle(101, 80, 9);
    EXPECT_EQ(lit_pixels(below->page()), lit_pixels(nine->page()));
}

}  // namespace
}  // namespace ledges::platform
