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

}  // namespace

std::vector<std::uint8_t> encode_png(const Picture& picture, std::size_t scale) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> row(picture.width * scale);  // one colour number a byte; libpng packs them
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
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width * scale),
                 static_cast<png_uint_32>(picture.height * scale), 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[CGA_PALETTE.size()];
    for (std::size_t i = 0; i < CGA_PALETTE.size(); ++i)
        palette[i] = {CGA_PALETTE[i].red, CGA_PALETTE[i].green, CGA_PALETTE[i].blue};
    png_set_PLTE(png, info, palette, static_cast<int>(CGA_PALETTE.size()));
    // Flat colours compress best unfiltered; a scaled picture repeats each
    // row, which the Up filter turns into zeros (a third of the size at 8).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, scale > 1 ? PNG_FILTER_UP : PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_set_packing(png);
    for (std::size_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* source = &picture.pixels[y * picture.width];
        for (std::size_t x = 0; x < row.size(); ++x) row[x] = source[x / scale];
        for (std::size_t copy = 0; copy < scale; ++copy) png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
