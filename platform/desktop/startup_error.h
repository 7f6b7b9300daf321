#pragma once

#include <stdexcept>
#include <string>

namespace ledges::platform {

// A start-up step that cannot be done: the program says why on one line and
// ends with the exit code the system gives that step.
class StartupError : public std::runtime_error {
  public:
    StartupError(int exit_code, const std::string& message)
        : std::runtime_error(message), exit_code_(exit_code) {}

    int exit_code() const { return exit_code_; }

  private:
    int exit_code_;
};

inline constexpr int kExitNoAudioDevice = 111;
inline constexpr int kExitNoAudioContext = 222;
inline constexpr int kExitNoWindow = 1;
inline constexpr int kExitCriticalError = 1;

}  // namespace ledges::platform
