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

    // Whether the server resets when its last client leaves, as an X
    // server does unless told otherwise.
    enum class Reset { never, when_idle };

    // Throws std::runtime_error when the server does not come up.
    explicit XvfbServer(const std::vector<std::string>& extra_arguments = {},
                        Reset reset = Reset::never);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", as DISPLAY takes it.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace ledges::testing
