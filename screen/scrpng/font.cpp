#include "screen/scrpng/font.h"

#include "platform/cp437.h"
#include "platform/cp437_font.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

constexpr std::uint8_t PSF1_MAGIC[] = {0x36, 0x04};
constexpr std::size_t PSF1_HEADER_SIZE = 4;
constexpr std::uint8_t PSF1_512_GLYPHS = 0x01;
constexpr std::uint8_t PSF1_HAS_TABLE = 0x02;
constexpr std::uint8_t PSF1_HAS_SEQUENCES = 0x04;  // a table with sequences is a table too
constexpr char32_t PSF1_SEQUENCE = 0xFFFE;         // starts the glyph's sequences
constexpr char32_t PSF1_END = 0xFFFF;              // ends a glyph's entry

constexpr std::uint8_t PSF2_MAGIC[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t PSF2_HEADER_SIZE = 32;
constexpr std::uint32_t PSF2_HAS_TABLE = 0x01;
constexpr std::uint8_t PSF2_SEQUENCE = 0xFE;
constexpr std::uint8_t PSF2_END = 0xFF;

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Unicode character -> glyph number, from a font's table (the first glyph
// that lists a character keeps it).
using GlyphTable = std::map<char32_t, std::size_t>;

std::uint32_t word32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// PSF1's table: per glyph, 16-bit characters up to PSF1_END; those after
// PSF1_SEQUENCE are sequences, which a cell cannot show. A table cut short
// gives the entries it holds.
GlyphTable psf1_table(std::span<const std::uint8_t> table, std::size_t glyphs) {
    GlyphTable characters;
    std::size_t glyph = 0;
    bool in_sequences = false;
    for (std::size_t at = 0; at + 1 < table.size() && glyph < glyphs; at += 2) {
        char32_t c = char32_t{table[at]} | char32_t{table[at + 1]} << 8;
        if (c == PSF1_END) {
            ++glyph;
            in_sequences = false;
        } else if (c == PSF1_SEQUENCE) {
            in_sequences = true;
        } else if (!in_sequences) {
            characters.emplace(c, glyph);
        }
    }
    return characters;
}

// The UTF-8 character at bytes[at] and its length; nullopt (length 1) for a
// byte that starts none.
std::optional<char32_t> utf8_character(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t& length) {
    std::uint8_t lead = bytes[at];
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t more = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0 || more >= bytes.size() - at) return std::nullopt;
    char32_t c = lead & (0x3F >> more);
    for (std::size_t k = 1; k <= more; ++k) {
        if ((bytes[at + k] & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (bytes[at + k] & 0x3F);
    }
    length = more + 1;
    return c;
}

// PSF2's table: per glyph, UTF-8 characters up to PSF2_END; those after
// PSF2_SEQUENCE are sequences.
GlyphTable psf2_table(std::span<const std::uint8_t> table, std::size_t glyphs) {
    GlyphTable characters;
    std::size_t glyph = 0;
    bool in_sequences = false;
    for (std::size_t at = 0; at < table.size() && glyph < glyphs;) {
        std::uint8_t byte = table[at];
        if (byte == PSF2_END) {
            ++glyph;
            in_sequences = false;
            ++at;
        } else if (byte == PSF2_SEQUENCE) {
            in_sequences = true;
            ++at;
        } else {
            std::size_t length = 1;
            std::optional<char32_t> c = utf8_character(table, at, length);
            if (c && !in_sequences) characters.emplace(*c, glyph);
            at += length;
        }
    }
    return characters;
}

// The font's 256 glyphs for the codes, picked through the table when the
// font has one.
Font font_of(std::span<const std::uint8_t> glyph_bytes, std::size_t height, const std::optional<GlyphTable>& table) {
    Font font;
    font.height = height;
    font.rows.assign(FONT_GLYPHS * height, 0);
    for (std::size_t code = 0; code < FONT_GLYPHS; ++code) {
        std::optional<std::size_t> glyph = code;
        if (table) {
            auto found = table->find(cp437_unicode(static_cast<std::uint8_t>(code)));
            if (found == table->end()) found = table->find(REPLACEMENT_CHARACTER);
            glyph = found == table->end() ? std::nullopt : std::optional(found->second);
        }
        if (glyph)
            std::copy_n(glyph_bytes.begin() + static_cast<std::ptrdiff_t>(*glyph * height), height,
                        font.rows.begin() + static_cast<std::ptrdiff_t>(code * height));
    }
    return font;
}

std::string rows_problem(std::uint64_t height) {
    return "glyphs " + std::to_string(height) + " rows high, not " + std::to_string(MIN_FONT_HEIGHT) + " to " +
           std::to_string(MAX_FONT_HEIGHT);
}

std::string short_problem(std::size_t have, std::uint64_t need) {
    return "shorter than its glyphs (" + std::to_string(have) + " of " + std::to_string(need) + " bytes)";
}

FontRead parse_psf1(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < PSF1_HEADER_SIZE)
        return {{}, "shorter than a PSF1 header (" + std::to_string(bytes.size()) + " of 4 bytes)"};
    std::uint8_t mode = bytes[2];
    std::size_t height = bytes[3];
    std::size_t glyphs = mode & PSF1_512_GLYPHS ? 512 : 256;
    if (height < MIN_FONT_HEIGHT || height > MAX_FONT_HEIGHT) return {{}, rows_problem(height)};
    std::size_t end = PSF1_HEADER_SIZE + glyphs * height;
    if (bytes.size() < end) return {{}, short_problem(bytes.size(), end)};
    std::optional<GlyphTable> table;
    if (mode & (PSF1_HAS_TABLE | PSF1_HAS_SEQUENCES)) table = psf1_table(bytes.subspan(end), glyphs);
    return {font_of(bytes.subspan(PSF1_HEADER_SIZE), height, table), ""};
}

FontRead parse_psf2(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < PSF2_HEADER_SIZE)
        return {{}, "shorter than a PSF2 header (" + std::to_string(bytes.size()) + " of 32 bytes)"};
    std::uint32_t version = word32(bytes, 4);
    std::uint64_t header_size = word32(bytes, 8);
    std::uint32_t flags = word32(bytes, 12);
    std::uint64_t glyphs = word32(bytes, 16);
    std::uint64_t glyph_size = word32(bytes, 20);
    std::uint64_t height = word32(bytes, 24);
    std::uint64_t width = word32(bytes, 28);
    if (version != 0) return {{}, "PSF2 version " + std::to_string(version) + ", not 0"};
    if (header_size < PSF2_HEADER_SIZE)
        return {{}, "header of " + std::to_string(header_size) + " bytes, not 32 or more"};
    if (width != FONT_WIDTH)
        return {{}, "glyphs " + std::to_string(width) + " pixels wide, not " + std::to_string(FONT_WIDTH)};
    if (height < MIN_FONT_HEIGHT || height > MAX_FONT_HEIGHT) return {{}, rows_problem(height)};
    if (glyph_size != height)
        return {{},
                "glyphs of " + std::to_string(glyph_size) + " bytes, not " + std::to_string(height) + " for " +
                    std::to_string(height) + " rows of 8 pixels"};
    if (glyphs < FONT_GLYPHS)
        return {{}, std::to_string(glyphs) + " glyphs, fewer than " + std::to_string(FONT_GLYPHS)};
    std::uint64_t end = header_size + glyphs * glyph_size;  // no overflow: both factors are checked small
    if (bytes.size() < end) return {{}, short_problem(bytes.size(), end)};
    auto glyph_bytes = bytes.subspan(static_cast<std::size_t>(header_size));
    std::optional<GlyphTable> table;
    if (flags & PSF2_HAS_TABLE) table = psf2_table(bytes.subspan(static_cast<std::size_t>(end)), glyphs);
    return {font_of(glyph_bytes, static_cast<std::size_t>(height), table), ""};
}

}  // namespace

Font builtin_font() {
    Font font;
    font.height = CP437_GLYPH_HEIGHT;
    font.rows.reserve(FONT_GLYPHS * font.height);
    for (std::size_t code = 0; code < FONT_GLYPHS; ++code) {
        auto glyph = cp437_bitmap(static_cast<std::uint8_t>(code));
        font.rows.insert(font.rows.end(), glyph.begin(), glyph.end());
    }
    return font;
}

FontRead parse_psf_font(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, PSF1_MAGIC)) return parse_psf1(bytes);
    if (starts_with(bytes, PSF2_MAGIC)) return parse_psf2(bytes);
    return {{}, "not a PSF1 or PSF2 font"};
}
