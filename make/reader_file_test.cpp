// The makefile as a file: found through the DOS view on the disk, read in
// text mode, and kept from the programs make starts.
#include "make/reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "make/macros.h"
#include "tests/support/run.h"

namespace {

class Reader : public testing::Test {
protected:
    void SetUp() override { reset_macros(); }
    void TearDown() override { reset_macros(); }
};

TEST_F(Reader, FileFoundThroughTheDosViewReadInTextMode) {
    testing_support::TempDir dir;
    dir.write("Makefile",
              "a = 1\r\n\tb\r\n\x1a"
              "c\n");
    EXPECT_EQ(open_makefile_file(dir.file("nothing.mak").c_str()), nullptr);
    auto source = open_makefile_file(dir.file("MAKEFILE.").c_str());
    ASSERT_NE(source, nullptr);
    start_reading(std::move(source));
    ASSERT_EQ(read_makefile_line(), 1);
    EXPECT_STREQ(line_cursor, "a = 1");
    ASSERT_EQ(read_makefile_line(), 1);
    EXPECT_STREQ(line_cursor, "\tb");
    EXPECT_EQ(read_makefile_line(), 0);
}

// The handle that reads path, found among this process's open files.
int handle_of(const std::string& path) {
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        std::string link = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path) {
            return fd;
        }
    }
    return -1;
}

TEST_F(Reader, MakefileIsNotInheritedAndDirectoriesDoNotOpen) {
    testing_support::TempDir dir;
    dir.write("makefile", "a\n");
    dir.mkdir("sub.mak");
    EXPECT_EQ(open_makefile_file(dir.file("sub.mak").c_str()), nullptr);
    auto source = open_makefile_file(dir.file("makefile").c_str());
    ASSERT_NE(source, nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir.file("makefile").c_str(), real), nullptr);
    int fd = handle_of(real);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

}  // namespace
