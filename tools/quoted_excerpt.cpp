#include "tools/quoted_excerpt.h"

namespace ledges::replay {

namespace {

// One byte as the excerpt writes it.
std::string escaped(unsigned char byte) {
    if (byte == '\\' || byte == '"') {
        return std::string{'\\', static_cast<char>(byte)};
    }
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string(1, static_cast<char>(byte));
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    return std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
}

}  // namespace

std::string quoted_excerpt(std::string_view text) {
    std::string shown;
    std::size_t used = 0;
    for (; used < text.size(); ++used) {
        const std::string piece = escaped(static_cast<unsigned char>(text[used]));
        if (shown.size() + piece.size() > kExcerptLength) {
            break;
        }
        shown += piece;
    }
    return "\"" + shown + (used < text.size() ? "\u2026" : "") + "\"";
}

}  // namespace ledges::replay
