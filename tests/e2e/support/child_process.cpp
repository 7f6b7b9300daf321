/*
 * Starts the programs that end-to-end tests run and follows each one until it ends.
 * environment_with builds a child's environment from this process's own. spawn_tied forks and
 * execs with standard input from /dev/null, and the child dies when its parent does. A failed exec
 * is reported back to the parent through a close-on-exec pipe. ChildProcess sends the child's
 * standard error to a temporary file that it removes when destroyed, and caches the exit code once
 * it has reaped the child; run_program waits up to a minute for that code.
 */
#include "tests/e2e/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ledges::testing {

namespace {

// Each pointer points into a string, so the strings must outlive the result and must not be
// resized. The trailing nullptr ends the list, as exec requires.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Follows the shell's convention: a child killed by SIGKILL (9) gives 128 + 9 = 137.
int exit_code_of(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + WTERMSIG(status);
}

}  // namespace

std::vector<std::string> environment_with(const EnvironmentChanges& changes) {
    std::vector<std::string> result;
    // Every name listed in changes is dropped here, whether it is set or removed; the ones that
    // are set come back below. An entry without '=' counts as a name in full, because find gives
    // npos and substr then takes the whole text.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (changes.find(name) == changes.end()) {
            result.push_back(text);
        }
    }
    // The map is ordered, so the variables that are set follow the kept ones sorted by name.
    for (const auto& [name, value] : changes) {
        if (value) {
            result.push_back(name + "=" + *value);
        }
    }
    return result;
}

// Between fork and exec the child calls only what is safe in a copy of a
// process with threads; an exec that fails sends its errno back on a pipe
// that the exec closes.
pid_t spawn_tied(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 int output_fd, int error_fd) {
    // The copies give pointers_to writable characters. Making them before fork means the child
    // allocates nothing.
    std::vector<std::string> argv_texts = argv;
    std::vector<std::string> env_texts = environment;
    std::vector<char*> arguments = pointers_to(argv_texts);
    std::vector<char*> variables = pointers_to(env_texts);
    int report[2];
    // Both ends are close-on-exec, so a successful exec closes the child's write end and the
    // parent's read sees end of file.
    if (pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe to start " + argv.front());
    }
    const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Taken before fork so the child can tell whether it has been reparented.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // If the parent died between fork and prctl, no signal would come and the child would have
        // a new parent, so it leaves instead of outliving the test.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        // dup2 clears close-on-exec on the new descriptors, so the standard streams survive exec
        // while the originals close.
        dup2(null_fd, STDIN_FILENO);
        dup2(output_fd, STDOUT_FILENO);
        dup2(error_fd, STDERR_FILENO);
        execvpe(arguments[0], arguments.data(), variables.data());
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    // If the parent kept its own write end open, the read below would never see end of file.
    close(report[1]);
    close(null_fd);
    if (pid < 0) {
        close(report[0]);
        throw std::runtime_error("cannot fork to start " + argv.front());
    }
    int error = 0;
    // Four bytes arrive only when exec failed; after a successful exec the read returns 0.
    const ssize_t got = read(report[0], &error, sizeof error);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        // Reaps the child, which has already exited with 127, so it leaves no zombie.
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("cannot start " + argv.front() + ": " + std::strerror(error));
    }
    return pid;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const EnvironmentChanges& changes) {
    char path[] = "/tmp/ledges-test-stderr-XXXXXX";
    const int error_fd = mkostemp(path, O_CLOEXEC);
    if (error_fd < 0) {
        throw std::runtime_error("cannot make a file for the child's standard error");
    }
    error_path_ = path;

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The child's standard output is discarded.
    const int output_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    try {
        pid_ = spawn_tied(argv, environment_with(changes), output_fd, error_fd);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the descriptors and the file
        // are released here.
        close(output_fd);
        close(error_fd);
        unlink(error_path_.c_str());
        throw;
    }
    // After the fork the child holds its own copies of these descriptors. standard_error later
    // opens the file again by its path.
    close(output_fd);
    close(error_fd);
}

// Waits after the kill so the child is reaped. The file is removed whether or not the child ended
// in time.
ChildProcess::~ChildProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        wait_for_exit(std::chrono::seconds(5));
    }
    unlink(error_path_.c_str());
}

// Polls with WNOHANG every 2 ms. Once the child is reaped, status_ holds its code and later calls
// return it at once, without calling waitpid on a pid that is already gone. A zero timeout checks
// only once.
std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = exit_code_of(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status_;
}

// Reaps the child as a side effect when it has ended.
bool ChildProcess::running() {
    return !wait_for_exit(std::chrono::milliseconds(0));
}

// Reads the whole file on each call, so it includes whatever the child has written so far.
std::string ChildProcess::standard_error() const {
    std::ifstream file(error_path_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int run_program(const std::string& program, const std::vector<std::string>& arguments,
                const EnvironmentChanges& changes) {
    ChildProcess child(program, arguments, changes);
    // If the minute runs out, the destructor kills the child as the exception leaves this
    // function.
    const std::optional<int> code = child.wait_for_exit(std::chrono::minutes(1));
    if (!code) {
        throw std::runtime_error(program + " did not end within a minute");
    }
    return *code;
}

}  // namespace ledges::testing
