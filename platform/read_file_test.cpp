#include "platform/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/run.h"

using testing_support::TempDir;

namespace {

// What a reading handed on, the stretches apart, and what it left unread.
struct Reading {
    int result;
    std::vector<std::string> stretches;
    std::string unread;
};

Reading read_through(const std::string& path, DosReadEnd end, std::size_t buffer_size, std::size_t refuse_at = 0) {
    int handle = open(path.c_str(), O_RDONLY);
    EXPECT_GE(handle, 0);
    Reading reading;
    std::vector<char> buffer(buffer_size);
    reading.result = dos_read_through(handle, end, buffer, [&](std::string_view stretch) {
        reading.stretches.emplace_back(stretch);
        return reading.stretches.size() != refuse_at;
    });
    char rest[256];
    for (ssize_t got; (got = read(handle, rest, sizeof rest)) > 0;) reading.unread.append(rest, std::size_t(got));
    close(handle);
    return reading;
}

}  // namespace

TEST(ReadThrough, StopsWhereAsked) {
    // clang-format off
    struct Case {
        const char* what;
        std::string bytes;
        DosReadEnd end;
        std::size_t buffer;
        std::size_t refuse_at;
        int result;
        std::vector<std::string> stretches;
        std::string unread;  // with a one-byte buffer only: a larger one may read on
    } cases[] = {
        {"to the end, in buffer-fulls", "abcdefg", DOS_TO_THE_END, 3, 0, 0, {"abc", "def", "g"}, ""},
        {"a Ctrl-Z is a byte like any other", "ab\x1a" "cd", DOS_TO_THE_END, 8, 0, 0, {"ab\x1a" "cd"}, ""},
        {"text ends before its Ctrl-Z", "ab\x1a" "cd", DOS_TO_CTRL_Z, 8, 0, 0, {"ab"}, ""},
        {"a Ctrl-Z first hands on nothing", "\x1a" "cd", DOS_TO_CTRL_Z, 8, 0, 0, {}, ""},
        {"byte by byte leaves what follows", "ab\x1a" "cd", DOS_TO_CTRL_Z, 1, 0, 0, {"a", "b"}, "cd"},
        {"an empty file", "", DOS_TO_CTRL_Z, 8, 0, 0, {}, ""},
        {"a refusal stops the reading", "abcdef", DOS_TO_THE_END, 2, 1, -1, {"ab"}, "cdef"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("f", c.bytes);
        Reading r = read_through(dir.file("f"), c.end, c.buffer, c.refuse_at);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.stretches, c.stretches);
        if (c.buffer <= 2) {
            EXPECT_EQ(r.unread, c.unread);
        }
    }
}

TEST(ReadThrough, AFailedReadGivesItsErrno) {
    TempDir dir;
    dir.mkdir("d");
    int handle = open(dir.file("d").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(handle, 0);
    char buffer[16];
    EXPECT_EQ(dos_read_through(handle, DOS_TO_THE_END, buffer, [](std::string_view) { return true; }), EISDIR);
    close(handle);
}

TEST(ReadFile, TheWholeFileThroughTheDosView) {
    TempDir dir;
    std::string big(200000, 'x');
    big[123456] = DOS_CTRL_Z;
    dir.write("Big.Dat", big);
    dir.write("text.bat",
              "echo a\r\n\x1a"
              "rest");
    dir.mkdir("sub");
    EXPECT_EQ(dos_read_file(dir.file("BIG.DAT")), big) << "every byte, Ctrl-Z or not, found by its DOS form";
    EXPECT_EQ(dos_read_file(dir.file("text.bat")), std::string("echo a\r\n\x1a"
                                                               "rest"));

    errno = 0;
    EXPECT_EQ(dos_read_file(dir.file("missing.txt")), std::nullopt);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(dos_read_file(dir.file("sub")), std::nullopt);
    EXPECT_EQ(errno, EISDIR);
}
