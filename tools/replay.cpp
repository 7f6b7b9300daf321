// ledges-replay: runs the whole game on the headless platform with the keys
// of a key script, and writes one trace line per frame.
//
//   ledges-replay [--time T] [--poll-us U] [--keys FILE] [--frames N]
//                 [--trace FILE|-] [--png FILE] [--help]
//
// Exit status 0 when the run stopped after frame N or after an end screen,
// and after --help; 2, with one line on stderr, for bad options, a file that
// cannot be opened, a malformed script line or one file named for two
// purposes; 1 when an output could not be written; 3 when memory ran out or
// the program failed of itself.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "tools/key_script.h"
#include "tools/output_file.h"
#include "tools/quoted_excerpt.h"
#include "tools/replay_run.h"
#include "tools/trace_writer.h"

namespace {

using ledges::platform::kSecondsPerDay;
using ledges::replay::FrameRecord;
using ledges::replay::OutputError;
using ledges::replay::OutputFile;
using ledges::replay::quoted_excerpt;
using ledges::replay::quoted_in_full;

struct Options {
    bool help = false;
    ledges::replay::RunSettings settings;
    std::uint64_t last_frame = 100000;
    std::optional<std::string> keys_path;
    std::optional<std::string> trace_path;
    std::optional<std::string> png_path;
};

// A failure that ends the run with the given status and one line on stderr.
struct Failure {
    int status;
    std::string message;
};

constexpr int kBadInput = 2;
constexpr int kOutputFailed = 1;
constexpr int kProgramFailed = 3;

constexpr std::string_view kUsage =
    "usage: ledges-replay [--time T] [--poll-us U] [--keys FILE] [--frames N] "
    "[--trace FILE|-] [--png FILE] [--help]";

constexpr std::string_view kHelp =
    "Runs the whole game without a window, with the keys of a key script.\n"
    "  --time T       the clock at the start, in seconds since midnight: 0 to below\n"
    "                 86400 (default 0)\n"
    "  --poll-us U    virtual microseconds that each keyboard poll takes: 0 or more\n"
    "                 (default 1)\n"
    "  --keys FILE    the key script, lines of FRAME TOKEN ... of at most 4096\n"
    "                 characters: a token is one character, ^HH (an extended key)\n"
    "                 or #HH (the byte 0xHH)\n"
    "  --frames N     stop after frame N (default 100000); an end screen stops sooner\n"
    "  --trace FILE   write one JSON line of the game's state a frame; - for\n"
    "                 standard output\n"
    "  --png FILE     write the page as the run left it, as a 640x350 PNG picture\n"
    "  --help         show this text\n"
    "Exit status: 0 after the run; 2 for bad options, a file that cannot be opened,\n"
    "a bad script line or one file named twice; 1 when an output cannot be written;\n"
    "3 when memory runs out or the program fails of itself.\n";

std::optional<double> parse_number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool takes_value(std::string_view name) {
    return name == "--time" || name == "--poll-us" || name == "--keys" || name == "--frames" ||
           name == "--trace" || name == "--png";
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help") {
            options.help = true;
            continue;
        }
        if (!takes_value(name)) {
            throw Failure{kBadInput,
                          "unknown argument " + quoted_excerpt(name) + "; " + std::string(kUsage)};
        }
        if (i + 1 == argc) {
            throw Failure{kBadInput, std::string(name) + " needs a value; " + std::string(kUsage)};
        }
        const std::string_view value = argv[++i];
        const std::string quoted = quoted_excerpt(value);
        if (name == "--time") {
            const std::optional<double> time = parse_number(value);
            if (!time || *time < 0 || *time >= kSecondsPerDay) {
                throw Failure{
                    kBadInput,
                    "--time takes seconds since midnight, 0 to below 86400, not " + quoted};
            }
            options.settings.start_time = *time;
        } else if (name == "--poll-us") {
            const std::optional<double> poll_us = parse_number(value);
            if (!poll_us || *poll_us < 0) {
                throw Failure{kBadInput,
                              "--poll-us takes microseconds per poll, 0 or more, not " + quoted};
            }
            options.settings.poll_us = *poll_us;
        } else if (name == "--frames") {
            std::uint64_t frames = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), frames);
            if (error != std::errc{} || end != value.data() + value.size()) {
                throw Failure{kBadInput, "--frames takes a whole number of frames, not " + quoted};
            }
            options.last_frame = frames;
        } else if (value.empty()) {
            throw Failure{kBadInput, std::string(name) + " needs a file name"};
        } else if (name == "--keys") {
            options.keys_path = std::string(value);
        } else if (name == "--trace") {
            options.trace_path = std::string(value);
        } else {
            options.png_path = std::string(value);
        }
    }
    return options;
}

ledges::replay::KeyScript read_key_script(const std::string& path) {
    const std::string name = "key script " + quoted_in_full(path);
    std::ifstream in(path);
    if (std::error_code ignored; std::filesystem::is_directory(path, ignored)) {
        throw Failure{kBadInput, "cannot read " + name + ": it is a folder"};
    }
    if (!in) {
        throw Failure{kBadInput, "cannot read " + name + ": " + std::strerror(errno)};
    }
    try {
        return ledges::replay::parse_key_script(in);
    } catch (const ledges::replay::KeyScriptError& error) {
        throw Failure{kBadInput,
                      name + " line " + std::to_string(error.line()) + ": " + error.what()};
    }
}

// An output named on the command line, with what its messages call it.
class Output {
  public:
    Output(std::string_view kind, const std::string& path)
        : kind_(kind),
          name_(path == "-" ? "standard output" : quoted_in_full(path)),
          file_(opened(path)) {}

    const std::string& name() const { return name_; }
    OutputFile& file() { return file_; }
    const OutputFile& file() const { return file_; }

    // Runs a step that writes to the output, turning its failure into the
    // program's.
    template <typename Step>
    void writing(Step step) {
        try {
            step();
        } catch (const OutputError& error) {
            throw Failure{kOutputFailed, message(error)};
        }
    }

  private:
    OutputFile opened(const std::string& path) const {
        try {
            return OutputFile(path);
        } catch (const OutputError& error) {
            throw Failure{kBadInput, message(error)};
        }
    }

    std::string message(const OutputError& error) const {
        return "cannot write " + kind_ + " " + name_ + ": " + error.what();
    }

    std::string kind_;
    std::string name_;
    OutputFile file_;
};

// An output that wrote over the key script, or two outputs in one file,
// would lose what was there or what went first.
void refuse_shared_files(const std::optional<std::string>& keys_path,
                         const std::optional<Output>& trace, const std::optional<Output>& png) {
    if (trace && png && trace->file().same_file(png->file())) {
        throw Failure{kBadInput,
                      "--trace " + trace->name() + " and --png " + png->name() + " are one file"};
    }
    struct stat keys {};
    if (!keys_path || stat(keys_path->c_str(), &keys) != 0 || !S_ISREG(keys.st_mode)) {
        return;
    }
    for (const auto* output : {&trace, &png}) {
        if (*output && (*output)->file().writes(keys)) {
            throw Failure{kBadInput, "cannot write " + (*output)->name() +
                                         ": it is the key script " + quoted_in_full(*keys_path)};
        }
    }
}

// Which of standard input, output and error the program started without.
// Each is opened on /dev/null, so that no file the program opens takes its
// number and gets what was meant for it; read-only, so that writing to a
// closed output still fails.
std::array<bool, 3> fill_closed_standard_streams() {
    std::array<bool, 3> closed{};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        closed[static_cast<std::size_t>(fd)] = true;
        if (open("/dev/null", O_RDONLY) != fd) {
            throw Failure{kProgramFailed,
                          std::string("cannot open /dev/null: ") + std::strerror(errno)};
        }
    }
    return closed;
}

// Standard output is closed: an output there would be lost.
void refuse_standard_output(const Options& options) {
    for (const auto& [path, kind] :
         {std::pair{&options.trace_path, "trace"}, std::pair{&options.png_path, "picture"}}) {
        if (*path == "-") {
            throw Failure{kOutputFailed,
                          std::string("cannot write ") + kind + " standard output: it is closed"};
        }
    }
}

int run(int argc, char** argv, const std::array<bool, 3>& closed) {
    const Options options = parse_options(argc, argv);
    if (options.help) {
        std::printf("%s\n%s", std::string(kUsage).c_str(), std::string(kHelp).c_str());
        if (std::fflush(stdout) != 0) {
            throw Failure{kOutputFailed,
                          std::string("cannot write to standard output: ") + std::strerror(errno)};
        }
        return 0;
    }
    if (closed[STDOUT_FILENO]) {
        refuse_standard_output(options);
    }
    ledges::replay::KeyScript script;
    if (options.keys_path) {
        script = read_key_script(*options.keys_path);
    }
    std::optional<Output> trace;
    std::optional<Output> png;
    if (options.trace_path) {
        trace.emplace("trace", *options.trace_path);
    }
    if (options.png_path) {
        png.emplace("picture", *options.png_path);
    }
    refuse_shared_files(options.keys_path, trace, png);

    // Every output is complete before any file takes the place of its path,
    // so that a failure leaves every path as it was; a FIFO's reader sees the
    // end of the trace before the picture comes.
    ledges::replay::Replay replay(options.settings, std::move(script));
    if (trace) {
        ledges::replay::TraceWriter writer(trace->file());
        trace->writing([&] {
            ledges::replay::run_frames(
                replay, options.last_frame,
                [&writer](const FrameRecord& record) { writer.write(record); });
            trace->file().finish();
        });
    } else {
        ledges::replay::run_frames(replay, options.last_frame, [](const FrameRecord&) {});
    }
    if (png) {
        const std::vector<std::uint8_t> bytes = replay.platform().encode_png();
        png->writing([&] {
            png->file().write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
            png->file().finish();
        });
    }
    for (std::optional<Output>* output : {&trace, &png}) {
        if (*output) {
            (*output)->writing([&] { (*output)->file().put_in_place(); });
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::array<bool, 3> closed = fill_closed_standard_streams();
        return run(argc, argv, closed);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "ledges-replay: %s\n", failure.message.c_str());
        return failure.status;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ledges-replay: out of memory\n");
        return kProgramFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ledges-replay: %s\n", error.what());
        return kProgramFailed;
    }
}
