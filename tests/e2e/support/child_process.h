#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ledges::testing {

// The environment of a child: this process's own, with some variables set
// (a value) or removed (no value).
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// A program run by a test, its standard error kept in a file.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const EnvironmentChanges& changes = {});
    // Kills the child if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code, or 128 + the signal that ended it; nothing when it still
    // runs after the timeout.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    bool running();
    std::string standard_error() const;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string error_path_;
};

// Starts a program that dies with the thread that started it, so a test
// that crashes leaves no server or program of its behind. Its standard input
// is /dev/null; its standard output and error go to the descriptors given.
// Throws std::runtime_error when the program cannot be started.
pid_t spawn_tied(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 int output_fd, int error_fd);

// The environment of this process with the changes made.
std::vector<std::string> environment_with(const EnvironmentChanges& changes);

// Runs a program to its end and gives its exit code (as wait_for_exit does).
int run_program(const std::string& program, const std::vector<std::string>& arguments,
                const EnvironmentChanges& changes = {});

}  // namespace ledges::testing
