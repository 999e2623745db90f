#include "make/errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/support/run.h"

namespace {

TEST(Errors, CountedReportsGoOnAndCount) {
    reset_error_count();
    testing::internal::CaptureStderr();
    report_error("syntax error");
    report_error("Undefined macro: %s", "X");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error in make: syntax error\nError in make: Undefined macro: X\n");
    EXPECT_EQ(error_count(), 2);
}

// Standard output goes to a file so that the parent can see what was flushed.
void print_then(const char* path, void (*end)()) {
    std::freopen(path, "w", stdout);
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    std::printf("pending output");
    end();
}

TEST(ErrorsDeathTest, FatalFlushesOutputAndEndsWithTen) {
    testing_support::TempDir dir;
    std::string out = dir.file("out");
    EXPECT_EXIT(print_then(out.c_str(), [] { fatal_error("Can't open %s!", "MAKEFILE."); }),
                testing::ExitedWithCode(10), "^FATAL error in make: Can't open MAKEFILE\\.!\n$");
    EXPECT_EQ(dir.read("out"), "pending output");
}

TEST(ErrorsDeathTest, BreakEndsWithStatus255WithoutFlushing) {
    testing_support::TempDir dir;
    std::string out = dir.file("out");
    EXPECT_EXIT(print_then(out.c_str(), [] { catch_break(); std::raise(SIGINT); }),
                testing::ExitedWithCode(255), "^$");
    EXPECT_EQ(dir.read("out"), "");
}

TEST(Errors, CopyTextIsAnEqualCopy) {
    const char* text = "cc -c main.c\n";
    char* copy = copy_text(text);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    EXPECT_NE(alloc_mem(1), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

TEST(ErrorsDeathTest, ExhaustedHeapIsFatal) {
#ifdef UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's allocator reports huge requests itself";
#else
    EXPECT_EXIT(alloc_mem(SIZE_MAX / 2), testing::ExitedWithCode(10),
                "^FATAL error in make: Out of RAM memory!\n$");
#endif
}

}  // namespace

namespace {

struct Unwound {};

TEST(Errors, FatalHookCanUnwindInsteadOfEnding) {
    set_fatal_hook([] { throw Unwound{}; });
    testing::internal::CaptureStderr();
    EXPECT_THROW(fatal_error("line too long!"), Unwound);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL error in make: line too long!\n");
    set_fatal_hook(nullptr);
}

}  // namespace
