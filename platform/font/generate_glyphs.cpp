// Build-time tool: reads an 8x14 PC screen font (PSF1, optionally gzipped)
// and writes a C++ source that defines kGlyphs, the glyph of every byte of
// code page 437, each chosen through the font's Unicode table.
//
//   ledges_generate_glyphs FONT.psf.gz OUTPUT.cpp

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphHeight = 14;
constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::uint8_t kPsf1HasSequences = 0x04;
constexpr std::uint16_t kPsf1StartSequence = 0xFFFE;
constexpr std::uint16_t kPsf1EndOfGlyph = 0xFFFF;
constexpr std::uint16_t kReplacementCharacter = 0xFFFD;

// Code page 437 as Unicode. Byte 0 is shown as a blank.
constexpr std::array<std::uint16_t, 256> kCodePage437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct Font {
    int glyph_count = 0;
    std::vector<std::uint8_t> bitmaps;                // glyph_count * kGlyphHeight
    std::map<std::uint16_t, int> glyph_of_character;  // single characters only
};

std::vector<std::uint8_t> read_gzip_file(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const int count = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (count < 0) {
            gzclose(file);
            throw std::runtime_error("cannot read " + path + ": not a valid gzip file");
        }
        if (count == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
    }
    gzclose(file);
    return bytes;
}

Font parse_psf1(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    if (bytes.size() < 4 || bytes[0] != kPsf1Magic0 || bytes[1] != kPsf1Magic1) {
        throw std::runtime_error(path + " is not a PSF1 console font");
    }
    const std::uint8_t mode = bytes[2];
    if (bytes[3] != kGlyphHeight) {
        throw std::runtime_error(path + " has glyphs " + std::to_string(bytes[3]) +
                                 " pixels high; the text cells need " +
                                 std::to_string(kGlyphHeight));
    }
    if ((mode & (kPsf1HasTable | kPsf1HasSequences)) == 0) {
        throw std::runtime_error(path + " has no Unicode table");
    }
    Font font;
    font.glyph_count = (mode & kPsf1Has512) != 0 ? 512 : 256;
    const std::size_t table_start = 4 + static_cast<std::size_t>(font.glyph_count) * kGlyphHeight;
    if (bytes.size() < table_start) {
        throw std::runtime_error(path + " is cut short in its glyphs");
    }
    font.bitmaps.assign(bytes.begin() + 4, bytes.begin() + static_cast<long>(table_start));

    // Each glyph's entry: its single characters, then sequences that each
    // begin with 0xFFFE, then 0xFFFF. Sequences are of no use to a byte.
    int glyph = 0;
    bool in_sequence = false;
    for (std::size_t at = table_start; at + 1 < bytes.size() && glyph < font.glyph_count; at += 2) {
        const auto value = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (value == kPsf1EndOfGlyph) {
            ++glyph;
            in_sequence = false;
        } else if (value == kPsf1StartSequence) {
            in_sequence = true;
        } else if (!in_sequence) {
            font.glyph_of_character.emplace(value, glyph);
        }
    }
    if (glyph < font.glyph_count) {
        throw std::runtime_error(path + " is cut short in its Unicode table");
    }
    return font;
}

// Printable ASCII must all be there; any other byte without a glyph of its
// own shows the replacement character.
std::string generate_source(const Font& font, const std::string& path) {
    const auto replacement = font.glyph_of_character.find(kReplacementCharacter);
    std::string source = "// Generated at build time from " + path +
                         "; do not edit.\n"
                         "#include \"platform/font/glyphs.h\"\n\n"
                         "namespace ledges::platform {\n\n"
                         "const std::array<Glyph, 256> kGlyphs = {{\n";
    for (int byte = 0; byte < 256; ++byte) {
        const std::uint16_t character = kCodePage437[static_cast<std::size_t>(byte)];
        auto found = font.glyph_of_character.find(character);
        if (found == font.glyph_of_character.end()) {
            const bool ascii = byte >= 0x20 && byte < 0x7F;
            if (ascii || replacement == font.glyph_of_character.end()) {
                char code[8];
                std::snprintf(code, sizeof code, "%04X", character);
                throw std::runtime_error(path + " has no glyph for U+" + code);
            }
            found = replacement;
        }
        source += "    {{";
        for (int row = 0; row < kGlyphHeight; ++row) {
            char cell[8];
            std::snprintf(
                cell, sizeof cell, "0x%02X",
                font.bitmaps[static_cast<std::size_t>(found->second * kGlyphHeight + row)]);
            source += cell;
            source += row + 1 < kGlyphHeight ? ", " : "";
        }
        char comment[16];
        std::snprintf(comment, sizeof comment, "U+%04X", character);
        source += "}},  // " + std::to_string(byte) + ": " + comment + "\n";
    }
    source += "}};\n\n}  // namespace ledges::platform\n";
    return source;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::remove(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ledges_generate_glyphs FONT.psf.gz OUTPUT.cpp\n");
        return 2;
    }
    try {
        const std::string font_path = argv[1];
        const Font font = parse_psf1(read_gzip_file(font_path), font_path);
        write_file(argv[2], generate_source(font, font_path));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ledges_generate_glyphs: %s\n", error.what());
        return 1;
    }
    return 0;
}
