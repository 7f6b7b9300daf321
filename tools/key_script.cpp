#include "tools/key_script.h"

#include <charconv>
#include <optional>

#include "tools/quoted_excerpt.h"

namespace ledges::replay {

namespace {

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

std::vector<std::string_view> split_blanks(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !is_blank(line[at])) {
            ++at;
        }
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

}  // namespace

const std::vector<platform::KeyCode>* KeyScript::keys_for(std::uint64_t frame) const {
    const auto found = keys_by_frame.find(frame);
    return found == keys_by_frame.end() ? nullptr : &found->second;
}

KeyScript parse_key_script(std::istream& in) {
    KeyScript script;
    std::string text;
    std::size_t line_number = 0;
    while (std::getline(in, text)) {
        ++line_number;
        std::string_view line = text;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> words = split_blanks(line);
        if (words.empty() || words.front().front() == '#') {
            continue;
        }
        const std::string_view frame_text = words.front();
        std::uint64_t frame = 0;
        const auto [end, error] =
            std::from_chars(frame_text.data(), frame_text.data() + frame_text.size(), frame);
        if (error != std::errc{} || end != frame_text.data() + frame_text.size() || frame == 0) {
            throw KeyScriptError(line_number, "frame " + quoted_excerpt(frame_text) +
                                                  " is not a positive whole number");
        }
        for (std::size_t i = 1; i < words.size(); ++i) {
            std::optional<platform::KeyCode> key = parse_token(words[i]);
            if (!key) {
                throw KeyScriptError(line_number, "key " + quoted_excerpt(words[i]) +
                                                      " is not one character, ^HH or #HH");
            }
            script.add(frame, std::move(*key));
        }
    }
    if (in.bad()) {
        throw KeyScriptError(line_number + 1, "the script could not be read");
    }
    return script;
}

}  // namespace ledges::replay
