/*
 * Stores a replay's per-frame trace lines and page digests compactly, reads them back, and
 * supplies the digests and the first-difference finder used to compare runs. RecordingWriter::add
 * encodes each frame against the one before: a whole line when the line's punctuation changes,
 * otherwise only the changed values, with integers stored as signed differences. finish puts the
 * settings, script digest and frame count in front, compresses everything with zlib, and adds a
 * magic line and the uncompressed size. RecordingReader undoes this in the same order, keeping the
 * previous line's marks, values and page so each difference can be applied. Both sides split lines
 * with cut, so their value indices agree.
 */
#include "tests/corpus/recording.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>

namespace ledges::corpus {

namespace {

// ---- digests ----------------------------------------------------------------

__extension__ typedef unsigned __int128 Wide;

// The 128-bit product folded to 64 bits: every bit of it depends on every
// bit of both factors.
std::uint64_t fold_multiply(std::uint64_t a, std::uint64_t b) {
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Little-endian whatever the machine, so that a recording made on one
// machine checks on another.
std::uint64_t load_word(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// Every page byte is a colour from 0 to 15, so a word of page bytes xor-ed
// with these, whose every byte has high bits set, is never 0 and never
// cancels the lane it is folded into.
constexpr std::array<std::uint64_t, 6> kSecrets = {
    0xa0761d6478bd642fULL, 0xe7037ed1a0b428dbULL, 0x8ebc6af09c88c6e3ULL,
    0x589965cc75374cc3ULL, 0xd1b54a32d192ed03ULL, 0xf1357aea2e62a9c5ULL,
};

// Each round takes 64 bytes: each of the four lanes mixes two 8-byte words, one xor-ed with a
// constant and the other with the lane's running value.
constexpr std::size_t kLanes = 4;
constexpr std::size_t kBytesPerLane = 16;
constexpr std::size_t kBytesPerRound = kLanes * kBytesPerLane;
// The page is hashed in whole rounds with no tail, so its pixel count must be a multiple of 64;
// this assert stops the build otherwise.
static_assert(platform::Page::kPixelCount % kBytesPerRound == 0);

// ---- whole numbers in text ------------------------------------------------

// A value that reads back to the same text through an integer: digits with
// an optional minus sign, no leading zero, no "-0".
std::optional<std::int64_t> as_integer(std::string_view text) {
    // Only canonical forms pass, because the reader rebuilds the text with integer_text and must
    // get back the same characters: "007", "-0", "+5" and "1.5" are refused and stored as text
    // instead. At most 18 characters keeps every accepted value below 10^18 in size, so the
    // writer's difference of two of them fits in int64.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    const bool negative = text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') ||
        (negative && digits == "0")) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string integer_text(std::int64_t value) {
    // Twenty-four bytes hold any int64 with its sign, which takes at most 20 characters.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

// ---- the byte stream --------------------------------------------------------

constexpr std::string_view kMagic = "ledges replay recording 1\n";

// Flags in the low bits of a frame's first number.
constexpr std::uint64_t kPageFollows = 1;
// A frame's first number carries a count above the two flag bits: the line's length for a whole
// line, otherwise the number of changed values. For example, a 300-byte whole line with a new page
// gives (300 << 2) | 2 | 1 = 1203.
constexpr std::uint64_t kWholeLine = 2;
constexpr int kFlagBits = 2;

// Seven bits per byte, lowest first, with the high bit set on every byte but the last; e.g. 300 is
// written as 0xAC 0x02.
void put_varint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// Always 8 bytes, least significant first, matching what load_word reads back.
void put_word(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>(value >> (8 * i));
    }
}

// Maps signed values to unsigned ones so that small magnitudes stay short as varints: 0 gives 0,
// -1 gives 1, 1 gives 2, -2 gives 3.
std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// The inverse of zigzag: 3 gives (3 >> 1) ^ -1 = -2.
std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Reads from a shared position: at_ is a reference, so the caller's offset moves with every read
// and the next ByteSource built on it starts there. RecordingReader depends on this to keep its
// place between frames.
class ByteSource {
  public:
    ByteSource(std::string_view bytes, std::size_t& at) : bytes_(bytes), at_(at) {}

    std::uint64_t varint() {
        std::uint64_t value = 0;
        // At most ten bytes (shifts 0 to 63); if the tenth byte still has its high bit set, this
        // throws instead of reading on.
        for (int shift = 0; shift < 64; shift += 7) {
            const auto byte = static_cast<std::uint8_t>(take(1)[0]);
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        throw RecordingError("the recording holds a number that is too long");
    }

    std::uint64_t word() {
        const std::string_view bytes = take(8);
        return load_word(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }

    std::string_view take(std::uint64_t count) {
        // Compares against the bytes left instead of computing at_ + count, which could wrap
        // around for a huge count read from a damaged file.
        if (count > bytes_.size() - at_) {
            throw RecordingError("the recording is cut short");
        }
        const std::string_view taken = bytes_.substr(at_, count);
        at_ += count;
        return taken;
    }

  private:
    std::string_view bytes_;
    std::size_t& at_;
};

// ---- trace lines as values between marks ------------------------------------

bool is_mark(char c) {
    // Only these six characters split a line; everything between them, quotes included, is one
    // value.
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':';
}

// marks[i] comes before values[i]; the last mark run ends the line.
struct CutLine {
    std::vector<std::string_view> marks;
    std::vector<std::string_view> values;
};

// Always yields one more mark run than values, and runs may be empty. For example {"a":[1,2]}
// gives the marks "{", ":[", "," and "]}" and the values "a" (with its quotes), 1 and 2; an empty
// line gives one empty mark and no values.
CutLine cut(std::string_view line) {
    CutLine pieces;
    std::size_t at = 0;
    for (;;) {
        const std::size_t mark_start = at;
        while (at < line.size() && is_mark(line[at])) {
            ++at;
        }
        pieces.marks.push_back(line.substr(mark_start, at - mark_start));
        if (at == line.size()) {
            return pieces;
        }
        const std::size_t value_start = at;
        while (at < line.size() && !is_mark(line[at])) {
            ++at;
        }
        pieces.values.push_back(line.substr(value_start, at - value_start));
    }
}

// The inverse of cut: it interleaves the runs and appends the final mark run, so marks must hold
// values.size() + 1 entries.
std::string joined(const std::vector<std::string>& marks, const std::vector<std::string>& values) {
    std::string line;
    line.reserve(1024);
    for (std::size_t i = 0; i < values.size(); ++i) {
        line += marks[i];
        line += values[i];
    }
    line += marks.back();
    return line;
}

// ---- naming the values of a trace line --------------------------------------

// The fields of each array of the trace, in their order.
const std::map<std::string, std::vector<std::string>, std::less<>>& field_names() {
    // A value's last index picks its field name, e.g. index 3 under enemies is x.
    static const std::map<std::string, std::vector<std::string>, std::less<>> kNames = {
        {"platforms", {"y", "x1", "x2", "len", "kind"}},
        {"enemies", {"active", "placed", "hp", "x", "y"}},
        {"shots", {"x", "y", "active"}},
        {"bullet", {"on", "dir", "x", "y"}},
        {"pickups", {"active", "placed", "x", "y"}},
        {"boots", {"on", "placed", "x", "y"}},
        {"player",
         {"x", "y", "hp", "colour", "on_ground", "slide_dir", "slide_ticks", "burn_ticks",
          "shield_on", "shield_ticks", "fly_on", "fly_ticks", "has_boots"}},
        {"counters",
         {"level_count", "kill_count", "scorch_ticks", "sink_latch", "sink_ticks", "idle_polls"}},
    };
    return kNames;
}

struct Place {
    std::string key;                   // the top-level key
    std::vector<std::size_t> indices;  // the array indices below it
};

// `enemies[1][3] (enemies[1].x)`: the place as it stands in the line, then by
// field name where the field is known.
std::string name_of(const Place& place) {
    // A name is added only for one or two indices with a known field. Key player with indices {4}
    // gives "player[4] (player.on_ground)".
    std::string raw = place.key;
    for (const std::size_t index : place.indices) {
        raw += "[" + std::to_string(index) + "]";
    }
    const auto names = field_names().find(place.key);
    if (names == field_names().end() || place.indices.empty() || place.indices.size() > 2) {
        return raw;
    }
    const std::size_t field = place.indices.back();
    if (field >= names->second.size()) {
        return raw;
    }
    std::string named = place.key;
    if (place.indices.size() == 2) {
        named += "[" + std::to_string(place.indices[0]) + "]";
    }
    named += "." + names->second[field];
    return raw + " (" + named + ")";
}

std::string unquoted(std::string_view text) {
    // Strips one surrounding pair of quotes and leaves any other text as it is.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

// The place of every value of a line of one JSON object of numbers, texts and
// arrays; object keys are named by their own text.
std::vector<std::string> value_places(const CutLine& line) {
    struct Level {
        bool array;
        std::size_t index;
    };
    std::vector<Level> levels;
    std::string key;
    bool expecting_key = false;
    std::vector<std::string> places;
    // Walks the marks before each value with a stack of open brackets, each array holding its
    // current index. A comma moves on the innermost array's index, or inside an object makes the
    // next value a key.
    for (std::size_t i = 0; i < line.values.size(); ++i) {
        for (const char mark : line.marks[i]) {
            if (mark == '{') {
                levels.push_back({false, 0});
                expecting_key = true;
            } else if (mark == '[') {
                levels.push_back({true, 0});
            } else if (mark == ']' || mark == '}') {
                if (!levels.empty()) {
                    levels.pop_back();
                }
            } else if (mark == ',' && !levels.empty()) {
                if (levels.back().array) {
                    ++levels.back().index;
                } else {
                    expecting_key = true;
                }
            } else if (mark == ':') {
                expecting_key = false;
            }
        }
        // A key still gets an entry, so places stays aligned with line.values by index.
        if (expecting_key && !levels.empty() && !levels.back().array) {
            key = unquoted(line.values[i]);
            places.push_back("the key " + std::string(line.values[i]));
            continue;
        }
        Place place{key, {}};
        // Indices start at level 1, skipping the outer object. In {"enemies":[[1,0,5]]}, the 5
        // lies under key enemies at [0][2], named enemies[0][2] (enemies[0].hp).
        for (std::size_t l = 1; l < levels.size(); ++l) {
            place.indices.push_back(levels[l].index);
        }
        places.push_back(name_of(place));
    }
    return places;
}

}  // namespace

// Hashes the page in 64-byte rounds over four lanes, each seeded with a constant, then merges the
// lanes pairwise and mixes in the pixel count. Recordings store this value for each frame, so any
// change to the mixing makes every stored page digest differ.
std::uint64_t page_digest(const platform::Page& page) {
    const std::uint8_t* bytes = page.data();
    std::array<std::uint64_t, kLanes> lanes = {kSecrets[0], kSecrets[1], kSecrets[2], kSecrets[3]};
    for (std::size_t at = 0; at < platform::Page::kPixelCount; at += kBytesPerRound) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const std::uint8_t* words = bytes + at + lane * kBytesPerLane;
            lanes[lane] = fold_multiply(load_word(words) ^ kSecrets[lane],
                                        load_word(words + 8) ^ lanes[lane]);
        }
    }
    const std::uint64_t joined_lanes = fold_multiply(lanes[0] ^ kSecrets[4], lanes[1]) ^
                                       fold_multiply(lanes[2] ^ kSecrets[5], lanes[3]);
    return fold_multiply(joined_lanes ^ kSecrets[0], platform::Page::kPixelCount ^ kSecrets[1]);
}

// FNV-1a: scripts are a few kilobytes, read once.
std::uint64_t text_digest(std::string_view text) {
    // The 64-bit FNV-1a offset basis and prime: each byte is xor-ed in and then multiplied,
    // wrapping modulo 2^64.
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        digest = (digest ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
    }
    return digest;
}

// ---- writing ------------------------------------------------------------------

RecordingWriter::RecordingWriter(const replay::RunSettings& settings, std::uint64_t script_digest)
    : settings_(settings), script_digest_(script_digest) {}

void RecordingWriter::add(const RecordedFrame& frame) {
    // The page digest is written only on the first frame or when it changes; otherwise the reader
    // reuses the last one.
    const std::uint64_t page_flag = frames_ == 0 || frame.page != last_page_ ? kPageFollows : 0;
    const CutLine now = cut(frame.trace);
    const CutLine before = cut(last_trace_);
    // A whole line is written on the first frame and whenever the punctuation differs, because a
    // difference can only replace values within an unchanged shape.
    if (frames_ == 0 || now.marks != before.marks) {
        put_varint(body_, (frame.trace.size() << kFlagBits) | kWholeLine | page_flag);
        body_ += frame.trace;
    } else {
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < now.values.size(); ++i) {
            if (now.values[i] != before.values[i]) {
                changed.push_back(i);
            }
        }
        put_varint(body_, (changed.size() << kFlagBits) | page_flag);
        std::size_t next_index = 0;
        for (const std::size_t i : changed) {
            // Indices are stored as gaps from one past the previous changed index: changes at 3
            // and 7 are written as 3 and 3.
            put_varint(body_, i - next_index);
            next_index = i + 1;
            const std::optional<std::int64_t> old_value = as_integer(before.values[i]);
            const std::optional<std::int64_t> new_value = as_integer(now.values[i]);
            // When old and new are both canonical integers, the change is stored as a zigzag
            // difference shifted left, with a 0 low bit: 10 to 7 gives zigzag(-3) = 5, written as
            // 10. Otherwise a low bit of 1 marks raw text, with its length in the bits above.
            if (old_value && new_value) {
                put_varint(body_, zigzag(*new_value - *old_value) << 1);
            } else {
                put_varint(body_, (now.values[i].size() << 1) | 1);
                body_ += now.values[i];
            }
        }
    }
    if (page_flag != 0) {
        put_word(body_, frame.page);
    }
    // The new line becomes the base for the next frame's differences.
    last_trace_ = frame.trace;
    last_page_ = frame.page;
    ++frames_;
}

// Leaves body_ untouched and can be called at any time. The header holds the bit patterns of the
// two doubles, the script digest and the frame count, followed by the frame bodies.
std::string RecordingWriter::finish() const {
    std::string plain;
    put_word(plain, std::bit_cast<std::uint64_t>(settings_.start_time));
    put_word(plain, std::bit_cast<std::uint64_t>(settings_.poll_us));
    put_word(plain, script_digest_);
    put_varint(plain, frames_);
    plain += body_;

    // compressBound gives the largest size compress2 can produce, so the buffer is always large
    // enough; it is shrunk to the real size afterwards.
    uLongf packed_size = compressBound(static_cast<uLong>(plain.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw RecordingError("zlib could not compress the recording");
    }
    packed.resize(packed_size);

    std::string file(kMagic);
    put_word(file, plain.size());
    file += packed;
    return file;
}

// ---- reading ------------------------------------------------------------------

RecordingReader::RecordingReader(std::string_view file) {
    if (!file.starts_with(kMagic)) {
        throw RecordingError("not a replay recording of this format");
    }
    std::size_t at = kMagic.size();
    ByteSource outer(file, at);
    const std::uint64_t plain_size = outer.word();
    // packed is everything after the size word. The check below allows at most 1024 body bytes per
    // packed byte plus 1024: 100 packed bytes allow up to 103424.
    const std::string_view packed = file.substr(at);
    // A corrupted size must not make us ask for all memory.
    if (plain_size > 1024 * packed.size() + 1024) {
        throw RecordingError("the recording's size is damaged");
    }
    body_.resize(plain_size);
    uLongf unpacked_size = static_cast<uLongf>(plain_size);
    if (uncompress(reinterpret_cast<Bytef*>(body_.data()), &unpacked_size,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        unpacked_size != plain_size) {
        // uncompress must also produce exactly the recorded size; any other size counts as damage.
        throw RecordingError("the recording's zlib stream is damaged");
    }
    // From here at_ tracks the position in body_ through the ByteSource reference, so next()
    // continues just past the header.
    ByteSource in(body_, at_);
    header_.settings.start_time = std::bit_cast<double>(in.word());
    header_.settings.poll_us = std::bit_cast<double>(in.word());
    header_.script_digest = in.word();
    header_.frames = in.varint();
}

// Returns false once the header's frame count has been read. A whole line resets marks_ and
// values_; a difference line edits values_ and rebuilds the text with joined, so it needs a whole
// line before it.
bool RecordingReader::next(RecordedFrame& frame) {
    if (frames_read_ == header_.frames) {
        return false;
    }
    ByteSource in(body_, at_);
    const std::uint64_t head = in.varint();
    const std::uint64_t count = head >> kFlagBits;
    if ((head & kWholeLine) != 0) {
        frame.trace = std::string(in.take(count));
        const CutLine pieces = cut(frame.trace);
        marks_.assign(pieces.marks.begin(), pieces.marks.end());
        values_.assign(pieces.values.begin(), pieces.values.end());
    } else {
        if (frames_read_ == 0) {
            throw RecordingError("the recording's first frame is not whole");
        }
        std::size_t next_index = 0;
        for (std::uint64_t c = 0; c < count; ++c) {
            const std::uint64_t gap = in.varint();
            // Checks next_index against the size first, so the subtraction cannot wrap. With 5
            // values and next_index 3, only gaps 0 and 1 are accepted.
            if (next_index > values_.size() || gap >= values_.size() - next_index) {
                throw RecordingError("the recording changes a value the line does not have");
            }
            const std::size_t index = next_index + gap;
            const std::uint64_t code = in.varint();
            if ((code & 1) != 0) {
                values_[index] = std::string(in.take(code >> 1));
            } else {
                const std::optional<std::int64_t> old_value = as_integer(values_[index]);
                std::int64_t new_value = 0;
                // A numeric difference needs the stored value to be a canonical integer and the
                // sum to fit in int64; otherwise it throws instead of writing a wrong number.
                if (!old_value ||
                    __builtin_add_overflow(*old_value, unzigzag(code >> 1), &new_value)) {
                    throw RecordingError("the recording adds to a value that is no number");
                }
                values_[index] = integer_text(new_value);
            }
            next_index = index + 1;
        }
        frame.trace = joined(marks_, values_);
    }
    // Without the page flag, the frame keeps the previous frame's digest.
    frame.page = (head & kPageFollows) != 0 ? in.word() : last_page_;
    last_page_ = frame.page;
    ++frames_read_;
    return true;
}

// ---- comparing ------------------------------------------------------------------

TraceDifference first_difference(std::string_view expected, std::string_view actual) {
    // Compares each value together with the mark run before it. The first mismatch is named
    // through value_places of the expected line, e.g. "player[1] (player.y)", with both values. A
    // different value count or final mark run reports both whole lines as a change of shape, and
    // equal lines return a value-initialized TraceDifference.
    const CutLine want = cut(expected);
    const CutLine got = cut(actual);
    const std::size_t common = std::min(want.values.size(), got.values.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (want.values[i] != got.values[i] || want.marks[i] != got.marks[i]) {
            return {value_places(want)[i], std::string(want.values[i]), std::string(got.values[i])};
        }
    }
    if (want.values.size() != got.values.size() || want.marks.back() != got.marks.back()) {
        return {"the shape of the line", std::string(expected), std::string(actual)};
    }
    return {};
}

}  // namespace ledges::corpus
