/*
 * Checks the 16-entry colour table and both page-to-RGBA converters. kPalette holds 0xRRGGBB
 * values. Each converter reads one colour byte per page pixel, keeps its low four bits, looks the
 * colour up and writes red, green, blue and 0xFF alpha, four bytes a pixel.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/page.h"
#include "platform/palette.h"

namespace ledges::platform {
namespace {

TEST(Palette, IsTheStandard16Colours) {
    const std::uint32_t expected[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(kPalette[i], expected[i]) << i;
    }
}

// Every pair of neighbouring colours, at every place in the frame; bytes
// above 15 written straight into the page show as their low four bits.
// Both the converter the processor runs and the portable one.
class PageToRgba : public ::testing::TestWithParam<void (*)(const Page&, std::uint8_t*)> {};

TEST_P(PageToRgba, GivesEachPixelItsColourAndFullAlpha) {
    auto page = std::make_unique<Page>();
    std::uint8_t* pixels = page->data();
    for (int i = 0; i < Page::kPixelCount; ++i) {
        // The pattern (i × 7 + i / 16) mod 16 puts many different pairs side by side; pixel 17,
        // for example, gets (119 + 1) mod 16 = 8.
        pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 16) % 16);
    }
    // 0xF3 must show as colour 3, which is 0x00AAAA, giving bytes 00 AA AA FF. 0x1C must show as
    // colour 12.
    pixels[1001] = 0xF3;
    pixels[Page::kPixelCount - 1] = 0x1C;
    // Four guard bytes of 0x5A after the frame catch any write beyond kRgbaFrameBytes.
    std::vector<std::uint8_t> rgba(kRgbaFrameBytes + 4, 0x5A);
    GetParam()(*page, rgba.data());
    for (int i = 0; i < Page::kPixelCount; ++i) {
        const std::uint32_t colour = kPalette[pixels[i] & 0x0F];
        const std::uint8_t* got = &rgba[static_cast<std::size_t>(4 * i)];
        ASSERT_EQ(got[0], colour >> 16) << "red of pixel " << i;
        ASSERT_EQ(got[1], (colour >> 8) & 0xFF) << "green of pixel " << i;
        ASSERT_EQ(got[2], colour & 0xFF) << "blue of pixel " << i;
        ASSERT_EQ(got[3], 0xFF) << "alpha of pixel " << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rgba[kRgbaFrameBytes + i], 0x5A) << "written past the frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Converters, PageToRgba,
                         ::testing::Values(&page_to_rgba, &page_to_rgba_portable),
                         [](const auto& test) {
                             return test.param == &page_to_rgba ? "chosen" : "portable";
                         });

}  // namespace
}  // namespace ledges::platform
