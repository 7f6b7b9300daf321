/*
 * Turns the script text into a KeyScript and answers which keys each frame gets. parse_key_script
 * reads bounded lines, parse_line splits each into a frame number and tokens, and each token
 * passes through add into add_code, which packs it into a two-byte code and extends the last run
 * or starts a new one. keys_for sorts the runs by frame at its first call after an out-of-order
 * add, then finds a frame's runs by binary search.
 */
#include "tools/key_script.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "tools/quoted_excerpt.h"

namespace ledges::replay {

namespace {

// A key in two bytes: a one-byte key as itself, an extended key as
// kExtended plus its second byte.
constexpr std::uint16_t kExtended = 0x100;

// The flag takes the ninth bit: extended byte 0x48 gives 0x148 and plain 'a' gives 0x61; the cast
// through unsigned char keeps bytes above 0x7F from sign-extending into it.
std::uint16_t code_of(char byte, bool extended) {
    return static_cast<std::uint16_t>((extended ? kExtended : 0) |
                                      static_cast<unsigned char>(byte));
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// Any one-character token is itself, so "#" and "^" alone are keys; "^4B" gives the extended key
// with byte 0x4B and "#20" the one-byte key 0x20, while "ab" or "^4G" give nothing.
std::optional<platform::KeyCode> parse_token(std::string_view token) {
    if (token.size() == 1) {
        return platform::KeyCode(token);
    }
    if (token.size() != 3 || (token[0] != '^' && token[0] != '#')) {
        return std::nullopt;
    }
    const std::optional<int> high = hex_digit(token[1]);
    const std::optional<int> low = hex_digit(token[2]);
    if (!high || !low) {
        return std::nullopt;
    }
    const char byte = static_cast<char>(*high * 16 + *low);
    if (token[0] == '^') {
        return platform::KeyCode{'\0', byte};
    }
    return platform::KeyCode(1, byte);
}

// The next word of `line` from `at` on, empty at the end of the line.
std::string_view next_word(std::string_view line, std::size_t& at) {
    while (at < line.size() && is_blank(line[at])) {
        ++at;
    }
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at])) {
        ++at;
    }
    return line.substr(start, at - start);
}

void parse_line(std::string_view line, std::size_t line_number, KeyScript& script) {
    std::size_t at = 0;
    const std::string_view frame_text = next_word(line, at);
    // Only the first word makes a comment; a later word starting with '#' is a token.
    if (frame_text.empty() || frame_text.front() == '#') {
        return;
    }
    std::uint64_t frame = 0;
    const auto [end, error] =
        std::from_chars(frame_text.data(), frame_text.data() + frame_text.size(), frame);
    // Rejects a sign, trailing text such as "12x", a number past 64 bits, and frame 0.
    if (error != std::errc{} || end != frame_text.data() + frame_text.size() || frame == 0) {
        throw KeyScriptError(
            line_number, "frame " + quoted_excerpt(frame_text) + " is not a positive whole number");
    }
    for (std::string_view word = next_word(line, at); !word.empty(); word = next_word(line, at)) {
        const std::optional<platform::KeyCode> key = parse_token(word);
        if (!key) {
            throw KeyScriptError(
                line_number, "key " + quoted_excerpt(word) + " is not one character, ^HH or #HH");
        }
        script.add(frame, *key);
    }
}

}  // namespace

platform::KeyCode FrameKeys::operator[](std::size_t i) const {
    const std::uint16_t code = codes_.at(i);
    const char byte = static_cast<char>(code & 0xFF);
    return (code & kExtended) != 0 ? platform::KeyCode{'\0', byte} : platform::KeyCode(1, byte);
}

void KeyScript::add(std::uint64_t frame, std::string_view key) {
    if (key.size() == 1 || (key.size() == 2 && key[0] == '\0')) {
        add_code(frame, code_of(key.back(), key.size() == 2));
        return;
    }
    throw std::invalid_argument("not a key");
}

void KeyScript::add_code(std::uint64_t frame, std::uint16_t code) {
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // Keys added in a row for one frame join the last run: 20 keys for frame 5 give one run
        // with written 20 and 15 stored codes.
        const std::size_t kept = std::min<std::size_t>(last.written, kKeysAFrame);
        if (last.frame == frame && (kept == kKeysAFrame || last.first + kept == codes_.size())) {
            if (kept < kKeysAFrame) {
                codes_.push_back(code);
            }
            if (last.written < std::numeric_limits<std::uint32_t>::max()) {
                ++last.written;
            }
            return;
        }
        // Adding frame 5, then 3, then 5 gives three runs and marks them out of order until the
        // next sort.
        in_order_ = in_order_ && frame >= last.frame;
    }
    if (codes_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("the key script has too many keys");
    }
    runs_.push_back({frame, static_cast<std::uint32_t>(codes_.size()), 1});
    codes_.push_back(code);
}

// Runs of one frame keep the order of their keys in codes_, which is the
// order they were added in.
void KeyScript::put_runs_in_order() const {
    if (in_order_) {
        return;
    }
    std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) {
        // Ties go by first so that runs of one frame keep the order they were added in.
        return a.frame != b.frame ? a.frame < b.frame : a.first < b.first;
    });
    in_order_ = true;
}

FrameKeys KeyScript::keys_for(std::uint64_t frame) const {
    put_runs_in_order();
    FrameKeys keys;
    auto run = std::lower_bound(runs_.begin(), runs_.end(), frame,
                                [](const Run& r, std::uint64_t f) { return r.frame < f; });
    // Runs of 20 and 3 keys for frame 5 give 15 keys, all from the first run, and written 23.
    for (; run != runs_.end() && run->frame == frame; ++run) {
        const std::size_t kept = std::min<std::size_t>(run->written, kKeysAFrame);
        for (std::size_t i = 0; i < kept && keys.count_ < kKeysAFrame; ++i) {
            keys.codes_[keys.count_++] = codes_[run->first + i];
        }
        keys.written_ += run->written;
    }
    return keys;
}

// A line is read into a buffer of its longest length and a character
// more, so that a longer one is told without holding it.
KeyScript parse_key_script(std::istream& in) {
    KeyScript script;
    std::vector<char> buffer(kLongestLine + 2);
    const auto room = static_cast<std::streamsize>(buffer.size());
    std::size_t line_number = 0;
    while (true) {
        // getline stores at most 4097 characters and still takes a line end right after them, so a
        // 4096-character line ending in "\r\n" fits, a 4097-character one is caught by the size
        // check and a longer one sets failbit.
        in.getline(buffer.data(), room);
        if (in.bad()) {
            throw KeyScriptError(line_number + 1, "the script could not be read");
        }
        ++line_number;
        const bool at_end = in.eof();
        // Only a read that found nothing at the stream's end sets both; a last line without a line
        // end is still parsed.
        if (in.fail() && at_end) {
            break;
        }
        std::string_view line(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (!line.empty() && !at_end) {
            line.remove_suffix(1);  // the line end
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (in.fail() || line.size() > kLongestLine) {
            throw KeyScriptError(line_number, "the line is longer than " +
                                                  std::to_string(kLongestLine) + " characters");
        }
        parse_line(line, line_number, script);
        if (at_end) {
            break;
        }
    }
    return script;
}

}  // namespace ledges::replay
