#include <signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/pc.h"
#include "screen/screen_formats.h"
#include "tests/support/run.h"
#include "tests/support/terminal.h"

using testing_support::bin_path;
using testing_support::run;
using testing_support::RunOptions;
using testing_support::TempDir;

namespace {

using Image = std::array<std::uint8_t, IMAGE_SIZE>;

Image blank_image() {
    Image image;
    for (std::size_t i = 0; i < IMAGE_SIZE; i += 2) {
        image[i] = ' ';
        image[i + 1] = 0x07;
    }
    return image;
}

void put_text(Image& image, int x, int y, std::string_view text, std::uint8_t attr) {
    for (unsigned char c : text) {
        std::size_t cell = static_cast<std::size_t>(y * 80 + x++) * 2;
        image[cell] = c;
        image[cell + 1] = attr;
    }
}

std::string dump_of(const Image& image) {
    return std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7) + std::string(image.begin(), image.end()) + "\x1A";
}

std::string ptx_of(const Image& image) {
    std::array<std::uint8_t, PTX_HEADER_SIZE> header;
    build_ptx_header(header);
    std::string file(header.begin(), header.end());
    for (int plane = 0; plane < 2; ++plane) {
        std::array<std::uint8_t, PLANE_SIZE> bytes;
        extract_plane(image, plane, bytes);
        encode_plane(bytes, [&](std::uint8_t value, std::uint8_t count) {
            CodeUnit unit = code_unit(value, count);
            file.append(unit.bytes.begin(), unit.bytes.begin() + unit.size);
            return unit.size;
        });
    }
    return file;
}

// The rows of an image as a terminal shows them, one UTF-8 string each.
std::vector<std::string> rows_of(const Image& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < 25; ++y) {
        std::string row;
        for (int x = 0; x < 80; ++x) row += cp437_glyph(image[static_cast<std::size_t>(y * 80 + x) * 2]);
        rows.push_back(row);
    }
    return rows;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const auto& row : rows) text += row + "\n";
    return text;
}

// Output with its control sequences (ESC [ ... final byte) removed.
std::string text_only(const std::string& out) {
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\033' && i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
            continue;
        }
        text += out[i];
    }
    return text;
}

Image example_image(const TempDir& dir) {
    auto made = run(bin_path("makescreen"), {dir.file("DEMO.BSV")});
    EXPECT_EQ(made.status, 0) << made.err;
    std::string bytes = dir.read("DEMO.BSV");
    EXPECT_EQ(bytes.size(), 4008u);
    Image image{};
    if (bytes.size() >= 4007) std::copy(bytes.begin() + 7, bytes.begin() + 4007, image.begin());
    return image;
}

testing_support::RunResult scrview(const TempDir& dir, const std::vector<std::string>& args,
                                   const std::string& key = "q", std::vector<std::string> extra_env = {}) {
    RunOptions options;
    options.cwd = dir.path();
    options.env = testing_support::base_env();
    options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
    options.input = key;
    return run(bin_path("scrview"), args, options);
}

const std::string CLS = "\033[H\033[2J";
const std::string HIDE = "\033[?25l";
const std::string SHOW = "\033[?25h";

}  // namespace

TEST(Scrview, WithoutExactlyOneArgumentEndsAtOnceUntouched) {
    TempDir dir;
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"a.bsv", "b.bsv"}}) {
        auto r = scrview(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Scrview, ShowsTheExampleDumpAndEndsWithTheKeyCode) {
    TempDir dir;
    Image image = example_image(dir);
    auto r = scrview(dir, {"demo.bsv"}, "q");
    EXPECT_EQ(r.status, 113);
    EXPECT_EQ(r.out.substr(0, CLS.size() + HIDE.size()), CLS + HIDE);
    EXPECT_EQ(r.out.substr(r.out.size() - SHOW.size()), SHOW);
    EXPECT_EQ(text_only(r.out), joined(rows_of(image)));
}

TEST(Scrview, KeyFromInputThatIsNotATerminalIsItsFirstByte) {
    TempDir dir;
    dir.write("pic.bsv", dump_of(blank_image()));
    struct Case {
        std::string input;
        int status;
    } cases[] = {{"", 0}, {"\r", 13}, {"\x1b[A", 27}, {"\xc3\xa9", 0xC3}, {"xyz", 'x'}};
    for (const auto& c : cases) EXPECT_EQ(scrview(dir, {"pic.bsv"}, c.input).status, c.status) << c.input;
}

TEST(Scrview, PackedImageUnderAnyNameIsDecoded) {
    TempDir dir;
    Image image = example_image(dir);
    dir.write("picture.dat", ptx_of(image));
    auto r = scrview(dir, {"picture.dat"}, "\x1b");
    EXPECT_EQ(r.status, 27);
    EXPECT_EQ(text_only(r.out), joined(rows_of(image)));
}

TEST(Scrview, ShortAndDamagedInputsPlaceOnlyWhatWasRead) {
    TempDir dir;
    std::string header = ptx_of(blank_image()).substr(0, PTX_HEADER_SIZE);
    Image hi = blank_image();
    put_text(hi, 0, 0, "HI", 0x07);
    Image five = blank_image();
    put_text(five, 0, 0, "AAAAA", 0x07);
    Image b000 = blank_image();
    put_text(b000, 10, 3, "MONO SEGMENT", 0x0F);
    std::string b000_dump = dump_of(b000);
    b000_dump[2] = '\xB0';
    // clang-format off
    struct Case {
        const char* name;
        std::string bytes;
        Image shown;
    } cases[] = {
        {"empty.ptx", header, blank_image()},
        {"five.ptx", header + "\xC5" "A", five},
        {"cut.ptx", header + "\xC5", blank_image()},  // run introducer without its value
        {"long.ptx", header + std::string(4100, 'A'), [] {
             Image all = blank_image();
             for (std::size_t i = 0; i < IMAGE_SIZE; ++i) all[i] = 'A';
             return all;
         }()},
        {"short.bsv", std::string("\xFD\x00\xB8\x00\x00\xA0\x0F" "H\x07I", 10), hi},
        {"header.bsv", std::string("\xFD\x00", 2), blank_image()},
        {"b000.bsv", b000_dump, b000},
    };
    // clang-format on
    for (const auto& c : cases) {
        dir.write(c.name, c.bytes);
        auto r = scrview(dir, {c.name});
        EXPECT_EQ(r.status, 113) << c.name;
        EXPECT_EQ(text_only(r.out), joined(rows_of(c.shown))) << c.name;
    }
}

TEST(Scrview, AttributesInColourAndOnAMonochromeDisplay) {
    TempDir dir;
    Image image = blank_image();
    put_text(image, 0, 0, "R", 0x70);
    put_text(image, 1, 0, "U", 0x01);
    put_text(image, 2, 0, "B", 0x0F);
    put_text(image, 3, 0, "X", 0x00);
    put_text(image, 4, 0, "K", 0x87);
    put_text(image, 5, 0, "Y", 0x1E);
    dir.write("attrs.bsv", dump_of(image));

    auto colour = scrview(dir, {"attrs.bsv"});
    for (const char* look : {"\033[0;30;47mR", "\033[0;34;40mU", "\033[0;1;37;40mB", "\033[0;30;40mX",
                             "\033[0;5;37;40mK", "\033[0;1;33;44mY"})
        EXPECT_NE(colour.out.find(look), std::string::npos) << look;

    auto mono = scrview(dir, {"attrs.bsv"}, "q", {"NO_COLOR=1"});
    EXPECT_EQ(mono.status, 113);
    for (const char* look : {"\033[0;7mR", "\033[0;4mU", "\033[0;1mB", "\033[0m ", "\033[0;5mK", "\033[0;1mY"})
        EXPECT_NE(mono.out.find(look), std::string::npos) << look;
    EXPECT_EQ(mono.out.find(";3"), std::string::npos) << "no colours on a monochrome display";
    EXPECT_EQ(mono.out.find("X"), std::string::npos) << "black on black is invisible";
}

TEST(Scrview, OtherFilesAreTypedOnAClearedScreen) {
    TempDir dir;
    dir.write("notes.txt", "hello\r\nworld\x1Anot shown");
    dir.write("escapes.txt", "\x1b]0;title\x07\x1b[2J\x9b");
    dir.write("title.ptx", ptx_of(blank_image()));
    dir.mkdir("folder");
    struct Case {
        const char* name;
        std::string shown;
    } cases[] = {
        {"notes.txt", "hello\r\nworld"},
        {"escapes.txt", "\x1b]0;title\x07\x1b[2J\x9b"},
        {"NOTES.TXT", "hello\r\nworld"},
        {"TITLE", "File not found - TITLE\n"},
        {"missing.bsv", "File not found - missing.bsv\n"},
        {"folder", "File not found - folder\n"},
    };
    for (const auto& c : cases) {
        auto r = scrview(dir, {c.name}, "\r");
        EXPECT_EQ(r.status, 13) << c.name;
        EXPECT_EQ(r.out, CLS + HIDE + c.shown + SHOW) << c.name;
    }
}

// On a terminal, TYPE draws control bytes as their glyphs, so neither a
// file nor a file name can send the terminal a sequence; BEL, BS, TAB, LF
// and CR still act.
TEST(Scrview, TypeOnATerminalShowsControlBytesAsGlyphs) {
    TempDir dir;
    dir.write("escapes.txt", std::string("a\x1b]0;owned\x07|\x1b[2J\x9b\x01\x7f\x00\tb\x08\r\nz\x1a"
                                         "after",
                                         31));
    const std::string esc = std::string(cp437_glyph(0x1B));
    struct Case {
        std::string name;
        std::string shown;
    } cases[] = {
        {"escapes.txt", "a" + esc + "]0;owned\x07|" + esc + "[2J" + std::string(cp437_glyph(0x9B)) +
                            std::string(cp437_glyph(0x01)) + std::string(cp437_glyph(0x7F)) + " \tb\x08\r\r\nz"},
        {"x\x1b]2;t\x07.txt", "File not found - x" + esc + "]2;t\x07.txt\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.cwd = dir.path();
        options.env = testing_support::base_env();
        testing_support::TerminalRun view(bin_path("scrview"), {c.name}, options);
        ASSERT_TRUE(view.wait_for_output(CLS + HIDE + c.shown));
        // A key typed before raw mode would be echoed into the output.
        ASSERT_TRUE(view.wait_for_raw_mode());
        view.type("q");
        EXPECT_EQ(view.finish(), 113);
        EXPECT_EQ(view.output(), CLS + HIDE + c.shown + SHOW);
    }
}

// Whatever catchable signal ends the viewer while it waits for a key, the
// terminal gets its modes and its cursor back first.
TEST(Scrview, EndingSignalGivesTheTerminalBack) {
    TempDir dir;
    dir.write("pic.bsv", dump_of(blank_image()));
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGRTMIN}) {
        SCOPED_TRACE(sig);
        RunOptions options;
        options.cwd = dir.path();
        options.env = testing_support::base_env();
        testing_support::TerminalRun view(bin_path("scrview"), {"pic.bsv"}, options);
        ASSERT_TRUE(view.wait_for_raw_mode());
        view.signal(sig);
        EXPECT_EQ(view.finish(), 128 + sig);
        EXPECT_TRUE(testing_support::same_attributes(view.attributes(), view.initial_attributes()));
        const std::string& out = view.output();
        EXPECT_TRUE(out.size() >= SHOW.size() && out.substr(out.size() - SHOW.size()) == SHOW) << "cursor shown";
    }
}

// The viewer in a real terminal: tmux runs a shell in a detached 100x30
// window; keys go in with send-keys, the screen comes back with capture-pane.
class ScrviewTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        RunOptions o;
        o.env = testing_support::base_env();
        auto found = run("/bin/sh", {"-c", "command -v tmux"}, o);
        if (found.status != 0 || found.out.empty()) GTEST_SKIP() << "tmux is not installed";
        tmux_path_ = found.out.substr(0, found.out.find('\n'));
        image_ = example_image(dir_);
        auto r = tmux({"new-session", "-d", "-s", "view", "-x", "100", "-y", "30", "-c", dir_.path(), "/bin/sh"});
        ASSERT_EQ(r.status, 0) << r.err;
        started_ = true;
    }
    void TearDown() override {
        if (started_) tmux({"kill-server"});
    }

    testing_support::RunResult tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"-u", "-S", dir_.file("tmux.socket"), "-f", "/dev/null"});
        RunOptions o;
        o.env = testing_support::base_env();
        return run(tmux_path_, args, o);
    }

    std::vector<std::string> screen() {
        std::vector<std::string> rows;
        std::string text = tmux({"capture-pane", "-p", "-t", "view"}).out;
        std::size_t start = 0, end;
        while ((end = text.find('\n', start)) != std::string::npos) {
            rows.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return rows;
    }

    bool cursor_visible() { return tmux({"display-message", "-p", "-t", "view", "#{cursor_flag}"}).out == "1\n"; }

    // The shell waits on an empty command line. A line typed before then is
    // echoed ahead of the prompt, and its output lands behind the prompt.
    bool at_prompt() {
        std::string where = tmux({"display-message", "-p", "-t", "view", "#{cursor_x} #{cursor_y}"}).out;
        int x = -1, y = -1;
        if (std::sscanf(where.c_str(), "%d %d", &x, &y) != 2 || x != 2) return false;
        auto rows = screen();
        if (y < 0 || static_cast<std::size_t>(y) >= rows.size()) return false;
        std::string row = trimmed(rows[y]);
        return row == "$" || row == "#";
    }

    // Types line and Enter at the shell's prompt.
    void command(const std::string& line) {
        EXPECT_TRUE(wait_for([&] { return at_prompt(); })) << "no prompt for " << line;
        tmux({"send-keys", "-t", "view", line, "Enter"});
    }

    // Polls until ready() holds, for at most ten seconds.
    template <typename Ready>
    bool wait_for(Ready ready) {
        for (int i = 0; i < 200; ++i) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    // Runs scrview on the example dump, presses key (or, when key is empty,
    // ends it with SIGTERM), and returns the status line the shell printed.
    std::string view_and_press(const std::string& key, bool check_screen = false) {
        tmux({"send-keys", "-t", "view",
              "printf '\\033[H\\033[2J'; stty -g >tty.before; sh -c 'echo $$ >scrview.pid; exec " +
                  bin_path("scrview") +
                  " DEMO.BSV'; echo status=$?; stty -g >tty.after;"
                  " cmp -s tty.before tty.after && echo tty=same || echo tty=changed",
              "Enter"});
        const std::string title = rows_of(image_)[2];
        bool shown = wait_for([&] {
            auto rows = screen();
            return !cursor_visible() && rows.size() > 2 && trimmed(rows[2]) == trimmed(title);
        });
        EXPECT_TRUE(shown) << "the image did not appear";
        if (!shown) return {};
        if (check_screen) {
            auto rows = screen();
            auto expected = rows_of(image_);
            for (std::size_t y = 0; y < 25 && y < rows.size(); ++y)
                EXPECT_EQ(trimmed(rows[y]), trimmed(expected[y])) << "row " << y;
            EXPECT_FALSE(cursor_visible()) << "cursor hidden while the key is awaited";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (key.empty())
            kill(std::stoi(dir_.read("scrview.pid")), SIGTERM);
        else
            tmux({"send-keys", "-t", "view", key});
        std::string result;
        wait_for([&] {
            for (const auto& row : screen())
                if (row.rfind("status=", 0) == 0) result = row;
            return !result.empty();
        });
        bool same = false;
        wait_for([&] {
            for (const auto& row : screen()) {
                if (row == "tty=same") same = true;
                if (row == "tty=same" || row == "tty=changed") return true;
            }
            return false;
        });
        EXPECT_TRUE(same) << "terminal modes not restored";
        EXPECT_TRUE(cursor_visible());
        return result;
    }

    TempDir dir_;
    std::string tmux_path_;
    Image image_{};
    bool started_ = false;
};

TEST_F(ScrviewTerminal, ShowsTheImageAndReportsTheKey) {
    EXPECT_EQ(view_and_press("q", true), "status=113");
    struct Case {
        const char* key;
        const char* result;
    } cases[] = {{"Down", "status=0"},    {"F1", "status=0"},     {"Enter", "status=13"},
                 {"Escape", "status=27"}, {"BSpace", "status=8"}, {"é", "status=130"}};
    for (const auto& c : cases) EXPECT_EQ(view_and_press(c.key), c.result) << c.key;
}

TEST_F(ScrviewTerminal, TerminalIsRestoredWhenEndedBySignal) {
    EXPECT_EQ(view_and_press(""), "status=" + std::to_string(128 + SIGTERM));
}

// A stop gives the terminal back (modes and cursor) for as long as the
// viewer is stopped; when it continues, it takes the terminal up again and
// reads keys raw.
TEST_F(ScrviewTerminal, StopGivesTheTerminalBackAndContinueTakesItUpAgain) {
    auto shown = [&](const std::string& line) {
        return wait_for([&] {
            for (const auto& row : screen())
                if (row == line) return true;
            return false;
        });
    };
    command("printf '\\033[H\\033[2J'; stty -g >tty.before");
    command("sh -c 'echo $$ >scrview.pid; exec " + bin_path("scrview") + " DEMO.BSV'");
    const std::string title = trimmed(rows_of(image_)[2]);
    ASSERT_TRUE(wait_for([&] {
        auto rows = screen();
        return !cursor_visible() && rows.size() > 2 && trimmed(rows[2]) == title;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    kill(std::stoi(dir_.read("scrview.pid")), SIGTSTP);
    EXPECT_TRUE(wait_for([&] { return cursor_visible(); })) << "cursor shown while stopped";
    command("stty -g >tty.stopped; cmp -s tty.before tty.stopped && echo stopped=same || echo stopped=changed");
    EXPECT_TRUE(shown("stopped=same"));

    command("fg");
    EXPECT_TRUE(wait_for([&] { return !cursor_visible(); })) << "cursor hidden again";
    tmux({"send-keys", "-t", "view", "q"});
    EXPECT_TRUE(wait_for([&] { return cursor_visible(); })) << "a key ends the viewer without Enter";
    command("echo status=$?; stty -g >tty.after; cmp -s tty.before tty.after && echo tty=same || echo tty=changed");
    EXPECT_TRUE(shown("status=113"));
    EXPECT_TRUE(shown("tty=same"));
}

#ifdef SCREEN_DEMO
TEST(ScreenDemo, RunsEveryToolOnTheExampleScreen) {
    TempDir dir;
    RunOptions options;
    options.env = testing_support::base_env();
    auto r = run("/bin/sh", {SCREEN_DEMO, std::string(BIN_DIR) + "/..", dir.path()}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"DEMO.BSV", "DEMO.INC", "DEMO.PTX", "DEMO.TXT", "DEMO.png"}));
    EXPECT_NE(r.out.find("scrview ended with status 113"), std::string::npos) << r.out;
    Image image = example_image(dir);
    EXPECT_NE(text_only(r.out).find(joined(rows_of(image))), std::string::npos);
}
#endif
