// Running one expanded command line: prefixes, echo, program search,
// redirection of standard input and output, start, and the failure policy.
#include "make/execute.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "make/dos.h"
#include "make/environment.h"
#include "make/errors.h"
#include "make/search.h"

namespace {

// Duplicates of handles 0 and 1 while they are redirected, else -1.
int saved_input = -1;
int saved_output = -1;

// Reused from command to command, so a command allocates nothing once these
// have grown to the longest line.
std::string program_name;
std::string file_name;
std::string interpreter_line;
std::string argument_text;        // the words of a direct start, each ended by a null
std::string echo_text;
std::vector<char*> argument_list;  // pointers into argument_text, then a null

std::string command_target;
TargetState command_target_before;

// Shows that an interrupted command's target was deleted.
void report_deleted()
{
    if (command_target.empty())
        return;
    if (std::optional<std::string> deleted = delete_interrupted_target(command_target, command_target_before)) {
        flush_standard_output();
        std::fprintf(stderr, "make: %s deleted\n", deleted->c_str());
    }
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// The file name of a redirection: the rest of the word at p, or, when that
// is empty, the next word. Returns the position behind the name.
char* take_file_name(char* p)
{
    p = is_blank(*p) || *p == '\0' ? skip_blanks(p) : p;
    char* end = p;
    while (*end != '\0' && !is_blank(*end))
        ++end;
    file_name.assign(p, end);
    return end;
}

// The standard handle was closed before the file was opened, so the file
// normally has its number. Where a lower one was free, the handle is moved
// onto the standard number, so that the started program inherits it. 0, or
// -1 with the failure message.
int install_handle(int handle, int standard, const char* failure)
{
    if (handle != -1 && handle != standard) {
        int moved = dos_force_duplicate(handle, standard);
        dos_close(handle);
        handle = moved == -1 ? -1 : standard;
    }
    if (handle == -1) {
        std::fputs(failure, stderr);
        return -1;
    }
    return 0;
}

// As on DOS, the standard handle is given up before the file is opened, so
// a redirection needs one free handle, for the saved one.
int redirect_input()
{
    saved_input = dos_duplicate(0);
    if (saved_input == -1)
        fatal_error("Cannot dup fd for redirect.");
    dos_close(0);
    return install_handle(dos_open_read(file_name), 0, "input redirection failure\n");
}

// The file of an output redirection, opened for replacing or appending: a
// handle or -1.
int open_output_file(bool append)
{
    if (!append)
        return dos_create(file_name);
    int handle = dos_open_write(file_name);
    if (handle == -1)
        return dos_create(file_name);
    if (dos_seek_end(handle) == -1) {
        dos_close(handle);
        return -1;
    }
    return handle;
}

int redirect_output(bool append)
{
    saved_output = dos_duplicate(1);
    if (saved_output == -1)
        fatal_error("Cannot dup fd for redirect.");
    dos_close(1);
    return install_handle(open_output_file(append), 1, "output redirection failure\n");
}

// The argument list of a direct start: the program name as written, then
// the words of the rewritten arguments (" a b c"), which stay as they are in
// the command buffer for the command entry.
char* const* argument_words(const char* args)
{
    argument_text.assign(program_name.c_str(), program_name.size() + 1);
    for (const char* p = args; *p != '\0';) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p != '\0' && *p != ' ')
            ++p;
        if (p != start) {
            argument_text.append(start, p);
            argument_text += '\0';
        }
    }
    argument_list.clear();
    for (std::size_t at = 0; at < argument_text.size(); at += std::strlen(argument_text.c_str() + at) + 1)
        argument_list.push_back(argument_text.data() + at);
    argument_list.push_back(nullptr);
    return argument_list.data();
}

constexpr int REDIRECT_INPUT = 0;
constexpr int REDIRECT_REPLACE = 1;
constexpr int REDIRECT_APPEND = 2;

// Rewrites the arguments in place as prepare_arguments describes; each
// redirection word is carried out by redirect(REDIRECT_*) on file_name,
// which gives 0, or -1 to stop with -1.
template <typename Redirect>
int rewrite_arguments(char* args, Redirect redirect)
{
    // args starts at a blank, a tab or the end (behind the program name),
    // so every word written back, with its one leading blank, ends no later
    // than the word it came from.
    bool input_done = false;
    bool output_done = false;
    char* out = args;
    char* p = args;
    for (;;) {
        p = skip_blanks(p);
        if (*p == '\0')
            break;
        if (*p == '<' && !input_done) {
            p = take_file_name(p + 1);
            input_done = true;
            if (redirect(REDIRECT_INPUT) == -1)
                return -1;
            continue;
        }
        if (*p == '>' && !output_done) {
            bool append = p[1] == '>';
            p = take_file_name(p + (append ? 2 : 1));
            output_done = true;
            if (redirect(append ? REDIRECT_APPEND : REDIRECT_REPLACE) == -1)
                return -1;
            continue;
        }
        *out++ = ' ';
        while (*p != '\0' && !is_blank(*p))
            *out++ = *p++;
    }
    out[0] = '\0';
    out[1] = '\0';
    return 0;
}

// The prefixes of a line: "-" and "@" in any mix, no blank between them.
// Returns the position behind them.
char* take_prefixes(char* line, bool& ignore_errors, bool& silent)
{
    ignore_errors = false;
    silent = false;
    char* p = skip_blanks(line);
    for (; *p == '-' || *p == '@'; ++p) {
        if (*p == '-')
            ignore_errors = true;
        else
            silent = true;
    }
    return p;
}

// Takes the program name at p into program_name; returns the position of
// the arguments behind the whole word.
char* take_program_name(char* p)
{
    std::size_t room = std::strlen(p);
    program_name.resize(room + 1);
    char* args = copy_word(p, program_name.data(), room);
    program_name.resize(std::strlen(program_name.c_str()));
    return args;
}

}  // namespace

char* skip_blanks(char* p)
{
    while (is_blank(*p))
        ++p;
    return p;
}

char* copy_word(char* src, char* dst, std::size_t max)
{
    src = skip_blanks(src);
    std::size_t n = 0;
    for (; *src != '\0' && !is_blank(*src); ++src)
        if (n < max)
            dst[n++] = *src;
    dst[n] = '\0';
    return src;
}

int prepare_arguments(char* args)
{
    saved_input = -1;
    saved_output = -1;
    return rewrite_arguments(args, [](int redirection) {
        return redirection == REDIRECT_INPUT ? redirect_input() : redirect_output(redirection == REDIRECT_APPEND);
    });
}

void restore_standard_handles()
{
    if (saved_input != -1) {
        dos_force_duplicate(saved_input, 0);
        dos_close(saved_input);
        saved_input = -1;
    }
    if (saved_output != -1) {
        dos_force_duplicate(saved_output, 1);
        dos_close(saved_output);
        saved_output = -1;
    }
}

std::optional<std::string> delete_interrupted_target(std::string_view target, const TargetState& before)
{
    // What make knew of the target needs no look at it before each command:
    // only an interruption looks.
    DosFileInfo now;
    if (!dos_find_first(target, now))
        return std::nullopt;
    if (before.exists && now.time == before.time && now.date == before.date)
        return std::nullopt;
    return dos_delete(target);
}

void set_command_target(std::string_view target, const TargetState& before)
{
    command_target.assign(target);
    command_target_before = before;
}

void run_command(char* line)
{
    bool ignore_errors;
    bool silent;
    char* p = take_prefixes(line, ignore_errors, silent);
    if (!silent)
        std::printf("    %s\n", p);
    char* args = take_program_name(p);

    ProgramRun program = find_program(program_name.c_str());
    if (program.mode == NOT_FOUND) {
        std::printf("command not found\n");
        std::exit(2);
    }

    // Whatever make has buffered must be out before a standard handle is
    // redirected and before the program writes to the same files.
    flush_standard_output();
    int status = 0;
    if (program.mode == RUN_INTERPRETER) {
        interpreter_line = program_name;
        status = prepare_arguments(args);
        if (status == 0) {
            interpreter_line += args;
            status = dos_run_interpreter(interpreter_line);
        }
    } else {
        status = prepare_arguments(args);
        if (status == 0) {
            status = dos_exec_arrays(program.path, argument_words(args), child_environment_entries());
            if (status == -1) {
                restore_standard_handles();
                fatal_error("EXEC failure");
            }
        }
    }
    restore_standard_handles();

    if (status != 0)
        std::printf("exit code %d\n", status);
    int ending = dos_ending_signal();
    if (ending != 0 || dos_interrupted(status))
        report_deleted();
    if (ending != 0)
        dos_end_by_signal(ending);
    if (status != 0 && !ignore_errors)
        std::exit(1);
}

CommandStart start_command(std::string line, DosSpool& output, DosSpool& error)
{
    CommandStart start;
    // Room for the second null byte behind the rewritten arguments, as the
    // command buffer keeps it.
    line.push_back('\0');
    bool silent;
    char* p = take_prefixes(line.data(), start.ignore_errors, silent);
    if (!silent) {
        echo_text.assign("    ").append(p).append("\n");
        output.write(echo_text);
    }
    char* args = take_program_name(p);

    ProgramRun program = find_program(program_name.c_str());
    if (program.mode == NOT_FOUND) {
        output.write("command not found\n");
        start.outcome = COMMAND_NOT_FOUND;
        return start;
    }

    DosChildHandles handles{DOS_INHERIT, output.write_handle(), error.write_handle()};
    int redirected_input = -1;
    int redirected_output = -1;
    int status = rewrite_arguments(args, [&](int redirection) {
        if (redirection == REDIRECT_INPUT) {
            redirected_input = handles.input = dos_open_read(file_name);
            if (handles.input != -1)
                return 0;
            error.write("input redirection failure\n");
            return -1;
        }
        int handle = open_output_file(redirection == REDIRECT_APPEND);
        if (handle == -1) {
            error.write("output redirection failure\n");
            return -1;
        }
        redirected_output = handles.output = handle;
        return 0;
    });
    if (status == 0) {
        if (program.mode == RUN_INTERPRETER) {
            start.child = dos_start_interpreter(program_name + args, handles);
        } else {
            start.child =
                dos_start_arrays(program.path, argument_words(args), child_environment_for(line.c_str()), handles);
        }
    }
    if (redirected_input >= 0)
        dos_close(redirected_input);
    if (redirected_output >= 0)
        dos_close(redirected_output);

    if (start.child > 0)
        start.outcome = COMMAND_STARTED;
    else if (status == 0 && program.mode != RUN_INTERPRETER)
        start.outcome = COMMAND_EXEC_FAILURE;
    else
        start.status = -1;
    return start;
}
