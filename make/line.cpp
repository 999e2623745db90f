#include "make/line.h"

#include <cstdio>

#include "make/dos.h"
#include "platform/ascii.h"

namespace {

std::size_t skip_blanks(std::string_view text, std::size_t at) {
    while (at < text.size() && ascii_blank(text[at])) ++at;
    return at;
}

std::size_t word_end(std::string_view text, std::size_t at) {
    while (at < text.size() && !ascii_blank(text[at])) ++at;
    return at;
}

}  // namespace

Arguments split_arguments(std::string_view args) {
    Arguments result;
    bool input_done = false;
    bool output_done = false;
    for (std::size_t at = skip_blanks(args, 0); at < args.size(); at = skip_blanks(args, at)) {
        const bool input = args[at] == '<' && !input_done;
        const bool output = args[at] == '>' && !output_done;
        if (input || output) {
            RedirectKind kind = input ? RedirectKind::INPUT : RedirectKind::REPLACE;
            std::size_t name = at + 1;
            if (output && name < args.size() && args[name] == '>') {
                kind = RedirectKind::APPEND;
                ++name;
            }
            // The rest of the word, or, when that is empty, the next word.
            if (name == args.size() || ascii_blank(args[name])) name = skip_blanks(args, name);
            at = word_end(args, name);
            result.redirections.push_back({kind, std::string(args.substr(name, at - name))});
            (input ? input_done : output_done) = true;
            continue;
        }
        const std::size_t end = word_end(args, at);
        result.text += ' ';
        result.text.append(args.substr(at, end - at));
        at = end;
    }
    return result;
}

CommandLine prepare_line(std::string_view line) {
    CommandLine c;
    std::size_t at = skip_blanks(line, 0);
    for (; at < line.size() && (line[at] == '-' || line[at] == '@'); ++at)
        (line[at] == '-' ? c.ignore_errors : c.silent) = true;
    if (!c.silent) c.echo.append("    ").append(line.substr(at)).append("\n");
    const std::size_t name = skip_blanks(line, at);
    const std::size_t args = word_end(line, name);
    c.program = line.substr(name, args - name);
    c.arguments = split_arguments(line.substr(args));
    c.entry.assign(line.substr(0, args)).append(c.arguments.text);
    return c;
}

Verdict judge(const LineResult& result, bool ignore_errors, int ending_signal) {
    Verdict v;
    switch (result.kind) {
    case LineKind::NOT_FOUND:
        v.next = Next::STOP;
        v.status = 2;
        v.message = "command not found\n";
        return v;
    case LineKind::EXEC_FAILURE:
        v.next = Next::FATAL;
        v.fatal = "EXEC failure";
        return v;
    case LineKind::RAN:
        break;
    }
    if (result.status != 0) {
        char text[32];
        std::snprintf(text, sizeof text, "exit code %d\n", result.status);
        v.message = text;
    }
    v.broken_off = ending_signal != 0 || dos_interrupted(result.status);
    if (ending_signal != 0) {
        v.next = Next::STOP;
        v.signal = ending_signal;
    } else if (result.status != 0 && !ignore_errors) {
        v.next = Next::STOP;
        v.status = 1;
    }
    return v;
}
