#include "make/environment.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "make/dos.h"

namespace {

// The block holds command_room + 2063 bytes; the copy starts at its first
// 16-byte boundary (a gap of 0 to 15 bytes) and the buffer ends one byte
// before the block's end, so S = command_room + 2061 - gap - entries, where
// entries is the length of the copied entries (up to the "=").
struct LayoutCase {
    const char* what;
    std::vector<std::string> env;
    std::string copied;  // the bytes from the copy's start up to the "="
};

std::string entries_of(std::size_t count, std::size_t length) {
    std::string all;
    for (std::size_t i = 0; i < count; ++i) {
        std::string entry = "V" + std::to_string(100 + i) + "=";
        entry.resize(length, 'x');
        all += entry;
        all += '\0';
    }
    return all;
}

std::vector<std::string> list_of(std::size_t count, std::size_t length) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < count; ++i) {
        std::string entry = "V" + std::to_string(100 + i) + "=";
        entry.resize(length, 'x');
        list.push_back(entry);
    }
    return list;
}

TEST(EnvironmentTest, BlockLayoutDecidesTheBufferSize) {
    using namespace std::string_literals;
    const LayoutCase cases[] = {
        {"no entries", {}, ""},
        {"entries as DOS holds them", {"A=1", "BB=22"}, "A=1\0BB=22\0"s},
        {"an inherited command entry and all behind it are given up", {"A=1", "=  cc -c x.c", "B=2"}, "A=1\0"s},
        {"an inherited command entry first", {"=old", "A=1"}, ""},
        // 20 entries of 100 characters fill 2020 bytes; the 21st is cut at
        // 2048 and ends at the null byte written there.
        {"cut at 2048 bytes", list_of(30, 100), entries_of(20, 100) + "V120=" + std::string(23, 'x') + '\0'},
        // The empty entry that ends the environment falls on offset 2047.
        {"exactly 2048 bytes", {std::string(2046, 'a')}, std::string(2046, 'a') + '\0'},
        {"one entry of 2048 characters", {std::string(2048, 'b')}, std::string(2048, 'b') + '\0'},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        setup_environment_from(2048, c.env);
        char* copy = environment_copy();
        char* start = command_buffer_start();
        char* end = command_buffer_end();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy) % 16, 0u);
        ASSERT_EQ(start - copy, static_cast<std::ptrdiff_t>(c.copied.size()) + 1);
        EXPECT_EQ(std::string(copy, c.copied.size()), c.copied);
        EXPECT_EQ(start[-1], '=');
        // end - copy is 4110 less the alignment gap.
        EXPECT_LE(end - copy, 4110);
        EXPECT_GT(end - copy, 4110 - 16);
        std::ptrdiff_t gap = 4110 - (end - copy);
        EXPECT_EQ(end - start, 4109 - gap - static_cast<std::ptrdiff_t>(c.copied.size()));
    }
}

TEST(EnvironmentTest, CommandRoomSetsTheBufferSize) {
    setup_environment_from(100, {"A=1"});
    std::ptrdiff_t gap = 2162 - (command_buffer_end() - environment_copy());
    EXPECT_GE(gap, 0);
    EXPECT_LT(gap, 16);
    EXPECT_EQ(command_buffer_end() - command_buffer_start(), 100 + 2061 - gap - 4);
}

std::vector<std::string> child_environment() {
    std::vector<std::string> env;
    for (char* const* entry = child_environment_entries(); entry && *entry; ++entry) env.emplace_back(*entry);
    return env;
}

TEST(EnvironmentTest, ChildEnvironmentEndsWithTheCommandEntry) {
    setup_environment_from(2048, {"A=1"});
    std::string line = "  -cc -c main.c";
    line.copy(command_buffer_start(), line.size());
    command_buffer_start()[line.size()] = '\0';
    std::vector<std::string> env = child_environment();
    ASSERT_FALSE(env.empty());
    EXPECT_EQ(env.back(), "=" + line);
    env.pop_back();
    // The rest is make's own environment, not the copy's.
    EXPECT_EQ(env, dos_environment());
}

}  // namespace
