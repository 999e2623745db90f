// scrpng end to end: the pictures it writes, decoded with libpng, and its failures.
#include "platform/cp437.h"
#include "platform/cp437_font.h"
#include "screen/test_images.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace test_images;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

using Rgb = std::uint32_t;  // 0xRRGGBB
constexpr Rgb BLACK = 0x000000, BLUE = 0x0000AA, RED = 0xAA0000, BROWN = 0xAA5500, LIGHT_GRAY = 0xAAAAAA,
              LIGHT_RED = 0xFF5555, YELLOW = 0xFFFF55, WHITE = 0xFFFFFF;
const Rgb CGA[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A PNG file decoded by libpng to RGBA.
struct Png {
    bool ok = false;
    bool colour_mapped = false;
    unsigned colours = 0;
    std::size_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    Rgb at(std::size_t x, std::size_t y) const {
        const std::uint8_t* p = &rgba[4 * (y * width + x)];
        return Rgb{p[0]} << 16 | Rgb{p[1]} << 8 | p[2];
    }
    std::uint8_t alpha(std::size_t x, std::size_t y) const { return rgba[4 * (y * width + x) + 3]; }
};

Png decode(const std::string& file) {
    Png png;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return png;
    png.colour_mapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    png.colours = image.colormap_entries;
    image.format = PNG_FORMAT_RGBA;
    png.width = image.width;
    png.height = image.height;
    png.rgba.resize(PNG_IMAGE_SIZE(image));
    png.ok = png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return png;
}

// An image of blanks on black with the given cells set.
struct Cell {
    int x, y;
    std::uint8_t code, attribute;
};
std::string image_with(const std::vector<Cell>& cells) {
    std::string image = filled_image(' ', 0x00);
    for (const Cell& c : cells) {
        image[2 * (80 * c.y + c.x)] = static_cast<char>(c.code);
        image[2 * (80 * c.y + c.x) + 1] = static_cast<char>(c.attribute);
    }
    return image;
}

struct Picture {
    RunResult run;
    Png png;
};

// scrpng on a dump of image written as PIC.BSV, the picture written to PIC.PNG.
Picture picture_of(const std::string& image, std::vector<std::string> options = {}) {
    TempDir dir;
    dir.write("PIC.BSV", dump_of(image));
    options.insert(options.end(), {"PIC.BSV", "PIC.PNG"});
    Picture p{run_tool("scrpng", dir, options), {}};
    if (dir.exists("PIC.PNG")) p.png = decode(dir.read("PIC.PNG"));
    return p;
}

// True when every pixel of the cell at column x, row y (cell_width wide and
// as high as the glyph) is the foreground where the glyph's rows are set and
// background elsewhere.
::testing::AssertionResult cell_shows_rows(const Png& png, int x, int y, int cell_width,
                                           std::span<const std::uint8_t> glyph, Rgb foreground, Rgb background) {
    const std::size_t height = glyph.size();
    for (std::size_t row = 0; row < height; ++row)
        for (int column = 0; column < 8; ++column) {
            Rgb want = glyph[row] & (0x80 >> column) ? foreground : background;
            Rgb got =
                png.at(static_cast<std::size_t>(x * cell_width + column), static_cast<std::size_t>(y) * height + row);
            if (got != want)
                return ::testing::AssertionFailure()
                       << "pixel " << column << "," << row << " is " << std::hex << got << ", not " << want;
        }
    return ::testing::AssertionSuccess();
}

// The same for code's glyph in the built-in font.
::testing::AssertionResult cell_shows(const Png& png, int x, int y, int cell_width, std::uint8_t code, Rgb foreground,
                                      Rgb background) {
    return cell_shows_rows(png, x, y, cell_width, cp437_bitmap(code), foreground, background);
}

using FileSet = std::vector<std::pair<std::string, std::string>>;

struct PngRun {
    RunResult run;
    std::string file;  // the PNG's bytes
    Png png;
    std::vector<std::string> files;  // left in the directory
};

// scrpng with args in a fresh directory holding files, given input on
// standard input; the picture is read from output ("-": standard output).
PngRun run_scrpng(const FileSet& files, const std::vector<std::string>& args, const std::string& output,
                  const std::string& input = "") {
    TempDir dir;
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    testing_support::RunOptions options;
    options.cwd = dir.path();
    options.env = testing_support::base_env();
    options.input = input;
    PngRun r{testing_support::run(testing_support::bin_path("scrpng"), args, options), "", {}, dir.files()};
    if (output == "-")
        r.file = r.run.out;
    else if (dir.exists(output))
        r.file = dir.read(output);
    r.png = decode(r.file);
    return r;
}

// The chunk types of a PNG file in order, each with its data.
std::vector<std::pair<std::string, std::string>> png_chunks(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> chunks;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        auto byte = [&](std::size_t k) { return std::size_t{static_cast<std::uint8_t>(file[at + k])}; };
        std::size_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        chunks.emplace_back(file.substr(at + 4, 4), file.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

// Row r of glyph g in the fonts the tests make: no two of the first 512
// glyphs alike, and bit 0 (the eighth column) set in some rows.
std::uint8_t test_glyph_row(std::size_t g, std::size_t r) {
    return static_cast<std::uint8_t>(r % 2 == 0 ? g & 0xFF : ((g >> 8) * 0x11) ^ (r * 0x24));
}

std::string test_glyphs(std::size_t count, std::size_t height) {
    std::string bytes;
    for (std::size_t g = 0; g < count; ++g)
        for (std::size_t r = 0; r < height; ++r) bytes += static_cast<char>(test_glyph_row(g, r));
    return bytes;
}

std::vector<std::uint8_t> test_glyph(std::size_t g, std::size_t height) {
    std::vector<std::uint8_t> rows;
    for (std::size_t r = 0; r < height; ++r) rows.push_back(test_glyph_row(g, r));
    return rows;
}

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string le32(std::uint32_t v) {
    std::string s;
    for (int k = 0; k < 4; ++k) s += static_cast<char>(v >> (8 * k) & 0xFF);
    return s;
}

// A PSF1 font: its header, count glyphs of height rows, then table.
std::string psf1_font(std::uint8_t mode, std::uint8_t height, std::size_t count, const std::string& table = "") {
    return std::string("\x36\x04") + static_cast<char>(mode) + static_cast<char>(height) + test_glyphs(count, height) +
           table;
}

// PSF1's table: for each glyph its characters (16 bits), then FFFF; a
// character FFFE starts the glyph's sequences.
std::string psf1_table(const std::vector<std::vector<char32_t>>& glyphs) {
    std::string table;
    for (const auto& characters : glyphs) {
        for (char32_t c : characters) table += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        table += "\xFF\xFF";
    }
    return table;
}

struct Psf2Header {
    std::uint32_t version = 0, header_size = 32, flags = 0, length = 256, glyph_size = 16, height = 16, width = 8;
};

// A PSF2 font: the header (padded to its header size), glyphs of the
// header's height (glyph_size bytes each, at most `glyph_bytes` bytes of them
// in all), then table (flags 1 when there is one).
std::string psf2_font(Psf2Header h, const std::string& table = "",
                      std::size_t glyph_bytes = std::numeric_limits<std::size_t>::max()) {
    if (!table.empty()) h.flags |= 1;
    std::string font = "\x72\xB5\x4A\x86" + le32(h.version) + le32(h.header_size) + le32(h.flags) + le32(h.length) +
                       le32(h.glyph_size) + le32(h.height) + le32(h.width);
    if (h.header_size > 32 && h.header_size < 1024) font.append(h.header_size - 32, '\0');
    std::string glyphs;
    for (std::size_t g = 0; g < h.length && glyphs.size() < glyph_bytes && glyphs.size() < (1u << 20); ++g)
        for (std::size_t r = 0; r < h.glyph_size; ++r) glyphs += static_cast<char>(test_glyph_row(g, r % h.height));
    return font + glyphs.substr(0, glyph_bytes) + table;
}

// PSF2's table: for each glyph its text (UTF-8 characters; "\xFE" starts
// its sequences), then FF.
std::string psf2_table(const std::vector<std::string>& glyphs) {
    std::string table;
    for (const std::string& text : glyphs) table += text + "\xFF";
    return table;
}

// bytes compressed as gzip does.
std::string gzipped(const std::string& bytes) {
    TempDir dir;
    gzFile out = gzopen(dir.file("f.gz").c_str(), "wb9");
    EXPECT_NE(out, nullptr);
    if (!bytes.empty()) gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
    return dir.read("f.gz");
}

const char USAGE_LINE[] = "usage: scrpng [-i] [-9] [-d] [-t] [-s N] [-f FONT] NAME [OUT.PNG]\n";

}  // namespace

TEST(Scrpng, CellsShowTheirGlyphInTheirColours) {
    const std::vector<Cell> cells = {
        {0, 0, 'A', 0x1E},     // yellow on blue
        {1, 0, 0xDB, 0x06},    // a full block in brown
        {2, 0, 'A', 0xCE},     // blinking yellow on red
        {40, 12, 0x01, 0x47},  // light grey on red, mid-screen
        {79, 24, 'z', 0x0F},   // the bottom-right corner
        {0, 1, 0x00, 0x70},    // code 0 is a blank
    };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int cell_width;
        Rgb blink_background;
    } cases[] = {
        {"default", {}, 8, RED},
        {"iCE colours", {"-i"}, 8, LIGHT_RED},
        {"VGA cells", {"--vga"}, 9, RED},
        {"both", {"-9i"}, 9, LIGHT_RED},
    };
    for (const Case& c : cases) {
        Picture p = picture_of(image_with(cells), c.options);
        ASSERT_EQ(p.run.status, 0) << c.what << ": " << p.run.err;
        EXPECT_EQ(p.run.out + p.run.err, "") << c.what;
        ASSERT_TRUE(p.png.ok) << c.what;
        EXPECT_TRUE(p.png.colour_mapped) << c.what;
        EXPECT_EQ(p.png.width, 80u * static_cast<unsigned>(c.cell_width)) << c.what;
        EXPECT_EQ(p.png.height, 400u) << c.what;
        const int w = c.cell_width;
        EXPECT_TRUE(cell_shows(p.png, 0, 0, w, 'A', YELLOW, BLUE)) << c.what;
        EXPECT_TRUE(cell_shows(p.png, 1, 0, w, 0xDB, BROWN, BLACK)) << c.what;
        EXPECT_TRUE(cell_shows(p.png, 2, 0, w, 'A', YELLOW, c.blink_background)) << c.what;
        EXPECT_TRUE(cell_shows(p.png, 40, 12, w, 0x01, LIGHT_GRAY, RED)) << c.what;
        EXPECT_TRUE(cell_shows(p.png, 79, 24, w, 'z', WHITE, BLACK)) << c.what;
        EXPECT_TRUE(cell_shows(p.png, 0, 1, w, ' ', BLACK, LIGHT_GRAY)) << c.what;
        EXPECT_TRUE(cell_shows(p.png, 78, 24, w, ' ', BLACK, BLACK)) << c.what;
    }
}

TEST(Scrpng, NinthColumnExtendsOnlyBoxDrawingCharacters) {
    // The ninth column repeats the eighth for C0-DF and is background for
    // every other code, even one whose eighth column is set.
    struct Case {
        std::uint8_t code;
        bool extended;
    } cases[] = {{0xC4, true},  {0xC9, true},  {0xDB, true},  {0xDF, true}, {0xC0, true},
                 {0xB1, false}, {0xB2, false}, {0x08, false}, {'_', false}};
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < std::size(cases); ++i) cells.push_back({static_cast<int>(i), 3, cases[i].code, 0x1F});
    Picture p = picture_of(image_with(cells), {"-9"});
    ASSERT_TRUE(p.png.ok) << p.run.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto glyph = cp437_bitmap(cases[i].code);
        bool eighth_set = false;
        for (int row = 0; row < 16; ++row) {
            bool eighth = glyph[row] & 0x01;
            eighth_set = eighth_set || eighth;
            Rgb want = cases[i].extended && eighth ? WHITE : BLUE;
            EXPECT_EQ(p.png.at(i * 9 + 8, 3 * 16 + static_cast<std::size_t>(row)), want)
                << std::hex << int(cases[i].code) << " row " << std::dec << row;
        }
        EXPECT_TRUE(eighth_set) << "code " << std::hex << int(cases[i].code) << " proves nothing";
        EXPECT_TRUE(cell_shows(p.png, static_cast<int>(i), 3, 9, cases[i].code, WHITE, BLUE));
    }
}

TEST(Scrpng, PaletteIsTheSixteenCgaColoursInAttributeOrder) {
    std::vector<Cell> cells;
    for (int c = 0; c < 16; ++c) cells.push_back({c, 0, 0xDB, static_cast<std::uint8_t>(c)});
    TempDir dir;
    dir.write("PIC.BSV", dump_of(image_with(cells)));
    ASSERT_EQ(run_tool("scrpng", dir, {"PIC.BSV"}).status, 0);
    std::string file = dir.read("PIC.png");
    Png png = decode(file);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colours, 16u);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(png.at(static_cast<std::size_t>(8 * c + 3), 5), CGA[c]) << "colour " << c;
    // The file's own palette chunk: 16 entries of 3 bytes, in attribute order.
    std::size_t plte = file.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    EXPECT_EQ(file.substr(plte - 4, 4), std::string("\0\0\0\x30", 4));
    for (int c = 0; c < 16; ++c) {
        auto byte = [&](int k) {
            return static_cast<std::uint8_t>(file[plte + 4 + 3 * static_cast<std::size_t>(c) + k]);
        };
        EXPECT_EQ(Rgb{byte(0)} << 16 | Rgb{byte(1)} << 8 | byte(2), CGA[c]) << "colour " << c;
    }
}

TEST(Scrpng, PackedImageAndItsDumpGiveTheSamePicture) {
    std::string image;
    for (int i = 0; i < 4000; ++i) image += static_cast<char>((i * 37 + i / 160) & 0xFF);
    TempDir dir;
    dir.write("ART.BSV", dump_of(image));
    ASSERT_EQ(run_tool("scrpack", dir, {"ART"}).status, 0);
    std::rename(dir.file("ART.PTX").c_str(), dir.file("art.dat").c_str());  // found by its first bytes
    for (const char* option : {"-s2", "-9i"}) {
        RunResult from_dump = run_tool("scrpng", dir, {option, "ART.BSV", "dump.png"});
        RunResult from_packed = run_tool("scrpng", dir, {option, "art.dat", "packed.png"});
        ASSERT_EQ(from_dump.status, 0) << from_dump.err;
        ASSERT_EQ(from_packed.status, 0) << from_packed.err;
        EXPECT_EQ(dir.read("dump.png"), dir.read("packed.png")) << option;
        EXPECT_TRUE(decode(dir.read("packed.png")).ok) << option;
    }
}

TEST(Scrpng, ScaleDrawsEveryPixelAsASquare) {
    const std::vector<Cell> cells = {{0, 0, 'A', 0x1E}, {79, 24, 0xC9, 0x4F}, {40, 12, 0xB1, 0x2A}};
    Picture one = picture_of(image_with(cells), {"-9"});
    ASSERT_TRUE(one.png.ok);
    for (const auto& options : std::vector<std::vector<std::string>>{
             {"-9", "-s", "3"}, {"-9s3"}, {"--scale", "3", "-9"}, {"-9", "--scale=3"}, {"-s", "03", "-9"}}) {
        Picture three = picture_of(image_with(cells), options);
        ASSERT_TRUE(three.png.ok) << options[0] << ": " << three.run.err;
        ASSERT_EQ(three.png.width, 3 * one.png.width);
        ASSERT_EQ(three.png.height, 3 * one.png.height);
        std::size_t differing = 0;
        for (std::size_t y = 0; y < three.png.height; ++y)
            for (std::size_t x = 0; x < three.png.width; ++x)
                differing += three.png.at(x, y) != one.png.at(x / 3, y / 3);
        EXPECT_EQ(differing, 0u) << options[0];
    }
    Picture eight = picture_of(image_with(cells), {"-s", "8"});
    ASSERT_TRUE(eight.png.ok) << eight.run.err;
    EXPECT_EQ(eight.png.width, 5120u);
    EXPECT_EQ(eight.png.height, 3200u);
}

TEST(Scrpng, OutputNameAndTheDosViewOfTheInput) {
    struct Case {
        const char* file;
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {"TITLE.BSV", {"TITLE.BSV"}, "TITLE.png"},
        {"TITLE.BSV", {"title.bsv"}, "title.png"},  // the DOS view finds TITLE.BSV
        {"title.ptx", {"title.ptx"}, "title.png"},
        {"pic.old.bsv", {"pic.old.bsv"}, "pic.old.png"},  // no DOS shape: never taken for the input
        {"screen", {"screen"}, "screen.png"},
        {".screen", {".screen"}, ".screen.png"},
        {"d.x/screen", {"d.x/screen"}, "d.x/screen.png"},
        {"TITLE.BSV", {"TITLE.BSV", "out.image"}, "out.image"},
        {"TITLE.BSV", {"--", "TITLE.BSV", "-i"}, "-i"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write(c.file, dump_of(filled_image('x', 0x1E)));
        RunResult r = run_tool("scrpng", dir, c.args);
        EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.out + r.err, "") << c.file;
        ASSERT_TRUE(dir.exists(c.output)) << c.file << " -> " << c.output;
        EXPECT_TRUE(decode(dir.read(c.output)).ok) << c.output;
    }

    // A picture on standard output is the picture of the file.
    TempDir dir;
    dir.write("TITLE.BSV", dump_of(filled_image('x', 0x1E)));
    ASSERT_EQ(run_tool("scrpng", dir, {"TITLE.BSV"}).status, 0);
    RunResult piped = run_tool("scrpng", dir, {"TITLE.BSV", "-"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, dir.read("TITLE.png"));
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"TITLE.BSV", "TITLE.png"}));
}

TEST(Scrpng, BadInputAndBadCommandLinesAreReported) {
    const std::string image = filled_image();
    const std::string dump = dump_of(image);
    std::string ptx_header(128, '\0');
    ptx_header.replace(0, 4, "\x00\x03\x01\x10", 4);
    // clang-format off
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<std::string> input;
        std::string err;
        const char* file = "IN.BSV";  // the name input is written as
        std::string standard_input = "";
    } cases[] = {
        {"missing file", {"IN.BSV"}, std::nullopt, "scrpng: cannot open IN.BSV: No such file or directory\n"},
        {"a directory", {"."}, std::nullopt, "scrpng: cannot open .: Is a directory\n"},
        {"a read error", {"/proc/self/mem", "OUT.PNG"}, std::nullopt,  // offset 0 is never mapped
         "scrpng: cannot read /proc/self/mem: Input/output error\n"},
        {"empty file", {"IN.BSV"}, std::string(), "scrpng: IN.BSV: not a screen dump, packed text image or 80 x 25 binary image\n"},
        {"one byte FD", {"IN.BSV"}, std::string("\xFD"), "scrpng: IN.BSV: not a screen dump, packed text image or 80 x 25 binary image\n"},
        {"text", {"IN.BSV"}, std::string("hello\n"), "scrpng: IN.BSV: not a screen dump, packed text image or 80 x 25 binary image\n"},
        {"a PCX image", {"IN.BSV"}, std::string("\x0A\x05\x01\x08") + std::string(5000, 'x'),
         "scrpng: IN.BSV: not a screen dump, packed text image or 80 x 25 binary image\n"},
        {"short dump", {"IN.BSV"}, dump.substr(0, 4006), "scrpng: IN.BSV: shorter than a screen dump (4007 bytes)\n"},
        {"dump header only", {"IN.BSV"}, dump.substr(0, 7), "scrpng: IN.BSV: shorter than a screen dump (4007 bytes)\n"},
        {"packed header only", {"IN.BSV"}, ptx_header,
         "scrpng: IN.BSV: packed text image too short (its code gives 0 of 4000 bytes)\n"},
        {"packed code cut short", {"IN.BSV"}, ptx_header + pairs(31, '\xFF', ' ') + "\xEF",
         "scrpng: IN.BSV: packed text image too short (its code gives 1953 of 4000 bytes)\n"},
        {"packed header cut", {"IN.BSV"}, ptx_header.substr(0, 4),
         "scrpng: IN.BSV: packed text image too short (its code gives 0 of 4000 bytes)\n"},
        {"no name", {}, dump, USAGE_LINE},
        {"three names", {"IN.BSV", "a.png", "b.png"}, dump, USAGE_LINE},
        {"only options", {"-i", "-9"}, dump, USAGE_LINE},
        {"bad option", {"-x", "IN.BSV"}, dump, std::string("scrpng: bad option -x\n") + USAGE_LINE},
        {"bad letter among good", {"-9ix", "IN.BSV"}, dump, std::string("scrpng: bad option -x\n") + USAGE_LINE},
        {"bad long option", {"--colour", "IN.BSV"}, dump, std::string("scrpng: bad option --colour\n") + USAGE_LINE},
        {"value for a flag", {"--ice=1", "IN.BSV"}, dump, std::string("scrpng: bad option --ice=1\n") + USAGE_LINE},
        {"scale 0", {"-s", "0", "IN.BSV"}, dump,
         std::string("scrpng: bad scale 0 (a whole number from 1 to 8)\n") + USAGE_LINE},
        {"scale 9", {"-s9", "IN.BSV"}, dump,
         std::string("scrpng: bad scale 9 (a whole number from 1 to 8)\n") + USAGE_LINE},
        {"scale too long", {"--scale=100000000000000000002", "IN.BSV"}, dump,
         std::string("scrpng: bad scale 100000000000000000002 (a whole number from 1 to 8)\n") + USAGE_LINE},
        {"scale not a number", {"--scale", "2x", "IN.BSV"}, dump,
         std::string("scrpng: bad scale 2x (a whole number from 1 to 8)\n") + USAGE_LINE},
        {"negative scale", {"--scale=-2", "IN.BSV"}, dump,
         std::string("scrpng: bad scale -2 (a whole number from 1 to 8)\n") + USAGE_LINE},
        {"scale missing", {"IN.BSV", "-s"}, dump, std::string("scrpng: -s needs a number from 1 to 8\n") + USAGE_LINE},
        {"long scale missing", {"IN.BSV", "--scale"}, dump,
         std::string("scrpng: --scale needs a number from 1 to 8\n") + USAGE_LINE},
        {"default output is the input", {"pic.png"}, dump,
         "scrpng: pic.png: the picture would replace the input; give OUT.PNG\n", "PIC.PNG"},
        {"short .BIN", {"IN.BIN"}, image.substr(0, 3999),
         "scrpng: IN.BIN: shorter than an 80 x 25 binary image (4000 bytes)\n", "IN.BIN"},
        {"empty .BIN", {"in.bin"}, std::string(),
         "scrpng: in.bin: shorter than an 80 x 25 binary image (4000 bytes)\n", "IN.BIN"},
        {"long .BIN", {"IN.BIN"}, image + "x",
         "scrpng: IN.BIN: longer than an 80 x 25 binary image (4000 bytes)\n", "IN.BIN"},
        {"80 x 50 .BIN", {"IN.BIN"}, image + image,
         "scrpng: IN.BIN: longer than an 80 x 25 binary image (4000 bytes)\n", "IN.BIN"},
        {"a dump named .BIN", {"IN.BIN"}, dump,
         "scrpng: IN.BIN: longer than an 80 x 25 binary image (4000 bytes)\n", "IN.BIN"},
        {"4001 bytes", {"IN.DAT"}, image + "x",
         "scrpng: IN.DAT: not a screen dump, packed text image or 80 x 25 binary image\n", "IN.DAT"},
        {"empty standard input", {"-"}, std::nullopt,
         "scrpng: standard input: not a screen dump, packed text image or 80 x 25 binary image\n"},
        {"3999 bytes on standard input", {"-", "OUT.PNG"}, std::nullopt,
         "scrpng: standard input: not a screen dump, packed text image or 80 x 25 binary image\n", "IN.BSV",
         image.substr(0, 3999)},
        {"short dump on standard input", {"-"}, std::nullopt,
         "scrpng: standard input: shorter than a screen dump (4007 bytes)\n", "IN.BSV", dump.substr(0, 4006)},
        {"short code on standard input", {"-"}, std::nullopt,
         "scrpng: standard input: packed text image too short (its code gives 0 of 4000 bytes)\n", "IN.BSV",
         ptx_header},
        {"a file named -", {"--", "-"}, dump,  // - is standard input even when such a file exists
         "scrpng: standard input: not a screen dump, packed text image or 80 x 25 binary image\n", "-"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempDir dir;
        if (c.input) dir.write(c.file, *c.input);
        std::vector<std::string> before = dir.files();
        testing_support::RunOptions options;
        options.cwd = dir.path();
        options.env = testing_support::base_env();
        options.input = c.standard_input;
        RunResult r = testing_support::run(testing_support::bin_path("scrpng"), c.args, options);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(dir.files(), before) << c.what;
    }
}

TEST(Scrpng, OutputThatCannotBeWrittenIsReported) {
    const std::string dump = dump_of(filled_image());
    {
        TempDir dir;
        dir.write("IN.BSV", dump);
        dir.mkdir("IN.png");
        RunResult r = run_tool("scrpng", dir, {"IN.BSV"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "scrpng: cannot write IN.png: Is a directory\n");
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"IN.BSV", "IN.png"}));
    }
    {
        TempDir dir;
        dir.write("IN.BSV", dump);
        dir.write("OUT.PNG", "keep me");
        chmod(dir.file("OUT.PNG").c_str(), 0444);
        RunResult r = run_tool("scrpng", dir, {"IN.BSV", "out.png"});  // the DOS view finds OUT.PNG
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "scrpng: cannot write out.png: Permission denied\n");
        EXPECT_EQ(dir.read("OUT.PNG"), "keep me");
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"IN.BSV", "OUT.PNG"}));
    }
    {
        // An existing picture is replaced whole.
        TempDir dir;
        dir.write("IN.BSV", dump);
        dir.write("IN.png", "old picture");
        EXPECT_EQ(run_tool("scrpng", dir, {"IN.BSV"}).status, 0);
        EXPECT_TRUE(decode(dir.read("IN.png")).ok);
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"IN.BSV", "IN.png"}));
    }
    // Standard output that cannot take the picture or the help text.
    for (const char* args : {"IN.BSV -", "--help", "--version"}) {
        TempDir dir;
        dir.write("IN.BSV", dump);
        testing_support::RunOptions options;
        options.cwd = dir.path();
        options.env = testing_support::base_env();
        RunResult r = testing_support::run(
            "/bin/sh", {"-c", testing_support::bin_path("scrpng") + " " + args + " >/dev/full"}, options);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err, "scrpng: write error on standard output: No space left on device\n") << args;
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"IN.BSV"})) << args;
    }
}

TEST(Scrpng, HelpAndVersionAmongOtherArgumentsToo) {
    // Alone they are every program's; scrpng answers them anywhere.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-9", "IN.BSV", "--help"}}) {
        TempDir dir;
        RunResult help = run_tool("scrpng", dir, args);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.substr(0, std::strlen(USAGE_LINE)), USAGE_LINE);
        EXPECT_NE(help.out.find("  -s, --scale N      each pixel as an N x N square, N from 1 to 8\n"),
                  std::string::npos);
        EXPECT_EQ(dir.files(), std::vector<std::string>{});
    }
    TempDir dir;
    dir.write("IN.BSV", dump_of(filled_image()));
    RunResult version = run_tool("scrpng", dir, {"IN.BSV", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out.substr(0, 18), "scrpng (dostools) ");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"IN.BSV"});
}

TEST(Scrpng, HeaderlessImagesAndStandardInput) {
    // The first cell FD 00 would begin a dump's header.
    const std::string art =
        image_with({{0, 0, 0xFD, 0x00}, {1, 0, 'A', 0x1E}, {79, 24, 0xC9, 0x4F}, {40, 12, 0xB1, 0x2A}});
    std::string plain = art;
    plain.replace(0, 2, "Z\x1F");
    const std::string sauce = "SAUCE00" + std::string(121, ' ');
    TempDir packing;
    packing.write("P.BSV", dump_of(plain));
    ASSERT_EQ(run_tool("scrpack", packing, {"P"}).status, 0);
    const std::string packed = packing.read("P.PTX");
    struct Case {
        const char* what;
        const std::string& image;  // the picture is that of a dump of this image
        FileSet files;
        std::vector<std::string> args;
        std::string output;  // "-": standard output
        std::string input = "";
    } cases[] = {
        {".BIN", art, {{"ART.BIN", art}}, {"ART.BIN", "PIC.PNG"}, "PIC.PNG"},
        {".bin with end-of-file byte and SAUCE", art, {{"art.bin", art + "\x1A" + sauce}}, {"art.bin"}, "art.png"},
        {".Bin with SAUCE", art, {{"Art.Bin", art + sauce}}, {"-9", "Art.Bin"}, "Art.png"},
        {"found by its DOS name", art, {{"ART.BIN", art}}, {"art.bin"}, "art.png"},
        {"4000 bytes named otherwise", plain, {{"art.dat", plain}}, {"art.dat"}, "art.png"},
        {"4000 bytes and an end-of-file byte", plain, {{"art", plain + "\x1A"}}, {"-i", "art"}, "art.png"},
        {"standard input", plain, {}, {"-", "PIC.PNG"}, "PIC.PNG", plain},
        {"standard input to standard output", plain, {}, {"-"}, "-", plain},
        {"standard input with SAUCE", plain, {}, {"-", "-"}, "-", plain + "\x1A" + sauce},
        {"a dump on standard input", art, {}, {"-"}, "-", dump_of(art)},
        {"a packed image on standard input", plain, {}, {"-s2", "-"}, "-", packed},
        {"standard input after --", plain, {}, {"-9", "--", "-"}, "-", plain},
    };
    for (const Case& c : cases) {
        PngRun r = run_scrpng(c.files, c.args, c.output, c.input);
        EXPECT_EQ(r.run.status, 0) << c.what << ": " << r.run.err;
        EXPECT_EQ(r.run.err, "") << c.what;
        ASSERT_TRUE(r.png.ok) << c.what;
        // The same options on a dump of the image give the same bytes.
        std::vector<std::string> options;
        for (const std::string& arg : c.args)
            if (arg.size() > 1 && arg[0] == '-' && arg != "--") options.push_back(arg);
        options.insert(options.end(), {"PIC.BSV", "-"});
        PngRun dump = run_scrpng({{"PIC.BSV", dump_of(c.image)}}, options, "-");
        ASSERT_EQ(dump.run.status, 0) << c.what;
        EXPECT_TRUE(r.file == dump.file) << c.what;
        std::vector<std::string> left;
        for (const auto& file : c.files) left.push_back(file.first);
        if (c.output != "-") left.push_back(c.output);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(r.files, left) << c.what;  // no "-.png"
    }
    // The headerless image is drawn from its first byte.
    PngRun bin = run_scrpng({{"ART.BIN", art}}, {"ART.BIN", "-"}, "-");
    ASSERT_TRUE(bin.png.ok);
    EXPECT_TRUE(cell_shows(bin.png, 0, 0, 8, 0xFD, BLACK, BLACK));
    EXPECT_TRUE(cell_shows(bin.png, 1, 0, 8, 'A', YELLOW, BLUE));
    EXPECT_TRUE(cell_shows(bin.png, 79, 24, 8, 0xC9, WHITE, RED));
}

TEST(Scrpng, AspectStretchesThePictureToFourByThree) {
    std::string image;  // no two rows alike
    for (int i = 0; i < 4000; ++i) image += static_cast<char>((i * 37 + i / 160) & 0xFF);
    const FileSet files = {{"PIC.BSV", dump_of(image)}, {"F8.PSF", psf1_font(0, 8, 256)}};
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> unstretched;  // the same picture before -d
        std::size_t scale, width, height;
    } cases[] = {
        {{"-d"}, {}, 1, 640, 480},
        {{"-9d"}, {"-9"}, 1, 720, 540},
        {{"--aspect", "-s", "2"}, {}, 2, 1280, 960},
        {{"-d", "-9", "-s3"}, {"-9"}, 3, 2160, 1620},
        {{"-d", "-f", "F8.PSF"}, {"-f", "F8.PSF"}, 1, 640, 480},  // 200 rows to 480
        {{"-d", "-s2", "-f", "F8.PSF", "-9"}, {"-9", "-f", "F8.PSF"}, 2, 1440, 1080},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options, base_args = c.unstretched;
        args.insert(args.end(), {"PIC.BSV", "-"});
        base_args.insert(base_args.end(), {"PIC.BSV", "-"});
        PngRun stretched = run_scrpng(files, args, "-");
        PngRun base = run_scrpng(files, base_args, "-");
        ASSERT_TRUE(stretched.png.ok) << args[0] << ": " << stretched.run.err;
        ASSERT_TRUE(base.png.ok) << args[0];
        const Png& s = stretched.png;
        const Png& b = base.png;
        ASSERT_EQ(s.width, c.width) << args[0];
        ASSERT_EQ(s.height, c.height) << args[0];
        ASSERT_EQ(b.width * c.scale, s.width) << args[0];
        EXPECT_TRUE(s.colour_mapped) << args[0];
        // Each row shows the picture's row nearest to its centre: every row of
        // the picture, in order, each repeated evenly (as often as any other,
        // or once more).
        std::vector<std::size_t> repeats(b.height);
        std::size_t wrong = 0;
        for (std::size_t y = 0; y < s.height; ++y) {
            std::size_t source = (2 * y + 1) * b.height / (2 * s.height);
            ++repeats[source];
            for (std::size_t x = 0; x < s.width; ++x) wrong += s.at(x, y) != b.at(x / c.scale, source);
        }
        EXPECT_EQ(wrong, 0u) << args[0];
        const std::size_t fewest = s.height / b.height;
        for (std::size_t y = 0; y < b.height; ++y)
            ASSERT_TRUE(repeats[y] == fewest || repeats[y] == fewest + 1)
                << args[0] << ": row " << y << " shown " << repeats[y] << " times";
    }
}

TEST(Scrpng, TransparentMakesColourZeroSeeThrough) {
    const std::string image = image_with({
        {0, 0, 'A', 0x07},   // grey on black: the background goes
        {1, 0, 'A', 0x70},   // black on grey: the letter goes
        {2, 0, 0xDB, 0x08},  // dark grey stays
        {3, 0, 'A', 0x8F},   // blinking: black, or with -i dark grey
    });
    for (const auto& options : std::vector<std::vector<std::string>>{{"-t"}, {"--transparent", "-9", "-s2"}, {"-ti"}}) {
        std::vector<std::string> args = options, opaque_args;
        for (const std::string& o : options)
            if (o != "-t" && o != "--transparent") opaque_args.push_back(o == "-ti" ? "-i" : o);
        args.insert(args.end(), {"PIC.BSV", "-"});
        opaque_args.insert(opaque_args.end(), {"PIC.BSV", "-"});
        PngRun see_through = run_scrpng({{"PIC.BSV", dump_of(image)}}, args, "-");
        PngRun opaque = run_scrpng({{"PIC.BSV", dump_of(image)}}, opaque_args, "-");
        ASSERT_TRUE(see_through.png.ok) << options[0] << ": " << see_through.run.err;
        ASSERT_TRUE(opaque.png.ok) << options[0];
        // One tRNS entry, alpha 0 for colour 0, between the palette and the pixels.
        std::vector<std::string> order;
        std::string alpha;
        for (const auto& [type, data] : png_chunks(see_through.file)) {
            order.push_back(type);
            if (type == "tRNS") alpha = data;
        }
        EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"})) << options[0];
        EXPECT_EQ(alpha, std::string(1, '\0')) << options[0];
        // Only black, which is colour 0 alone, is see-through; nothing else changes.
        const Png& t = see_through.png;
        ASSERT_EQ(t.width, opaque.png.width);
        ASSERT_EQ(t.height, opaque.png.height);
        std::size_t clear = 0, wrong = 0;
        for (std::size_t y = 0; y < t.height; ++y)
            for (std::size_t x = 0; x < t.width; ++x) {
                bool black = opaque.png.at(x, y) == BLACK;
                clear += black;
                wrong += (black ? t.alpha(x, y) != 0 : t.alpha(x, y) != 255) ||
                         (!black && t.at(x, y) != opaque.png.at(x, y));
            }
        EXPECT_EQ(wrong, 0u) << options[0];
        EXPECT_GT(clear, 0u) << options[0];
        EXPECT_LT(clear, t.width * t.height) << options[0];
    }
    PngRun opaque = run_scrpng({{"PIC.BSV", dump_of(image)}}, {"PIC.BSV", "-"}, "-");
    for (const auto& chunk : png_chunks(opaque.file)) EXPECT_NE(chunk.first, "tRNS");
}

TEST(Scrpng, PsfFontsDrawTheirGlyphs) {
    // Codes whose cells are checked, one a cell along the top row; C5 and DB
    // show the ninth column of -9.
    const std::vector<std::uint8_t> codes = {0x00, 0x01, 'A', 'B', ' ', 0x7F, 0xB3, 0xC5, 0xDB, 0xFF};
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < codes.size(); ++i) cells.push_back({static_cast<int>(i), 0, codes[i], 0x1E});
    cells.push_back({79, 24, 'A', 0x4F});
    const std::string dump = dump_of(image_with(cells));

    auto cp437 = [](int code) { return cp437_unicode(static_cast<std::uint8_t>(code)); };
    // Glyph g lists the character of code 255 - g (so U+0020, the glyph of
    // both 00 and 20, is first listed by glyph 223), except that one letter
    // is listed only in a sequence, which a cell cannot show; the glyphs
    // after 255 list nothing else.
    std::vector<std::vector<char32_t>> reversed16(512);
    for (int g = 0; g < 256; ++g) reversed16[static_cast<std::size_t>(g)] = {cp437(255 - g)};
    reversed16[255 - 'B'] = {};
    reversed16[256] = {0xFFFE, 'B', 0x0301};
    reversed16[300] = {'A'};  // a later glyph for A: the first one keeps it
    std::vector<std::string> reversed8(256);
    for (int g = 0; g < 256; ++g) reversed8[static_cast<std::size_t>(g)] = utf8(cp437(255 - g));
    reversed8[255 - 'A'] = "";
    reversed8[0] +=
        "\xFE"
        "A\xCC\x81";  // A and a combining acute
    // Glyph g lists code g's character for the printable ASCII codes only; glyph 0 is U+FFFD.
    std::vector<std::string> ascii(260);
    for (int g = 0x20; g < 0x7F; ++g) ascii[static_cast<std::size_t>(g)] = utf8(static_cast<char32_t>(g));
    ascii[0] = utf8(0xFFFD);
    std::vector<std::string> ascii_alone = ascii;
    ascii_alone[0] = "";

    auto same = [](std::uint8_t code) { return std::optional<std::size_t>(code); };
    // The glyph of code in a reversed font whose `missing` letter is only in a sequence.
    auto reverse_without = [](std::uint8_t missing) {
        return [missing](std::uint8_t code) {
            if (code == missing) return std::optional<std::size_t>();
            return std::optional<std::size_t>(code == 0 ? 223 : 255 - code);
        };
    };
    auto printable = [](std::uint8_t code) {
        bool listed = code >= 0x20 && code < 0x7F;
        return std::optional<std::size_t>(listed ? code : code == 0 ? 0x20 : 0);
    };
    auto printable_or_blank = [](std::uint8_t code) {
        bool listed = code >= 0x20 && code < 0x7F;
        return listed ? std::optional<std::size_t>(code) : code == 0 ? std::optional<std::size_t>(0x20) : std::nullopt;
    };
    Psf2Header h10;
    h10.height = h10.glyph_size = 10;
    h10.header_size = 40;
    h10.length = 260;
    Psf2Header h12 = h10;
    h12.height = h12.glyph_size = 12;
    h12.header_size = 32;
    Psf2Header h16;
    h16.length = 300;
    Psf2Header h8;
    h8.height = h8.glyph_size = 8;
    struct Case {
        const char* what;
        std::string file;
        std::string font;
        std::size_t height;
        std::function<std::optional<std::size_t>(std::uint8_t)> glyph;  // nullopt: blank
    } cases[] = {
        {"PSF1, 256 glyphs of 8 rows", "F.PSF", psf1_font(0x00, 8, 256), 8, same},
        {"PSF1, 512 glyphs of 14 rows and a table", "F.PSF", psf1_font(0x03, 14, 512, psf1_table(reversed16)), 14,
         reverse_without('B')},
        {"PSF1 with sequences", "F.PSF", psf1_font(0x05, 9, 512, psf1_table(reversed16)), 9, reverse_without('B')},
        {"PSF2, 300 glyphs of 16 rows", "F.PSF", psf2_font(h16), 16, same},
        {"PSF2 with a UTF-8 table", "font.psfu", psf2_font(h8, psf2_table(reversed8)), 8, reverse_without('A')},
        {"PSF2, a longer header, a table and U+FFFD", "F.PSF", psf2_font(h10, psf2_table(ascii)), 10, printable},
        {"PSF2 compressed, no U+FFFD", "Lat15-Test12.psf.gz", gzipped(psf2_font(h12, psf2_table(ascii_alone))), 12,
         printable_or_blank},
    };
    for (const Case& c : cases) {
        for (int width : {8, 9}) {
            std::vector<std::string> args = {"-f", c.file, "PIC.BSV", "-"};
            if (width == 9) args.insert(args.begin(), "-9");
            PngRun r = run_scrpng({{"PIC.BSV", dump}, {c.file, c.font}}, args, "-");
            ASSERT_EQ(r.run.status, 0) << c.what << ": " << r.run.err;
            ASSERT_TRUE(r.png.ok) << c.what;
            ASSERT_EQ(r.png.width, 80u * static_cast<unsigned>(width)) << c.what;
            ASSERT_EQ(r.png.height, 25 * c.height) << c.what;
            auto rows = [&](std::uint8_t code) {
                std::optional<std::size_t> g = c.glyph(code);
                return g ? test_glyph(*g, c.height) : std::vector<std::uint8_t>(c.height, 0);
            };
            for (std::size_t i = 0; i < codes.size(); ++i) {
                std::vector<std::uint8_t> glyph = rows(codes[i]);
                EXPECT_TRUE(cell_shows_rows(r.png, static_cast<int>(i), 0, width, glyph, YELLOW, BLUE))
                    << c.what << ", code " << std::hex << int(codes[i]);
                if (width == 9)
                    for (std::size_t y = 0; y < c.height; ++y) {
                        bool joined = codes[i] >= 0xC0 && codes[i] <= 0xDF && (glyph[y] & 0x01);
                        EXPECT_EQ(r.png.at(i * 9 + 8, y), joined ? YELLOW : BLUE) << c.what << " ninth column";
                    }
            }
            EXPECT_TRUE(cell_shows_rows(r.png, 79, 24, width, rows('A'), WHITE, RED)) << c.what;
        }
    }
}

TEST(Scrpng, BadFontsAreReported) {
    auto header = [](auto change) {
        Psf2Header h;
        change(h);
        return h;
    };
    const std::string good = psf2_font({});
    std::string bad_check = gzipped(good);
    bad_check[bad_check.size() - 8] ^= 0x01;  // the trailer's CRC
    // clang-format off
    struct Case {
        const char* what;
        std::optional<std::string> font;  // written as BAD.PSF
        std::string err;                  // after "scrpng: "
        std::vector<std::string> args = {"-f", "BAD.PSF", "IN.BSV"};
    } cases[] = {
        {"missing", std::nullopt, "cannot open NONE.PSF: No such file or directory",
         {"-f", "NONE.PSF", "IN.BSV", "OUT.PNG"}},
        {"a directory", std::nullopt, "cannot open .: Is a directory", {"-f.", "IN.BSV"}},
        {"before the input is read", good.substr(0, 100), "BAD.PSF: shorter than its glyphs (100 of 4128 bytes)",
         {"-f", "BAD.PSF", "NONE.BSV"}},
        {"empty", std::string(), "BAD.PSF: not a PSF1 or PSF2 font"},
        {"text", std::string("hello\n"), "BAD.PSF: not a PSF1 or PSF2 font"},
        {"a BDF font", std::string("STARTFONT 2.1\n"), "BAD.PSF: not a PSF1 or PSF2 font"},
        {"PSF1 header cut", std::string("\x36\x04\x00", 3), "BAD.PSF: shorter than a PSF1 header (3 of 4 bytes)"},
        {"PSF1 glyphs cut", psf1_font(0, 8, 256).substr(0, 2051), "BAD.PSF: shorter than its glyphs (2051 of 2052 bytes)"},
        {"PSF1 of 512 with 256", psf1_font(1, 16, 256), "BAD.PSF: shorter than its glyphs (4100 of 8196 bytes)"},
        {"PSF1 of 7 rows", psf1_font(0, 7, 256), "BAD.PSF: glyphs 7 rows high, not 8 to 16"},
        {"PSF1 of 32 rows", psf1_font(0, 32, 256), "BAD.PSF: glyphs 32 rows high, not 8 to 16"},
        {"PSF2 header cut", good.substr(0, 20), "BAD.PSF: shorter than a PSF2 header (20 of 32 bytes)"},
        {"PSF2 9 wide", psf2_font(header([](Psf2Header& h) { h.width = 9, h.glyph_size = 32; })),
         "BAD.PSF: glyphs 9 pixels wide, not 8"},
        {"PSF2 16 wide", psf2_font(header([](Psf2Header& h) { h.width = 16, h.glyph_size = 32; })),
         "BAD.PSF: glyphs 16 pixels wide, not 8"},
        {"PSF2 4 wide", psf2_font(header([](Psf2Header& h) { h.width = 4; })), "BAD.PSF: glyphs 4 pixels wide, not 8"},
        {"PSF2 of 7 rows", psf2_font(header([](Psf2Header& h) { h.height = h.glyph_size = 7; })),
         "BAD.PSF: glyphs 7 rows high, not 8 to 16"},
        {"PSF2 of 17 rows", psf2_font(header([](Psf2Header& h) { h.height = h.glyph_size = 17; })),
         "BAD.PSF: glyphs 17 rows high, not 8 to 16"},
        {"PSF2 of no rows", psf2_font(header([](Psf2Header& h) { h.height = h.glyph_size = 0; })),
         "BAD.PSF: glyphs 0 rows high, not 8 to 16"},
        {"PSF2 of 128 glyphs", psf2_font(header([](Psf2Header& h) { h.length = 128; })),
         "BAD.PSF: 128 glyphs, fewer than 256"},
        {"PSF2 of 255 glyphs", psf2_font(header([](Psf2Header& h) { h.length = 255; })),
         "BAD.PSF: 255 glyphs, fewer than 256"},
        {"PSF2 of no glyphs", psf2_font(header([](Psf2Header& h) { h.length = 0; })), "BAD.PSF: 0 glyphs, fewer than 256"},
        {"PSF2 glyph size", psf2_font(header([](Psf2Header& h) { h.glyph_size = 17; })),
         "BAD.PSF: glyphs of 17 bytes, not 16 for 16 rows of 8 pixels"},
        {"PSF2 version 1", psf2_font(header([](Psf2Header& h) { h.version = 1; })), "BAD.PSF: PSF2 version 1, not 0"},
        {"PSF2 header size 28", psf2_font(header([](Psf2Header& h) { h.header_size = 28; })),
         "BAD.PSF: header of 28 bytes, not 32 or more"},
        {"PSF2 header past the end", psf2_font(header([](Psf2Header& h) { h.header_size = 0xFFFFFFFF; })),
         "BAD.PSF: shorter than its glyphs (4128 of 4294971391 bytes)"},
        {"PSF2 of 4294967295 glyphs", psf2_font(header([](Psf2Header& h) { h.length = 0xFFFFFFFF; }), "", 4096),
         "BAD.PSF: shorter than its glyphs (4128 of 68719476752 bytes)"},
        {"PSF2 glyphs cut", good.substr(0, good.size() - 1), "BAD.PSF: shorter than its glyphs (4127 of 4128 bytes)"},
        {"compressed and cut", gzipped(good).substr(0, 60), "cannot read BAD.PSF: unexpected end of file"},
        {"compressed, the check wrong", bad_check, "cannot read BAD.PSF: incorrect data check"},
        {"compressed, too wide", gzipped(psf2_font(header([](Psf2Header& h) { h.width = 9, h.glyph_size = 32; }))),
         "BAD.PSF: glyphs 9 pixels wide, not 8"},
        {"compressed, too large", gzipped(good + std::string(9 << 20, '\0')),
         "BAD.PSF: larger than 8 MiB, not a console font"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("IN.BSV", dump_of(filled_image()));
        if (c.font) dir.write("BAD.PSF", *c.font);
        std::vector<std::string> before = dir.files();
        RunResult r = run_tool("scrpng", dir, c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, "scrpng: " + c.err + "\n") << c.what;
        EXPECT_EQ(dir.files(), before) << c.what;
    }
    // The good font of the table works.
    TempDir dir;
    dir.write("IN.BSV", dump_of(filled_image()));
    dir.write("GOOD.PSF", good);
    RunResult r = run_tool("scrpng", dir, {"-f", "GOOD.PSF", "IN.BSV"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(decode(dir.read("IN.png")).ok);
}

#ifdef EXAMPLE_PICTURE
// The README shows this picture; a change to the drawing must renew it
// (the command is in the README).
TEST(Scrpng, ReadmePictureIsTheExampleScreenAsDrawnNow) {
    TempDir dir;
    testing_support::RunOptions options;
    options.cwd = dir.path();
    ASSERT_EQ(testing_support::run(testing_support::bin_path("makescreen"), {"DEMO.BSV"}, options).status, 0);
    RunResult r = run_tool("scrpng", dir, {"-9", "DEMO.BSV", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream committed(EXAMPLE_PICTURE, std::ios::binary);
    ASSERT_TRUE(committed) << EXAMPLE_PICTURE;
    std::string picture((std::istreambuf_iterator<char>(committed)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(r.out == picture) << EXAMPLE_PICTURE << " differs from scrpng's picture of the example screen";
}
#endif
