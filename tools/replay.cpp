// ledges-replay: runs the whole game on the headless platform with the keys
// of a key script, and writes one trace line per frame.
//
//   ledges-replay [--time T] [--poll-us U] [--keys FILE] [--frames N]
//                 [--trace FILE|-] [--png FILE]
//
// Exit status 0 when the run stopped after frame N or after an end screen;
// 2, with one line on stderr, for bad options, a file that cannot be opened
// or a malformed script line; 1 when an output could not be written.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "tools/key_script.h"
#include "tools/replay_run.h"

namespace {

using ledges::platform::kSecondsPerDay;
using ledges::replay::FrameRecord;

struct Options {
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

constexpr std::string_view kUsage =
    "usage: ledges-replay [--time T] [--poll-us U] [--keys FILE] [--frames N] "
    "[--trace FILE|-] [--png FILE]";

std::string quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::optional<double> parse_number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name != "--time" && name != "--poll-us" && name != "--keys" && name != "--frames" &&
            name != "--trace" && name != "--png") {
            throw Failure{kBadInput,
                          "unknown argument " + quote(name) + "; " + std::string(kUsage)};
        }
        if (i + 1 == argc) {
            throw Failure{kBadInput, std::string(name) + " needs a value; " + std::string(kUsage)};
        }
        const std::string_view value = argv[++i];
        const std::string quoted = quote(value);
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
    std::ifstream in(path);
    if (std::error_code ignored; std::filesystem::is_directory(path, ignored)) {
        throw Failure{kBadInput, "cannot read key script " + path + ": it is a folder"};
    }
    if (!in) {
        throw Failure{kBadInput, "cannot read key script " + path + ": " + std::strerror(errno)};
    }
    try {
        return ledges::replay::parse_key_script(in);
    } catch (const ledges::replay::KeyScriptError& error) {
        throw Failure{kBadInput,
                      path + " line " + std::to_string(error.line()) + ": " + error.what()};
    }
}

// The trace goes through one large buffer: a long run writes a line per frame.
class TraceFile {
  public:
    explicit TraceFile(const std::optional<std::string>& path) {
        if (!path) {
            return;
        }
        name_ = *path == "-" ? "standard output" : *path;
        file_ = *path == "-" ? stdout : std::fopen(path->c_str(), "w");
        if (file_ == nullptr) {
            throw Failure{kBadInput, "cannot write trace " + *path + ": " + std::strerror(errno)};
        }
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    ~TraceFile() {
        if (file_ != nullptr && file_ != stdout) {
            std::fclose(file_);
        }
    }

    void write(const FrameRecord& record) {
        if (file_ == nullptr) {
            return;
        }
        std::string line = ledges::replay::trace_line(record);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file_);
    }

    void finish() {
        if (file_ == nullptr) {
            return;
        }
        const bool failed = std::fflush(file_) != 0 || std::ferror(file_) != 0;
        if (failed) {
            throw Failure{kOutputFailed,
                          "cannot write trace " + name_ + ": " + std::strerror(errno)};
        }
    }

  private:
    std::FILE* file_ = nullptr;
    std::string name_;
};

// Opens the picture's file before the run, so that a bad path fails before
// anything is written.
void check_png_path(const std::optional<std::string>& path) {
    if (path && !std::ofstream(*path, std::ios::binary | std::ios::app)) {
        throw Failure{kBadInput, "cannot write picture " + *path + ": " + std::strerror(errno)};
    }
}

int run(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    ledges::replay::KeyScript script;
    if (options.keys_path) {
        script = read_key_script(*options.keys_path);
    }
    TraceFile trace(options.trace_path);
    check_png_path(options.png_path);

    ledges::replay::Replay replay(options.settings, std::move(script));
    ledges::replay::run_frames(replay, options.last_frame,
                               [&trace](const FrameRecord& record) { trace.write(record); });
    trace.finish();
    if (options.png_path) {
        try {
            replay.platform().write_png(*options.png_path);
        } catch (const std::exception& error) {
            throw Failure{kOutputFailed, error.what()};
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "ledges-replay: %s\n", failure.message.c_str());
        return failure.status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ledges-replay: %s\n", error.what());
        return kOutputFailed;
    }
}
