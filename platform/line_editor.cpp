#include "platform/line_editor.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include <editline/readline.h>

namespace {

volatile sig_atomic_t interrupted = 0;

void note_break(int) { interrupted = 1; }

}  // namespace

std::optional<std::string> edit_line(const std::string& prompt) {
    // A break ends the wait for the line: a handler that does not restart
    // the read, for as long as the line is typed.
    interrupted = 0;
    struct sigaction cancel {}, saved {};
    cancel.sa_handler = note_break;
    sigemptyset(&cancel.sa_mask);
    sigaction(SIGINT, nullptr, &saved);
    bool catching = saved.sa_handler != SIG_IGN;
    if (catching) sigaction(SIGINT, &cancel, nullptr);
    char* line = readline(prompt.c_str());
    if (catching) sigaction(SIGINT, &saved, nullptr);
    if (!line) {
        if (!interrupted) return std::nullopt;
        // The editor gives up its line on the interruption: show where it
        // ended, as DOS does, and begin a new one.
        std::fputs("^C\n", stdout);
        return std::string();
    }
    std::string text = line;
    std::free(line);
    if (!text.empty()) add_history(text.c_str());
    return text;
}
