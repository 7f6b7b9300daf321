/*
 * Checks stand_on_platforms, which sets on_ground when the player is 12 pixels above a platform's
 * row and within its span, ends included, and then applies that platform's kind. Ice steps x by
 * one pixel per contact in slide_dir while slide_ticks runs up to 10. Fire counts burn_ticks and
 * costs one hit point at every sixth contact, unless has_boots is set. One call visits the
 * platforms in index order, so a slide step changes x only for the higher slots. The fixture parks
 * every platform at row 1000, out of reach.
 */
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace ledges::game {
namespace {

constexpr float kIcy = PlatformKind::icy;
constexpr float kPlain = PlatformKind::plain;
constexpr float kBurning = PlatformKind::burning;

// A game whose platforms all lie far below anything the player reaches.
struct Standing : ::testing::Test {
    // Row 1000 with an empty span at 0, so no player position used here touches an unplaced
    // platform.
    Standing() {
        for (Platform& p : game.state.platforms) {
            p = {1000, 0, 0, 0, kPlain};
        }
    }
    // Keeps len equal to x2 − x1.
    void place(std::size_t index, float y, float x1, float x2, float kind) {
        game.state.platforms[index] = {y, x1, x2, x2 - x1, kind};
    }
    void put_player(float x, float y, float slide_dir = 0, float slide_ticks = 0) {
        player.x = x;
        player.y = y;
        player.slide_dir = slide_dir;
        player.slide_ticks = slide_ticks;
    }
    void stand(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            game.stand_on_platforms();
        }
    }

    // Declared before game, which is built from it, so it is constructed first.
    platform::HeadlessPlatform platform;
    Game game{platform};
    // Refers into game.state, so tests set and read the very player the game uses.
    Player& player = game.state.player;
};

struct ContactCase {
    float x1, x2, x, y;
    bool holds;
};

// Row 100 holds the player only at y 88. A span of width 0, such as 300..300, holds only at x 300.
TEST_F(Standing, HoldsThePlayerOnlyAtTwelveAboveTheLineWithinTheSpanEndsIncluded) {
    const ContactCase cases[] = {
        {100, 150, 100, 88, true},  {100, 150, 125, 88, true},  {100, 150, 150, 88, true},
        {100, 150, 99, 88, false},  {100, 150, 151, 88, false}, {100, 150, 125, 87, false},
        {100, 150, 125, 89, false}, {300, 300, 300, 88, true},  {300, 300, 299, 88, false},
        {300, 300, 301, 88, false},
    };
    for (const ContactCase& c : cases) {
        // Each case reuses slot 4. on_ground is reset first because the call never clears it.
        place(4, 100, c.x1, c.x2, kPlain);
        player.x = c.x;
        player.y = c.y;
        player.on_ground = 0;
        stand();
        EXPECT_EQ(player.on_ground, c.holds ? 1 : 0)
            << "span " << c.x1 << ".." << c.x2 << " player (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(Standing, NeverClearsTheGroundFlag) {
    player = {125, 50, 9000};
    player.on_ground = 1;
    stand();
    EXPECT_EQ(player.on_ground, 1);
}

// With slide_dir 2, x steps right: frame n puts x at 100 + n and slide_ticks at n mod 10. The
// tenth step resets the count and clears the direction, so the eleventh frame leaves x at 110.
TEST_F(Standing, SlideRunsTenStepsOnIceThenStops) {
    place(2, 100, 0, 600, kIcy);
    put_player(100, 88, 2);
    for (int frame = 1; frame <= 10; ++frame) {
        stand();
        EXPECT_EQ(player.x, 100 + frame);
        EXPECT_EQ(player.slide_ticks, frame % 10);
    }
    EXPECT_EQ(player.slide_dir, 0);
    stand();
    EXPECT_EQ(player.x, 110);
    EXPECT_EQ(player.slide_ticks, 0);
}

// Plain ground, fire and the air each leave x and the count alone for three frames. Back on ice,
// the six steps from 4 to 10 bring x to 306 and end the slide.
TEST_F(Standing, SlidePausesOffTheIceAndGoesOnWithItsCount) {
    place(2, 100, 0, 600, kPlain);
    place(3, 200, 0, 600, kBurning);
    put_player(300, 88, 2, 4);
    stand(3);
    player.y = 188;
    stand(3);
    player.y = 50;  // in the air
    stand(3);
    EXPECT_EQ(player.x, 300);
    EXPECT_EQ(player.slide_ticks, 4);

    place(5, 100, 0, 600, kIcy);
    player.y = 88;
    stand(6);
    EXPECT_EQ(player.x, 306);
    EXPECT_EQ(player.slide_dir, 0);
    EXPECT_EQ(player.slide_ticks, 0);
}

// Key 4 steps one pixel left at once and turns the slide left while keeping slide_ticks at 7, so
// three contacts bring the count to 10 at x 296.
TEST_F(Standing, NewDirectionKeyTurnsTheSlideWithoutRestartingTheCount) {
    place(1, 100, 0, 600, kIcy);
    put_player(300, 88, 2, 7);
    game.handle_key("4");
    EXPECT_EQ(player.x, 299);
    EXPECT_EQ(player.slide_ticks, 7);
    stand(3);
    EXPECT_EQ(player.x, 296);
    EXPECT_EQ(player.slide_dir, 0);
    stand();
    EXPECT_EQ(player.x, 296);
}

TEST_F(Standing, IceWithoutADirectionHoldsThePlayerStill) {
    place(1, 100, 0, 600, kIcy);
    put_player(300, 88, 0, 3);
    stand(5);
    EXPECT_EQ(player.x, 300);
    EXPECT_EQ(player.slide_ticks, 3);
    EXPECT_EQ(player.on_ground, 1);
}

// Each of the two platforms is a contact, so a frame takes two steps and two counts, and five
// frames reach 10 at x 290.
TEST_F(Standing, TwoIcePlatformsOnOneRowSlideTwoPixelsAFrame) {
    place(1, 100, 0, 600, kIcy);
    place(9, 100, 50, 500, kIcy);
    put_player(300, 88, 1);
    for (int frame = 1; frame <= 5; ++frame) {
        stand();
        EXPECT_EQ(player.x, 300 - 2 * frame);
    }
    EXPECT_EQ(player.slide_dir, 0);
    stand();
    EXPECT_EQ(player.x, 290);
}

// A slide step moves x during the visit: later platforms see the new x,
// earlier ones are not visited again in the frame.
TEST_F(Standing, SlidePastTheEndReachesOnlyHigherPlatformsInTheSameFrame) {
    // Slot 1 is checked at x 150 and misses, slot 3 slides x to 151, and slot 5 then holds the
    // player and burns.
    place(1, 100, 151, 200, kBurning);
    place(3, 100, 100, 150, kIcy);
    place(5, 100, 151, 200, kBurning);
    put_player(150, 88, 2);
    stand();
    EXPECT_EQ(player.x, 151);
    EXPECT_EQ(player.burn_ticks, 1) << "platform 5 burns, platform 1 is not visited again";
    EXPECT_EQ(player.on_ground, 1);
}

// The contact sets on_ground before the step carries x past x2.
TEST_F(Standing, PlayerStillStandsAfterSlidingOffTheOnlyPlatform) {
    place(3, 100, 100, 150, kIcy);
    put_player(150, 88, 2);
    stand();
    EXPECT_EQ(player.x, 151);
    EXPECT_EQ(player.on_ground, 1);
}

struct BurnCase {
    const char* name;
    int frames;
    bool second_platform;
    float has_boots;
    float hp_lost;
    float burn_ticks_after;
};

// burn_ticks runs from 1 to 5, and the sixth contact costs one hit point and resets it. Two
// burning platforms on one row give two contacts a frame, so three frames cost one point. With
// boots the count stays at 0.
TEST_F(Standing, FireCostsAHitPointEverySixthContactWithoutTheBoots) {
    const BurnCase cases[] = {
        {"five frames", 5, false, 0, 0, 5},
        {"six frames", 6, false, 0, 1, 0},
        {"twelve frames", 12, false, 0, 2, 0},
        {"two platforms, three frames", 3, true, 0, 1, 0},
        {"two platforms, six frames", 6, true, 0, 2, 0},
        {"boots", 12, true, 1, 0, 0},
    };
    for (const BurnCase& c : cases) {
        place(2, 100, 0, 600, kBurning);
        // Without a second platform, slot 6 goes to row 1000, out of reach.
        place(6, c.second_platform ? 100 : 1000, 0, 600, kBurning);
        player = {};
        put_player(300, 88);
        player.hp = 50;
        player.has_boots = c.has_boots;
        stand(c.frames);
        EXPECT_EQ(player.hp, 50 - c.hp_lost) << c.name;
        EXPECT_EQ(player.burn_ticks, c.burn_ticks_after) << c.name;
        EXPECT_EQ(player.on_ground, 1) << c.name;
    }
}

TEST_F(Standing, BurnCountCarriesOverAPauseOffTheFire) {
    place(2, 100, 0, 600, kBurning);
    put_player(300, 88);
    player.hp = 10;
    stand(5);
    player.y = 40;
    // Fifty frames in the air leave burn_ticks at 5, so the next contact is the sixth.
    stand(50);
    player.y = 88;
    stand();
    EXPECT_EQ(player.hp, 9);
}

// Neither the shield nor flying keeps the contact rule away.
TEST_F(Standing, ShieldAndFlyingDoNotStopTheContact) {
    // At x 300, the shared end of both spans, slot 2 burns the last hit point, and slot 3 then
    // slides x to 301 even with the shield and flying on.
    place(2, 100, 0, 300, kBurning);
    place(3, 100, 300, 600, kIcy);
    put_player(300, 88, 2);
    player.hp = 1;
    player.burn_ticks = 5;
    player.shield_on = 1;
    player.fly_on = 1;
    stand();
    EXPECT_EQ(player.hp, 0);
    EXPECT_EQ(player.x, 301);
    EXPECT_EQ(player.on_ground, 1);
}

}  // namespace
}  // namespace ledges::game
