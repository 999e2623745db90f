#include "screen/scrpng/png_file.h"

#include <png.h>

#include <cstdio>
#include <new>

// libpng reports errors by longjmp. Nothing here that longjmp could skip
// has a destructor: the vectors live in encode_png's frame, which setjmp
// returns to, and the callbacks hold no C++ objects when they leave.

namespace {

struct PngWrite {
    std::vector<std::uint8_t>* bytes;
    bool out_of_memory = false;
    char message[256] = "";
};

[[noreturn]] void fail(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWrite*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngWrite*>(png_get_io_ptr(png));
    try {
        state->bytes->insert(state->bytes->end(), data, data + length);
        return;
    } catch (const std::bad_alloc&) {
        state->out_of_memory = true;
    }
    png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

// The picture pixel nearest to the centre of each of size pixels that stand
// for picture_size.
std::vector<std::size_t> nearest(std::size_t size, std::size_t picture_size) {
    std::vector<std::size_t> source(size);
    for (std::size_t i = 0; i < size; ++i) source[i] = (2 * i + 1) * picture_size / (2 * size);
    return source;
}

}  // namespace

PngLayout png_layout(const Picture& picture, std::size_t scale, bool four_by_three) {
    PngLayout layout;
    layout.width = picture.width * scale;
    layout.height = four_by_three ? layout.width * 3 / 4 : picture.height * scale;
    return layout;
}

std::vector<std::uint8_t> encode_png(const Picture& picture, const PngLayout& layout) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> row(layout.width);  // one colour number a byte; libpng packs them
    const std::vector<std::size_t> columns = nearest(layout.width, picture.width);
    const std::vector<std::size_t> rows = nearest(layout.height, picture.height);
    PngWrite state{&bytes};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, fail, ignore_warning);
    if (!png) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (state.out_of_memory) throw std::bad_alloc();
        throw PngError(state.message);
    }

    png_set_write_fn(png, &state, append, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[CGA_PALETTE.size()];
    for (std::size_t i = 0; i < CGA_PALETTE.size(); ++i)
        palette[i] = {CGA_PALETTE[i].red, CGA_PALETTE[i].green, CGA_PALETTE[i].blue};
    png_set_PLTE(png, info, palette, static_cast<int>(CGA_PALETTE.size()));
    if (layout.colour_0_transparent) {
        // Alpha for the first palette entry only; the others stay opaque.
        png_byte alpha[] = {0};
        png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    // Flat colours compress best unfiltered. Where every row is repeated (a
    // scale of 2 or more) the Up filter turns the copies into zeros (a third
    // of the size at 8); the 4:3 stretch of scale 1 repeats one row in six
    // and is a sixth smaller unfiltered.
    bool rows_repeat = layout.height >= 2 * picture.height;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, rows_repeat ? PNG_FILTER_UP : PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_set_packing(png);
    for (std::size_t y = 0; y < layout.height; ++y) {
        if (y == 0 || rows[y] != rows[y - 1]) {
            const std::uint8_t* source = &picture.pixels[rows[y] * picture.width];
            for (std::size_t x = 0; x < row.size(); ++x) row[x] = source[columns[x]];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
