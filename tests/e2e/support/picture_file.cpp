/*
 * Writes a Picture as an 8-bit RGB, non-interlaced PNG using libpng, one row at a time.
 */
#include "tests/e2e/support/picture_file.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace ledges::testing {

bool write_picture_png(const Picture& picture, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports an error by jumping back here, where setjmp then returns nonzero. written
    // stays false, and the cleanup below still runs.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                     static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * 3);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // A pixel 0x12AB34 becomes the bytes 0x12, 0xAB and 0x34.
                const std::uint32_t pixel = picture.at(x, y);
                const auto i = static_cast<std::size_t>(x) * 3;
                row[i] = static_cast<png_byte>(pixel >> 16);
                row[i + 1] = static_cast<png_byte>(pixel >> 8);
                row[i + 2] = static_cast<png_byte>(pixel);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    // When creating the info struct failed, null is passed in its place.
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    std::fclose(file);
    return written;
}

}  // namespace ledges::testing
