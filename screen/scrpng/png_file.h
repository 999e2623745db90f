// A picture as the bytes of a PNG file, written by libpng.
#pragma once

#include "screen/scrpng/picture.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

// libpng refused the picture; what() is its message.
struct PngError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The PNG file of picture with each pixel drawn as a scale x scale square
// (scale 1 or more): an indexed-colour image of the 16 CGA colours, 4 bits a
// pixel. The same picture always gives the same bytes. Throws std::bad_alloc
// when memory runs out, PngError when libpng fails otherwise.
std::vector<std::uint8_t> encode_png(const Picture& picture, std::size_t scale);
