// The interactive prompt on a pseudo-terminal: line editing comes from the
// editing library, the prompt and the commands from doscmd.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "doscmd/prompt.h"
#include "tests/support/run.h"
#include "tests/support/terminal.h"

namespace {

TEST(ExpandPrompt, DollarCodesInEitherCase) {
    // Tuesday, 5 January 1988, 9:05:41.27 in the morning.
    const PromptFacts facts{"C:\\SRC\\DOS", {1988, 1, 5, 2, 9, 5, 41, 27}, "doscmd version 9 (DOS 3.30 commands)"};
    struct Case {
        const char* codes;
        const char* text;
    } cases[] = {
        {"$p$g", "C:\\SRC\\DOS>"},
        {"$P$G", "C:\\SRC\\DOS>"},
        {"$n$g", "C>"},
        {"$d", "Tue  1-05-1988"},
        {"$t", " 9:05:41.27"},
        {"$v", "doscmd version 9 (DOS 3.30 commands)"},
        {"$l$b$q$$", "<|=$"},
        {"ab$hc", "ab\b \bc"},
        {"$e[1m$E[0m", "\x1b[1m\x1b[0m"},
        {"line$_next", "line\nnext"},
        {"a$xb$", "ab"},
        {"$", ""},
        {"", ""},
        {"plain > text ", "plain > text "},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_prompt(c.codes, facts), c.text) << c.codes;
    EXPECT_EQ(expand_prompt("$d$t", {"C:\\", {2043, 12, 31, 4, 23, 59, 58, 99}, ""}), "Thu 12-31-204323:59:58.99");
}

// Where a session at the prompt runs: a work directory, and a state
// directory of its own for the history.
class Place {
public:
    const testing_support::TempDir& work() const { return work_; }
    const testing_support::TempDir& state() const { return state_; }

    // The work directory as DOS shows it.
    std::string shown() const {
        std::string s = "C:" + std::filesystem::canonical(work_.path()).string();
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }

    // The environment of a session: PATH, HOME, TERM, LANG and the state
    // directory, then extra (whose entries come first when a name repeats).
    std::vector<std::string> env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> e = extra;
        for (std::string entry : {"PATH=" + work_.file("bin") + ":/usr/bin:/bin", std::string("HOME=/nonexistent"),
                                  std::string("TERM=dumb"), std::string("LANG=C"), "XDG_STATE_HOME=" + state_.path()}) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(e.begin(), e.end(), [&](const std::string& x) { return x.starts_with(name); }))
                e.push_back(entry);
        }
        std::erase_if(e, [](const std::string& x) { return x.back() == '='; });
        return e;
    }

    std::string history_file() const { return state_.file("dostools/doscmd_history"); }

private:
    testing_support::TempDir work_;
    testing_support::TempDir state_;
};

// doscmd with a terminal of its own; what it writes is collected as it
// comes, and waited for with a generous deadline.
class Terminal {
public:
    Terminal(const std::string& cwd, const std::vector<std::string>& env) : run_(start(cwd, env)) {}

    void type(const std::string& keys) { run_.type(keys); }

    // True once text has appeared behind what earlier waits consumed.
    bool wait_for(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            std::size_t at = run_.output().find(text, consumed_);
            if (at != std::string::npos) {
                consumed_ = at + text.size();
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The same for a prompt, and then for the editor to take keys: it shows
    // the prompt before it puts the terminal in raw mode, and keys typed in
    // between would be echoed by the terminal as well.
    bool wait_for_prompt(const std::string& text) { return wait_for(text) && run_.wait_for_raw_mode(); }

    // Waits for the end: the exit status, or 128 + signal number.
    int status() { return run_.finish(); }

    const std::string& seen() { return run_.output(); }

private:
    static testing_support::TerminalRun start(const std::string& cwd, const std::vector<std::string>& env) {
        testing_support::RunOptions options;
        options.cwd = cwd;
        options.env = env;
        return testing_support::TerminalRun(testing_support::bin_path("doscmd"), {}, options);
    }

    testing_support::TerminalRun run_;
    std::size_t consumed_ = 0;
};

TEST(Prompt, RunsCommandsShowsTheDirectoryAndExits) {
    Place place;
    place.work().mkdir("sub");
    std::string shown = place.shown();

    Terminal t(place.work().path(), place.env());
    ASSERT_TRUE(t.wait_for_prompt(shown + ">")) << t.seen();
    t.type("echo hello\r");
    ASSERT_TRUE(t.wait_for("hello\r\n")) << t.seen();
    ASSERT_TRUE(t.wait_for_prompt(shown + ">")) << t.seen();
    t.type("cd sub\r");
    ASSERT_TRUE(t.wait_for_prompt(shown + "\\sub>")) << t.seen();
    t.type("fail\r");
    ASSERT_TRUE(t.wait_for("Bad command or file name")) << t.seen();
    ASSERT_TRUE(t.wait_for_prompt(shown + "\\sub>")) << t.seen();
    t.type("exit\r");
    EXPECT_EQ(t.status(), 1) << "the status of the last command";
}

// The lines typed are kept in the user's state directory and come back, as
// history (Ctrl-P), in the next session.
TEST(Prompt, HistoryComesBackInTheNextSession) {
    Place place;
    {
        Terminal t(place.work().path(), place.env());
        ASSERT_TRUE(t.wait_for_prompt(place.shown() + ">")) << t.seen();
        t.type("echo remembered\r");
        ASSERT_TRUE(t.wait_for_prompt("remembered\r\n\r\n" + place.shown() + ">")) << t.seen();
        t.type("exit\r");
        EXPECT_EQ(t.status(), 0);
    }
    EXPECT_EQ(place.state().read("dostools/doscmd_history"), "echo remembered\nexit\n");
    struct stat st;
    ASSERT_EQ(stat(place.history_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the user's alone";
    ASSERT_EQ(stat(place.state().file("dostools").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Terminal t(place.work().path(), place.env());
    ASSERT_TRUE(t.wait_for_prompt(place.shown() + ">")) << t.seen();
    t.type("\x10\x10\r");
    ASSERT_TRUE(t.wait_for_prompt("echo remembered\r\nremembered\r\n\r\n" + place.shown() + ">")) << t.seen();
    t.type("exit\r");
    EXPECT_EQ(t.status(), 0);
    EXPECT_EQ(place.state().read("dostools/doscmd_history"), "echo remembered\nexit\necho remembered\nexit\n");
}

// The state directory: XDG_STATE_HOME when it is an absolute path, else
// ~/.local/state; directories missing are made.
TEST(Prompt, HistoryGoesToTheStateDirectory) {
    Place place;
    const std::string home = place.state().path();
    struct Case {
        std::vector<std::string> env;
        std::string file;
    } cases[] = {
        {{"XDG_STATE_HOME=" + home + "/deeper/state"}, "deeper/state/dostools/doscmd_history"},
        {{"XDG_STATE_HOME=", "HOME=" + home}, ".local/state/dostools/doscmd_history"},
        {{"XDG_STATE_HOME=relative", "HOME=" + home + "/h"}, "h/.local/state/dostools/doscmd_history"},
    };
    for (const Case& c : cases) {
        Terminal t(place.work().path(), place.env(c.env));
        ASSERT_TRUE(t.wait_for_prompt(place.shown() + ">")) << t.seen();
        t.type("exit\r");
        EXPECT_EQ(t.status(), 0);
        EXPECT_EQ(place.state().read(c.file), "exit\n") << c.file;
    }
    EXPECT_FALSE(place.work().exists("relative"));
}

// Where the history cannot be kept, the session is the same, word for word,
// and nothing is made.
TEST(Prompt, WithoutAWritableStateDirectoryNothingIsSaid) {
    Place place;
    place.state().write("file", "not a directory");
    auto session = [&](const std::vector<std::string>& env) {
        Terminal t(place.work().path(), place.env(env));
        EXPECT_TRUE(t.wait_for_prompt(place.shown() + ">")) << t.seen();
        t.type("echo one\r");
        EXPECT_TRUE(t.wait_for_prompt("one\r\n\r\n" + place.shown() + ">")) << t.seen();
        t.type("\x10\r");
        EXPECT_TRUE(t.wait_for_prompt("one\r\n\r\n" + place.shown() + ">")) << "the session's history: " << t.seen();
        t.type("exit\r");
        EXPECT_EQ(t.status(), 0);
        return t.seen();
    };
    std::string kept = session({});
    for (const std::string& state : {place.state().file("file"), place.state().file("file/below")}) {
        EXPECT_EQ(session({"XDG_STATE_HOME=" + state}), kept) << state;
        EXPECT_EQ(place.state().read("file"), "not a directory");
    }
    EXPECT_EQ(session({"XDG_STATE_HOME=", "HOME="}), kept) << "no home at all";
}

// The file keeps the newest lines only, and no line longer than a line
// can usefully be.
TEST(Prompt, HistoryFileIsBounded) {
    Place place;
    std::string lines;
    for (int i = 1; i <= 1200; ++i) lines += "echo " + std::to_string(i) + "\n";
    place.state().write("dostools/doscmd_history", lines);
    Terminal t(place.work().path(), place.env());
    ASSERT_TRUE(t.wait_for_prompt(place.shown() + ">")) << t.seen();
    t.type("\x10\r");
    ASSERT_TRUE(t.wait_for_prompt("1200\r\n\r\n" + place.shown() + ">")) << t.seen();
    t.type("echo " + std::string(1100, 'x') + "\r");
    ASSERT_TRUE(t.wait_for_prompt("xxx\r\n\r\n" + place.shown() + ">")) << t.seen();
    t.type("exit\r");
    EXPECT_EQ(t.status(), 0);
    std::string expected;
    for (int i = 201; i <= 1200; ++i) expected += "echo " + std::to_string(i) + "\n";
    EXPECT_EQ(place.state().read("dostools/doscmd_history"), expected + "echo 1200\nexit\n");
}

// Tab completes a name through the DOS view: in either case, among names
// with a DOS shape, directories with a '\' behind; several are listed.
TEST(Prompt, TabCompletesNamesThroughTheDosView) {
    Place place;
    place.work().write("main.c", "int main;\n");
    place.work().write("make.bat", "@echo made\n");
    place.work().write("mainly.txt.bak", "backup\n");
    place.work().write(".mainrc", "hidden\n");
    place.work().write("Sub/inner.h", "inner\n");
    Terminal t(place.work().path(), place.env());
    ASSERT_TRUE(t.wait_for_prompt(place.shown() + ">")) << t.seen();
    t.type("type MAIN\t");
    ASSERT_TRUE(t.wait_for("main.c ")) << t.seen();
    t.type("\r");
    ASSERT_TRUE(t.wait_for_prompt("int main;\r\n\r\n" + place.shown() + ">")) << t.seen();
    t.type("type s\t");
    ASSERT_TRUE(t.wait_for("Sub\\")) << t.seen();
    t.type("IN\t\r");
    ASSERT_TRUE(t.wait_for_prompt("Sub\\inner.h \r\ninner\r\n\r\n" + place.shown() + ">")) << t.seen();
    t.type("type ma\t");
    ASSERT_TRUE(t.wait_for("main.c    make.bat\r\n")) << t.seen();
    t.type("k\t\r");
    ASSERT_TRUE(t.wait_for_prompt("make.bat \r\n@echo made\r\n\r\n" + place.shown() + ">")) << t.seen();
    t.type("type mainl\t\r");
    ASSERT_TRUE(t.wait_for_prompt("File not found - mainl\r\n\r\n" + place.shown() + ">"))
        << "no DOS shape, no completion: " << t.seen();
    t.type("exit\r");
    EXPECT_EQ(t.status(), 1);
}

// PROMPT changes the prompt at once; line ends, escape sequences and
// backspaces in it show as the terminal would show them.
TEST(Prompt, PromptCommandChangesThePrompt) {
    Place place;
    Terminal t(place.work().path(), place.env());
    ASSERT_TRUE(t.wait_for_prompt(place.shown() + ">")) << t.seen();
    t.type("prompt $n$g\r");
    ASSERT_TRUE(t.wait_for_prompt("\r\nC>")) << t.seen();
    t.type("prompt $p$_$e[1m$n$h$hX$g\r");
    ASSERT_TRUE(t.wait_for_prompt(place.shown() + "\r\n\x1b[1mX>")) << t.seen();
    t.type("prompt\r");
    ASSERT_TRUE(t.wait_for_prompt("\r\n" + place.shown() + ">")) << t.seen();
    t.type("exit\r");
    EXPECT_EQ(t.status(), 0);
}

// Ctrl-C while a batch file loops ends every batch file running, whether
// or not a program runs (and whatever the program makes of the break); the
// prompt comes back with its echo state.
TEST(Prompt, BreakEndsBatchLoops) {
    struct Case {
        const char* name;
        const char* typed;
    } cases[] = {
        {"goto_loop", "loop\r"},
        {"called_loop", "outer\r"},
        {"loop_with_a_program", "progloop\r"},
        {"loop_with_a_program_that_goes_on", "goeson\r"},
        {"for_over_a_loop", "for %x in (1 2) do loop\r"},
    };
    for (const Case& c : cases) {
        Place place;
        place.work().write("loop.bat", "@echo off\n:top\ngoto top\n");
        place.work().write("outer.bat", "@echo off\ncall loop\necho never\n");
        place.work().write("progloop.bat", "@echo off\n:top\ntrue\ngoto top\n");
        place.work().write("goeson.bat", "@echo off\n:top\nslow\ngoto top\n");
        place.work().write_executable("bin/slow", "#!/bin/sh\ntrap 'exit 0' INT\nsleep 0.2 & wait\n");
        Terminal t(place.work().path(), place.env());
        ASSERT_TRUE(t.wait_for_prompt(place.shown() + ">")) << c.name << t.seen();
        t.type(c.typed);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        t.type("\x03");
        ASSERT_TRUE(t.wait_for_prompt("\r\n" + place.shown() + ">")) << c.name << ": " << t.seen();
        t.type("echo back\r");
        ASSERT_TRUE(t.wait_for_prompt("\r\nback\r\n\r\n" + place.shown() + ">")) << c.name << ": " << t.seen();
        t.type("exit\r");
        EXPECT_NE(t.status(), -1);
        EXPECT_EQ(t.seen().find("never"), std::string::npos) << c.name;
    }
}

}  // namespace
