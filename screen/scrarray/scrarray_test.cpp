/*
 * Runs the scrarray tool in a temporary directory and compares its exit status, its printed lines
 * and the C array text it writes. The tests build a screen image, wrap it with dump_of as a .BSV
 * file, run the tool on its name and check the .INC file. Expected numbers are the run-length code
 * in decimal, three characters wide with a comma after each, so the comparisons also fix where
 * lines break. One test runs scrpack on the same dump, to tie the length of the array to the
 * packed file.
 */
#include "screen/test_images.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace test_images;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

std::string repeat(int n, const std::string& s) {
    std::string all;
    for (int i = 0; i < n; ++i) all += s;
    return all;
}

// The lines of an .INC file between its first line and its terminator line.
std::vector<std::string> number_lines(const std::string& inc) {
    std::vector<std::string> lines;
    std::istringstream in(inc);
    std::string line;
    // Without a terminator line the loop below runs to the end of the text, so the result alone
    // does not prove that the array was closed.
    std::getline(in, line);
    while (std::getline(in, line) && line != "0}; /* terminator */") lines.push_back(line);
    return lines;
}

// Counting commas works because each number in the array body, the last of a line included, has
// one after it.
std::size_t numbers_on(const std::string& line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
}

}  // namespace

TEST(Scrarray, BlankScreenArrayWithItsLineBreaks) {
    TempDir dir;
    dir.write("TITLE.BSV", dump_of(filled_image()));
    RunResult r = run_tool("scrarray", dir, {"TITLE"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "scrarray - write a colour text screen dump as a C array\n\n"
              "Input  File: TITLE.BSV\nOutput File: TITLE.INC\nDone!\n");
    // The 2000 blanks code as 31 pairs 255, 32 (31 x 63 = 1953) and one pair 239, 32 (192 + 47).
    // Three lines of nine pairs and four more hold the 31; the 239 pair and four attribute pairs
    // complete that fourth line, since the change of plane starts no new line.
    const std::string blanks = repeat(9, "255, 32,") + "\n";
    const std::string sevens = repeat(9, "255,  7,") + "\n";
    EXPECT_EQ(dir.read("TITLE.INC"), "unsigned char TITLE[]={\n" + repeat(3, blanks) + repeat(4, "255, 32,") +
                                         "239, 32," + repeat(4, "255,  7,") + "\n" + repeat(3, sevens) +
                                         "239,  7,\n0}; /* terminator */\n");
}

TEST(Scrarray, RunPairStaysOnOneLineWithItsValue) {
    std::string image = filled_image();
    // C5h is above BFh, so even a single one needs the pair 193,197, while the blank and the x
    // stay literals.
    put_text(image, 0, 0, "AAA\xC5 x");
    TempDir dir;
    dir.write("t.bsv", dump_of(image));
    ASSERT_EQ(run_tool("scrarray", dir, {"t"}).status, 0);
    std::string inc = dir.read("t.INC");
    EXPECT_EQ(inc.substr(0, 44), "unsigned char t[]={\n195, 65,193,197, 32,120,");
}

// With 16 numbers on the line one more unit still goes onto it whole: the literal 114 makes 17,
// the pair 194,113 makes 18.
TEST(Scrarray, SeventeenOrEighteenNumbersALine) {
    struct Case {
        const char* what;
        std::string row;
        std::string first_line;
    } cases[] = {
        {"16 then a literal", "abcdefghijklmnopr",
         " 97, 98, 99,100,101,102,103,104,105,106,107,108,109,110,111,112,114,"},
        {"16 then a pair", "abcdefghijklmnopqq",
         " 97, 98, 99,100,101,102,103,104,105,106,107,108,109,110,111,112,194,113,"},
    };
    for (const Case& c : cases) {
        std::string image = filled_image();
        put_text(image, 0, 0, c.row);
        TempDir dir;
        dir.write("T.BSV", dump_of(image));
        ASSERT_EQ(run_tool("scrarray", dir, {"T"}).status, 0);
        std::vector<std::string> lines = number_lines(dir.read("T.INC"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.first_line) << c.what;
    }
}

TEST(Scrarray, ArrayHasOneElementMoreThanTheCode) {
    std::string image = filled_image();
    put_text(image, 3, 5, "Hello, world");
    TempDir dir;
    dir.write("T.BSV", dump_of(image));
    ASSERT_EQ(run_tool("scrarray", dir, {"T"}).status, 0);
    std::string inc = dir.read("T.INC");
    std::size_t count = 0;
    for (const std::string& line : number_lines(inc)) count += numbers_on(line);
    // The packed image of the same dump holds the same code after its header.
    ASSERT_EQ(run_tool("scrpack", dir, {"T"}).status, 0);
    EXPECT_EQ(count, dir.read("T.PTX").size() - 128);
    // The closing 0 is the one extra element; it follows the last comma and is not part of the
    // count above.
    EXPECT_NE(inc.find(",\n0}; /* terminator */\n"), std::string::npos);
}

TEST(Scrarray, ArrayNameIsTheBaseWithoutDriveOrDirectory) {
    struct Case {
        const char* argument;
        const char* file;
        const char* written;
        const char* first_line;
    } cases[] = {
        {"Title.bsv", "TITLE.BSV", "Title.INC", "unsigned char Title[]={"},
        {"sub\\menu", "sub/MENU.BSV", "sub/menu.INC", "unsigned char menu[]={"},
        {"c:menu", "c:menu.BSV", "c:menu.INC", "unsigned char menu[]={"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write(c.file, dump_of(filled_image()));
        RunResult r = run_tool("scrarray", dir, {c.argument});
        ASSERT_EQ(r.status, 0) << c.argument;
        std::string inc = dir.read(c.written);
        EXPECT_EQ(inc.substr(0, inc.find('\n')), c.first_line);
    }
}

TEST(Scrarray, CommandEntryGivesTheArguments) {
    TempDir dir;
    dir.write("title.bsv", dump_of(filled_image()));
    // The argument list is empty, so the name can come only from the entry.
    RunResult own = run_tool("scrarray", dir, {}, {"=SCRARRAY.EXE Title"});
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.out,
              "scrarray - write a colour text screen dump as a C array\n\n"
              "Input  File: Title.BSV\nOutput File: Title.INC\nDone!\n");
    EXPECT_TRUE(dir.exists("Title.INC"));
}
