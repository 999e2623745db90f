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
    interrupted = 0;
    char* line = readline(prompt.c_str());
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

void edit_catch_break() {
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = note_break;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}
