#include "doscmd/batch.h"

#include <algorithm>
#include <cstdio>

#include "doscmd/commands.h"
#include "doscmd/line.h"
#include "doscmd/prompt.h"
#include "doscmd/run.h"
#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/read_file.h"

namespace {

// CALLs within CALLs: DOS ran out of memory somewhere; here the stack would.
constexpr std::size_t MAX_BATCH_DEPTH = 200;

// Labels count with their first 8 characters, as DOS compares them.
constexpr std::size_t LABEL_LENGTH = 8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// The label a line defines: the word behind its ':', cut to 8 characters.
std::optional<std::string> label_of(std::string_view line) {
    line = skip_blanks(line);
    if (line.empty() || line[0] != ':') return std::nullopt;
    FirstWord word = first_word(line.substr(1));
    return upper(word.word.substr(0, LABEL_LENGTH));
}

void run_batch_line(Session& s, const std::string& line) {
    if (label_of(line)) return;
    const BatchFile& batch = s.batches.back();
    std::string expanded = expand_batch_line(line, batch.params, batch.shift);
    std::string_view shown = skip_blanks(expanded);
    if (shown.empty()) return;
    if (s.echo && shown[0] != '@') show_command(shown);
    run_line(s, expanded);
}

// IF EXIST: a file that the name or pattern finds; NUL exists in every
// directory that exists, as DOS's devices do.
bool exists(const std::string& name) {
    if (dos_device(name) == DEVICE_NUL) {
        std::string_view directory = dos_directory_part(name);
        if (directory.empty()) return true;
        // "sub\nul" asks for sub, "c:nul" for the drive itself.
        if (directory.back() != ':') directory.remove_suffix(1);
        DosFileInfo info;
        return dos_find_first(directory, info) && (info.attribute & DOS_ATTR_DIRECTORY);
    }
    return !dos_find_all(name, false).empty();
}

// The condition of an IF: after NOT, ERRORLEVEL n, EXIST name, or a==b.
// Leaves the command behind it in rest; nullopt for a syntax error.
std::optional<bool> condition(Session& s, std::string_view args, std::string_view& rest) {
    std::string_view text = skip_blanks(args);
    FirstWord word = first_word(text);
    bool negated = same_name(word.word, "not");
    if (negated) {
        text = skip_blanks(word.rest);
        word = first_word(text);
    }
    bool result;
    if (same_name(word.word, "errorlevel") || same_name(word.word, "exist")) {
        FirstWord operand = first_word(word.rest);
        if (operand.word.empty()) return std::nullopt;
        if (same_name(word.word, "exist")) {
            result = exists(std::string(operand.word));
        } else {
            int level = 0;
            for (char c : operand.word) {
                if (!is_digit(c)) return std::nullopt;
                level = std::min(level * 10 + (c - '0'), 1000);
            }
            result = s.errorlevel >= level;
        }
        rest = operand.rest;
    } else {
        // string==string, blanks around "==" allowed; neither may be empty.
        std::size_t end = 0;
        while (end < text.size() && !ascii_blank(text[end]) && text[end] != '=') ++end;
        std::string_view left = text.substr(0, end);
        text = skip_blanks(text.substr(end));
        if (left.empty() || text.substr(0, 2) != "==") return std::nullopt;
        FirstWord right = first_word(text.substr(2));
        if (right.word.empty()) return std::nullopt;
        result = left == right.word;
        rest = right.rest;
    }
    return result != negated;
}

}  // namespace

std::vector<std::string> batch_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // a line has begun
    for (char c : bytes) {
        if (c == DOS_CTRL_Z) break;
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            open = false;
            continue;
        }
        line += c;
        open = true;
    }
    if (open) lines.push_back(std::move(line));
    return lines;
}

std::string expand_batch_line(std::string_view line, const std::vector<std::string>& params, std::size_t shift) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        if (i + 1 >= line.size()) break;
        char next = line[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
        } else if (is_digit(next)) {
            std::size_t n = shift + static_cast<std::size_t>(next - '0');
            if (n < params.size()) out += params[n];
            ++i;
        } else if (std::size_t close = line.find('%', i + 1); close != std::string_view::npos) {
            std::string_view name = line.substr(i + 1, close - i - 1);
            std::optional<std::string> value = dos_getenv(upper(name));
            if (!value) value = dos_getenv(name);
            if (value) out += *value;
            i = close;
        }
    }
    return out;
}

std::optional<std::size_t> find_label(const std::vector<std::string>& lines, std::string_view label) {
    FirstWord word = first_word(label);
    std::string_view name = word.word;
    if (!name.empty() && name[0] == ':') name.remove_prefix(1);
    std::string wanted = upper(name.substr(0, LABEL_LENGTH));
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (label_of(lines[i]) == wanted) return i;
    return std::nullopt;
}

int run_batch(Session& s, const std::string& path, std::vector<std::string> params, bool call) {
    std::optional<std::string> bytes = dos_read_file(path);
    if (!bytes) return fail("Batch file missing");
    BatchFile batch{path, batch_lines(*bytes), 0, std::move(params), 0};
    if (!call && !s.batches.empty()) {
        s.batches.back() = std::move(batch);
        s.jumped = true;
        return DONE;
    }
    if (s.batches.size() >= MAX_BATCH_DEPTH) return fail("Insufficient memory");
    bool echo = s.echo;
    bool jumped = s.jumped;
    s.batches.push_back(std::move(batch));
    std::size_t level = s.batches.size();
    int status = s.status;
    while (!s.exit && s.batches.size() == level) {
        BatchFile& running = s.batches.back();
        if (running.next >= running.lines.size()) break;
        std::string line = running.lines[running.next++];
        run_batch_line(s, line);
        status = s.status;
    }
    if (s.batches.size() == level) s.batches.pop_back();
    // The caller, a batch file or the prompt, gets its echo state back; a
    // chained batch file went on in this one's state.
    s.echo = echo;
    s.jumped = jumped;
    return status;
}

int command_if(Session& s, std::string_view args) {
    std::string_view rest;
    std::optional<bool> holds = condition(s, args, rest);
    if (!holds || skip_blanks(rest).empty()) return fail("Syntax error");
    return *holds ? run_command(s, rest) : DONE;
}

// FOR %V IN (set) DO command: the command once for each word of the set (a
// pattern gives the files it finds), with %V replaced by it.
int command_for(Session& s, std::string_view args) {
    FirstWord variable = first_word(args);
    FirstWord in = first_word(variable.rest);
    std::string_view text = skip_blanks(in.rest);
    if (variable.word.size() != 2 || variable.word[0] != '%' || !same_name(in.word, "in") || text.empty() ||
        text[0] != '(')
        return fail("Syntax error");
    std::size_t close = text.find(')');
    if (close == std::string_view::npos) return fail("Syntax error");
    std::string_view set = text.substr(1, close - 1);
    FirstWord keyword = first_word(text.substr(close + 1));
    std::string_view command = skip_blanks(keyword.rest);
    if (!same_name(keyword.word, "do") || command.empty()) return fail("Syntax error");
    if (s.in_for) return fail("FOR cannot be nested");

    std::vector<std::string> values;
    for (const std::string& item : split_parameters(set)) {
        if (dos_has_wildcards(item)) {
            std::string directory(dos_directory_part(item));
            for (const DosFound& found : dos_find_all(item, false)) values.push_back(directory + found.name);
        } else {
            values.push_back(item);
        }
    }

    int status = DONE;
    s.in_for = true;
    s.jumped = false;
    for (const std::string& value : values) {
        std::string line;
        for (std::size_t i = 0; i < command.size(); ++i) {
            if (command.substr(i, 2) == variable.word) {
                line += value;
                ++i;
            } else {
                line += command[i];
            }
        }
        // Each command shows behind the prompt while ECHO is on, as a batch
        // line does; an '@' in front keeps it from being shown.
        std::string_view text = skip_blanks(line);
        if (!text.empty() && text[0] == '@') {
            while (!text.empty() && text[0] == '@') text = skip_blanks(text.substr(1));
        } else if (s.echo && !text.empty()) {
            show_command(text);
        }
        status = run_command(s, text);
        if (!dos_ended_by_signal(status) && dos_break_pending()) status = BREAK;
        if (s.exit || s.jumped || dos_ended_by_signal(status)) break;
    }
    s.in_for = false;
    return status;
}

int command_goto(Session& s, std::string_view args) {
    if (s.batches.empty()) return DONE;
    BatchFile& batch = s.batches.back();
    std::optional<std::size_t> line = find_label(batch.lines, args);
    s.jumped = true;
    if (!line) {
        batch.next = batch.lines.size();
        return fail("Label not found");
    }
    batch.next = *line + 1;
    return DONE;
}

int command_shift(Session& s, std::string_view) {
    if (!s.batches.empty() && s.batches.back().shift < s.batches.back().params.size()) ++s.batches.back().shift;
    return DONE;
}

int command_call(Session& s, std::string_view args) { return run_command(s, args, true); }
