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

struct PngLayout {
    // The PNG's size, at least the picture's: each PNG pixel shows the
    // picture pixel nearest to its centre, so that whole multiples draw each
    // pixel as a square and other sizes repeat rows or columns evenly.
    std::size_t width = 0;
    std::size_t height = 0;
    bool colour_0_transparent = false;  // a tRNS entry makes colour 0 see-through
};

// The layout of picture scaled scale times (1 or more), with four_by_three
// stretched to the height that makes its shape 4:3.
PngLayout png_layout(const Picture& picture, std::size_t scale, bool four_by_three);

// The PNG file of picture in layout: an indexed-colour image of the 16 CGA
// colours, 4 bits a pixel. The same picture and layout always give the same
// bytes. Throws std::bad_alloc when memory runs out, PngError when libpng
// fails otherwise.
std::vector<std::uint8_t> encode_png(const Picture& picture, const PngLayout& layout);
