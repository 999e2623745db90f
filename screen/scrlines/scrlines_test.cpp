#include "screen/test_images.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace test_images;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

const std::string USAGE = "USAGE is \"SCRLINES [infile] [outfile] [numberoflines-optional]\"\n";

std::string repeat(int n, const std::string& s) {
    std::string all;
    for (int i = 0; i < n; ++i) all += s;
    return all;
}

// Row 0 HELLO, row 1 blank, row 2 "AB   " then 0x00 bytes, row 3 x in every
// column but a Y in column 79, row 24 BOTTOM; the other rows blank.
std::string sample_image() {
    std::string image = filled_image();
    put_text(image, 0, 0, "HELLO");
    put_text(image, 2, 0, "AB   ");
    put_text(image, 2, 5, std::string(75, '\0'));
    put_text(image, 3, 0, std::string(79, 'x') + "Y");
    put_text(image, 24, 0, "BOTTOM");
    return image;
}

std::string sample_lines(int rows) {
    std::string lines[] = {"HELLO", " ", "AB   ", std::string(79, 'x')};
    std::string all;
    for (int y = 0; y < rows; ++y) all += (y < 4 ? lines[y] : y == 24 ? "BOTTOM" : " ") + "\n";
    return all;
}

}  // namespace

TEST(Scrlines, RowsAsLines) {
    struct Case {
        std::vector<std::string> count;
        int rows;
    } cases[] = {
        {{}, 24},     {{"25"}, 25}, {{"1"}, 1},  {{"  +3"}, 3}, {{"\t4x"}, 4},
        {{"99"}, 25}, {{"0"}, 0},   {{"-3"}, 0}, {{"abc"}, 0},  {{"99999999999999999999"}, 25},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("DUMP.BSV", dump_of(sample_image()));
        std::vector<std::string> args = {"DUMP.BSV", "OUT.TXT"};
        args.insert(args.end(), c.count.begin(), c.count.end());
        RunResult r = run_tool("scrlines", dir, args);
        std::string label = c.count.empty() ? "(none)" : c.count[0];
        EXPECT_EQ(r.status, 0) << label;
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(r.err, "") << label;
        EXPECT_EQ(dir.read("OUT.TXT"), sample_lines(c.rows)) << label;
    }
}

TEST(Scrlines, AnyFileIsTakenAsADump) {
    struct Case {
        const char* what;
        std::string input;
        std::string lines;
    } cases[] = {
        {"no header test", "PLAIN.." + repeat(2000, "z\x07"), repeat(3, std::string(79, 'z') + "\n")},
        {"short input reads as 0x00", "1234567" + std::string("Hi", 2), "H\n\n\n"},
        {"empty file", "", "\n\n\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in", c.input);
        RunResult r = run_tool("scrlines", dir, {"in", "out", "3"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out + r.err, "") << c.what;
        EXPECT_EQ(dir.read("out"), c.lines) << c.what;
    }
}

TEST(Scrlines, NamesAreFoundThroughTheDosView) {
    TempDir dir;
    dir.write("dump.bsv", dump_of(sample_image()));
    dir.write("out.txt", "old");
    RunResult r = run_tool("scrlines", dir, {"DUMP.BSV", "OUT.TXT", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("out.txt"), "HELLO\n \n");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"dump.bsv", "out.txt"}));
}

TEST(Scrlines, WrongArgumentCountShowsUsage) {
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"DUMP.BSV"},
                             std::vector<std::string>{"DUMP.BSV", "OUT.TXT", "2", "extra"}}) {
        TempDir dir;
        dir.write("DUMP.BSV", dump_of(sample_image()));
        RunResult r = run_tool("scrlines", dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, USAGE);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"DUMP.BSV"}));
    }
}

TEST(Scrlines, FailuresNameTheFile) {
    TempDir dir;
    RunResult missing = run_tool("scrlines", dir, {"NONE.BSV", "OUT.TXT"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "scrlines: cannot open NONE.BSV: No such file or directory\n");
    EXPECT_FALSE(dir.exists("OUT.TXT"));

    dir.write("DUMP.BSV", dump_of(sample_image()));
    dir.mkdir("OUT.TXT");
    RunResult blocked = run_tool("scrlines", dir, {"DUMP.BSV", "OUT.TXT"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err, "scrlines: cannot write OUT.TXT: Is a directory\n");
    RunResult no_dir = run_tool("scrlines", dir, {"DUMP.BSV", "nowhere\\OUT.TXT"});
    EXPECT_EQ(no_dir.status, 1);
    EXPECT_EQ(no_dir.err, "scrlines: cannot write nowhere\\OUT.TXT: No such file or directory\n");
    EXPECT_EQ(no_dir.out, "");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"DUMP.BSV", "OUT.TXT"}));

    dir.write("LOCKED.TXT", "keep me");
    chmod(dir.file("LOCKED.TXT").c_str(), 0444);
    RunResult locked = run_tool("scrlines", dir, {"DUMP.BSV", "LOCKED.TXT"});
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(locked.out, "");
    EXPECT_EQ(locked.err, "scrlines: cannot write LOCKED.TXT: Permission denied\n");
    EXPECT_EQ(dir.read("LOCKED.TXT"), "keep me");
}

TEST(Scrlines, CommandEntryGivesTheArguments) {
    TempDir dir;
    dir.write("DUMP.BSV", dump_of(sample_image()));
    RunResult own = run_tool("scrlines", dir, {"IGNORED"}, {"=scrlines DUMP.BSV OUT.TXT 1"});
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.out, "");
    EXPECT_EQ(dir.read("OUT.TXT"), "HELLO\n");

    RunResult stale = run_tool("scrlines", dir, {"DUMP.BSV", "MINE.TXT", "2"}, {"=scrpack x"});
    EXPECT_EQ(stale.status, 0);
    EXPECT_EQ(dir.read("MINE.TXT"), "HELLO\n \n");
}
