#include "make/errors.h"

#include "make/ends_as_main.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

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
    EXPECT_EXIT(ends_as_main([&] { print_then(out.c_str(), [] { fatal_error("Can't open %s!", "MAKEFILE."); }); }),
                testing::ExitedWithCode(10), "^FATAL error in make: Can't open MAKEFILE\\.!\n$");
    EXPECT_EQ(dir.read("out"), "pending output");
}

TEST(ErrorsDeathTest, BreakEndsWithStatus255WithoutFlushing) {
    testing_support::TempDir dir;
    std::string out = dir.file("out");
    EXPECT_EXIT(print_then(out.c_str(),
                           [] {
                               catch_break();
                               std::raise(SIGINT);
                           }),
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

// Small blocks share chunks: each must be aligned for any object and keep
// its bytes whatever is taken after it, across chunk ends and around large
// blocks.
TEST(Errors, BlocksAreAlignedAndApart) {
    std::vector<std::pair<unsigned char*, std::size_t>> taken;
    for (std::size_t i = 0; i < 3000; ++i) {
        std::size_t n = i % 7 == 0 ? 600 + i : 1 + i % 97;
        auto* block = static_cast<unsigned char*>(alloc_mem(n));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        std::memset(block, static_cast<int>(i & 0xFF), n);
        taken.emplace_back(block, n);
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
        auto [block, n] = taken[i];
        for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(block[k], i & 0xFF) << "block " << i << " byte " << k;
    }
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
    EXPECT_EXIT(ends_as_main([] { alloc_mem(SIZE_MAX / 2); }), testing::ExitedWithCode(10),
                "^FATAL error in make: Out of RAM memory!\n$");
#endif
}

}  // namespace

namespace {

// A fatal error unwinds to whoever runs make's work, after its message.
TEST(Errors, FatalUnwindsWithStatusTen) {
    testing::internal::CaptureStderr();
    try {
        fatal_error("line too long!");
        ADD_FAILURE() << "fatal_error returned";
    } catch (const MakeEnd& end) {
        EXPECT_EQ(end.status, 10);
        EXPECT_EQ(end.signal, 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL error in make: line too long!\n");
}

}  // namespace
