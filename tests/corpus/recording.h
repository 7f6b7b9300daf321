#pragma once

// A recorded replay: for every frame of a run, its trace line and a digest of
// the page as the frame left it, stored small.
//
// A file holds a header line, then one zlib stream. The stream holds the
// run's clock settings, a digest of its key script and its frames. A frame is
// stored against the frame before it: a trace line is cut into values (the
// text between the marks { } [ ] , :), and only the values that changed are
// stored, a whole number as the difference from its last value; the page
// digest only when it changed.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page.h"
#include "tools/replay_run.h"

namespace ledges::corpus {

// A 64-bit digest of every pixel of the page, taken 16 bytes at a time.
std::uint64_t page_digest(const platform::Page& page);

// A 64-bit digest of any text, for telling whether a key script changed.
std::uint64_t text_digest(std::string_view text);

struct RecordedFrame {
    std::string trace;  // exactly replay::trace_line
    std::uint64_t page = 0;
};

struct RecordingHeader {
    replay::RunSettings settings;
    std::uint64_t script_digest = 0;
    std::uint64_t frames = 0;
};

// A recording that cannot be read: cut short, corrupted or of another format.
class RecordingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class RecordingWriter {
  public:
    explicit RecordingWriter(const replay::RunSettings& settings, std::uint64_t script_digest);

    void add(const RecordedFrame& frame);
    // The whole file.
    std::string finish() const;

  private:
    replay::RunSettings settings_;
    std::uint64_t script_digest_;
    std::uint64_t frames_ = 0;
    std::string body_;
    std::string last_trace_;
    std::uint64_t last_page_ = 0;
};

// Gives the frames of a recording one by one, in order.
class RecordingReader {
  public:
    // Throws RecordingError when the header or the stream is unreadable.
    explicit RecordingReader(std::string_view file);

    const RecordingHeader& header() const { return header_; }
    // False after the last frame; throws RecordingError for a damaged frame.
    bool next(RecordedFrame& frame);

  private:
    RecordingHeader header_;
    std::string body_;
    std::size_t at_ = 0;
    std::uint64_t frames_read_ = 0;
    // The last line, cut into its marks and values.
    std::vector<std::string> marks_;
    std::vector<std::string> values_;
    std::uint64_t last_page_ = 0;
};

// Where two trace lines first differ, by the value's place in the line:
// `player[2] (player.hp)`, `enemies[1][3] (enemies[1].x)`, `ended`.
struct TraceDifference {
    std::string field;
    std::string expected;
    std::string actual;
};

// Empty field when the lines are equal. Lines of different shapes are
// compared value by value as far as their shapes agree.
TraceDifference first_difference(std::string_view expected, std::string_view actual);

}  // namespace ledges::corpus
