#pragma once

#include "platform/desktop/desktop_platform.h"

namespace ledges::platform {

// The desktop program: has frames drawn on the thread that calls OpenGL
// unless the user says otherwise (render_on_calling_thread_by_default),
// opens the default audio output, makes the program's folder the current
// directory, takes the clock base, starts the game and housekeeping threads
// and runs the window on this thread until the run ends. Never returns; a
// start-up step that fails says why on one line and ends the process with
// its exit code.
[[noreturn]] void run_desktop(DesktopPlatform::GameMain game_main);

}  // namespace ledges::platform
