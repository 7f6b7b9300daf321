#pragma once

// The key script of a replay: which keys reach the keyboard queue in which
// frame.
//
// Text form, one line each: `FRAME TOKEN TOKEN ...`, FRAME a positive whole
// number (the 1-based count of run_frame calls; frame 1 follows the first
// level start), each TOKEN one key:
//   - one character: that character ("4", "a", "K", "#", "^");
//   - `^HH`, two hex digits: an extended key, a zero byte then byte 0xHH;
//   - `#HH`, two hex digits: the one-byte key 0xHH (`#20` is a blank).
// Tokens are separated by blanks or tabs. Blank lines and lines whose first
// non-blank character is `#` are skipped. Several lines for one frame append
// in file order, and frames need not come in order. A line holds at most
// kLongestLine characters besides its line end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ledges::replay {

inline constexpr std::size_t kLongestLine = 4096;

// A frame's keys enter the keyboard queue all at once, and it holds at most
// 15 waiting keys: no key past a frame's 15th can ever enter.
inline constexpr std::size_t kKeysAFrame = 15;

// The keys of one frame that can enter the queue, in order.
class FrameKeys {
  public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    platform::KeyCode operator[](std::size_t i) const;
    // How many keys the script gives the frame, those that cannot enter
    // included.
    std::uint64_t written() const { return written_; }

  private:
    friend class KeyScript;

    std::array<std::uint16_t, kKeysAFrame> codes_{};
    std::size_t count_ = 0;
    std::uint64_t written_ = 0;
};

// Two bytes a key and 16 a run of keys added one after another for one
// frame: memory in proportion to the script's size, and none for the keys of
// a frame past its 15th. Deques grow without copying what they hold, so the
// peak stays near that.
class KeyScript {
  public:
    // Appends a key to the frame's keys; frames may come in any order.
    // Throws std::invalid_argument for a text that is not a key.
    void add(std::uint64_t frame, std::string_view key);
    FrameKeys keys_for(std::uint64_t frame) const;

  private:
    // Keys of one frame added one after another: `written` of them, the
    // first up to 15 of which lie in codes_ from `first` on.
    struct Run {
        std::uint64_t frame;
        std::uint32_t first;
        std::uint32_t written;
    };

    void add_code(std::uint64_t frame, std::uint16_t code);
    void put_runs_in_order() const;

    // Put in frame order at the first look-up after an add out of order.
    mutable std::deque<Run> runs_;
    mutable bool in_order_ = true;
    std::deque<std::uint16_t> codes_;
};

// A malformed script line: what is wrong with it and its 1-based number.
class KeyScriptError : public std::runtime_error {
  public:
    KeyScriptError(std::size_t line, const std::string& problem)
        : std::runtime_error(problem), line_(line) {}
    std::size_t line() const { return line_; }

  private:
    std::size_t line_;
};

// Throws KeyScriptError for the first malformed or too long line, or for a
// stream that fails while being read.
KeyScript parse_key_script(std::istream& in);

}  // namespace ledges::replay
