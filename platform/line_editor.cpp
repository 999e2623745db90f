#include "platform/line_editor.h"

#include <cstdlib>
#include <cstdio>

#include <editline/readline.h>

std::optional<std::string> edit_line(const std::string& prompt) {
    char* line = readline(prompt.c_str());
    if (!line) return std::nullopt;
    std::string text = line;
    std::free(line);
    if (!text.empty()) add_history(text.c_str());
    return text;
}
