#include "world_fixture.h"

#include <memory>
#include <sstream>

#include "platform/clock.h"
#include "platform/page.h"

namespace ledges::game::testing {

namespace {

using platform::kTicksPerSecond;

// Half a tick in, so that the clock's rounding down lands on the tick.
double start_of_tick(int tick) {
    return (tick + 0.5) / kTicksPerSecond;
}

bool gives_wanted(World& world, std::uint32_t generator,
                  const std::function<bool(const NextDraw&)>& wanted, std::vector<float>& values) {
    world.platform.random().set_state(generator);
    values.clear();
    const NextDraw next = [&](float n) {
        values.push_back(world.game.random_below(n));
        return values.back();
    };
    return wanted(next);
}

}  // namespace

void lay_out(World& world, const std::vector<PlacedPlatform>& placed) {
    for (Platform& p : world.state.platforms) {
        p = {5000, 0, 0, 0, PlatformKind::plain};
    }
    for (const PlacedPlatform& p : placed) {
        world.state.platforms[p.index] = p.platform;
    }
}

RandomSetup find_random_setup(const std::function<bool(const NextDraw&)>& wanted) {
    // More ticks than a reseed has seeds.
    constexpr int kTicksTried = 1 << 17;
    // The page makes a world large, so one world searches all clock starts:
    // each poll moves its clock on by a tick. A find is checked again on a
    // world that starts at that tick, as the test will make it.
    auto search = std::make_unique<World>(start_of_tick(0), 0, 1e6 / kTicksPerSecond);
    std::vector<float> values;
    for (int tick = 0; tick < kTicksTried; ++tick) {
        for (std::uint32_t low = 0; low < 256; ++low) {
            if (!gives_wanted(*search, low, wanted, values)) {
                continue;
            }
            auto check = std::make_unique<World>(start_of_tick(tick));
            if (gives_wanted(*check, low, wanted, values)) {
                return {start_of_tick(tick), low, values};
            }
        }
        search->platform.read_key();
    }
    ADD_FAILURE() << "no clock start in the first " << kTicksTried << " ticks gives the draws";
    return {};
}

RandomSetup find_draws(const std::vector<Draw>& draws) {
    return find_random_setup([&draws](const NextDraw& next) {
        for (const Draw& draw : draws) {
            if (!draw.wanted(next(draw.n))) {
                return false;
            }
        }
        return true;
    });
}

::testing::AssertionResult page_shows(const World& world, int x0, int y0,
                                      const std::vector<std::string>& rows) {
    std::ostringstream wrong;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t col = 0; col < rows[row].size(); ++col) {
            const char c = rows[row][col];
            const int expected = c == '.' ? 0 : std::stoi(std::string(1, c), nullptr, 16);
            const int x = x0 + static_cast<int>(col);
            const int y = y0 + static_cast<int>(row);
            const int actual = world.pixel(x, y);
            if (actual != expected) {
                wrong << " (" << x << ", " << y << ") is " << actual << " not " << expected << ";";
            }
        }
    }
    if (wrong.str().empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixels differ:" << wrong.str();
}

int lit_pixels(const World& world) {
    int lit = 0;
    for (int y = 0; y < platform::Page::kHeight; ++y) {
        for (int x = 0; x < platform::Page::kWidth; ++x) {
            lit += world.pixel(x, y) != 0 ? 1 : 0;
        }
    }
    return lit;
}

}  // namespace ledges::game::testing
