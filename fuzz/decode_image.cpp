// Any code bytes decode without placing anything outside the image or
// reading past the code.
#include "screen/screen_formats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, IMAGE_SIZE> image{};
    decode_image(std::span<const std::uint8_t>(data, size), image);
    return 0;
}
