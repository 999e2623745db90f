#include "doscmd/run.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "doscmd/commands.h"
#include "doscmd/line.h"
#include "platform/dos.h"
#include "platform/dos_messages.h"
#include "platform/failures.h"

namespace {

// A command's redirections for as long as it runs: standard input and
// output are given up to the files named and restored at the end.
class Redirection {
public:
    Redirection() = default;
    ~Redirection() { finish(); }
    Redirection(const Redirection&) = delete;
    Redirection& operator=(const Redirection&) = delete;

    // False, with DOS's message, when a redirection cannot be set up; the
    // standard handles are then as they were.
    bool apply(const Command& command) {
        if (!command.input.empty() && dos_redirect(0, command.input, DOS_OPEN_READ, saved_input_) != 0) {
            fail(dos_failure_message(DOS_READING, errno));
            return false;
        }
        if (!command.output.empty()) {
            flush_standard_output();
            if (dos_redirect(1, command.output, command.append ? DOS_OPEN_APPEND : DOS_OPEN_REPLACE, saved_output_) !=
                0) {
                int error = errno;
                dos_restore_handle(0, saved_input_);
                fail(dos_failure_message(DOS_REDIRECTING_OUTPUT, error));
                return false;
            }
        }
        return true;
    }

    // Puts the standard handles back. False, with DOS's message, when what
    // went to an output file could not all be written.
    bool finish() {
        bool written = true;
        if (saved_output_ >= 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
            int error = errno;
            std::clearerr(stdout);
            written = false;
            dos_restore_handle(1, saved_output_);
            fail(dos_failure_message(DOS_WRITING, error));
        }
        dos_restore_handle(0, saved_input_);
        dos_restore_handle(1, saved_output_);
        return written;
    }

private:
    int saved_input_ = -1;
    int saved_output_ = -1;
};

int run_redirected(Session& s, const Command& command) {
    Redirection redirection;
    if (!redirection.apply(command)) return FAILED;
    int status = run_command(s, command.text);
    return redirection.finish() ? status : FAILED;
}

}  // namespace

int run_line(Session& s, std::string_view line) {
    CommandLine parsed = parse_line(line);
    int status;
    if (parsed.syntax_error)
        status = fail("Syntax error");
    else if (parsed.pipeline.size() == 1)
        status = run_redirected(s, parsed.pipeline[0]);
    else
        status =
            dos_pipeline(parsed.pipeline.size(), [&](std::size_t i) { return run_redirected(s, parsed.pipeline[i]); });
    if (status == -1) status = fail("Intermediate file error during pipe");
    // A break ends the batch files even when the program it reached went on,
    // or when none ran.
    if (!dos_ended_by_signal(status) && !s.batches.empty() && dos_break_pending()) status = BREAK;
    s.status = status;
    flush_standard_output();
    if (dos_ended_by_signal(status)) {
        // A break or a signal ends the batch files, and the run unless
        // someone sits at the prompt.
        s.batches.clear();
        if (!s.interactive) s.exit = true;
    }
    return status;
}
