#pragma once

#include <string>

namespace ledges::testing {

// A display number on which no X server listens, kept free for as long as
// this lives: it holds the number's lock file as a server does, so servers
// started meanwhile (with -displayfd, by tests running beside this one) pass
// the number by.
class UnusedDisplay {
  public:
    // Throws std::runtime_error when no number can be had.
    UnusedDisplay();
    ~UnusedDisplay();
    UnusedDisplay(const UnusedDisplay&) = delete;
    UnusedDisplay& operator=(const UnusedDisplay&) = delete;

    // ":N", as DISPLAY takes it.
    const std::string& display() const { return display_; }

  private:
    std::string lock_path_;
    std::string display_;
};

}  // namespace ledges::testing
