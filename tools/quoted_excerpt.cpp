/*
 * Renders user text as a double-quoted, escaped string for messages, either whole or cut to fit a
 * length.
 */
#include "tools/quoted_excerpt.h"

#include <limits>

namespace ledges::replay {

namespace {

// One byte as the quoted text writes it.
std::string escaped(unsigned char byte) {
    if (byte == '\\' || byte == '"') {
        return std::string{'\\', static_cast<char>(byte)};
    }
    // Printable ASCII stays as it is; anything else, such as a line feed, becomes "\x0A".
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string(1, static_cast<char>(byte));
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    return std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
}

// An escape is never cut in two.
std::string quoted_within(std::string_view text, std::size_t length) {
    std::string shown;
    std::size_t used = 0;
    for (; used < text.size(); ++used) {
        const std::string piece = escaped(static_cast<unsigned char>(text[used]));
        // A piece that does not fit ends the text: with room for 40, a four-byte escape starting
        // at the 38th character is dropped, and the ellipsis marks the cut.
        if (shown.size() + piece.size() > length) {
            break;
        }
        shown += piece;
    }
    return "\"" + shown + (used < text.size() ? "\u2026" : "") + "\"";
}

}  // namespace

std::string quoted_in_full(std::string_view text) {
    return quoted_within(text, std::numeric_limits<std::size_t>::max());
}

std::string quoted_excerpt(std::string_view text) {
    return quoted_within(text, kExcerptLength);
}

}  // namespace ledges::replay
