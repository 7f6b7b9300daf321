#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ledges::replay {

// How much of a text from the user an error message shows at most, in
// characters between the quotes.
inline constexpr std::size_t kExcerptLength = 40;

// Text from a script, the command line or a file name as an error message
// may show it on a terminal: in double quotes, with control bytes, bytes past
// ASCII, `\` and `"` written as escapes (\xHH, \\, \").
std::string quoted_in_full(std::string_view text);

// The same, cut after kExcerptLength characters with a closing "…". A "…"
// can only be such a cut: the text's own would be escaped.
std::string quoted_excerpt(std::string_view text);

}  // namespace ledges::replay
