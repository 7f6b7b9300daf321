/*
 * Converts the page's palette indexes into RGBA bytes by two routes that give the same bytes.
 * page_to_rgba takes the SSSE3 shuffle route when the processor reports it, and otherwise the
 * portable route, which converts two pixels per lookup in a table built at compile time from
 * kPalette. Both routes mask each byte to its low four bits, so any byte maps to a palette colour.
 * Both write Page::kPixelCount * 4 bytes, which the caller's buffer must hold.
 */
#include "platform/palette.h"

#include <cstring>

#include "platform/page.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LEDGES_HAVE_SSSE3_PATH 1
#endif

namespace ledges::platform {

namespace {

constexpr int kBytesPerPixel = 4;
constexpr int kPairBytes = 2 * kBytesPerPixel;

// Entry (a | b << 4) holds the RGBA bytes of colour a, then of colour b, so
// one lookup and one 8-byte store convert two pixels.
using PairTable = std::array<std::array<std::uint8_t, kPairBytes>, 256>;

// All 256 pairs of nibbles get an entry, so every masked pair of pixels finds one.
constexpr PairTable make_pair_table() {
    PairTable table{};
    for (int pair = 0; pair < 256; ++pair) {
        for (int half = 0; half < 2; ++half) {
            // Half 0 reads the low nibble, so entry 0x31 holds colour 1 first and then colour 3,
            // the order the lookup builds pairs in.
            const std::uint32_t rgb =
                kPalette[static_cast<std::size_t>((pair >> (4 * half)) & 0x0F)];
            auto& bytes = table[static_cast<std::size_t>(pair)];
            const auto at = static_cast<std::size_t>(half * kBytesPerPixel);
            bytes[at] = static_cast<std::uint8_t>(rgb >> 16);
            bytes[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
            bytes[at + 2] = static_cast<std::uint8_t>(rgb);
            bytes[at + 3] = 0xFF;
        }
    }
    return table;
}

constexpr PairTable kPairTable = make_pair_table();

#if LEDGES_HAVE_SSSE3_PATH

// One byte of each palette colour, by colour index: the shuffle tables.
struct alignas(16) Channel {
    std::array<std::uint8_t, 16> bytes;
};

constexpr Channel make_channel(int shift) {
    Channel channel{};
    for (std::size_t i = 0; i < 16; ++i) {
        channel.bytes[i] = static_cast<std::uint8_t>(kPalette[i] >> shift);
    }
    return channel;
}

constexpr Channel kRed = make_channel(16);
constexpr Channel kGreen = make_channel(8);
constexpr Channel kBlue = make_channel(0);

// Sixteen pixels a step: each channel is one byte shuffle of its table by
// the colour indexes, and two rounds of interleaving put R, G, B, A in order.
__attribute__((target("ssse3"))) void page_to_rgba_ssse3(const Page& page, std::uint8_t* rgba) {
    // The loop steps by 16 with no tail, so this must hold: 640 * 350 = 224000 = 14000 * 16.
    static_assert(Page::kPixelCount % 16 == 0);
    // The aligned load relies on the alignas(16) of Channel.
    const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(kRed.bytes.data()));
    const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(kGreen.bytes.data()));
    const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(kBlue.bytes.data()));
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
    // The mask clears bit 7, which would make the shuffle write zero, and keeps each index inside
    // the 16 table entries.
    const __m128i low_bits = _mm_set1_epi8(0x0F);
    const std::uint8_t* pixels = page.data();
    for (int i = 0; i < Page::kPixelCount; i += 16) {
        const __m128i index =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)), low_bits);
        const __m128i r = _mm_shuffle_epi8(red, index);
        const __m128i g = _mm_shuffle_epi8(green, index);
        const __m128i b = _mm_shuffle_epi8(blue, index);
        // rg_low holds r0 g0 r1 g1 ... for pixels 0 to 7, and ba_low holds b0 FF b1 FF ... for the
        // same pixels.
        const __m128i rg_low = _mm_unpacklo_epi8(r, g);
        const __m128i rg_high = _mm_unpackhi_epi8(r, g);
        const __m128i ba_low = _mm_unpacklo_epi8(b, alpha);
        const __m128i ba_high = _mm_unpackhi_epi8(b, alpha);
        auto* out = reinterpret_cast<__m128i*>(rgba + i * kBytesPerPixel);
        // Pairing those 16-bit halves gives R G B A for pixels 0 to 3, then 4 to 7, 8 to 11 and 12
        // to 15.
        _mm_storeu_si128(out, _mm_unpacklo_epi16(rg_low, ba_low));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(rg_low, ba_low));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(rg_high, ba_high));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(rg_high, ba_high));
    }
}

bool have_ssse3() {
    // The local static asks the processor only once, on the first call.
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

#endif

}  // namespace

void page_to_rgba_portable(const Page& page, std::uint8_t* rgba) {
    const std::uint8_t* pixels = page.data();
    static_assert(Page::kPixelCount % 2 == 0);
    for (int i = 0; i < Page::kPixelCount; i += 2) {
        // The first pixel of each pair goes in the low nibble, so its colour fills the first four
        // bytes.
        const int pair = (pixels[i] & 0x0F) | ((pixels[i + 1] & 0x0F) << 4);
        std::memcpy(rgba + i * kBytesPerPixel, kPairTable[static_cast<std::size_t>(pair)].data(),
                    kPairBytes);
    }
}

void page_to_rgba(const Page& page, std::uint8_t* rgba) {
#if LEDGES_HAVE_SSSE3_PATH
    if (have_ssse3()) {
        page_to_rgba_ssse3(page, rgba);
        return;
    }
#endif
    page_to_rgba_portable(page, rgba);
}

}  // namespace ledges::platform
