#include "platform/line_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <histedit.h>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/failures.h"
#include "platform/internal/signals.h"

namespace {

// Marks the stretches of a prompt that the editor prints but does not count.
constexpr char PROMPT_LITERAL = '\1';

// The history file is cut back to HISTORY_LINES lines once it holds this
// many more, so that the cut (a rewrite of the file) is rare.
constexpr std::size_t HISTORY_SLACK = 100;

volatile sig_atomic_t interrupted = 0;

void note_break(int) { interrupted = 1; }

struct Editor {
    EditLine* line = nullptr;
    History* history = nullptr;
    std::string prompt;  // the prompt's last line, as the editor shows it
    EditCompleter complete = nullptr;
    std::string breaks;
    std::string history_path;  // empty: the history is not kept
    std::size_t history_file_lines = 0;
};

Editor& editor();

char* editor_prompt(EditLine*) { return editor().prompt.data(); }

bool ends_directory(std::string_view text) { return !text.empty() && (text.back() == '\\' || text.back() == '/'); }

// The name a completion shows in a list: its last component.
std::string_view last_component(std::string_view text) {
    std::string_view name = ends_directory(text) ? text.substr(0, text.size() - 1) : text;
    std::size_t start = dos_name_start(name);
    return start == 0 ? text : text.substr(start);
}

// Lists the names in columns below the line; the editor then shows the
// prompt and the line again.
void list_completions(const std::vector<std::string>& texts) {
    std::size_t width = 0;
    for (const std::string& t : texts) width = std::max(width, last_component(t).size() + 2);
    std::size_t columns = std::max<std::size_t>(1, 80 / width);
    // The terminal turns each line feed into a line end here, as it does
    // for the editor's own.
    std::string out = "\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string_view name = last_component(texts[i]);
        out += name;
        bool row_end = (i + 1) % columns == 0 || i + 1 == texts.size();
        out += row_end ? std::string("\n") : std::string(width - name.size(), ' ');
    }
    write_standard_output(out);
    flush_standard_output();
}

unsigned char complete_word(EditLine* line, int) {
    Editor& e = editor();
    if (!e.complete) return CC_ERROR;
    const LineInfo* info = el_line(line);
    std::string_view before(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer));
    std::size_t start = before.find_last_of(e.breaks);
    std::string_view word = before.substr(start == std::string_view::npos ? 0 : start + 1);
    std::vector<std::string> texts = e.complete(word);
    if (texts.empty()) return CC_REFRESH_BEEP;
    // The part every text begins with, letter case aside, as the first has it.
    std::size_t common = texts[0].size();
    for (const std::string& t : texts) {
        std::size_t i = 0;
        while (i < common && i < t.size() && ascii_lower(t[i]) == ascii_lower(texts[0][i])) ++i;
        common = i;
    }
    std::string replacement = texts[0].substr(0, common);
    if (texts.size() == 1 && !ends_directory(replacement)) replacement += ' ';
    if (texts.size() > 1 && common <= word.size()) {
        list_completions(texts);
        return CC_REDISPLAY;
    }
    el_deletestr(line, static_cast<int>(word.size()));
    el_insertstr(line, replacement.c_str());
    return CC_REFRESH;
}

Editor& editor() {
    static Editor e = [] {
        Editor made;
        made.line = el_init("doscmd", stdin, stdout, stderr);
        made.history = history_init();
        if (!made.line || !made.history) {
            if (made.line) el_end(made.line);
            if (made.history) history_end(made.history);
            made.line = nullptr;
            made.history = nullptr;
            return made;
        }
        HistEvent event;
        history(made.history, &event, H_SETSIZE, static_cast<int>(HISTORY_LINES));
        el_set(made.line, EL_EDITOR, "emacs");
        // The editor puts the terminal back before a signal takes its course.
        el_set(made.line, EL_SIGNAL, 1);
        el_set(made.line, EL_HIST, history, made.history);
        el_set(made.line, EL_PROMPT_ESC, editor_prompt, PROMPT_LITERAL);
        el_set(made.line, EL_ADDFN, "dos-complete", "complete a name", complete_word);
        el_set(made.line, EL_BIND, "^I", "dos-complete", nullptr);
        el_set(made.line, EL_BIND, "^R", "em-inc-search-prev", nullptr);
        el_source(made.line, nullptr);
        return made;
    }();
    return e;
}

// The prompt's last line as the editor shows it: escape sequences marked as
// printed but not counted, each backspace taking away the character before
// it (a character being its UTF-8 bytes).
std::string editor_line(std::string_view shown) {
    std::string out;
    std::vector<std::size_t> starts;  // where each character counted begins in out
    for (std::size_t i = 0; i < shown.size(); ++i) {
        char c = shown[i];
        if (c == '\x1b') {
            // ESC [ parameters final-byte, or ESC and one byte.
            std::size_t end = i + 1;
            if (end < shown.size() && shown[end] == '[') {
                ++end;
                while (end < shown.size() && !(shown[end] >= 0x40 && shown[end] <= 0x7E)) ++end;
            }
            end = std::min(end + 1, shown.size());
            out += PROMPT_LITERAL;
            out += shown.substr(i, end - i);
            out += PROMPT_LITERAL;
            i = end - 1;
        } else if (c == '\b') {
            if (!starts.empty()) {
                std::size_t at = starts.back();
                std::size_t length = 1;
                while (at + length < out.size() && (static_cast<unsigned char>(out[at + length]) & 0xC0) == 0x80)
                    ++length;
                out.erase(at, length);
                starts.pop_back();
            }
        } else if (c != PROMPT_LITERAL) {
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) starts.push_back(out.size());
            out += c;
        }
    }
    return out;
}

// ---- The history file -------------------------------------------------------

// $XDG_STATE_HOME (absolute), else $HOME/.local/state; empty when neither.
std::string state_directory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state";
    return {};
}

// Makes directory and the directories above it that are missing, for the
// user alone. True when it exists and this process may write in it.
bool make_directories(const std::string& directory) {
    for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        std::string part = directory.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    return stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(directory.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lines;
    std::string bytes;
    char buffer[8192];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start) lines.push_back(bytes.substr(start, end - start));
    return lines;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Replaces the file with its newest HISTORY_LINES lines, through a new file
// renamed into place, so that a failure leaves it as it was.
void cut_history(Editor& e, std::vector<std::string> lines) {
    if (lines.size() > HISTORY_LINES) lines.erase(lines.begin(), lines.end() - HISTORY_LINES);
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\n";
    std::string temporary = e.history_path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool written = write_all(fd, bytes);
    if (close(fd) != 0 || !written || rename(temporary.c_str(), e.history_path.c_str()) != 0) {
        unlink(temporary.c_str());
        return;
    }
    e.history_file_lines = lines.size();
}

// Adds a line to the file; one write, at its end, so that sessions side by
// side keep all their lines.
void keep_line(Editor& e, const std::string& text) {
    if (e.history_path.empty() || text.size() > HISTORY_LINE_BYTES) return;
    int fd = open(e.history_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool written = write_all(fd, text + "\n");
    close(fd);
    if (written && ++e.history_file_lines >= HISTORY_LINES + HISTORY_SLACK) cut_history(e, read_lines(e.history_path));
}

// Without an editor: the prompt, and a line read as it comes.
std::optional<std::string> plain_line(const std::string& prompt) {
    write_standard_output(prompt);
    flush_standard_output();
    std::string text;
    char c;
    ssize_t got;
    while ((got = read(0, &c, 1)) == 1 && c != '\n') text += c;
    if (got != 1 && text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::string> edit_line(const std::string& prompt) {
    Editor& e = editor();
    if (!e.line) return plain_line(prompt);
    // The lines before the last go out as they are; the editor shows the
    // last and shows it again when it must.
    std::size_t last = prompt.rfind('\n');
    if (last != std::string::npos) write_standard_output(std::string_view(prompt).substr(0, last + 1));
    flush_standard_output();
    e.prompt =
        editor_line(last == std::string::npos ? std::string_view(prompt) : std::string_view(prompt).substr(last + 1));

    // A break ends the wait for the line: a handler that does not restart
    // the read, for as long as the line is typed.
    interrupted = 0;
    int count = 0;
    const char* line = nullptr;
    {
        SignalScope cancelling(SIGINT, note_break);
        line = el_gets(e.line, &count);
    }
    if (!line || count < 0) {
        if (!interrupted) return std::nullopt;
        // The editor gives up its line on the interruption: show where it
        // ended, as DOS does, and begin a new one.
        write_standard_output("^C\n");
        return std::string();
    }
    std::string text(line, static_cast<std::size_t>(count));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) {
        HistEvent event;
        history(e.history, &event, H_ENTER, text.c_str());
        keep_line(e, text);
    }
    return text;
}

void edit_keep_history(std::string_view name) {
    Editor& e = editor();
    std::string directory = state_directory();
    if (!e.history || directory.empty()) return;
    directory += "/dostools";
    if (!make_directories(directory)) return;
    e.history_path = directory + "/" + std::string(name);
    std::vector<std::string> lines = read_lines(e.history_path);
    e.history_file_lines = lines.size();
    if (lines.size() >= HISTORY_LINES + HISTORY_SLACK) cut_history(e, lines);
    HistEvent event;
    std::size_t first = lines.size() > HISTORY_LINES ? lines.size() - HISTORY_LINES : 0;
    for (std::size_t i = first; i < lines.size(); ++i) history(e.history, &event, H_ENTER, lines[i].c_str());
}

void edit_complete_with(EditCompleter complete, std::string_view breaks) {
    Editor& e = editor();
    e.complete = complete;
    e.breaks = breaks;
}
