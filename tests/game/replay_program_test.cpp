// The replay tool as a program: exit status, standard output and error, and
// what it leaves of the paths it is given.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

namespace ledges::replay {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The user and group that a test run by root gives the program, so that the
// program meets the limits of an unprivileged user.
constexpr uid_t kUnprivileged = 65534;

struct Outcome {
    int status;  // the exit status, or -1 when a signal ended the program
    std::string out;
    std::string err;
};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command, as an unprivileged user when asked and run by root;
// returns the wait status.
int run_shell(const std::string& command, bool unprivileged) {
    const pid_t child = fork();
    if (child == 0) {
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 ||
             setuid(kUnprivileged) != 0)) {
            _exit(126);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Makes a device node, which only a privileged user may; false, with the
// reason printed, when it cannot.
bool make_device(const std::filesystem::path& path, mode_t type, unsigned major, unsigned minor) {
    if (mknod(path.c_str(), type | 0666, makedev(major, minor)) == 0) {
        return true;
    }
    std::printf("no device node %s made (%s): its cases are left out\n", path.c_str(),
                std::strerror(errno));
    return false;
}

// Runs the built program with its files in a folder of the test's own:
// tests run in parallel processes.
class ReplayProgram : public ::testing::Test {
  protected:
    ReplayProgram()
        : folder_(std::filesystem::path(::testing::TempDir()) /
                  ("ledges_replay_test_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(folder_);
    }
    ~ReplayProgram() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path temp_path(const std::string& name) const { return folder_ / name; }

    std::filesystem::path write_temp(const std::string& name, const std::string& text) const {
        const std::filesystem::path path = temp_path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Lets the unprivileged user that run_program may run as write the
    // folder, own what is in it and run a copy of the program there: the
    // build folder may lie where only its owner can reach it.
    void give_folder_away() {
        if (geteuid() != 0) {
            return;
        }
        namespace fs = std::filesystem;
        const fs::path copy = temp_path("program");
        fs::copy_file(LEDGES_REPLAY_PROGRAM, copy);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        program_ = copy.string();
        ASSERT_EQ(chown(folder_.c_str(), kUnprivileged, kUnprivileged), 0);
        for (const auto& entry : fs::directory_iterator(folder_)) {
            ASSERT_EQ(lchown(entry.path().c_str(), kUnprivileged, kUnprivileged), 0);
        }
    }

    // `shell_first` runs in the same shell just before the program, and
    // `streams` are redirections after the test's own, which they override.
    Outcome run_program(const std::vector<std::string>& args, const std::string& shell_first = "",
                        const std::string& streams = "", bool unprivileged = false) const {
        const std::filesystem::path out = temp_path("stdout");
        const std::filesystem::path err = temp_path("stderr");
        std::string command = shell_first + "'" + program_ + "'";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null " + streams;
        const int status = run_shell(command, unprivileged);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }

    // The names in the folder but for the program's standard output and
    // error, in order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout" && name != "stderr") {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path folder_;
    std::string program_ = LEDGES_REPLAY_PROGRAM;
};

// One line on stderr that a terminal shows as it stands.
void expect_one_printable_line(const std::string& err) {
    EXPECT_TRUE(err.starts_with("ledges-replay: ")) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_LT(err.size(), 600u) << err.substr(0, 600);
    EXPECT_TRUE(std::all_of(err.begin(), err.end() - 1, [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    })) << err;
}

struct UsageCase {
    std::vector<std::string> args;
    std::string problem;
};

TEST_F(ReplayProgram, RefusesBadInputWithStatusTwoAndOneLine) {
    namespace fs = std::filesystem;
    const std::string bad_script = write_temp("bad_keys", "1 4\n# fine\n3 4 xy\n").string();
    const std::string control_script = write_temp("control_keys", "1 \x1b]0;title\x07\n").string();
    const std::string long_script =
        write_temp("long_keys", "1 4\n" + std::string(100'000, '4') + "\n").string();
    const std::string keys = write_temp("keys", "1 4\n").string();
    const std::string picture = write_temp("picture.png", "old picture").string();
    fs::create_directory(temp_path("sub"));
    fs::create_hard_link(picture, temp_path("hard.png"));
    fs::create_symlink(picture, temp_path("soft.png"));
    fs::create_symlink(keys, temp_path("keys_link"));
    fs::create_symlink(temp_path("nothing"), temp_path("dangling.png"));
    const std::string fifo = temp_path("fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string trace = temp_path("unwritten_trace").string();
    const std::string sub = temp_path("sub").string();
    std::vector<UsageCase> cases = {
        {{"--foo"}, "unknown argument \"--foo\""},
        {{"extra"}, "unknown argument \"extra\""},
        {{"\x1b[2J" + std::string(100'000, 'x')}, "unknown argument \"\\x1B[2Jxxx"},
        {{"--time"}, "--time needs a value"},
        {{"--time", "abc"}, "--time"},
        {{"--time", "-1"}, "--time"},
        {{"--time", "86400"}, "--time"},
        {{"--time", "nan"}, "--time"},
        {{"--time", "\x1b[2J"}, "not \"\\x1B[2J\""},
        {{"--poll-us", "-0.5"}, "--poll-us"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "1.5"}, "--frames"},
        {{"--trace", ""}, "--trace needs a file name"},
        {{"--keys", "/nonexistent/keys"}, "cannot read key script \"/nonexistent/keys\""},
        {{"--keys", "/nonexistent/\x1b[2J\n"}, "key script \"/nonexistent/\\x1B[2J\\x0A\""},
        {{"--keys", ::testing::TempDir()}, "folder"},
        {{"--keys", bad_script, "--trace", trace},
         "key script \"" + bad_script + "\" line 3: key \"xy\""},
        {{"--keys", control_script}, "key \"\\x1B]0;title\\x07\""},
        {{"--keys", long_script}, "line 2: the line is longer than 4096 characters"},
        {{"--trace", "/nonexistent/folder/trace"},
         "cannot write trace \"/nonexistent/folder/trace\": No such file or directory"},
        {{"--trace", "no\nsuch/x"}, "cannot write trace \"no\\x0Asuch/x\": No such file"},
        {{"--trace", "nosuch/"}, "cannot write trace \"nosuch/\": No such file or directory"},
        {{"--png", "/nonexistent/folder/picture.png"}, "cannot write picture"},
        {{"--png", sub}, "cannot write picture \"" + sub + "\": Is a directory"},
        {{"--png", sub + "/new/"}, "\"" + sub + "/new/\": No such file or directory"},
        {{"--png", temp_path("dangling.png").string()}, "a link to a file that does not exist"},
        // One file by two names: nothing is written to either.
        {{"--trace", picture, "--png", picture}, "are one file"},
        {{"--trace", sub + "/../picture.png", "--png", picture}, "are one file"},
        {{"--trace", temp_path("hard.png").string(), "--png", picture}, "are one file"},
        {{"--png", picture, "--trace", temp_path("soft.png").string()}, "are one file"},
        {{"--trace", trace, "--png", sub + "/.././unwritten_trace"}, "are one file"},
        {{"--trace", "-", "--png", temp_path("stdout").string()}, "are one file"},
        {{"--trace", fifo, "--png", fifo}, "are one file"},
        {{"--keys", keys, "--trace", keys}, "it is the key script"},
        {{"--keys", temp_path("keys_link").string(), "--png", keys}, "it is the key script"},
    };
    std::vector<std::string> expected_files = {
        "bad_keys",  "control_keys", "dangling.png", "fifo",     "hard.png", "keys",
        "keys_link", "long_keys",    "picture.png",  "soft.png", "sub"};
    // No device in particular: the program must not open it.
    if (make_device(temp_path("block"), S_IFBLK, 240, 0)) {
        cases.push_back({{"--trace", temp_path("block").string()}, "it is a block device"});
        expected_files.insert(expected_files.begin() + 1, "block");
    }
    for (const UsageCase& c : cases) {
        const Outcome outcome = run_program(c.args);
        const std::string args = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(outcome.status, 2) << args;
        EXPECT_TRUE(outcome.out.empty()) << args;
        EXPECT_NE(outcome.err.find(c.problem), std::string::npos) << outcome.err;
        expect_one_printable_line(outcome.err);
    }
    EXPECT_EQ(read_file(picture), "old picture");
    EXPECT_EQ(read_file(keys), "1 4\n");
    EXPECT_EQ(files(), expected_files) << "nothing is written, and no file is left half-made";
}

TEST_F(ReplayProgram, PrintsItsUsageForHelp) {
    const std::string trace = temp_path("trace").string();
    const std::vector<std::string> cases[] = {
        {"--help"},
        {"--frames", "3", "--help", "--trace", trace},
    };
    for (const std::vector<std::string>& args : cases) {
        const Outcome outcome = run_program(args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.out.starts_with("usage: ledges-replay [--time T] [--poll-us U]"))
            << outcome.out;
        EXPECT_NE(outcome.out.find("--png FILE"), std::string::npos) << outcome.out;
        EXPECT_TRUE(outcome.err.empty()) << outcome.err;
    }
    EXPECT_TRUE(files().empty()) << "--help runs nothing";
}

TEST_F(ReplayProgram, WritesATraceLineAFrameAndThePicture) {
    const std::string keys = write_temp("keys", "# three steps left\n1 4 4 4\n").string();
    const std::string png = temp_path("picture.png").string();
    const Outcome outcome = run_program({"--time", "0", "--poll-us", "0", "--keys", keys,
                                         "--frames", "2", "--trace", "-", "--png", png});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.err.empty()) << outcome.err;
    std::istringstream lines(outcome.out);
    std::string first;
    std::string second;
    std::string third;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, third));
    EXPECT_TRUE(first.starts_with(
        "{\"frame\":1,\"ended\":\"poll\",\"polls\":10003,"
        "\"platforms\":[[21,150,250,0,0],[229,340,478,138,1],[201,246,474,228,1],"))
        << first;
    EXPECT_NE(second.find("\"player\":[197,9,"), std::string::npos) << second;
    EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A deadline that only a hung program misses.
template <typename Condition>
bool eventually(Condition condition) {
    return ledges::testing::wait_until(condition, std::chrono::seconds(120));
}

bool is_png(const std::string& bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n");
}

std::filesystem::perms permissions(const std::filesystem::path& path) {
    return std::filesystem::symlink_status(path).permissions();
}

// A file is replaced whole; a link keeps pointing at the file it names,
// which gets the picture; a device or FIFO is written in place and stays,
// and a character device may take both outputs.
TEST_F(ReplayProgram, WritesThroughLinksIntoDevicesAndFifos) {
    namespace fs = std::filesystem;
    const fs::path old_picture = write_temp("old.png", "old picture");
    const fs::path linked = write_temp("linked.png", "old picture");
    fs::create_symlink(linked, temp_path("link.png"));
    const fs::path fifo = temp_path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Reads every writer's bytes until the runs are over, so that a
    // program that opens the FIFO twice does not hang.
    std::string from_fifo;
    std::atomic<bool> runs_over{false};
    std::atomic<bool> reader_done{false};
    std::thread reader([&] {
        while (!runs_over) {
            std::ifstream in(fifo, std::ios::binary);
            from_fifo.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        reader_done = true;
    });
    // Only a privileged user can replace /dev/null by mistake; any user can
    // lose a device node of the test's own, which only a privileged user
    // can make.
    const fs::path null_device = temp_path("null");
    const bool has_device = make_device(null_device, S_IFCHR, 1, 3);
    std::vector<std::vector<std::string>> cases = {
        {"--frames", "1", "--png", old_picture.string(), "--trace", "/dev/null"},
        {"--frames", "1", "--png", "/dev/null", "--trace", "/dev/null"},
        {"--frames", "1", "--png", temp_path("link.png").string()},
        {"--frames", "1", "--png", fifo.string()},
    };
    if (has_device) {
        cases.push_back(
            {"--frames", "1", "--png", null_device.string(), "--trace", null_device.string()});
    }
    for (const std::vector<std::string>& args : cases) {
        const Outcome outcome = run_program(args);
        EXPECT_EQ(outcome.status, 0) << args[3];
        EXPECT_TRUE(outcome.err.empty()) << outcome.err;
    }
    runs_over = true;
    // The reader waits for a writer: be one until it is gone.
    EXPECT_TRUE(eventually([&] {
        if (const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
            close(writer);
        }
        return reader_done.load();
    }));
    reader.join();

    EXPECT_TRUE(is_png(read_file(old_picture)));
    EXPECT_TRUE(fs::is_symlink(temp_path("link.png")));
    EXPECT_TRUE(is_png(read_file(linked)));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(is_png(from_fifo)) << from_fifo.size() << " bytes from the FIFO";
    std::vector<std::string> expected = {"fifo", "link.png", "linked.png", "old.png"};
    if (has_device) {
        EXPECT_TRUE(fs::is_character_file(null_device));
        expected.insert(expected.begin() + 3, "null");
    }
    EXPECT_EQ(files(), expected);
}

struct ModeCase {
    std::string name;
    mode_t before;  // 0: no file before the run
    std::string umask;
    mode_t after;
};

// Run as an unprivileged user, who loses the setuid and setgid bits of a
// file that it writes, and for whom no group but its own can be given.
TEST_F(ReplayProgram, ReplacesAFileWithEveryPermissionBitItHad) {
    const ModeCase cases[] = {
        {"setuid_setgid", 06755, "022", 06755},   {"setuid", 04700, "022", 04700},
        {"setgid_unlisted", 02640, "022", 02640}, {"sticky", 01644, "022", 01644},
        {"private", 0600, "000", 0600},           {"new_masked", 0, "027", 0640},
        {"new_unmasked", 0, "000", 0666},
    };
    for (const ModeCase& c : cases) {
        if (c.before != 0) {
            write_temp(c.name, "old");
        }
    }
    give_folder_away();
    for (const ModeCase& c : cases) {
        if (c.before != 0) {
            ASSERT_EQ(chmod(temp_path(c.name).c_str(), c.before), 0) << c.name;
        }
        const Outcome outcome =
            run_program({"--frames", "2", "--trace", temp_path(c.name).string()},
                        "umask " + c.umask + "; ", "", true);
        EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
        struct stat info {};
        ASSERT_EQ(stat(temp_path(c.name).c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.after)
            << c.name << ": " << std::oct << (info.st_mode & 07777);
        EXPECT_TRUE(read_file(temp_path(c.name)).starts_with("{\"frame\":1,")) << c.name;
    }
}

struct FailedWriteCase {
    std::string shell_first;
    std::vector<std::string> args;
    std::string problem;
};

// A device that takes no byte, and a limit on the size of files, make the
// writes fail part way: the paths stay as they were, new ones do not appear.
TEST_F(ReplayProgram, LeavesEveryPathAsItWasWhenAWriteFails) {
    namespace fs = std::filesystem;
    const fs::path old_picture = write_temp("old.png", "old picture");
    const fs::path old_trace = write_temp("old_trace", "old trace");
    fs::permissions(old_trace, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path full = temp_path("full");
    const bool has_device = make_device(full, S_IFCHR, 1, 7);
    // SIGXFSZ keeps the action it has by default, which would end the
    // program with the temporary file still there.
    const std::string limit = "ulimit -f 1; ";
    std::vector<FailedWriteCase> cases = {
        {limit,
         {"--frames", "1", "--png", old_picture.string()},
         "cannot write picture \"" + old_picture.string() + "\": File too large"},
        {limit, {"--frames", "200", "--trace", old_trace.string()}, "cannot write trace"},
        {limit, {"--frames", "200", "--trace", temp_path("new_trace").string()}, "File too large"},
        {limit, {"--frames", "1", "--png", temp_path("new.png").string()}, "File too large"},
        {"",
         {"--trace", "/dev/full", "--png", temp_path("new.png").string()},
         "cannot write trace \"/dev/full\": No space left on device"},
        // The trace is complete, but it does not take the old one's place
        // when the picture fails.
        {"",
         {"--frames", "5", "--trace", old_trace.string(), "--png", "/dev/full"},
         "cannot write picture \"/dev/full\": No space left on device"},
        {limit,
         {"--frames", "0", "--trace", old_trace.string(), "--png", old_picture.string()},
         "cannot write picture"},
    };
    if (has_device) {
        cases.push_back({"", {"--frames", "1", "--png", full.string()}, "No space left on device"});
        cases.push_back({"",
                         {"--trace", full.string(), "--png", temp_path("new.png").string()},
                         "cannot write trace \"" + full.string()});
    }
    for (const FailedWriteCase& c : cases) {
        const Outcome outcome = run_program(c.args, c.shell_first);
        EXPECT_EQ(outcome.status, 1) << c.args.back();
        EXPECT_NE(outcome.err.find(c.problem), std::string::npos) << outcome.err;
        expect_one_printable_line(outcome.err);
    }
    EXPECT_EQ(read_file(old_picture), "old picture");
    EXPECT_EQ(read_file(old_trace), "old trace");
    EXPECT_EQ(permissions(old_trace), fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> expected = {"old.png", "old_trace"};
    if (has_device) {
        EXPECT_TRUE(fs::is_character_file(full));
        expected.insert(expected.begin(), "full");
    }
    EXPECT_EQ(files(), expected) << "no new file, and no temporary file left";
}

// Standard output closed when the program starts: no output goes there, and
// none lands in a file that took its number.
TEST_F(ReplayProgram, FailsAnOutputToAClosedStandardOutput) {
    const std::string picture = temp_path("picture.png").string();
    const std::string trace = temp_path("trace").string();
    const UsageCase cases[] = {
        {{"--frames", "3", "--trace", "-", "--png", picture},
         "cannot write trace standard output: it is closed"},
        {{"--frames", "3", "--trace", trace, "--png", "-"},
         "cannot write picture standard output: it is closed"},
        {{"--help"}, "cannot write to standard output"},
    };
    for (const UsageCase& c : cases) {
        const Outcome outcome = run_program(c.args, "", ">&-");
        EXPECT_EQ(outcome.status, 1) << c.args[0];
        EXPECT_NE(outcome.err.find(c.problem), std::string::npos) << outcome.err;
        expect_one_printable_line(outcome.err);
        EXPECT_TRUE(files().empty()) << c.args[0];
    }
}

// Every signal that ends a program and may be caught, but those that report
// a crash.
std::vector<int> ending_signals() {
    return {SIGHUP,  SIGINT,    SIGQUIT,  SIGPIPE,      SIGALRM,   SIGTERM,
            SIGUSR1, SIGUSR2,   SIGPOLL,  SIGPROF,      SIGVTALRM, SIGXCPU,
            SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
}

TEST_F(ReplayProgram, RemovesItsTemporaryFilesWhenEndedBySignal) {
    const std::string trace = temp_path("trace").string();
    const std::string png = temp_path("picture.png").string();
    for (const int signal_number : ending_signals()) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(signal_number, SIG_DFL);
            // No core file from SIGQUIT or SIGXCPU.
            const struct rlimit no_core {};
            setrlimit(RLIMIT_CORE, &no_core);
            execl(LEDGES_REPLAY_PROGRAM, LEDGES_REPLAY_PROGRAM, "--frames", "1000000000", "--trace",
                  trace.c_str(), "--png", png.c_str(), nullptr);
            _exit(127);
        }
        // The two temporary files are made before the first frame.
        EXPECT_TRUE(eventually([&] { return files().size() == 2; })) << signal_number;
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << strsignal(signal_number) << ": " << status;
        EXPECT_TRUE(files().empty()) << strsignal(signal_number);
    }
}

// The most memory the program has held once it has read the key script and
// runs its frames, in bytes: its peak resident set, looked at while it runs.
std::size_t peak_memory(const std::string& script) {
    int from_program[2];
    if (pipe(from_program) != 0) {
        return 0;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(from_program[1], STDOUT_FILENO);
        close(from_program[0]);
        close(from_program[1]);
        execl(LEDGES_REPLAY_PROGRAM, LEDGES_REPLAY_PROGRAM, "--keys", script.c_str(), "--frames",
              "1000000000", "--trace", "-", nullptr);
        _exit(127);
    }
    close(from_program[1]);
    // The first trace bytes come after the script has been read, and the
    // program waits for them to be read before it can end.
    char byte = 0;
    std::size_t peak = 0;
    if (read(from_program[0], &byte, 1) == 1) {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmHWM:")) {
                peak = std::stoull(line.substr(6)) * 1024;
            }
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(from_program[0]);
    return peak;
}

struct ScriptShape {
    std::string name;
    std::function<std::string(std::uint64_t)> line;  // the script's line n, from 0
    double bound;  // bytes of memory a byte of script, over an empty script's peak
};

// A script takes at most a few times its size in memory, however its keys
// lie, and the keys of a frame past its 15th take none.
TEST_F(ReplayProgram, HoldsAKeyScriptInAFewTimesItsSize) {
    constexpr std::size_t kScriptBytes = 16 << 20;
    // The address sanitizer's shadow and the red zones around every block
    // add about a half.
    const double allowance = kAddressSanitizer ? 1.5 : 1;
    const ScriptShape shapes[] = {
        {"recorded",
         [](std::uint64_t n) { return std::to_string(n + 1) + " 6 6 6 6 6 6 6 6 6 6 6 6 6 6\n"; },
         6},
        {"one frame", [](std::uint64_t) { return std::string("1 6\n"); }, 0.1},
        {"two frames in turn", [](std::uint64_t n) { return std::to_string(n % 2 + 1) + " 4\n"; },
         6},
        {"a key a frame", [](std::uint64_t n) { return std::to_string(n + 1) + " a\n"; }, 6},
        {"many keys a frame",
         [](std::uint64_t n) {
             return std::to_string(n + 1) + " 4 4 4 4 4 4 4 4 4 4 6 6 6 6 6 6 6 6 6 6 6 6\n";
         },
         6},
    };
    const std::size_t empty = peak_memory(write_temp("empty", "").string());
    ASSERT_GT(empty, 0u);
    for (const ScriptShape& shape : shapes) {
        std::string script;
        script.reserve(kScriptBytes + 100);
        for (std::uint64_t n = 0; script.size() < kScriptBytes; ++n) {
            script += shape.line(n);
        }
        const std::string path = write_temp("script", script).string();
        script = std::string();
        const std::size_t peak = peak_memory(path);
        ASSERT_GT(peak, 0u) << shape.name;
        const double per_byte = static_cast<double>(peak - std::min(peak, empty)) / kScriptBytes;
        std::printf("%s: %.2f bytes of memory a byte of script\n", shape.name.c_str(), per_byte);
        EXPECT_LE(per_byte, shape.bound * allowance) << shape.name;
    }
}

// Memory that runs out is the program's own failure, not an output's.
TEST_F(ReplayProgram, SaysSoWhenMemoryRunsOut) {
    if (kAddressSanitizer) {
        std::printf("left out: the address sanitizer needs more address space than the limit\n");
        return;
    }
    std::string script;
    for (std::uint64_t n = 0; script.size() < (16u << 20); ++n) {
        script += std::to_string(n % 2 + 1) + " 4\n";
    }
    const std::string path = write_temp("keys", script).string();
    const Outcome outcome =
        run_program({"--keys", path, "--frames", "1", "--trace", temp_path("trace").string()},
                    "ulimit -v 40000; ");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.err, "ledges-replay: out of memory\n");
    EXPECT_EQ(files(), std::vector<std::string>{"keys"});
}

TEST_F(ReplayProgram, NoFramesWritesNoLine) {
    const Outcome outcome = run_program({"--frames", "0", "--trace", "-"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.empty());
}

}  // namespace
}  // namespace ledges::replay
