#pragma once

#include "platform/desktop/desktop_platform.h"

namespace ledges::platform {

// The desktop program: opens the default audio output, makes the program's
// folder the current directory, takes the clock base, starts the game and
// housekeeping threads and runs the window on this thread until the run
// ends. Never returns; a start-up step that fails says why on one line and
// ends the process with its exit code.
[[noreturn]] void run_desktop(DesktopPlatform::GameMain game_main);

}  // namespace ledges::platform
