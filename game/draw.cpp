#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "game/game.h"

namespace ledges::game {

namespace {

// The colours are held as the optionals that draw_line takes: one built for
// every call is stored in two parts and read back whole, which stalls it.
struct KindColour {
    float kind;
    std::optional<int> colour;
};
constexpr KindColour kPlatformColours[] = {
    {PlatformKind::plain, 7},
    {PlatformKind::icy, 9},
    {PlatformKind::burning, 4},
};

// One line per kind test: the tests are separate exact equalities, so a kind
// outside 0 to 2 draws nothing, and a later platform covers an earlier one.
void draw_platforms(platform::Platform& screen, const GameState& state) {
    for (const Platform& p : state.platforms) {
        for (const KindColour& kc : kPlatformColours) {
            if (p.kind == kc.kind) {
                screen.draw_line(p.x1, p.y, p.x2, p.y, kc.colour);
            }
        }
    }
}

// The number after " |emenies left:" is the kill count, not what remains.
void draw_status_line(platform::Platform& screen, const GameState& state) {
    const std::string hit_points = screen.float_to_text(state.player.hp) + " ";
    const std::string kills = screen.float_to_text(state.counters.kill_count) + " ";
    for (const std::string_view item :
         {std::string_view("hp:"), std::string_view(hit_points),
          std::string_view(" |emenies left:"), std::string_view(kills)}) {
        screen.print_fit_check(item);
        screen.print_string(item);
    }
    screen.print_string("", true);
}

// Flying shows over the shield; the tests are exact, so flag values other
// than 0 and 1 leave the colour as the last frame set it.
void set_player_colour(Player& player) {
    if (player.shield_on == 0) {
        player.colour = 7;
    }
    if (player.shield_on == 1) {
        player.colour = 14;
    }
    if (player.fly_on == 1) {
        player.colour = 5;
    }
}

struct FigureLine {
    float dx1, dy1, dx2, dy2;
    bool in_player_colour;  // otherwise the page's drawing colour
};
// Head, body, the white row and the two legs; the legs come after the body,
// so the two outer pixels of row y + 7 are white.
// clang-format off
constexpr FigureLine kFigure[] = {
    {0, 0, 3, 0, true},
    {0, 1, 3, 1, true},
    {0, 2, 3, 2, true},
    {-3, 3, 6, 3, true},
    {-3, 4, 6, 4, true},
    {-3, 5, 6, 5, true},
    {-3, 6, 6, 6, true},
    {-3, 7, 6, 7, true},
    {-3, 8, 6, 8, false},
    {-3, 7, -3, 12, false},
    {6, 7, 6, 12, false},
};
// clang-format on

void draw_player(platform::Platform& screen, const Player& player) {
    const std::optional<int> colour = static_cast<int>(std::lrint(player.colour));
    for (const FigureLine& line : kFigure) {
        const float x1 = player.x + line.dx1;
        const float y1 = player.y + line.dy1;
        const float x2 = player.x + line.dx2;
        const float y2 = player.y + line.dy2;
        if (line.in_player_colour) {
            screen.draw_line(x1, y1, x2, y2, colour);
        } else {
            screen.draw_line(x1, y1, x2, y2);
        }
    }
}

}  // namespace

// The picture is rebuilt from an empty page every frame, from the state as
// the last frame and its keys left it.
void Game::draw_frame() {
    platform_.clear_screen();
    draw_platforms(platform_, state);
    draw_status_line(platform_, state);
    set_player_colour(state.player);
    draw_player(platform_, state.player);
}

}  // namespace ledges::game
