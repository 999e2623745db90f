// Screen images and dump files built by the tests of the screen tools.
#pragma once

#include "tests/support/run.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_images {

constexpr std::size_t IMAGE_BYTES = 4000;

// A 4000-byte image of one character and one attribute everywhere.
inline std::string filled_image(char character = ' ', char attribute = 0x07) {
    std::string image;
    for (int i = 0; i < 2000; ++i) {
        image += character;
        image += attribute;
    }
    return image;
}

// Writes text into row y from column x (character bytes only).
inline void put_text(std::string& image, int y, int x, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) image[2 * (80 * y + x + i)] = text[i];
}

// The 7-byte header of a dump of the colour text screen, then the image.
inline std::string dump_of(const std::string& image) { return std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7) + image; }

// n copies of the two bytes a, b.
inline std::string pairs(int n, char a, char b) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += a;
        s += b;
    }
    return s;
}

// Runs a screen tool in dir with a minimal environment and extra entries.
inline testing_support::RunResult run_tool(const std::string& program, const testing_support::TempDir& dir,
                                           const std::vector<std::string>& args,
                                           const std::vector<std::string>& extra_env = {}) {
    testing_support::RunOptions options;
    options.cwd = dir.path();
    options.env = testing_support::base_env();
    options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
    return testing_support::run(testing_support::bin_path(program), args, options);
}

}  // namespace test_images
