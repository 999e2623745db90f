// scrpng end to end: the pictures it writes, decoded with libpng, and its failures.
#include "platform/cp437_font.h"
#include "screen/test_images.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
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

// A PNG file decoded by libpng to RGB.
struct Png {
    bool ok = false;
    bool colour_mapped = false;
    unsigned colours = 0;
    std::size_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb at(std::size_t x, std::size_t y) const {
        const std::uint8_t* p = &rgb[3 * (y * width + x)];
        return Rgb{p[0]} << 16 | Rgb{p[1]} << 8 | p[2];
    }
};

Png decode(const std::string& file) {
    Png png;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return png;
    png.colour_mapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    png.colours = image.colormap_entries;
    image.format = PNG_FORMAT_RGB;
    png.width = image.width;
    png.height = image.height;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    png.ok = png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) != 0;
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

// True when every pixel of the cell at column x, row y (cell_width wide) is
// the glyph's foreground where its bitmap is set and background elsewhere.
::testing::AssertionResult cell_shows(const Png& png, int x, int y, int cell_width, std::uint8_t code, Rgb foreground,
                                      Rgb background) {
    auto glyph = cp437_bitmap(code);
    for (int row = 0; row < CP437_GLYPH_HEIGHT; ++row)
        for (int column = 0; column < 8; ++column) {
            Rgb want = glyph[row] & (0x80 >> column) ? foreground : background;
            Rgb got = png.at(static_cast<std::size_t>(x * cell_width + column), static_cast<std::size_t>(y * 16 + row));
            if (got != want)
                return ::testing::AssertionFailure() << "pixel " << column << "," << row << " is " << std::hex << got
                                                     << ", not " << want;
        }
    return ::testing::AssertionSuccess();
}

const char USAGE_LINE[] = "usage: scrpng [-i] [-9] [-d] [-t] [-s N] [-f FONT] NAME [OUT.PNG]\n";

}  // namespace

TEST(Scrpng, CellsShowTheirGlyphInTheirColours) {
    const std::vector<Cell> cells = {
        {0, 0, 'A', 0x1E},       // yellow on blue
        {1, 0, 0xDB, 0x06},      // a full block in brown
        {2, 0, 'A', 0xCE},       // blinking yellow on red
        {40, 12, 0x01, 0x47},    // light grey on red, mid-screen
        {79, 24, 'z', 0x0F},     // the bottom-right corner
        {0, 1, 0x00, 0x70},      // code 0 is a blank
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
    } cases[] = {{0xC4, true}, {0xC9, true}, {0xDB, true}, {0xDF, true}, {0xC0, true},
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
        auto byte = [&](int k) { return static_cast<std::uint8_t>(file[plte + 4 + 3 * static_cast<std::size_t>(c) + k]); };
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
            for (std::size_t x = 0; x < three.png.width; ++x) differing += three.png.at(x, y) != one.png.at(x / 3, y / 3);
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
    const std::string dump = dump_of(filled_image());
    std::string ptx_header(128, '\0');
    ptx_header.replace(0, 4, "\x00\x03\x01\x10", 4);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<std::string> input;
        std::string err;
        const char* file = "IN.BSV";  // the name input is written as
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
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.input) dir.write(c.file, *c.input);
        std::vector<std::string> before = dir.files();
        RunResult r = run_tool("scrpng", dir, c.args);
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
        EXPECT_NE(help.out.find("  -s, --scale N      each pixel as an N x N square, N from 1 to 8\n"), std::string::npos);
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
