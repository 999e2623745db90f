#include "screen/scrpng/picture.h"

namespace {

constexpr std::uint8_t FIRST_LINE_CHARACTER = 0xC0;  // C0-DF reach the right edge of their cell
constexpr std::uint8_t LAST_LINE_CHARACTER = 0xDF;

}  // namespace

CellColours cell_colours(std::uint8_t attribute, bool ice_colours) {
    std::uint8_t background = attribute >> 4;
    if (!ice_colours) background &= 0x07;  // the blink bit
    return {static_cast<std::uint8_t>(attribute & 0x0F), background};
}

Picture draw_screen(std::span<const std::uint8_t, IMAGE_SIZE> image, const PictureOptions& options, const Font& font) {
    const std::size_t cell_width = options.nine_wide ? FONT_WIDTH + 1 : FONT_WIDTH;
    Picture picture;
    picture.width = SCREEN_COLUMNS * cell_width;
    picture.height = SCREEN_ROWS * font.height;
    picture.pixels.resize(picture.width * picture.height);
    for (std::size_t cell = 0; cell < PLANE_SIZE; ++cell) {
        std::uint8_t code = image[2 * cell];
        CellColours colours = cell_colours(image[2 * cell + 1], options.ice_colours);
        std::span<const std::uint8_t> glyph = font.glyph(code);
        bool extended = code >= FIRST_LINE_CHARACTER && code <= LAST_LINE_CHARACTER;
        std::size_t top = cell / SCREEN_COLUMNS * font.height;
        std::size_t left = cell % SCREEN_COLUMNS * cell_width;
        for (std::size_t y = 0; y < font.height; ++y) {
            std::uint8_t* out = &picture.pixels[(top + y) * picture.width + left];
            for (std::size_t x = 0; x < FONT_WIDTH; ++x)
                out[x] = glyph[y] & (0x80 >> x) ? colours.foreground : colours.background;
            if (options.nine_wide)
                out[FONT_WIDTH] = extended && (glyph[y] & 0x01) ? colours.foreground : colours.background;
        }
    }
    return picture;
}
