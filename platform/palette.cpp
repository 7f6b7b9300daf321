#include "platform/palette.h"

#include <cstring>

#include "platform/page.h"

namespace ledges::platform {

namespace {

constexpr int kBytesPerPixel = 4;
constexpr int kPairBytes = 2 * kBytesPerPixel;

// Entry (a | b << 4) holds the RGBA bytes of colour a, then of colour b, so
// one lookup and one 8-byte store convert two pixels.
using PairTable = std::array<std::array<std::uint8_t, kPairBytes>, 256>;

constexpr PairTable make_pair_table() {
    PairTable table{};
    for (int pair = 0; pair < 256; ++pair) {
        for (int half = 0; half < 2; ++half) {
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

}  // namespace

void page_to_rgba(const Page& page, std::uint8_t* rgba) {
    const std::uint8_t* pixels = page.data();
    static_assert(Page::kPixelCount % 2 == 0);
    for (int i = 0; i < Page::kPixelCount; i += 2) {
        const int pair = (pixels[i] & 0x0F) | ((pixels[i + 1] & 0x0F) << 4);
        std::memcpy(rgba + i * kBytesPerPixel, kPairTable[static_cast<std::size_t>(pair)].data(),
                    kPairBytes);
    }
}

}  // namespace ledges::platform
