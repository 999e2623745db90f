#include "doscmd/run.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "doscmd/commands.h"
#include "doscmd/line.h"
#include "platform/dos.h"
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

    // False, with DOS's message, when a file cannot be opened.
    bool apply(const Command& command) {
        if (!command.input.empty()) {
            DosDevice device = dos_device(command.input);
            int handle = device != DEVICE_NONE ? dos_open_device(device, false) : dos_open_read(command.input);
            if (handle < 0) {
                fail("File not found");
                return false;
            }
            install(handle, 0, saved_input_);
        }
        if (!command.output.empty()) {
            flush_standard_output();
            DosDevice device = dos_device(command.output);
            int handle = -1;
            if (device != DEVICE_NONE) {
                handle = dos_open_device(device, true);
            } else if (command.append && (handle = dos_open_write(command.output)) >= 0) {
                if (dos_seek_end(handle) != 0) {
                    dos_close(handle);
                    handle = -1;
                }
            } else {
                handle = dos_create(command.output);
            }
            if (handle < 0) {
                fail("File creation error");
                return false;
            }
            install(handle, 1, saved_output_);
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
            restore(saved_output_, 1);
            saved_output_ = -1;
            fail(write_failure(error));
        }
        restore(saved_input_, 0);
        restore(saved_output_, 1);
        saved_input_ = saved_output_ = -1;
        return written;
    }

private:
    static void install(int handle, int standard, int& saved) {
        if (saved < 0) saved = dos_duplicate(standard);
        dos_force_duplicate(handle, standard);
        dos_close(handle);
    }
    static void restore(int saved, int standard) {
        if (saved < 0) return;
        dos_force_duplicate(saved, standard);
        dos_close(saved);
    }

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
        status = dos_pipeline(parsed.pipeline.size(),
                              [&](std::size_t i) { return run_redirected(s, parsed.pipeline[i]); });
    if (status == -1) status = fail("Intermediate file error during pipe");
    // A break ends the batch files even when the program it reached went on,
    // or when none ran.
    if (status < BREAK && !s.batches.empty() && dos_break_pending()) status = BREAK;
    s.status = status;
    flush_standard_output();
    if (status >= BREAK) {
        // A break or a signal ends the batch files, and the run unless
        // someone sits at the prompt.
        s.batches.clear();
        if (!s.interactive) s.exit = true;
    }
    return status;
}
