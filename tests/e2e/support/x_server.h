#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ledges::testing {

// An Xvfb server of the test's own, so tests that send keys to their window
// can run side by side: it picks a free display number itself.
class XvfbServer {
  public:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    // Throws std::runtime_error when the server does not come up.
    explicit XvfbServer(const std::vector<std::string>& extra_arguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", as DISPLAY takes it.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace ledges::testing
