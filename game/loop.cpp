#include "game/game.h"

namespace ledges::game {

// Placeholder until the loop is written.
void Game::game_main() {
    for (;;) {
        run_frame();
    }
}

FrameEnd Game::run_frame() {
    return FrameEnd::polled;
}

void Game::check_end() {}

void Game::poll_keyboard() {}

void Game::handle_key(const platform::KeyCode&) {}

void Game::show_end_screen(End) {
    platform_.end_program();
}

}  // namespace ledges::game
