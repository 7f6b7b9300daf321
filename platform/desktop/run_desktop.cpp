#include "platform/desktop/run_desktop.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/desktop/display_window.h"
#include "platform/desktop/startup_error.h"

namespace ledges::platform {

namespace {

// The game reads no files, so a folder it cannot enter costs nothing but the
// message.
void enter_program_folder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::current_path(program.parent_path(), error);
    }
    if (error) {
        std::fprintf(stderr, "ledges: cannot make the program's folder the current folder: %s\n",
                     error.message().c_str());
    }
}

// Before the platform exists nothing has started that would need stopping.
[[noreturn]] void end(DesktopPlatform* platform, int exit_code) {
    if (platform != nullptr) {
        platform->finish(exit_code);
    }
    std::fflush(nullptr);
    std::exit(exit_code);
}

}  // namespace

void run_desktop(DesktopPlatform::GameMain game_main) {
    // Before the audio device, which starts threads of its own.
    render_on_calling_thread_by_default();
    // Never destroyed: the process ends while the game thread may still
    // stand inside it.
    DesktopPlatform* platform = nullptr;
    try {
        platform = new DesktopPlatform();
        platform->open_audio();
        enter_program_folder();
        platform->start_clock();
        platform->start_game(std::move(game_main));
        platform->start_housekeeping();

        DisplayWindow* const window = new DisplayWindow(*platform);
        platform->finish(window->run());
    } catch (const StartupError& error) {
        std::fprintf(stderr, "ledges: %s\n", error.what());
        end(platform, error.exit_code());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ledges: critical error: %s\n", error.what());
        end(platform, kExitCriticalError);
    } catch (...) {
        std::fprintf(stderr, "ledges: critical error at start-up\n");
        end(platform, kExitCriticalError);
    }
}

}  // namespace ledges::platform
