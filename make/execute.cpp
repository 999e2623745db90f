// Carrying out one expanded command line: the program search, redirection
// of standard input and output, the start, and the end of the line.
#include "make/execute.h"

#include <cstdio>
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
std::string file_name;
std::string interpreter_line;
std::string argument_text;         // the words of a direct start, each ended by a null
std::vector<char*> argument_list;  // pointers into argument_text, then a null

std::string command_target;
TargetState command_target_before;

class MakeOutputs : public LineOutput {
public:
    void write(int handle, std::string_view text) override {
        if (text.empty()) return;
        if (handle == 2) {
            flush_standard_output();
            std::fwrite(text.data(), 1, text.size(), stderr);
        } else {
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
    }
};

// As on DOS, the standard handle is given up before the file is opened, so
// a redirection needs one free handle, for the saved one.
int redirect(int standard, DosOpenMode mode, int& saved, const char* failure) {
    int result = dos_redirect(standard, file_name, mode, saved);
    if (result == DOS_NO_FREE_HANDLE) fatal_error("Cannot dup fd for redirect.");
    if (result != 0) {
        std::fputs(failure, stderr);
        return -1;
    }
    return 0;
}

// The argument list of a direct start: the program name as written, then
// the words of the rewritten arguments (" a b c").
char* const* argument_array(const CommandLine& line) {
    argument_text.assign(line.program.c_str(), line.program.size() + 1);
    const std::string& text = line.arguments.text;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) {
            argument_text.append(text, at, end - at);
            argument_text += '\0';
        }
        at = end;
    }
    argument_list.clear();
    for (std::size_t at = 0; at < argument_text.size(); at += std::strlen(argument_text.c_str() + at) + 1)
        argument_list.push_back(argument_text.data() + at);
    argument_list.push_back(nullptr);
    return argument_list.data();
}

}  // namespace

LineOutput& make_outputs() {
    static MakeOutputs outputs;
    return outputs;
}

int redirect_standard_handles(const std::vector<Redirection>& redirections) {
    saved_input = -1;
    saved_output = -1;
    for (const Redirection& r : redirections) {
        file_name = r.file;
        int result = r.kind == RedirectKind::INPUT
                         ? redirect(0, DOS_OPEN_READ, saved_input, "input redirection failure\n")
                         : redirect(1, r.kind == RedirectKind::APPEND ? DOS_OPEN_APPEND : DOS_OPEN_REPLACE,
                                    saved_output, "output redirection failure\n");
        if (result == -1) return -1;
    }
    return 0;
}

void restore_standard_handles() {
    dos_restore_handle(0, saved_input);
    dos_restore_handle(1, saved_output);
}

std::optional<std::string> delete_interrupted_target(std::string_view target, const TargetState& before) {
    // What make knew of the target needs no look at it before each command:
    // only an interruption looks.
    DosFileInfo now;
    if (!dos_find_first(target, now)) return std::nullopt;
    if (before.exists && now.time == before.time && now.date == before.date) return std::nullopt;
    return dos_delete(target);
}

void set_command_target(std::string_view target, const TargetState& before) {
    command_target.assign(target);
    command_target_before = before;
}

Verdict conclude(const LineResult& result, bool ignore_errors, const std::string& target, const TargetState& before,
                 LineOutput& output) {
    Verdict verdict = judge(result, ignore_errors, dos_ending_signal());
    output.write(1, verdict.message);
    if (verdict.broken_off && !target.empty())
        if (std::optional<std::string> deleted = delete_interrupted_target(target, before))
            output.write(2, "make: " + *deleted + " deleted\n");
    return verdict;
}

LineResult carry_out(const CommandLine& line) {
    ProgramRun program = find_program(line.program.c_str());
    if (program.mode == NOT_FOUND) return {LineKind::NOT_FOUND};

    // The command entry of a direct start is the command buffer.
    std::memcpy(command_buffer_start(), line.entry.c_str(), line.entry.size() + 1);
    // Whatever make has buffered must be out before a standard handle is
    // redirected and before the program writes to the same files.
    flush_standard_output();
    int status = redirect_standard_handles(line.arguments.redirections);
    if (status == 0) {
        if (program.mode == RUN_INTERPRETER) {
            interpreter_line.assign(line.program).append(line.arguments.text);
            status = dos_run_interpreter(interpreter_line);
        } else {
            status = dos_exec_arrays(program.path, argument_array(line), child_environment_entries());
            if (status == -1) {
                restore_standard_handles();
                return {LineKind::EXEC_FAILURE};
            }
        }
    }
    restore_standard_handles();
    return {LineKind::RAN, status};
}

Verdict run_command(char* line) {
    CommandLine prepared = prepare_line(line);
    LineOutput& output = make_outputs();
    output.write(1, prepared.echo);
    return conclude(carry_out(prepared), prepared.ignore_errors, command_target, command_target_before, output);
}

LineStart start_command(const CommandLine& line, DosSpool& output, DosSpool& error) {
    LineStart start;
    ProgramRun program = find_program(line.program.c_str());
    if (program.mode == NOT_FOUND) {
        start.result.kind = LineKind::NOT_FOUND;
        return start;
    }

    DosChildHandles handles{DOS_INHERIT, output.write_handle(), error.write_handle()};
    int redirected_input = -1;
    int redirected_output = -1;
    bool redirected = true;
    for (const Redirection& r : line.arguments.redirections) {
        file_name = r.file;
        // CON is the standard handle the command has anyway: its output is
        // collected in its place in the log, as in a serial run.
        if (dos_device(file_name) == DEVICE_CON) continue;
        if (r.kind == RedirectKind::INPUT) {
            redirected_input = handles.input = dos_open_redirection(file_name, DOS_OPEN_READ);
            if (handles.input == -1) {
                error.write("input redirection failure\n");
                redirected = false;
                break;
            }
        } else {
            redirected_output = handles.output =
                dos_open_redirection(file_name, r.kind == RedirectKind::APPEND ? DOS_OPEN_APPEND : DOS_OPEN_REPLACE);
            if (handles.output == -1) {
                error.write("output redirection failure\n");
                redirected = false;
                break;
            }
        }
    }
    if (redirected) {
        if (program.mode == RUN_INTERPRETER) {
            start.child = dos_start_interpreter(line.program + line.arguments.text, handles);
        } else {
            char* const* environment = child_environment_for(line.entry.c_str());
            start.child = dos_start_arrays(program.path, argument_array(line), environment, handles);
        }
    }
    if (redirected_input >= 0) dos_close(redirected_input);
    if (redirected_output >= 0) dos_close(redirected_output);

    if (start.child <= 0) {
        if (redirected && program.mode != RUN_INTERPRETER)
            start.result.kind = LineKind::EXEC_FAILURE;
        else
            start.result.status = -1;
    }
    return start;
}
