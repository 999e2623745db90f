// Encoding both planes of a screen image and decoding the code gives the
// image back byte for byte, and the code obeys the writer's rules.
#include "screen/screen_formats.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Short inputs are repeated to fill the image, which keeps long runs likely.
    std::array<std::uint8_t, IMAGE_SIZE> image{};
    if (size > 0)
        for (std::size_t i = 0; i < IMAGE_SIZE; ++i) image[i] = data[i % size];

    std::vector<std::uint8_t> code;
    std::array<std::uint8_t, PLANE_SIZE> plane;
    for (int p = 0; p < 2; ++p) {
        extract_plane(image, p, plane);
        std::size_t before = code.size();
        int total = encode_plane(plane, [&](std::uint8_t value, std::uint8_t count) {
            if (count == 0 || count > MAX_RUN) std::abort();
            CodeUnit unit = code_unit(value, count);
            if (unit.size == 1 && value >= RUN_FLAG) std::abort();
            code.insert(code.end(), unit.bytes.begin(), unit.bytes.begin() + unit.size);
            return unit.size;
        });
        if (total != static_cast<int>(code.size() - before)) std::abort();
    }
    if (code.size() < 128 || code.size() > 8000) std::abort();

    std::array<std::uint8_t, IMAGE_SIZE> decoded;
    decoded.fill(0);
    if (decode_image(code, decoded) != IMAGE_SIZE) std::abort();
    if (std::memcmp(decoded.data(), image.data(), IMAGE_SIZE) != 0) std::abort();
    return 0;
}
