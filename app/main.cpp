#include "game/game.h"
#include "platform/desktop/run_desktop.h"

// The program takes no arguments: the keyboard is its only input.
int main() {
    ledges::platform::run_desktop([](ledges::platform::Platform& platform) {
        ledges::game::Game game(platform);
        game.game_main();
    });
}
