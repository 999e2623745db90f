// Writes the bundled example screen: an 80x25 colour text screen in the
// style of a DOS program of its day, saved as a screen dump (.BSV).
//   makescreen [output.bsv]        (default DEMO.BSV)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int COLUMNS = 80, ROWS = 25;
std::uint8_t screen[ROWS * COLUMNS * 2];

// Attribute bytes: background in bits 4-6, foreground in bits 0-3, blink in bit 7.
constexpr std::uint8_t attr(int fg, int bg, bool blink = false) {
    return static_cast<std::uint8_t>((blink ? 0x80 : 0) | (bg << 4) | fg);
}
enum Colour {
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHT_GRAY,
    DARK_GRAY,
    LIGHT_BLUE,
    LIGHT_GREEN,
    LIGHT_CYAN,
    LIGHT_RED,
    LIGHT_MAGENTA,
    YELLOW,
    WHITE
};

void put(int x, int y, std::uint8_t c, std::uint8_t a) {
    if (x < 0 || x >= COLUMNS || y < 0 || y >= ROWS) return;
    screen[(y * COLUMNS + x) * 2] = c;
    screen[(y * COLUMNS + x) * 2 + 1] = a;
}

void text(int x, int y, std::string_view s, std::uint8_t a) {
    for (unsigned char c : s) put(x++, y, c, a);
}

void fill(int x0, int y0, int x1, int y1, std::uint8_t c, std::uint8_t a) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) put(x, y, c, a);
}

// Box-drawing codes of the PC character set.
struct Frame {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr Frame DOUBLE{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr Frame SINGLE{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};

void box(int x0, int y0, int x1, int y1, const Frame& f, std::uint8_t a) {
    fill(x0 + 1, y0, x1 - 1, y0, f.horizontal, a);
    fill(x0 + 1, y1, x1 - 1, y1, f.horizontal, a);
    fill(x0, y0 + 1, x0, y1 - 1, f.vertical, a);
    fill(x1, y0 + 1, x1, y1 - 1, f.vertical, a);
    put(x0, y0, f.top_left, a);
    put(x1, y0, f.top_right, a);
    put(x0, y1, f.bottom_left, a);
    put(x1, y1, f.bottom_right, a);
}

// A menu or status bar: the letters after '~' stand out, up to the next '~'.
void bar(int y, std::string_view items, std::uint8_t normal, std::uint8_t hot) {
    fill(0, y, COLUMNS - 1, y, ' ', normal);
    int x = 1;
    bool highlight = false;
    for (unsigned char c : items) {
        if (c == '~') {
            highlight = !highlight;
            continue;
        }
        put(x++, y, c, highlight ? hot : normal);
    }
}

void draw() {
    const std::uint8_t desk = attr(LIGHT_GRAY, BLUE);
    fill(0, 0, COLUMNS - 1, ROWS - 1, 0xB1, attr(BLUE, BLACK));
    bar(0, "~F~ile  ~E~dit  ~V~iew  ~O~ptions  ~H~elp", attr(BLACK, LIGHT_GRAY), attr(RED, LIGHT_GRAY));

    // The main window: a double frame with its title set into the top edge.
    fill(2, 2, 77, 22, ' ', desk);
    box(2, 2, 77, 22, DOUBLE, attr(WHITE, BLUE));
    text(28, 2, "\xB5 SCREEN TOOLS DEMO \xC6", attr(YELLOW, BLUE));

    text(5, 4, "This screen was drawn by makescreen and saved as a screen dump:", desk);
    text(5, 5, "80 columns by 25 rows, one character and one attribute byte a cell.", desk);
    text(5, 7, "\x10 scrpack ", attr(WHITE, BLUE));
    text(16, 7, "packs it into a run-length coded .PTX image", desk);
    text(5, 8, "\x10 scrarray", attr(WHITE, BLUE));
    text(16, 8, "writes the same code as a C array (.INC)", desk);
    text(5, 9, "\x10 scrlines", attr(WHITE, BLUE));
    text(16, 9, "writes its characters as plain text lines", desk);
    text(5, 10, "\x10 scrview ", attr(WHITE, BLUE));
    text(16, 10, "shows it and ends with the code of the key pressed", desk);

    // The sixteen colours, each over its name number.
    box(5, 12, 42, 17, SINGLE, attr(LIGHT_CYAN, BLUE));
    text(7, 12, " Palette ", attr(LIGHT_CYAN, BLUE));
    for (int c = 0; c < 16; ++c) {
        fill(7 + c * 2, 14, 8 + c * 2, 14, 0xDB, attr(c, BLUE));
        put(7 + c * 2, 15, "0123456789ABCDEF"[c], attr(LIGHT_GRAY, BLUE));
    }
    text(7, 16, "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB shades  \x03\x04\x05\x06 suits", attr(LIGHT_GREEN, BLUE));

    // A dialog with a shadow, an intense title and a blinking prompt.
    fill(47, 12, 74, 18, ' ', attr(BLACK, CYAN));
    box(47, 12, 74, 18, SINGLE, attr(WHITE, CYAN));
    fill(49, 19, 76, 19, ' ', attr(DARK_GRAY, BLACK));
    fill(75, 13, 76, 18, ' ', attr(DARK_GRAY, BLACK));
    text(55, 12, " Message ", attr(WHITE, CYAN));
    text(50, 14, "Ready.", attr(BLACK, CYAN));
    text(50, 15, "All four tools agree.", attr(BLUE, CYAN));
    text(54, 17, "Press any key", attr(YELLOW, RED, true));

    text(5, 20, "\x84 \x94 \x81  \x9B \x9C \x9D  \xE0 \xE1 \xE3 \xE4 \xEA  \xF1 \xF6 \xF8 \xFB \xFD",
         attr(LIGHT_MAGENTA, BLUE));
    bar(24, "~F1~ Help  ~F10~ Menu  ~Esc~ Exit", attr(BLACK, LIGHT_GRAY), attr(RED, LIGHT_GRAY));
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "DEMO.BSV";
    draw();
    static const std::uint8_t header[7] = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
    std::FILE* f = std::fopen(name, "wb");
    if (!f) {
        std::fprintf(stderr, "makescreen: cannot create %s\n", name);
        return 1;
    }
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
              std::fwrite(screen, 1, sizeof screen, f) == sizeof screen && std::fputc(0x1A, f) != EOF;
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "makescreen: cannot write %s\n", name);
        return 1;
    }
    return 0;
}
