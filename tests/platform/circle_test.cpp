/*
 * Draws circles on a bare page or through the headless platform and checks the lit pixels as point
 * sets: shape, symmetry, height against width, connectedness and closure, clipping at the page
 * edges, and refusal of radii or centres out of range. drawn_circle gives each check a fresh page,
 * and the two flood helpers judge an outline by walking its pixel set. The parameterised suite
 * states each radius with the height it must reach above and below the centre. The float tests
 * check that the platform's entry point ends on the same page drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <queue>
#include <string>

#include "page_probe.h"
#include "platform/headless/headless_platform.h"
#include "platform/page.h"

namespace ledges::platform {
namespace {

using testing::lit_pixels;
using testing::Point;
using testing::PointSet;

// Roughly the middle of the 640 by 350 page, so every radius in the suite stays wholly on the
// page.
constexpr int kCx = 320;
constexpr int kCy = 175;

// Each call starts from an empty page, so the returned set holds only this circle's pixels.
PointSet drawn_circle(long long cx, long long cy, long long radius) {
    auto page = std::make_unique<Page>();
    page->draw_circle(cx, cy, radius, Page::kDrawingColour);
    return lit_pixels(*page);
}

// Whether the background around the centre is walled in: a 4-connected
// flood from the centre must stay inside the outline's bounding box.
bool encloses_centre(const PointSet& outline, Point centre) {
    // The outline must not be empty, or these iterators are end() and cannot be read.
    const auto [min_x, max_x] = std::minmax_element(
        outline.begin(), outline.end(), [](Point a, Point b) { return a.first < b.first; });
    const auto [min_y, max_y] = std::minmax_element(
        outline.begin(), outline.end(), [](Point a, Point b) { return a.second < b.second; });
    PointSet seen{centre};
    std::queue<Point> open;
    open.push(centre);
    while (!open.empty()) {
        const auto [x, y] = open.front();
        open.pop();
        // Reaching the bounding box's edge counts as escaping, because any cell outside the
        // outline there has an open path out of the box.
        if (x <= min_x->first || x >= max_x->first || y <= min_y->second || y >= max_y->second) {
            return false;
        }
        // Only four neighbours are followed, so an 8-connected outline whose pixels touch only at
        // corners still walls the flood in.
        for (const Point& next :
             {Point{x + 1, y}, Point{x - 1, y}, Point{x, y + 1}, Point{x, y - 1}}) {
            if (!outline.contains(next) && seen.insert(next).second) {
                open.push(next);
            }
        }
    }
    // The flood ran out of cells without reaching the box's edge, so the outline closes around the
    // centre.
    return true;
}

// All of the outline is one 8-connected piece.
bool is_one_piece(const PointSet& outline) {
    // Needs a non-empty outline, since its first point seeds the walk.
    PointSet seen{*outline.begin()};
    std::queue<Point> open;
    open.push(*outline.begin());
    while (!open.empty()) {
        const auto [x, y] = open.front();
        open.pop();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Point next{x + dx, y + dy};
                if (outline.contains(next) && seen.insert(next).second) {
                    open.push(next);
                }
            }
        }
    }
    // Every pixel was reached from the first one, so none forms a separate piece.
    return seen.size() == outline.size();
}

struct Extent {
    long long radius;
    // Computed the same way as reach further down, as (70 * radius + 48) / 96; for radius 10 that
    // is 748 / 96 = 7, and for 100 it is 7048 / 96 = 73.
    int above_and_below;  // radius * 35/48, rounded
};

class CircleShape : public ::testing::TestWithParam<Extent> {};

TEST_P(CircleShape, IsAClosedSymmetricOutlineOfTheDefaultAspect) {
    const Extent e = GetParam();
    const PointSet outline = drawn_circle(kCx, kCy, e.radius);
    ASSERT_FALSE(outline.empty());
    int min_x = kCx, max_x = kCx, min_y = kCy, max_y = kCy;
    for (const auto& [x, y] : outline) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
        // Mirroring through kCx and kCy checks left-right and top-bottom symmetry point by point.
        EXPECT_TRUE(outline.contains({2 * kCx - x, y})) << x << ", " << y;
        EXPECT_TRUE(outline.contains({x, 2 * kCy - y})) << x << ", " << y;
    }
    EXPECT_EQ(kCx - min_x, e.radius);
    EXPECT_EQ(max_x - kCx, e.radius);
    EXPECT_EQ(kCy - min_y, e.above_and_below);
    EXPECT_EQ(max_y - kCy, e.above_and_below);
    EXPECT_TRUE(is_one_piece(outline));
    // The centre must stay unlit and walled in, which the radius 1 case also has to meet with its
    // height of one row.
    EXPECT_FALSE(outline.contains({kCx, kCy}));
    EXPECT_TRUE(encloses_centre(outline, {kCx, kCy}));
}

INSTANTIATE_TEST_SUITE_P(Radii, CircleShape,
                         ::testing::Values(Extent{1, 1}, Extent{2, 1}, Extent{3, 2}, Extent{5, 4},
                                           Extent{8, 6}, Extent{10, 7}, Extent{17, 12},
                                           Extent{50, 36}, Extent{100, 73}, Extent{170, 124}),
                         [](const ::testing::TestParamInfo<Extent>& test) {
                             // gtest needs a distinct name for each case, and the radii differ, so
                             // the radius alone is enough.
                             return "radius_" + std::to_string(test.param.radius);
                         });

TEST(Circle, OfRadius10HasThisOutline) {
    auto page = std::make_unique<Page>();
    // Centred at (20, 20) with height 7, the outline spans x 10 to 30 and y 13 to 27, which is the
    // 21 by 15 picture below.
    page->draw_circle(20, 20, 10, 5);
    const std::vector<std::string> expected = {
        "......#########......",  //
        "....##.........##....",  //
        "...#.............#...",  //
        "..#...............#..",  //
        ".#.................#.",  //
        "#...................#",  //
        "#...................#",  //
        "#...................#",  //
        "#...................#",  //
        "#...................#",  //
        ".#.................#.",  //
        "..#...............#..",  //
        "...#.............#...",  //
        "....##.........##....",  //
        "......#########......",  //
    };
    EXPECT_EQ(testing::picture(*page, 10, 13, 21, 15), expected);
    // The top middle pixel shows that the outline takes the colour that was passed, 5, and not the
    // default one.
    EXPECT_EQ(page->pixel(20, 13), 5);
}

TEST(Circle, OfRadius0IsItsCentre) {
    EXPECT_EQ(drawn_circle(4, 4, 0), (PointSet{{4, 4}}));
}

// Near the edges the outline is the same as in the middle, cut to the page.
TEST(Circle, IsClippedAtTheEdges) {
    const PointSet whole = drawn_circle(kCx, kCy, 10);
    // Each centre leaves only part of the circle on the page: at (-9, 100) only columns 0 and 1
    // remain, and at (100, 356) the top row lands on y = 349, the last row.
    for (const Point& centre : {Point{3, 3}, Point{636, 346}, Point{-9, 100}, Point{100, 356}}) {
        PointSet expected;
        for (const auto& [x, y] : whole) {
            const int moved_x = x - kCx + centre.first;
            const int moved_y = y - kCy + centre.second;
            if (moved_x >= 0 && moved_x < Page::kWidth && moved_y >= 0 && moved_y < Page::kHeight) {
                expected.insert({moved_x, moved_y});
            }
        }
        EXPECT_EQ(drawn_circle(centre.first, centre.second, 10), expected)
            << centre.first << ", " << centre.second;
    }
}

// An outline that lies wholly on the page is walked without roots; one that
// crosses an edge takes a root per column and row. Cut to the page, both
// must give the same pixels, for every radius that fits on the page.
TEST(Circle, IsTheSameWholeAndCutAtTheEdges) {
    auto whole = std::make_unique<Page>();
    auto cut = std::make_unique<Page>();
    // 349 / 2 = 174, and 174 * 96 / 70 = 238; radius 238 reaches (16660 + 48) / 96 = 174, so the
    // circle spans y 0 to 348 and fits.
    const long long largest = (Page::kHeight - 1) / 2 * 96 / 70;
    for (long long radius = 0; radius <= largest; ++radius) {
        const long long reach = (70 * radius + 48) / 96;
        // Centred where it just fits, and moved one pixel over the top-left
        // corner of the page.
        const long long cx = radius;
        const long long cy = reach;
        whole->clear();
        whole->draw_circle(cx, cy, radius, Page::kDrawingColour);
        cut->clear();
        // Moving up and left by one puts the circle's left column and top row off the page, which
        // sends it down the clipped path.
        cut->draw_circle(cx - 1, cy - 1, radius, Page::kDrawingColour);
        for (long long y = 0; y <= 2 * reach; ++y) {
            for (long long x = 0; x <= 2 * radius; ++x) {
                // Pixels of the whole circle in column 0 or row 0 have no place on the moved page,
                // so they are skipped.
                const bool moved_on_page = x >= 1 && y >= 1;
                if (moved_on_page) {
                    ASSERT_EQ(cut->pixel(static_cast<int>(x - 1), static_cast<int>(y - 1)),
                              whole->pixel(static_cast<int>(x), static_cast<int>(y)))
                        << "radius " << radius << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// The largest exact radius: only the flat top of the outline crosses the
// page, one pixel in every column.
TEST(Circle, OfTheLargestRadiusCrossesThePageAsAnArc) {
    const long long radius = Page::kCoordinateLimit;
    const long long reach = (70 * radius + 48) / 96;
    // The centre sits reach rows below y = 100, so the top of the outline lands on row 100.
    const PointSet arc = drawn_circle(kCx, 100 + reach, radius);
    for (int x = 0; x < Page::kWidth; ++x) {
        // Across the whole width the arc may fall by at most one row below its top.
        EXPECT_TRUE(arc.contains({x, 100}) || arc.contains({x, 101})) << x;
    }
    EXPECT_TRUE(arc.contains({kCx, 100}));
    EXPECT_TRUE(is_one_piece(arc));
}

TEST(Circle, DrawsNothingWhenWhollyOffThePageOrOutOfRange) {
    constexpr long long kMost = std::numeric_limits<long long>::max();
    // A negative radius and one just past the coordinate limit both draw nothing.
    EXPECT_EQ(drawn_circle(kCx, kCy, -1), PointSet{});
    EXPECT_EQ(drawn_circle(kCx, kCy, Page::kCoordinateLimit + 1), PointSet{});
    // At x = -11 with radius 10 the rightmost point is x = -1; at y = -8 the height is 7, so the
    // lowest row is -1. Both lie just off the page.
    EXPECT_EQ(drawn_circle(-11, kCy, 10), PointSet{});
    EXPECT_EQ(drawn_circle(kCx, -8, 10), PointSet{});
    // Centres at the far ends of the long long range must also draw nothing.
    EXPECT_EQ(drawn_circle(kMost, -kMost, 10), PointSet{});
    EXPECT_EQ(drawn_circle(-kMost, kMost, Page::kCoordinateLimit), PointSet{});
}

TEST(PlatformCircle, TakesFloatsAndTheDefaultColour) {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform->draw_circle(kCx, kCy, 10);
    EXPECT_EQ(lit_pixels(platform->page()), drawn_circle(kCx, kCy, 10));
    // (kCx + 10, kCy) is the rightmost point of the outline, so it shows which colour was used.
    EXPECT_EQ(platform->page().pixel(kCx + 10, kCy), Page::kDrawingColour);
    platform->draw_circle(kCx, kCy, 10, 5);
    EXPECT_EQ(platform->page().pixel(kCx + 10, kCy), 5);

    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // A fresh platform, so any pixel drawn by the calls below would show up in the check.
    auto other = std::make_unique<HeadlessPlatform>();
    other->draw_circle(kNaN, kCy, 10);
    other->draw_circle(kCx, kCy, kNaN);
    other->draw_circle(kCx, kCy, kInfinity);
    other->draw_circle(kInfinity, kCy, 10);
    other->draw_circle(kCx, kCy, 3e38f);
    EXPECT_EQ(lit_pixels(other->page()), PointSet{});
}

}  // namespace
}  // namespace ledges::platform
