#include "doscmd/line.h"

#include "platform/ascii.h"

namespace {

bool ends_file_name(char c) { return ascii_blank(c) || c == '<' || c == '>' || c == '|'; }

// Takes the redirections out of one command of a pipeline. False when one
// names no file.
bool parse_command(std::string_view text, Command& command) {
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '<' && c != '>') {
            command.text += c;
            ++i;
            continue;
        }
        bool append = c == '>' && i + 1 < text.size() && text[i + 1] == '>';
        i += append ? 2 : 1;
        while (i < text.size() && ascii_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !ends_file_name(text[i])) ++i;
        if (i == start) return false;
        std::string file(text.substr(start, i - start));
        if (c == '<') {
            command.input = std::move(file);
        } else {
            command.output = std::move(file);
            command.append = append;
        }
    }
    return true;
}

bool is_remark(std::string_view text) {
    FirstWord first = first_word(text);
    if (first.word.size() < 3 || !same_name(first.word.substr(0, 3), "rem")) return false;
    // "rem.", "rem/": a delimiter may follow the name without a blank.
    return first.word.size() == 3 || first.word[3] == '.' || first.word[3] == '/';
}

}  // namespace

bool is_delimiter(char c) { return ascii_blank(c) || c == ',' || c == ';' || c == '='; }

std::vector<std::string> split_parameters(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && is_delimiter(text[i])) ++i;
        if (i == text.size()) return words;
        std::size_t start = i;
        while (i < text.size() && !is_delimiter(text[i])) ++i;
        words.emplace_back(text.substr(start, i - start));
    }
}

std::string_view skip_blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && ascii_blank(text[i])) ++i;
    return text.substr(i);
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    for (FirstWord w = first_word(text); !w.word.empty(); w = first_word(w.rest)) words.emplace_back(w.word);
    return words;
}

FirstWord first_word(std::string_view text) {
    text = skip_blanks(text);
    std::size_t end = 0;
    while (end < text.size() && !ascii_blank(text[end])) ++end;
    return {text.substr(0, end), text.substr(end)};
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

CommandLine parse_line(std::string_view line) {
    CommandLine parsed;
    std::string_view rest = skip_blanks(line);
    while (!rest.empty() && rest[0] == '@') {
        parsed.silent = true;
        rest = skip_blanks(rest.substr(1));
    }
    if (is_remark(rest)) {
        parsed.pipeline.push_back({std::string(rest), {}, {}, false});
        return parsed;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t bar = rest.find('|', start);
        std::string_view part =
            rest.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        Command command;
        if (!parse_command(part, command)) parsed.syntax_error = true;
        parsed.pipeline.push_back(std::move(command));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (parsed.pipeline.size() > 1)
        for (const Command& command : parsed.pipeline)
            if (skip_blanks(command.text).empty()) parsed.syntax_error = true;
    return parsed;
}
