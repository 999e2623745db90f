// doscmd: the DOS command interpreter. Runs a line (-c, /C), a batch file,
// or the lines typed at its prompt or read from standard input.
#include <cstdio>
#include <string>
#include <vector>

#include "doscmd/batch.h"
#include "doscmd/commands.h"
#include "doscmd/line.h"
#include "doscmd/prompt.h"
#include "doscmd/run.h"
#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/line_editor.h"
#include "platform/startup.h"

namespace {

const char USAGE[] =
    "usage: doscmd [-c LINE | /C LINE | NAME.BAT [ARGUMENTS...]]\n"
    "The DOS command interpreter: runs LINE, a batch file, or (with no arguments)\n"
    "the lines typed at its prompt or read from standard input, until EXIT.\n";

bool is_line_switch(const std::string& arg) {
    return arg.size() == 2 && (arg[0] == '-' || arg[0] == '/') && (arg[1] == 'c' || arg[1] == 'C');
}

// The prompt when echo is on: a blank line before it, as DOS keeps the
// commands apart, except before the first.
std::string prompt(const Session& s, bool first) {
    if (!s.echo) return {};
    if (!first) print("\n");
    return prompt_text();
}

// Lines from the terminal, with editing and history, or from standard input.
void run_prompt(Session& s) {
    s.interactive = dos_is_terminal(0);
    if (s.interactive) {
        dos_survive_break();
        edit_keep_history("doscmd_history");
        edit_complete_with(complete_name, COMPLETION_BREAKS);
    }
    bool first = true;
    while (!s.exit) {
        std::optional<std::string> line;
        if (s.interactive) {
            std::string shown = prompt(s, first);
            flush_standard_output();
            line = edit_line(shown);
            if (!line) print("\n");
        } else {
            line = read_input_line(s);
        }
        if (!line) break;
        first = false;
        // Labels and % stay as written at the prompt, as on DOS. A break
        // that came before belongs to what it broke.
        dos_clear_break();
        if (!skip_blanks(*line).starts_with(':')) run_line(s, *line);
    }
}

int run_batch_file(Session& s, const std::vector<std::string>& args) {
    std::string name = args[1];
    std::optional<std::string> path = dos_lookup(name);
    if (!path && dos_name_part(name).find('.') == std::string_view::npos) path = dos_lookup(name + ".bat");
    if (!path) return fail("Bad command or file name");
    // The arguments as the tail of a command line, split as DOS splits it.
    std::string tail;
    for (std::size_t i = 2; i < args.size(); ++i) tail += " " + args[i];
    std::vector<std::string> params = split_parameters(tail);
    params.insert(params.begin(), name);
    return run_batch(s, *path, std::move(params), false);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = startup_arguments(argc, argv);
    report_failures_as("doscmd", 1);
    answer_help_request(args, "doscmd", USAGE);
    dos_pass_ending_signals();
    Session s;
    if (args.size() >= 2 && is_line_switch(args[1])) {
        std::string line;
        for (std::size_t i = 2; i < args.size(); ++i) line += (i > 2 ? " " : "") + args[i];
        run_line(s, line);
    } else if (args.size() >= 2 && args[1].size() > 1 && args[1][0] == '-') {
        std::fprintf(stderr, "doscmd: unknown option %s\n%s", args[1].c_str(), USAGE);
        return 2;
    } else if (args.size() >= 2) {
        s.status = run_batch_file(s, args);
    } else {
        run_prompt(s);
    }
    flush_standard_output();
    dos_end_process(s.status);
}
