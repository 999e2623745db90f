// End-to-end test support for programs that need a terminal: the program
// runs on a pseudo-terminal of its own (standard input, output and error, and
// its controlling terminal), which the test reads, types into and inspects.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run.h"

namespace testing_support {

class TerminalRun {
public:
    // Starts program with args in options.cwd with options.env (input and
    // timeout are not used); failures to start are test failures.
    TerminalRun(const std::string& program, const std::vector<std::string>& args, const RunOptions& options);
    ~TerminalRun();  // a program still running is killed
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Reads the program's output until it holds text, for at most 20 seconds.
    bool wait_for_output(std::string_view text);
    // Everything the program has written so far.
    const std::string& output();
    // Input as typed on the keyboard.
    void type(std::string_view keys);
    void signal(int sig);
    // Waits (at most 20 seconds) for the end: exit status, or 128 + signal number.
    int finish();
    // The terminal's attributes as they are now, and as they were before the
    // program started.
    termios attributes() const;
    const termios& initial_attributes() const { return initial_; }
    // Waits (at most 20 seconds) until the program has put the terminal in
    // raw mode (no canonical input).
    bool wait_for_raw_mode() const;
    pid_t pid() const { return pid_; }

private:
    void read_available(int timeout_ms);

    int master_ = -1;
    int slave_ = -1;  // kept open for the attributes, and so that reads never fail
    pid_t pid_ = -1;
    std::string output_;
    termios initial_{};
};

// Two sets of terminal attributes are the same modes, flags and control characters.
bool same_attributes(const termios& a, const termios& b);

}  // namespace testing_support
