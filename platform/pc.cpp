// The PC's screen, cursor and keyboard on a terminal.
//
// Terminal capabilities come from terminfo when standard output is a
// terminal whose TERM terminfo knows. Otherwise plain ECMA-48 sequences serve
// (with 8 colours, intense foreground as bold, like an ANSI console driver);
// when standard output is not a terminal at all, rows are separated by line
// feeds instead of cursor addressing, so the output also reads as text.
#include "platform/pc.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"

// term.h defines macros with common names (lines, columns...): keep it last.
#include <term.h>

namespace {

constexpr char32_t CP437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// CGA colour numbers (blue = 1, green = 2, red = 4) to ECMA-48 colour numbers
// (red = 1, green = 2, blue = 4).
constexpr int ANSI_OF_CGA[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The CGA palette in the 256-colour cube: brown stays brown, and the light
// colours keep their 0x55 tint.
constexpr int XTERM256_OF_CGA[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                     240, 63, 83, 87, 203, 207, 227, 231};

// The output terminal's sequences; an empty string where it has none.
struct Terminal {
    bool is_tty = false;
    bool terminfo = false;
    int colours = 8;
    std::string clear, civis, cnorm, sgr0, bold, underline, reverse, blink;
    const char* cup = nullptr;    // terminfo parameterized strings
    const char* setaf = nullptr;
    const char* setab = nullptr;
};

std::string* tputs_target = nullptr;
int tputs_collect(int c) {
    tputs_target->push_back(static_cast<char>(c));
    return c;
}

// A terminfo string with its padding applied, or "".
std::string expand(const char* cap) {
    if (!cap) return {};
    std::string out;
    tputs_target = &out;
    tputs(cap, 1, tputs_collect);
    tputs_target = nullptr;
    return out;
}

const char* terminfo_string(const char* name) {
    char* s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

const Terminal& terminal() {
    static const Terminal t = [] {
        Terminal t;
        t.is_tty = isatty(1) == 1;
        int err = 0;
        if (t.is_tty && setupterm(nullptr, 1, &err) == 0) {
            t.terminfo = true;
            t.colours = tigetnum("colors");
            t.clear = expand(terminfo_string("clear"));
            t.civis = expand(terminfo_string("civis"));
            t.cnorm = expand(terminfo_string("cnorm"));
            t.sgr0 = expand(terminfo_string("sgr0"));
            t.bold = expand(terminfo_string("bold"));
            t.underline = expand(terminfo_string("smul"));
            t.reverse = expand(terminfo_string("rev"));
            t.blink = expand(terminfo_string("blink"));
            t.cup = terminfo_string("cup");
            t.setaf = terminfo_string("setaf");
            t.setab = terminfo_string("setab");
            if (!t.setaf || !t.setab) t.colours = 0;
            return t;
        }
        t.clear = "\033[H\033[2J";
        t.civis = "\033[?25l";
        t.cnorm = "\033[?25h";
        t.sgr0 = "\033[0m";
        t.bold = "\033[1m";
        t.underline = "\033[4m";
        t.reverse = "\033[7m";
        t.blink = "\033[5m";
        return t;
    }();
    return t;
}

std::string cursor_to(const Terminal& t, int row, int column) {
    if (t.terminfo) return t.cup ? expand(tiparm(t.cup, row, column)) : std::string();
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string foreground(const Terminal& t, int colour) {
    if (t.terminfo) return expand(tiparm(t.setaf, colour));
    return "\033[3" + std::to_string(colour) + "m";
}

std::string background(const Terminal& t, int colour) {
    if (t.terminfo) return expand(tiparm(t.setab, colour));
    return "\033[4" + std::to_string(colour) + "m";
}

// The sequence that sets the look of a cell with attribute attr, from a
// reset state, and whether its character shows at all.
std::string attribute_sequence(const Terminal& t, std::uint8_t attr, bool monochrome, bool& visible);

// The same in one ECMA-48 SGR sequence, for terminals terminfo does not know.
std::string ansi_attribute_sequence(std::uint8_t attr, bool monochrome, bool& visible) {
    std::string s = "\033[0";
    visible = true;
    if (attr & 0x80) s += ";5";
    if (monochrome) {
        if ((attr & 0x77) == 0x00) visible = false;
        else if ((attr & 0x77) == 0x70) s += ";7";
        else if ((attr & 0x07) == 0x01) s += ";4";
        if (visible && (attr & 0x08)) s += ";1";
    } else {
        if (attr & 0x08) s += ";1";
        s += ";3" + std::to_string(ANSI_OF_CGA[attr & 7]) + ";4" + std::to_string(ANSI_OF_CGA[(attr >> 4) & 7]);
    }
    return s + "m";
}

std::string attribute_sequence(const Terminal& t, std::uint8_t attr, bool monochrome, bool& visible) {
    if (!t.terminfo) return ansi_attribute_sequence(attr, monochrome, visible);
    std::string s = t.sgr0;
    visible = true;
    if (attr & 0x80) s += t.blink;
    if (monochrome) {
        // As a monochrome adapter draws it: black on black is invisible, black
        // on the light background is reverse, blue foreground is underlined.
        if ((attr & 0x77) == 0x00) {
            visible = false;
            return s;
        }
        if ((attr & 0x77) == 0x70) s += t.reverse;
        else if ((attr & 0x07) == 0x01) s += t.underline;
        if (attr & 0x08) s += t.bold;
        return s;
    }
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    if (t.colours >= 256) {
        s += foreground(t, XTERM256_OF_CGA[fg]) + background(t, XTERM256_OF_CGA[bg]);
    } else if (t.colours >= 16) {
        s += foreground(t, ANSI_OF_CGA[fg & 7] + (fg & 8)) + background(t, ANSI_OF_CGA[bg]);
    } else if (t.colours >= 8) {
        if (fg & 8) s += t.bold;
        s += foreground(t, ANSI_OF_CGA[fg & 7]) + background(t, ANSI_OF_CGA[bg]);
    } else if (fg & 8) {
        s += t.bold;
    }
    return s;
}

void put(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

int terminal_rows() {
    winsize ws{};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
    return 0;
}

std::array<std::uint8_t, SCREEN_BYTES> mono_memory, colour_memory;

// Terminal state to give back on a fatal signal as well as on the way out.
termios saved_mode;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t cursor_hidden = 0;
char cnorm_copy[64];
std::size_t cnorm_length = 0;
struct sigaction previous_actions[NSIG];
bool handlers_installed = false;
constexpr int RESTORE_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restore_terminal_on_signal(int sig) {
    if (raw_active) tcsetattr(0, TCSANOW, &saved_mode);
    if (cursor_hidden && cnorm_length > 0) {
        ssize_t ignored = write(1, cnorm_copy, cnorm_length);
        (void)ignored;
    }
    // The previous disposition then deals with the signal as it would have.
    sigaction(sig, &previous_actions[sig], nullptr);
    raise(sig);
}

void install_restore_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    std::string cnorm = terminal().cnorm;
    cnorm_length = std::min(cnorm.size(), sizeof cnorm_copy);
    std::memcpy(cnorm_copy, cnorm.data(), cnorm_length);
    for (int sig : RESTORE_SIGNALS) {
        struct sigaction current {};
        sigaction(sig, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = restore_terminal_on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &previous_actions[sig]);
    }
}

// Raw mode of the terminal on standard input for as long as it lives.
class RawMode {
public:
    RawMode() {
        if (tcgetattr(0, &saved_mode) != 0) return;
        install_restore_handlers();
        termios raw = saved_mode;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // TCSANOW keeps keys typed ahead, as the BIOS keyboard buffer does.
        raw_active = 1;
        if (tcsetattr(0, TCSANOW, &raw) != 0) raw_active = 0;
    }
    ~RawMode() {
        if (raw_active) tcsetattr(0, TCSANOW, &saved_mode);
        raw_active = 0;
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
};

// One byte from standard input; -1 at the end, on an error, or when
// timeout_ms (when not negative) passes first.
int read_byte(int timeout_ms) {
    if (timeout_ms >= 0) {
        pollfd p{0, POLLIN, 0};
        int ready;
        do {
            ready = poll(&p, 1, timeout_ms);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) return -1;
    }
    unsigned char c;
    ssize_t got;
    do {
        got = read(0, &c, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? c : -1;
}

// The rest of a UTF-8 character whose first byte is lead.
void read_utf8_tail(std::string& key, unsigned char lead) {
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    for (int i = 0; i < more; ++i) {
        int c = read_byte(50);
        if (c < 0) return;
        key += static_cast<char>(c);
        if ((c & 0xC0) != 0x80) return;
    }
}

// The bytes of one key from the terminal. A lone Esc is told from the start
// of an escape sequence by the pause behind it.
std::string read_terminal_key() {
    int first = read_byte(-1);
    if (first < 0) return {};
    std::string key(1, static_cast<char>(first));
    if (first != 0x1B) {
        read_utf8_tail(key, static_cast<unsigned char>(first));
        return key;
    }
    int next = read_byte(50);
    if (next < 0) return key;
    key += static_cast<char>(next);
    if (next == '[') {
        int c = read_byte(50);
        if (c == '[') {  // Linux console function keys: ESC [ [ A
            key += '[';
            c = read_byte(50);
            if (c >= 0) key += static_cast<char>(c);
            return key;
        }
        while (c >= 0) {
            key += static_cast<char>(c);
            if (c >= 0x40 && c <= 0x7E) break;
            c = read_byte(50);
        }
    } else if (next == 'O') {
        int c = read_byte(50);
        if (c >= 0) key += static_cast<char>(c);
    } else {
        read_utf8_tail(key, static_cast<unsigned char>(next));
    }
    return key;
}

}  // namespace

std::string_view cp437_glyph(std::uint8_t code) {
    static const std::array<std::string, 256> glyphs = [] {
        std::array<std::string, 256> g;
        for (int i = 0; i < 256; ++i) g[static_cast<std::size_t>(i)] = utf8(CP437[i]);
        return g;
    }();
    return glyphs[code];
}

std::uint8_t cp437_code(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
    for (int i = 1; i < 256; ++i)
        if (CP437[i] == c) return static_cast<std::uint8_t>(i);
    return 0;
}

std::uint8_t pc_key_code(std::string_view key) {
    if (key.empty()) return 0;
    auto first = static_cast<unsigned char>(key[0]);
    if (key.size() == 1) {
        if (first == 0x7F) return 8;  // what terminals send for Backspace
        return first < 0x80 ? first : 0;
    }
    if (first == 0x1B) return 0;
    // One UTF-8 character, strictly formed.
    int more = (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2 : (first & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || key.size() != static_cast<std::size_t>(more) + 1) return 0;
    char32_t c = first & (0x3F >> more);
    for (std::size_t i = 1; i < key.size(); ++i) {
        auto b = static_cast<unsigned char>(key[i]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[more] || c < 0x80) return 0;
    return cp437_code(c);
}

std::uint16_t pc_equipment_list() {
    const char* no_color = std::getenv("NO_COLOR");
    const Terminal& t = terminal();
    bool mono = (no_color && *no_color) || (t.terminfo && t.colours < 8);
    return mono ? EQUIPMENT_MONO_80X25 : EQUIPMENT_COLOUR_80X25;
}

std::span<std::uint8_t, SCREEN_BYTES> pc_screen_memory(std::uint16_t segment) {
    return segment == MONO_SEGMENT ? std::span<std::uint8_t, SCREEN_BYTES>(mono_memory)
                                   : std::span<std::uint8_t, SCREEN_BYTES>(colour_memory);
}

void pc_show_screen(std::uint16_t segment) {
    const Terminal& t = terminal();
    bool monochrome = segment == MONO_SEGMENT;
    auto memory = pc_screen_memory(segment);
    std::string out;
    out.reserve(SCREEN_BYTES * 6);
    bool addressed = t.is_tty && (!t.terminfo || t.cup);
    if (!addressed) out += cursor_to(t, 0, 0);
    for (int row = 0; row < 25; ++row) {
        if (addressed) out += cursor_to(t, row, 0);
        int last_attr = -1;
        bool visible = true;
        std::string look;
        for (int column = 0; column < 80; ++column) {
            std::size_t cell = static_cast<std::size_t>(row * 160 + column * 2);
            std::uint8_t attr = memory[cell + 1];
            if (attr != last_attr) {
                out += attribute_sequence(t, attr, monochrome, visible);
                last_attr = attr;
            }
            out += visible ? cp437_glyph(memory[cell]) : " ";
        }
        out += t.sgr0;
        if (!addressed) out += '\n';
    }
    // Below the image when the terminal has room, else where cls left it.
    if (addressed) out += cursor_to(t, terminal_rows() > 25 ? 25 : 0, 0);
    put(out);
}

void pc_cls() {
    for (auto* memory : {&mono_memory, &colour_memory})
        for (std::size_t i = 0; i < SCREEN_BYTES; i += 2) {
            (*memory)[i] = ' ';
            (*memory)[i + 1] = 0x07;
        }
    put(terminal().clear);
}

void pc_type(std::string_view dos_path) {
    int fd = dos_open_read(dos_path);
    if (fd < 0) {
        std::printf("File not found - %.*s\n", static_cast<int>(dos_path.size()), dos_path.data());
        std::fflush(stdout);
        return;
    }
    char buffer[4096];
    long got;
    while ((got = dos_read(fd, buffer, sizeof buffer)) > 0) {
        auto size = static_cast<std::size_t>(got);
        auto* end = static_cast<char*>(std::memchr(buffer, 0x1A, size));
        std::fwrite(buffer, 1, end ? static_cast<std::size_t>(end - buffer) : size, stdout);
        if (end) break;
    }
    std::fflush(stdout);
    dos_close(fd);
}

void pc_set_cursor_shape(std::uint16_t shape) {
    const Terminal& t = terminal();
    if (shape & 0x2000) {
        install_restore_handlers();
        cursor_hidden = 1;
        put(t.civis);
    } else {
        put(t.cnorm);
        cursor_hidden = 0;
    }
}

std::uint8_t pc_read_key() {
    std::fflush(stdout);
    if (isatty(0) != 1) {
        int c = read_byte(-1);
        return c < 0 ? 0 : static_cast<std::uint8_t>(c);
    }
    RawMode raw;
    return pc_key_code(read_terminal_key());
}
