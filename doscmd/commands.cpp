// The table of internal commands, the commands too small for a file of
// their own, and running one command.
#include "doscmd/commands.h"

#include <cstdio>
#include <vector>

#include "doscmd/batch.h"
#include "doscmd/line.h"
#include "doscmd/prompt.h"
#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/pc.h"
#include "platform/program_search.h"
#include "platform/read_file.h"
#include "platform/type.h"

namespace {

// ECHO's text is everything behind the one character that ends its name.
// When that is a blank, nothing but blanks behind it asks for the state, and
// ON or OFF (blanks around them aside) set it; ECHO. (or , ; = / \ +) prints
// the text as it stands, even when empty or ON.
int command_echo(Session& s, std::string_view args) {
    if (args.empty() || ascii_blank(args[0])) {
        std::string_view text = skip_blanks(args);
        std::string_view word = text.substr(0, text.find_last_not_of(" \t") + 1);
        if (text.empty()) {
            print(s.echo ? "ECHO is on\n" : "ECHO is off\n");
            return DONE;
        }
        if (same_name(word, "on") || same_name(word, "off")) {
            s.echo = same_name(word, "on");
            return DONE;
        }
    }
    print(args.substr(1));
    print("\n");
    return DONE;
}

int command_rem(Session&, std::string_view) { return DONE; }

int command_cls(Session&, std::string_view) {
    pc_cls();
    return DONE;
}

int command_ver(Session&, std::string_view) {
    print("\n" + version_text() + "\n");
    return DONE;
}

int command_vol(Session& s, std::string_view args) {
    std::vector<std::string> words = split_words(args);
    if (words.size() > 1) return fail("Invalid number of parameters");
    std::optional<std::string> directory = drive_argument(s, words.empty() ? "." : words[0]);
    std::optional<std::string> full = directory ? dos_true_name(*directory) : std::nullopt;
    if (!full || (!words.empty() && words[0].size() != 2)) return fail("Invalid drive specification");
    print("\n Volume in drive " + dos_display_path(*full).substr(0, 1) + " has no label\n");
    return DONE;
}

int command_pause(Session&, std::string_view) { return pause_for_key(); }

int command_exit(Session& s, std::string_view) {
    s.exit = true;
    return s.status;
}

// SET NAME=value: the name as written in capitals (blanks included, as in
// DOS), the value as written; an empty value removes the name. One '=' only,
// as DOS takes it (PROMPT's $q stands for the second).
int command_set(Session&, std::string_view args) {
    std::string_view text = skip_blanks(args);
    if (text.empty()) {
        for (const std::string& entry : dos_environment()) {
            print(entry);
            print("\n");
        }
        return DONE;
    }
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || text.find('=', equals + 1) != std::string_view::npos)
        return fail("Syntax error");
    std::string name(text.substr(0, equals));
    for (char& c : name) c = ascii_upper(c);
    dos_set_environment(name, text.substr(equals + 1));
    return DONE;
}

// PATH, PATH dirs, PATH=dirs, PATH ; (no path).
int command_path(Session&, std::string_view args) {
    std::string_view text = skip_blanks(args);
    if (!text.empty() && text[0] == '=') text = skip_blanks(text.substr(1));
    text = text.substr(0, text.find_last_not_of(" \t") + 1);
    if (text.empty()) {
        std::optional<std::string> path = dos_getenv("PATH");
        if (path && !path->empty())
            print("PATH=" + *path + "\n");
        else
            print("No Path\n");
        return DONE;
    }
    dos_set_environment("PATH", text == ";" ? std::string_view() : text);
    return DONE;
}

// The one argument of CD, MD, RD and TYPE; nullopt (and the message) when
// there is not exactly one.
std::optional<std::string> one_argument(std::string_view args) {
    std::vector<std::string> words = split_words(args);
    if (words.empty()) {
        fail("Required parameter missing");
        return std::nullopt;
    }
    if (words.size() > 1) {
        fail("Invalid number of parameters");
        return std::nullopt;
    }
    return words[0];
}

int command_cd(Session& s, std::string_view args) {
    std::vector<std::string> words = split_words(args);
    if (words.size() > 1) return fail("Invalid number of parameters");
    if (words.empty() || (words[0].size() == 2 && words[0][1] == ':')) {
        std::optional<std::string> directory = drive_argument(s, words.empty() ? "." : words[0]);
        if (!directory) return fail("Invalid drive specification");
        std::optional<std::string> full = dos_true_name(*directory);
        print(dos_display_path(full.value_or(dos_current_directory())) + "\n");
        return DONE;
    }
    // Where the current drive was left, for a change back to it ("C:").
    std::string current = dos_current_directory();
    if (dos_change_directory(words[0]) != 0) return fail("Invalid directory");
    s.drive_paths[dos_display_path(current)[0]] = current;
    return DONE;
}

int command_md(Session&, std::string_view args) {
    std::optional<std::string> name = one_argument(args);
    if (!name) return FAILED;
    if (dos_make_directory(*name) != 0) return fail("Unable to create directory");
    return DONE;
}

int command_rd(Session&, std::string_view args) {
    std::optional<std::string> name = one_argument(args);
    if (!name) return FAILED;
    if (dos_remove_directory(*name) != 0) return fail("Invalid path, not directory,\nor directory not empty");
    return DONE;
}

int command_type(Session&, std::string_view args) {
    std::optional<std::string> name = one_argument(args);
    if (!name) return FAILED;
    switch (dos_device(*name)) {
    case DEVICE_NUL:
        return DONE;
    case DEVICE_CON:
        dos_type_handle(0);
        return DONE;
    case DEVICE_NONE:
        break;
    }
    return dos_type(*name) ? DONE : FAILED;
}

struct Internal {
    const char* name;
    int (*run)(Session& s, std::string_view args);
};

const Internal INTERNALS[] = {
    {"echo", command_echo}, {"rem", command_rem},     {"cls", command_cls},    {"ver", command_ver},
    {"vol", command_vol},   {"pause", command_pause}, {"exit", command_exit},  {"set", command_set},
    {"path", command_path}, {"type", command_type},   {"copy", command_copy},  {"del", command_del},
    {"erase", command_del}, {"ren", command_ren},     {"rename", command_ren}, {"dir", command_dir},
    {"cd", command_cd},     {"chdir", command_cd},    {"md", command_md},      {"mkdir", command_md},
    {"rd", command_rd},     {"rmdir", command_rd},    {"goto", command_goto},  {"if", command_if},
    {"for", command_for},   {"shift", command_shift}, {"call", command_call},  {"prompt", command_prompt},
};

// The internal command a text begins with: its letters, in either case,
// ended by a blank, the end, or a delimiter that DOS lets follow a name
// ("echo.", "cd..", "cd\", "dir/w", "path=...", "path;"), which stays in
// the arguments.
const Internal* find_internal(std::string_view text, std::string_view& args) {
    std::size_t length = 0;
    while (length < text.size() && ascii_letter(text[length])) ++length;
    if (length < text.size() && !ascii_blank(text[length]) &&
        std::string_view("./\\=;,+").find(text[length]) == std::string_view::npos)
        return nullptr;
    for (const Internal& internal : INTERNALS) {
        if (same_name(text.substr(0, length), internal.name)) {
            args = text.substr(length);
            return &internal;
        }
    }
    return nullptr;
}

// "D:": the directory last left on that drive, else its root.
int change_drive(Session& s, char letter) {
    letter = ascii_upper(letter);
    std::string current = dos_current_directory();
    char current_drive = dos_display_path(current)[0];
    if (letter == current_drive) return DONE;
    std::optional<std::string> root = dos_drive_directory(letter);
    if (!root && letter != 'C') return fail("Invalid drive specification");
    s.drive_paths[current_drive] = current;
    auto left = s.drive_paths.find(letter);
    if (left != s.drive_paths.end() && dos_change_directory(left->second) == 0) return DONE;
    if (dos_change_directory(root.value_or("/")) != 0) return fail("Invalid drive specification");
    return DONE;
}

int run_program(Session& s, std::string_view name, std::string_view rest, bool call) {
    std::optional<ProgramFile> file = find_program_file(name, dos_getenv("PATH"));
    if (!file) return fail("Bad command or file name");
    // A program gets the words of the line; a batch file splits its
    // parameters as DOS does.
    std::vector<std::string> words = file->kind == PROGRAM_BATCH ? split_parameters(rest) : split_words(rest);
    words.insert(words.begin(), std::string(name));
    if (file->kind == PROGRAM_BATCH) return run_batch(s, file->path, std::move(words), call);
    int word = dos_exec(file->path, words, dos_environment());
    if (word == -1) return fail("EXEC failure");
    // A SIGTERM, SIGHUP or SIGQUIT passed on to the program ends the run as
    // it ended the program, whatever the program made of it.
    if (int sig = dos_ending_signal()) word = dos_signal_word(sig);
    s.errorlevel = dos_word_exit_code(word);
    return word;
}

}  // namespace

void print(std::string_view text) { write_standard_output(text); }

int fail(std::string_view message) {
    print(message);
    print("\n");
    return FAILED;
}

int run_command(Session& s, std::string_view text, bool call) {
    text = skip_blanks(text);
    if (text.empty()) return s.status;
    std::string_view args;
    if (const Internal* internal = find_internal(text, args)) return internal->run(s, args);
    FirstWord first = first_word(text);
    if (first.word.size() == 2 && first.word[1] == ':' && ascii_letter(first.word[0]))
        return change_drive(s, first.word[0]);
    return run_program(s, first.word, first.rest, call);
}

std::optional<std::string> drive_argument(const Session& s, std::string_view arg) {
    if (arg.size() != 2 || arg[1] != ':' || !ascii_letter(arg[0])) return std::string(arg);
    char letter = ascii_upper(arg[0]);
    if (letter == dos_display_path(dos_current_directory())[0]) return std::string(".");
    auto left = s.drive_paths.find(letter);
    if (left != s.drive_paths.end()) return left->second;
    if (dos_drive_directory(letter)) return std::string(arg);
    if (letter == 'C') return std::string("/");
    return std::nullopt;
}

bool is_switch(std::string_view word, char letter) {
    return word.size() == 2 && word[0] == '/' && ascii_upper(word[1]) == ascii_upper(letter);
}

std::optional<std::string> read_input_line(Session& s) {
    std::string line;
    char c;
    while (!s.input_ended && dos_read(0, &c, 1) == 1) {
        if (c == '\n') return line;
        if (c == DOS_CTRL_Z)
            s.input_ended = true;
        else if (c != '\r')
            line += c;
    }
    if (line.empty()) return std::nullopt;
    return line;
}

bool ask_yes_no(Session& s, const char* question) {
    bool terminal = dos_is_terminal(0);
    while (true) {
        print(question);
        flush_standard_output();
        std::optional<std::string> answer = read_input_line(s);
        if (!answer) {
            print("\n");
            return false;
        }
        if (!terminal) print(*answer + "\n");
        std::string_view a = skip_blanks(*answer);
        if (!a.empty() && ascii_upper(a[0]) == 'Y') return true;
        if (!a.empty() && ascii_upper(a[0]) == 'N') return false;
    }
}

int pause_for_key() {
    print("Strike a key when ready . . . ");
    std::uint8_t key = pc_read_key();
    print("\n");
    return key == 3 ? BREAK : DONE;
}
