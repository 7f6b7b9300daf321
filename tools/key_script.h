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
// in file order, and frames need not come in order.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace ledges::replay {

struct KeyScript {
    std::map<std::uint64_t, std::vector<platform::KeyCode>> keys_by_frame;

    void add(std::uint64_t frame, platform::KeyCode key) {
        keys_by_frame[frame].push_back(std::move(key));
    }
    // Null when the frame has no keys.
    const std::vector<platform::KeyCode>* keys_for(std::uint64_t frame) const;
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

// Throws KeyScriptError for the first malformed line, or for a stream that
// fails while being read.
KeyScript parse_key_script(std::istream& in);

}  // namespace ledges::replay
