/*
 * Checks draw_frame, which paints one frame: platforms as one-row lines coloured by kind, the
 * status line, and the player's figure, whose upper rows take a colour from the shield and fly
 * flags. Pixel tests run on a World page read through page_shows; call-order tests run a Game on a
 * LoggingPlatform and compare its call log. spread_out first moves every platform to a kind that
 * draws nothing, so each test sees only the platforms it sets.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "logging_platform.h"
#include "state_numbers.h"
#include "world_fixture.h"

namespace ledges::game {
namespace {

using testing::LoggingPlatform;
using testing::numbers_of;
using testing::page_shows;
using testing::World;

// Every platform at a place of its own, off the rows under test, and the
// player far from them.
void spread_out(GameState& state) {
    for (std::size_t i = 0; i < state.platforms.size(); ++i) {
        // Platform i sits on row 200 + i from x 600 to 610; the fourth number is x2 minus x1 in
        // every platform here, and the player at (400, 300) keeps the figure on x 397 to 406, rows
        // 300 to 312.
        const float y = 200 + static_cast<float>(i);
        state.platforms[i] = {y, 600, 610, 10, 7};  // kind 7 draws nothing
    }
    state.player.x = 400;
    state.player.y = 300;
}

char hex(int colour) {
    // colour must lie in 0 to 15, the range one page_shows character covers.
    return "0123456789ABCDEF"[colour];
}

struct KindCase {
    float kind;
    int colour;  // 0: no line
};

TEST(DrawFrame, PlatformLineTakesTheColourOfItsKind) {
    // Platform 3 on row 100 from x 300 to 310 is 11 pixels; plain, icy and burning give 7, 9 and
    // 4, and other values, 3, -1 and 0.5 included, draw no line.
    const KindCase cases[] = {
        {PlatformKind::plain, 7},
        {PlatformKind::icy, 9},
        {PlatformKind::burning, 4},
        {3, 0},
        {-1, 0},
        {0.5f, 0},
    };
    for (const KindCase& c : cases) {
        World world;
        spread_out(world.state);
        world.state.platforms[3] = {100, 300, 310, 10, c.kind};
        world.game.draw_frame();
        const char lit = c.colour == 0 ? '.' : hex(c.colour);
        EXPECT_TRUE(page_shows(world, 299, 100, {"." + std::string(11, lit) + "."}))
            << "kind " << c.kind;
    }
}

TEST(DrawFrame, HigherIndexShowsOnSharedPixels) {
    for (const bool plain_first : {true, false}) {
        World world;
        spread_out(world.state);
        const float low_kind = plain_first ? PlatformKind::plain : PlatformKind::burning;
        const float high_kind = plain_first ? PlatformKind::burning : PlatformKind::plain;
        world.state.platforms[2] = {100, 300, 320, 20, low_kind};
        world.state.platforms[7] = {100, 310, 330, 20, high_kind};
        world.game.draw_frame();
        const char low = plain_first ? '7' : '4';
        const char high = plain_first ? '4' : '7';
        // Platforms 2 and 7 share x 310 to 320; with the kinds either way round, x 300 to 309
        // shows platform 2 and 310 to 330 platform 7, so the later index wins, not the colour.
        EXPECT_TRUE(page_shows(world, 299, 100,
                               {"." + std::string(10, low) + std::string(21, high) + "."}));
    }
}

TEST(DrawFrame, PlatformsAreCutAtThePageEdges) {
    World world;
    spread_out(world.state);
    world.state.platforms[1] = {120, 300, 300, 0, PlatformKind::plain};  // one pixel
    // Icy from 630 to 798 is cut at x 639, leaving ten pixels; the line on row 350 lies just past
    // the last row, 349, and must not reach it.
    world.state.platforms[2] = {130, 630, 798, 168, PlatformKind::icy};
    world.state.platforms[3] = {350, 0, 639, 639, PlatformKind::plain};  // below the page
    world.game.draw_frame();
    EXPECT_TRUE(page_shows(world, 299, 120, {".7."}));
    EXPECT_TRUE(page_shows(world, 629, 130, {".9999999999"}));
    for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(world.pixel(x, 349), 0) << "x " << x;
    }
}

// The 27 characters of the start line cover x 0 to 215 of rows 0 to 13;
// every pixel of a cell is written, glyph or background.
TEST(DrawFrame, StatusLineBlanksPlatformPixelsUnderItsCellsOnly) {
    World world;
    spread_out(world.state);
    world.state.player.hp = 9000;
    world.state.platforms[4] = {5, 0, 300, 300, PlatformKind::plain};
    world.state.platforms[5] = {14, 0, 300, 300, PlatformKind::icy};
    world.game.draw_frame();
    // Under the text, row 5 reads only glyph white or background 0 up to x 215 and plain 7 after;
    // row 14, just below the text, keeps its icy 9.
    for (int x = 0; x < 216; ++x) {
        const int colour = world.pixel(x, 5);
        EXPECT_TRUE(colour == 0 || colour == 15) << "x " << x << " colour " << colour;
    }
    for (int x = 216; x <= 300; ++x) {
        EXPECT_EQ(world.pixel(x, 5), 7) << "x " << x;
    }
    for (int x = 0; x <= 300; ++x) {
        EXPECT_EQ(world.pixel(x, 14), 9) << "x " << x;
    }
}

struct StatusCase {
    float hp;
    float kills;
    std::string hp_item;
    std::string kills_item;
};

TEST(DrawFrame, StatusLinePrintsFourItemsEachAfterItsFitCheck) {
    // Numbers print with a space before a non-negative value, where a minus sign stands otherwise,
    // and a space after; 10000000 comes out as 1E+07.
    const StatusCase cases[] = {
        {9000, 0, " 9000 ", " 0 "},
        {0, 3, " 0 ", " 3 "},
        {-4, 181, "-4 ", " 181 "},
        {10000000, 180, " 1E+07 ", " 180 "},
    };
    for (const StatusCase& c : cases) {
        LoggingPlatform platform;
        Game game(platform);
        spread_out(game.state);
        game.state.player.hp = c.hp;
        game.state.counters.kill_count = c.kills;
        game.draw_frame();
        const std::vector<std::string> expected = {
            "print_fit_check \"hp:\"",
            "print_string \"hp:\"",
            "print_fit_check \"" + c.hp_item + "\"",
            "print_string \"" + c.hp_item + "\"",
            "print_fit_check \" |emenies left:\"",
            "print_string \" |emenies left:\"",
            "print_fit_check \"" + c.kills_item + "\"",
            "print_string \"" + c.kills_item + "\"",
            "print_string \"\" line_end",
        };
        // Only calls whose names begin with print_ are compared; an empty string with line end
        // closes the line, leaving the cursor at row 2, column 1.
        EXPECT_EQ(platform.calls("print_"), expected) << "hp " << c.hp;
        EXPECT_EQ(platform.text().row(), 2);
        EXPECT_EQ(platform.text().column(), 1);
    }
}

// The figure from x - 3 to x + 6, rows y to y + 12, in colour C.
std::vector<std::string> figure_rows(char c) {
    // A four-pixel head on x to x+3 for rows y to y+2, the body x-3 to x+6 for rows y+3 to y+7,
    // then white: the ends of row y+7, all of y+8 and legs at x-3 and x+6 down to y+12.
    const std::string head = "..." + std::string(4, c) + "...";
    const std::string body(10, c);
    const std::string legs = "F........F";
    return {head,         head, head, body, body, body, body, "F" + std::string(8, c) + "F",
            "FFFFFFFFFF", legs, legs, legs, legs};
}

struct ColourCase {
    float shield_on;
    float fly_on;
    int colour;
};

TEST(DrawFrame, FigureShowsTheShieldAndFlyingInItsUpperRows) {
    // Neither flag gives 7, the shield alone 14, flying 5 with or without the shield;
    // player.colour keeps the result.
    const ColourCase cases[] = {{0, 0, 7}, {1, 0, 14}, {0, 1, 5}, {1, 1, 5}};
    for (const ColourCase& c : cases) {
        World world;
        spread_out(world.state);
        world.state.player.shield_on = c.shield_on;
        world.state.player.fly_on = c.fly_on;
        world.game.draw_frame();
        EXPECT_EQ(world.state.player.colour, static_cast<float>(c.colour));
        std::vector<std::string> rows = figure_rows(hex(c.colour));
        for (std::string& row : rows) {
            row = "." + row + ".";
        }
        // A blank border all round, so the window from (396, 299) also shows nothing else is drawn
        // next to the figure.
        rows.insert(rows.begin(), std::string(12, '.'));
        rows.push_back(std::string(12, '.'));
        EXPECT_TRUE(page_shows(world, 396, 299, rows))
            << "shield " << c.shield_on << " fly " << c.fly_on;
    }
}

TEST(DrawFrame, FigureIsElevenLinesTheLastThreeWithoutColour) {
    LoggingPlatform platform;
    Game game(platform);
    spread_out(game.state);
    game.state.player.x = 100;
    game.state.player.y = 50;
    game.draw_frame();
    const std::vector<std::string> lines = platform.calls("draw_line");
    ASSERT_EQ(lines.size(), 11u) << "the spread-out platforms draw nothing";
    // Rows 50 to 57 are coloured; the row 58 line and both legs from 57 to 62 carry no colour,
    // '-', and show white on the page, which is why row 57's ends are white in figure_rows.
    const std::vector<std::string> expected = {
        "draw_line 100 50 103 50 7", "draw_line 100 51 103 51 7", "draw_line 100 52 103 52 7",
        "draw_line 97 53 106 53 7",  "draw_line 97 54 106 54 7",  "draw_line 97 55 106 55 7",
        "draw_line 97 56 106 56 7",  "draw_line 97 57 106 57 7",  "draw_line 97 58 106 58 -",
        "draw_line 97 57 97 62 -",   "draw_line 106 57 106 62 -",
    };
    EXPECT_EQ(lines, expected);
}

struct RoundingCase {
    float colour;
    std::string drawn;
};

// Flag values outside 0 and 1 match no colour test, so the colour of the
// last frame stays; it is rounded to the nearest whole number, ties to even.
TEST(DrawFrame, FigureColourRoundsToNearestTiesToEven) {
    const RoundingCase cases[] = {{7, "7"}, {8.5f, "8"}, {9.5f, "10"}, {6.4f, "6"}, {6.6f, "7"}};
    for (const RoundingCase& c : cases) {
        LoggingPlatform platform;
        Game game(platform);
        spread_out(game.state);
        game.state.player.shield_on = 2;
        game.state.player.colour = c.colour;
        game.draw_frame();
        // The stored colour stays unrounded; only the drawn value is rounded, so 8.5 draws 8, 9.5
        // draws 10 and 6.6 draws 7.
        EXPECT_EQ(game.state.player.colour, c.colour);
        const std::vector<std::string> lines = platform.calls("draw_line");
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_TRUE(lines[0].ends_with(" " + c.drawn)) << lines[0];
    }
}

TEST(DrawFrame, LegTipsCoverTheLineOfThePlatformStoodOn) {
    World world;
    spread_out(world.state);
    world.state.platforms[1] = {100, 50, 150, 100, PlatformKind::icy};
    world.state.player.x = 100;
    world.state.player.y = 88;
    world.game.draw_frame();
    // Player y 88 puts the legs on rows 97 to 100, so row 100 holds the platform and the leg tips
    // at 97 and 106; the tips show white, so the figure is drawn after the platforms.
    EXPECT_TRUE(page_shows(world, 96, 100, {"9F99999999F9"}));
}

TEST(DrawFrame, FigurePartlyOffThePageIsClipped) {
    World world;
    spread_out(world.state);
    world.state.player.x = 1;
    world.state.player.y = 340;
    world.game.draw_frame();
    // Columns -2 to 7 and rows 340 to 352 of the figure: what is on the page.
    std::vector<std::string> rows = figure_rows('7');
    // The page ends at row 349 and starts at column 0, so ten of the 13 rows remain, each without
    // its first two columns.
    rows.resize(10);
    for (std::string& row : rows) {
        row = row.substr(2);
    }
    EXPECT_TRUE(page_shows(world, 0, 340, rows));
}

TEST(DrawFrame, StartsFromAClearedPageAndWritesOnlyTheColour) {
    World world;
    spread_out(world.state);
    // A colour-12 line on the bottom row; reading 0 there after draw_frame shows the page is
    // cleared first.
    world.platform.draw_line(0, 349, 639, 349, 12);
    const GameState before = world.state;
    world.game.draw_frame();
    EXPECT_EQ(world.pixel(320, 349), 0);
    GameState after = world.state;
    // player.colour is copied back before the whole state is compared number by number, so any
    // other change fails.
    after.player.colour = before.player.colour;
    EXPECT_EQ(numbers_of(after), numbers_of(before));
}

}  // namespace
}  // namespace ledges::game
