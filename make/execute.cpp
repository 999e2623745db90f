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
std::vector<char*> argument_list;  // pointers into argument_text, then a null

std::string command_target;

// Shows that an interrupted command's target was deleted.
void report_deleted(const DosFileMark& before)
{
    if (command_target.empty())
        return;
    if (std::optional<std::string> deleted = delete_interrupted_target(command_target, before)) {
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

// As on DOS, the standard handle is given up before the file is opened, so
// a redirection needs one free handle, for the saved one.
int redirect(int standard, DosOpenMode mode, int& saved, const char* failure)
{
    int result = dos_redirect(standard, file_name, mode, saved);
    if (result == DOS_NO_FREE_HANDLE)
        fatal_error("Cannot dup fd for redirect.");
    if (result != 0) {
        std::fputs(failure, stderr);
        return -1;
    }
    return 0;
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
        if (redirection == REDIRECT_INPUT)
            return redirect(0, DOS_OPEN_READ, saved_input, "input redirection failure\n");
        return redirect(1, redirection == REDIRECT_APPEND ? DOS_OPEN_APPEND : DOS_OPEN_REPLACE, saved_output,
                        "output redirection failure\n");
    });
}

void restore_standard_handles()
{
    dos_restore_handle(0, saved_input);
    dos_restore_handle(1, saved_output);
}

std::optional<std::string> delete_interrupted_target(std::string_view target, const DosFileMark& before)
{
    std::optional<std::string> changed = dos_changed_since(target, before);
    return changed ? dos_delete(*changed) : std::nullopt;
}

void set_command_target(std::string_view target)
{
    command_target.assign(target);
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

    DosFileMark target_before;
    if (!command_target.empty())
        target_before = dos_mark_file(command_target);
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
        report_deleted(target_before);
    if (ending != 0)
        dos_end_by_signal(ending);
    if (status != 0 && !ignore_errors)
        std::exit(1);
}

CommandStart start_command(std::string line, std::vector<DosOutputPiece>& block, bool error_with_output)
{
    CommandStart start;
    // Room for the second null byte behind the rewritten arguments, as the
    // command buffer keeps it.
    line.push_back('\0');
    bool silent;
    char* p = take_prefixes(line.data(), start.ignore_errors, silent);
    if (!silent) {
        dos_append_output(block, 1, "    ");
        dos_append_output(block, 1, p);
        dos_append_output(block, 1, "\n");
    }
    char* args = take_program_name(p);

    ProgramRun program = find_program(program_name.c_str());
    if (program.mode == NOT_FOUND) {
        dos_append_output(block, 1, "command not found\n");
        start.outcome = COMMAND_NOT_FOUND;
        return start;
    }

    DosChildHandles handles;
    handles.error = error_with_output ? DOS_AS_OUTPUT : DOS_COLLECT;
    int status = rewrite_arguments(args, [&](int redirection) {
        // CON is the standard handle the command has anyway: its output is
        // collected in its place in the log, as in a serial run.
        if (dos_device(file_name) == DEVICE_CON)
            return 0;
        if (redirection == REDIRECT_INPUT) {
            handles.input = dos_open_redirection(file_name, DOS_OPEN_READ);
            if (handles.input != -1)
                return 0;
            dos_append_output(block, 2, "input redirection failure\n");
            return -1;
        }
        int handle =
            dos_open_redirection(file_name, redirection == REDIRECT_APPEND ? DOS_OPEN_APPEND : DOS_OPEN_REPLACE);
        if (handle == -1) {
            dos_append_output(block, 2, "output redirection failure\n");
            return -1;
        }
        handles.output = handle;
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
    if (handles.input >= 0)
        dos_close(handles.input);
    if (handles.output >= 0)
        dos_close(handles.output);

    if (start.child > 0)
        start.outcome = COMMAND_STARTED;
    else if (status == 0 && program.mode != RUN_INTERPRETER)
        start.outcome = COMMAND_EXEC_FAILURE;
    else
        start.status = -1;
    return start;
}
