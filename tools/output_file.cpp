#include "tools/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ledges::replay {

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

// ---- temporary files that a signal removes --------------------------------

constexpr int kTempSlots = 4;
constexpr std::array kCleanupSignals = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

// Read by the signal handler: a slot's path is complete before it is marked
// active, and both change only while the signals are blocked.
char temp_paths[kTempSlots][PATH_MAX];
volatile std::sig_atomic_t temp_active[kTempSlots];

extern "C" void remove_temp_files(int signal_number) {
    for (int i = 0; i < kTempSlots; ++i) {
        if (temp_active[i] != 0) {
            unlink(temp_paths[i]);
        }
    }
    // The handler was reset to the default, which the signal meets as soon
    // as this returns and unblocks it.
    raise(signal_number);
}

// A signal that was ignored when the program started stays ignored.
void install_cleanup_handlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    for (const int signal_number : kCleanupSignals) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_temp_files;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

// Holds the cleanup signals back while temporary files come and go, so that
// the handler never sees one half made or half gone.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : kCleanupSignals) {
            sigaddset(&held, signal_number);
        }
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t before_;
};

// ---- looking at paths -----------------------------------------------------

[[noreturn]] void fail_with_errno() {
    throw OutputError(std::strerror(errno));
}

FileIdentity identity_of(const struct stat& info) {
    FileIdentity identity;
    identity.known = true;
    identity.exists = true;
    identity.regular = S_ISREG(info.st_mode);
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string full_path(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::canonical(path, error);
    if (error) {
        throw OutputError(error.message());
    }
    return full.string();
}

// `.NAME.XXXXXX` beside the target, its name cut so that it stays a
// legal file name.
std::string temp_template(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    name.resize(std::min<std::size_t>(name.size(), 200));
    return (target.parent_path() / ("." + name + ".XXXXXX")).string();
}

}  // namespace

bool FileIdentity::same_file(const FileIdentity& other) const {
    if (!known || !other.known || exists != other.exists) {
        return false;
    }
    return exists ? device == other.device && inode == other.inode : path == other.path;
}

FileIdentity identify_file(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return {};
    }
    return identity_of(info);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    buffer_.reserve(kBufferBytes);
    try {
        make_ready();
    } catch (...) {
        discard();
        throw;
    }
}

void OutputFile::make_ready() {
    const std::string& path = path_;
    if (path == "-") {
        kind_ = Kind::standard_output;
        fd_ = STDOUT_FILENO;
        if (struct stat info{}; fstat(fd_, &info) == 0) {
            identity_ = identity_of(info);
        }
        return;
    }
    struct stat link_info {};
    if (lstat(path.c_str(), &link_info) != 0) {
        if (errno != ENOENT) {
            fail_with_errno();
        }
        make_ready_for_new_file();
        return;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            throw OutputError("it is a link to a file that does not exist");
        }
        fail_with_errno();
    }
    identity_ = identity_of(info);
    if (S_ISDIR(info.st_mode)) {
        throw OutputError("it is a folder");
    }
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
        kind_ = Kind::in_place;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        throw OutputError("it is neither a file, a FIFO nor a character device");
    }
    // Only a file the program could write is replaced.
    const int probe = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) {
        fail_with_errno();
    }
    close(probe);
    const Owner owner{info.st_uid, info.st_gid};
    make_ready_to_replace(full_path(path), info.st_mode & 07777, &owner);
}

OutputFile::~OutputFile() {
    if (!committed_) {
        discard();
    }
}

void OutputFile::make_ready_for_new_file() {
    const std::filesystem::path given(path_);
    if (!given.has_filename()) {
        throw OutputError("it names a folder");
    }
    const std::filesystem::path folder = given.has_parent_path() ? given.parent_path() : ".";
    std::string target = (std::filesystem::path(full_path(folder)) / given.filename()).string();
    identity_.known = true;
    identity_.path = target;
    make_ready_to_replace(std::move(target), new_file_mode(), nullptr);
}

void OutputFile::make_ready_to_replace(std::string target, mode_t mode, const Owner* owner) {
    kind_ = Kind::replacing;
    target_ = std::move(target);
    std::string name = temp_template(target_);
    if (name.size() >= PATH_MAX) {
        throw OutputError(std::strerror(ENAMETOOLONG));
    }
    install_cleanup_handlers();
    {
        const SignalsHeld held;
        int slot = 0;
        while (slot < kTempSlots && temp_active[slot] != 0) {
            ++slot;
        }
        if (slot == kTempSlots) {
            throw OutputError("too many outputs at once");
        }
        std::memcpy(temp_paths[slot], name.c_str(), name.size() + 1);
        fd_ = mkostemp(temp_paths[slot], O_CLOEXEC);
        if (fd_ < 0) {
            fail_with_errno();
        }
        temp_active[slot] = 1;
        temp_slot_ = slot;
    }
    if (fchmod(fd_, mode) != 0) {
        fail_with_errno();
    }
    // Only a privileged program may give a file away; the others keep the
    // old file's permissions alone.
    if (owner != nullptr && (owner->user != geteuid() || owner->group != getegid())) {
        if (fchown(fd_, owner->user, owner->group) != 0) {
            // Not allowed: the new file is the program's own, as a new one is.
        }
    }
}

void OutputFile::open_in_place() {
    fd_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        fail_with_errno();
    }
    // A FIFO or device that became a regular file meanwhile is not written
    // over in place.
    struct stat info {};
    if (fstat(fd_, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        close(fd_);
        fd_ = -1;
        throw OutputError("it changed while the program ran");
    }
}

void OutputFile::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferBytes) {
        flush();
    }
    if (bytes.size() >= kBufferBytes) {
        write_all(bytes);
    } else {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
}

void OutputFile::flush() {
    write_all({buffer_.data(), buffer_.size()});
    buffer_.clear();
}

void OutputFile::write_all(std::string_view bytes) {
    if (fd_ < 0) {
        open_in_place();
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail_with_errno();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void OutputFile::commit() {
    // Even an empty output opens a FIFO, so that its reader sees the end.
    flush();
    switch (kind_) {
        case Kind::standard_output:
            break;
        case Kind::in_place: {
            const int fd = fd_;
            fd_ = -1;
            if (close(fd) != 0) {
                fail_with_errno();
            }
            break;
        }
        case Kind::replacing: {
            if (fsync(fd_) != 0) {
                fail_with_errno();
            }
            const int fd = fd_;
            fd_ = -1;
            if (close(fd) != 0) {
                fail_with_errno();
            }
            const SignalsHeld held;
            if (std::rename(temp_paths[temp_slot_], target_.c_str()) != 0) {
                fail_with_errno();
            }
            temp_active[temp_slot_] = 0;
            temp_slot_ = -1;
            break;
        }
    }
    committed_ = true;
}

void OutputFile::discard() {
    if (kind_ != Kind::standard_output && fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (temp_slot_ >= 0) {
        const SignalsHeld held;
        unlink(temp_paths[temp_slot_]);
        temp_active[temp_slot_] = 0;
        temp_slot_ = -1;
    }
}

}  // namespace ledges::replay
