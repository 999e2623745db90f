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

#include "platform/cell_look.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/internal/signals.h"

// term.h defines macros with common names (lines, columns...): keep it last.
#include <term.h>

namespace {

// CGA colour numbers (blue = 1, green = 2, red = 4) to ECMA-48 colour numbers
// (red = 1, green = 2, blue = 4).
constexpr int ANSI_OF_CGA[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The CGA palette in the 256-colour cube: brown stays brown, and the light
// colours keep their 0x55 tint.
constexpr int XTERM256_OF_CGA[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// The output terminal's sequences; an empty string where it has none.
struct Terminal {
    bool is_tty = false;
    bool terminfo = false;
    int colours = 8;
    std::string clear, civis, cnorm, sgr0, bold, underline, reverse, blink;
    const char* cup = nullptr;  // terminfo parameterized strings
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

// The look in one ECMA-48 SGR sequence, for terminals terminfo does not
// know: 8 colours, the intense foreground as bold.
std::string ansi_sequence(const CellLook& look) {
    std::string s = "\033[0";
    if (look.blink) s += ";5";
    if (look.reverse) s += ";7";
    if (look.underline) s += ";4";
    if (look.bold) s += ";1";
    if (look.foreground >= 0) {
        if (look.foreground & 8) s += ";1";
        s += ";3" + std::to_string(ANSI_OF_CGA[look.foreground & 7]) + ";4" +
             std::to_string(ANSI_OF_CGA[look.background]);
    }
    return s + "m";
}

// The sequence that sets a look from a reset state, with as many colours
// as the terminal has.
std::string look_sequence(const Terminal& t, const CellLook& look) {
    if (!t.terminfo) return ansi_sequence(look);
    std::string s = t.sgr0;
    if (look.blink) s += t.blink;
    if (look.reverse) s += t.reverse;
    if (look.underline) s += t.underline;
    if (look.bold) s += t.bold;
    if (look.foreground < 0) return s;
    int fg = look.foreground, bg = look.background;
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
    write_standard_output(s);
    flush_standard_output();
}

int terminal_rows() {
    winsize ws{};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
    return 0;
}

std::array<std::uint8_t, SCREEN_BYTES> mono_memory, colour_memory;

// Terminal state to give back when a signal ends or stops the program, as
// well as on the way out, and to take up again when it continues.
termios saved_mode;
termios raw_mode;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t cursor_hidden = 0;

// A terminal sequence kept where a signal handler can write it.
struct Sequence {
    char bytes[64];
    std::size_t length = 0;
    void set(const std::string& s) {
        length = std::min(s.size(), sizeof bytes);
        std::memcpy(bytes, s.data(), length);
    }
    void write_out() const {
        if (length == 0) return;
        ssize_t ignored = write(1, bytes, length);
        (void)ignored;
    }
};
Sequence show_cursor, hide_cursor;
bool handlers_installed = false;

void restore_terminal(int) {
    if (raw_active) tcsetattr(0, TCSANOW, &saved_mode);
    if (cursor_hidden) show_cursor.write_out();
}

void resume_terminal(int) {
    if (raw_active) tcsetattr(0, TCSANOW, &raw_mode);
    if (cursor_hidden) hide_cursor.write_out();
}

// The terminal is given back when a signal ends the program, and for as
// long as a stop lasts.
void install_restore_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    show_cursor.set(terminal().cnorm);
    hide_cursor.set(terminal().civis);
    clean_up_on(all_ending_signals(), restore_terminal);
    give_back_on_stop(restore_terminal, resume_terminal);
}

// Raw mode of the terminal on standard input for as long as it lives.
class RawMode {
public:
    RawMode() {
        if (tcgetattr(0, &saved_mode) != 0) return;
        install_restore_handlers();
        raw_mode = saved_mode;
        raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
        raw_mode.c_cc[VMIN] = 1;
        raw_mode.c_cc[VTIME] = 0;
        // TCSANOW keeps keys typed ahead, as the BIOS keyboard buffer does.
        raw_active = 1;
        if (tcsetattr(0, TCSANOW, &raw_mode) != 0) raw_active = 0;
    }
    ~RawMode() {
        // Not taken up again halfway by a continue.
        SignalsHeld held(stop_and_continue_signals());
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
        CellLook look;
        for (int column = 0; column < 80; ++column) {
            std::size_t cell = static_cast<std::size_t>(row * 160 + column * 2);
            std::uint8_t attr = memory[cell + 1];
            if (attr != last_attr) {
                look = cell_look(attr, monochrome);
                out += look_sequence(t, look);
                last_attr = attr;
            }
            out += look.visible ? cp437_glyph(memory[cell]) : " ";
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

void pc_set_cursor_shape(std::uint16_t shape) {
    const Terminal& t = terminal();
    if (shape & 0x2000) {
        install_restore_handlers();
        cursor_hidden = 1;
        put(t.civis);
    } else {
        // Not taken up again halfway by a continue.
        SignalsHeld held(stop_and_continue_signals());
        put(t.cnorm);
        cursor_hidden = 0;
    }
}

std::uint8_t pc_read_key() {
    flush_standard_output();
    if (isatty(0) != 1) {
        int c = read_byte(-1);
        return c < 0 ? 0 : static_cast<std::uint8_t>(c);
    }
    RawMode raw;
    return pc_key_code(read_terminal_key());
}
