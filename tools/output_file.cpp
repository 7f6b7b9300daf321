#include "tools/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace ledges::replay {

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

// ---- temporary files that a signal removes --------------------------------

constexpr int kTempSlots = 4;

// Read by the signal handler: a slot's path is complete before it is marked
// active, and both change only while the ending signals are blocked.
char temp_paths[kTempSlots][PATH_MAX];
std::atomic<bool> temp_active[kTempSlots];
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads it");

extern "C" void remove_temp_files(int signal_number) {
    for (int i = 0; i < kTempSlots; ++i) {
        if (temp_active[i]) {
            unlink(temp_paths[i]);
        }
    }
    // The handler was reset to the default, which the signal meets as soon
    // as this returns and unblocks it.
    raise(signal_number);
}

// The signals whose default action ends the program and that a handler may
// catch, but those that report a crash (SIGABRT, SIGBUS, SIGFPE, SIGILL,
// SIGSEGV, SIGSYS, SIGTRAP). The first call hands them to remove_temp_files,
// but those that the program started ignoring, and ignores SIGXFSZ.
const sigset_t& taken_over_signals() {
    static const sigset_t signals = [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &action, nullptr);
        sigemptyset(&action.sa_mask);
        for (const int signal_number :
             {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGPOLL,
              SIGPROF, SIGVTALRM, SIGXCPU, SIGPWR, SIGSTKFLT}) {
            sigaddset(&action.sa_mask, signal_number);
        }
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            sigaddset(&action.sa_mask, signal_number);
        }
        action.sa_handler = remove_temp_files;
        action.sa_flags = SA_RESETHAND;
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
            struct sigaction current {};
            if (sigismember(&action.sa_mask, signal_number) == 1 &&
                sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                sigaction(signal_number, &action, nullptr);
            }
        }
        return action.sa_mask;
    }();
    return signals;
}

// Holds those signals back while temporary files come and go, so that
// the handler never sees one half made or half gone.
class SignalsHeld {
  public:
    SignalsHeld() { pthread_sigmask(SIG_BLOCK, &taken_over_signals(), &before_); }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t before_;
};

// ---- naming and making files ----------------------------------------------

[[noreturn]] void fail_with_errno() {
    throw OutputError(std::strerror(errno));
}

// The full path that a temporary file takes the place of: an existing
// file's after its links, a new one's in the full path of its folder.
std::string target_path(const std::filesystem::path& path, bool exists) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target =
        exists ? fs::canonical(path, error)
               : fs::canonical(path.has_parent_path() ? path.parent_path() : ".", error) /
                     path.filename();
    if (error) {
        throw OutputError(error.message());
    }
    return target.string();
}

// Creates `.NAME.XXXXXX` beside the target, its name cut so that it stays a
// legal file name, and returns its descriptor, or -1 with errno set. Mode
// 0666 leaves the rest to the umask, as for any new file.
int create_temp_file(const std::filesystem::path& target, char (&path)[PATH_MAX]) {
    static std::minstd_rand random(static_cast<unsigned>(getpid()) ^
                                   static_cast<unsigned>(std::time(nullptr)));
    std::string name = target.filename().string();
    name.resize(std::min<std::size_t>(name.size(), 200));
    const std::string stem = (target.parent_path() / ("." + name + ".")).string();
    if (stem.size() + 6 >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(path, PATH_MAX, "%s%06x", stem.c_str(),
                      static_cast<unsigned>(random()) & 0xFFFFFF);
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
    taken_over_signals();
    try {
        open_output();
    } catch (...) {
        discard();
        throw;
    }
}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::open_output() {
    if (path_ == "-") {
        fd_ = STDOUT_FILENO;
        if (fstat(fd_, &info_) != 0) {
            fail_with_errno();
        }
        existed_ = true;
        return;
    }
    if (stat(path_.c_str(), &info_) != 0) {
        if (errno != ENOENT) {
            fail_with_errno();
        }
        if (struct stat link{}; lstat(path_.c_str(), &link) == 0) {
            throw OutputError("it is a link to a file that does not exist");
        }
        make_temp_file(target_path(path_, false));
        return;
    }
    existed_ = true;
    if (S_ISREG(info_.st_mode)) {
        // Only a file the program may write is replaced.
        if (faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
            fail_with_errno();
        }
        make_temp_file(target_path(path_, true));
        return;
    }
    if (S_ISBLK(info_.st_mode)) {
        throw OutputError("it is a block device");
    }
    kind_ = Kind::in_place;
    if (!S_ISFIFO(info_.st_mode)) {
        open_in_place();
    }
}

bool OutputFile::same_file(const OutputFile& other) const {
    if (!existed_ || !other.existed_) {
        return !existed_ && !other.existed_ && target_ == other.target_;
    }
    return writes(other.info_);
}

bool OutputFile::writes(const struct stat& info) const {
    return existed_ && !S_ISCHR(info_.st_mode) && info_.st_dev == info.st_dev &&
           info_.st_ino == info.st_ino;
}

void OutputFile::make_temp_file(std::string target) {
    kind_ = Kind::replacing;
    target_ = std::move(target);
    const SignalsHeld held;
    int slot = 0;
    while (slot < kTempSlots && temp_active[slot]) {
        ++slot;
    }
    if (slot == kTempSlots) {
        throw OutputError("too many outputs at once");
    }
    fd_ = create_temp_file(target_, temp_paths[slot]);
    if (fd_ < 0) {
        fail_with_errno();
    }
    temp_active[slot] = true;
    temp_slot_ = slot;
}

void OutputFile::open_in_place() {
    fd_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        fail_with_errno();
    }
    // What took the place of the FIFO or device meanwhile is not written
    // over.
    struct stat opened {};
    if (fstat(fd_, &opened) != 0 || opened.st_dev != info_.st_dev ||
        opened.st_ino != info_.st_ino) {
        throw OutputError("it changed while the program ran");
    }
}

void OutputFile::write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferBytes) {
        flush();
    }
}

void OutputFile::flush() {
    if (fd_ < 0) {
        open_in_place();
    }
    for (std::string_view bytes = buffer_; !bytes.empty();) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            fail_with_errno();
        }
        bytes.remove_prefix(static_cast<std::size_t>(std::max<ssize_t>(written, 0)));
    }
    buffer_.clear();
}

void OutputFile::finish() {
    // Even an empty output opens a FIFO, so that its reader sees the end.
    flush();
    if (kind_ == Kind::standard_output) {
        return;
    }
    if (kind_ == Kind::replacing) {
        keep_old_permissions();
        if (fsync(fd_) != 0) {
            fail_with_errno();
        }
    }
    if (close(std::exchange(fd_, -1)) != 0) {
        fail_with_errno();
    }
}

// Only after the last write, which clears the setuid and setgid bits when an
// unprivileged program makes it, and after the owner, whose change clears
// them too.
void OutputFile::keep_old_permissions() {
    if (!existed_) {
        return;
    }
    if (info_.st_uid != geteuid() || info_.st_gid != getegid()) {
        if (fchown(fd_, info_.st_uid, info_.st_gid) != 0) {
            // Not allowed: the new file is the program's own, as a new one is.
        }
    }
    if (fchmod(fd_, info_.st_mode & 07777) != 0) {
        fail_with_errno();
    }
}

void OutputFile::put_in_place() {
    if (kind_ != Kind::replacing) {
        return;
    }
    const SignalsHeld held;
    if (std::rename(temp_paths[temp_slot_], target_.c_str()) != 0) {
        fail_with_errno();
    }
    temp_active[temp_slot_] = false;
    temp_slot_ = -1;
}

void OutputFile::discard() {
    if (kind_ != Kind::standard_output && fd_ >= 0) {
        close(std::exchange(fd_, -1));
    }
    if (temp_slot_ >= 0) {
        const SignalsHeld held;
        unlink(temp_paths[temp_slot_]);
        temp_active[temp_slot_] = false;
        temp_slot_ = -1;
    }
}

}  // namespace ledges::replay
