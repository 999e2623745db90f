#include "screen/test_images.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

using namespace test_images;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

const std::string PTX_HEADER = [] {
    std::string h(128, '\0');
    const char fields[] = {0x00, 0x03, 0x01, 0x10, 0, 0, 0, 0, 79, 0, 24, 0, 80, 0, 25, 0};
    h.replace(0, sizeof fields, fields, sizeof fields);
    h[65] = 1;
    h[66] = static_cast<char>(160);
    return h;
}();

const std::string BLANK_PTX = PTX_HEADER + pairs(31, '\xFF', ' ') + "\xEF " + pairs(31, '\xFF', '\x07') + "\xEF\x07";

const std::string USAGE =
    "scrpack - pack a colour text screen dump\n"
    "Usage : \"PACKSCR [filename]\"\n"
    "Converts .BSV BSAVED IMAGES to .PTX PACKED TEXT IMAGES.\n"
    "CGA COLOR TEXT mode, screen dumps only.\n";

std::string done(const std::string& in, const std::string& out) {
    return "scrpack - pack a colour text screen dump\n\nInput  File: " + in + "\nOutput File: " + out + "\nDone!\n";
}

}  // namespace

TEST(Scrpack, BlankScreenPacksTo256Bytes) {
    TempDir dir;
    dir.write("TITLE.BSV", dump_of(filled_image()));
    RunResult r = run_tool("scrpack", dir, {"TITLE"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, done("TITLE.BSV", "TITLE.PTX"));
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(BLANK_PTX.size(), 256u);
    EXPECT_EQ(dir.read("TITLE.PTX"), BLANK_PTX);
}

TEST(Scrpack, BytesAreWrittenUnchanged) {
    // Line feeds, carriage returns and Ctrl-Z in the text, bytes from C0 up
    // as single characters, and an end-of-file byte after the dump.
    std::string image = filled_image();
    put_text(image, 0, 0, "\n\r\x1A\xC5");
    image[1] = '\xC0';
    TempDir dir;
    dir.write("S.BSV", dump_of(image) + "\x1A");
    RunResult r = run_tool("scrpack", dir, {"S"});
    ASSERT_EQ(r.status, 0);
    std::string expected = PTX_HEADER + "\n\r\x1A\xC1\xC5" + pairs(31, '\xFF', ' ') + "\xEB " + "\xC1\xC0" +
                           pairs(31, '\xFF', '\x07') + "\xEE\x07";
    EXPECT_EQ(dir.read("S.PTX"), expected);
}

TEST(Scrpack, NameRules) {
    struct Case {
        const char* argument;
        const char* file;     // the dump on disk
        const char* in_name;  // as reported
        const char* out_name;
        const char* out_file;  // the file written
    } cases[] = {
        {"TITLE", "TITLE.BSV", "TITLE.BSV", "TITLE.PTX", "TITLE.PTX"},
        {"TITLE.BSV", "TITLE.BSV", "TITLE.BSV", "TITLE.PTX", "TITLE.PTX"},
        {"TITLE.SCR", "TITLE.BSV", "TITLE.BSV", "TITLE.PTX", "TITLE.PTX"},
        {"title", "TITLE.BSV", "title.BSV", "title.PTX", "title.PTX"},
        {"TITLE", "title.bsv", "TITLE.BSV", "TITLE.PTX", "TITLE.PTX"},
        {"sub\\Menu", "sub/menu.bsv", "sub\\Menu.BSV", "sub\\Menu.PTX", "sub/Menu.PTX"},
        {"..\\MENU", ".BSV", ".BSV", ".PTX", ".PTX"},
        {"a.b\\c", "a.BSV", "a.BSV", "a.PTX", "a.PTX"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write(c.file, dump_of(filled_image()));
        RunResult r = run_tool("scrpack", dir, {c.argument});
        EXPECT_EQ(r.status, 0) << c.argument;
        EXPECT_EQ(r.out, done(c.in_name, c.out_name)) << c.argument;
        EXPECT_EQ(dir.read(c.out_file), BLANK_PTX) << c.argument;
    }
}

TEST(Scrpack, ReplacesTheExistingFileOfTheSameDosName) {
    TempDir dir;
    dir.write("title.bsv", dump_of(filled_image()));
    dir.write("title.ptx", "old");
    RunResult r = run_tool("scrpack", dir, {"TITLE"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("title.ptx"), BLANK_PTX);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"title.bsv", "title.ptx"}));
}

// A backup such as title.ptx.bak cannot be a DOS name: it is no match for
// TITLE.PTX and stays as it is.
TEST(Scrpack, LeavesLongerNamesOfTheSameFormAlone) {
    TempDir dir;
    dir.write("title.bsv", dump_of(filled_image()));
    dir.write("TITLE.PTX.bak", "backup");
    dir.write("title.bsv.orig", "not a dump");
    RunResult r = run_tool("scrpack", dir, {"TITLE"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("TITLE.PTX"), BLANK_PTX);
    EXPECT_EQ(dir.read("TITLE.PTX.bak"), "backup");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"TITLE.PTX", "TITLE.PTX.bak", "title.bsv", "title.bsv.orig"}));
}

TEST(Scrpack, CommandEntryGivesTheArguments) {
    TempDir dir;
    dir.write("title.bsv", dump_of(filled_image()));
    RunResult own = run_tool("scrpack", dir, {}, {"=SCRPACK.EXE title"});
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.out, done("title.BSV", "title.PTX"));

    RunResult stale = run_tool("scrpack", dir, {}, {"=other title"});
    EXPECT_EQ(stale.status, 1);
    EXPECT_EQ(stale.out, USAGE);
}
