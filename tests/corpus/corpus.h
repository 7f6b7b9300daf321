#pragma once

// The recorded replays: key scripts in tests/replays with the clock settings
// they are played with, and for each the recording of every frame it gave
// when it was recorded.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/page.h"
#include "platform/platform.h"
#include "tools/replay_run.h"

namespace ledges::corpus {

struct CorpusCase {
    std::string_view name;  // NAME.keys and NAME.recording in the replays folder
    replay::RunSettings settings;
    // The run stops after this frame unless an end screen comes first.
    std::uint64_t last_frame;
};

std::span<const CorpusCase> corpus_cases();

std::filesystem::path replays_folder();
std::filesystem::path script_path(const CorpusCase& c);
std::filesystem::path recording_path(const CorpusCase& c);

// The whole file; throws std::runtime_error naming it when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A key as a key-script token: itself when it is one printable character
// other than a blank, else #HH, or ^HH for an extended key.
std::string script_token(const platform::KeyCode& key);

// The shortest text that reads back as the same number.
std::string number_text(double value);

// The command that replays a case up to a frame with the replay tool.
std::string replay_command(const CorpusCase& c, std::uint64_t frame);

// Called after every frame with the frame's record and the page as the frame
// left it; returns false to stop the run.
using FrameCheck = std::function<bool(const replay::FrameRecord&, const platform::Page&)>;

// Plays the script's keys from frame 1 to `last_frame` or an end screen.
// Throws replay::KeyScriptError for a malformed script.
void play_script(const replay::RunSettings& settings, const std::string& script,
                 std::uint64_t last_frame, const FrameCheck& on_frame);

// Plays the case's script and compares every frame with the recording. Null
// when all agree; otherwise what differs first: the case, the frame, the
// field with its recorded and its new value, and how to look closer.
std::optional<std::string> replay_failure(const CorpusCase& c, const std::string& script,
                                          const std::string& recording);

}  // namespace ledges::corpus
