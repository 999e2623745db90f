// make: options, macro definitions and targets from the command line, the
// makefile, then the requested targets brought up to date.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "make/dos.h"
#include "make/environment.h"
#include "make/errors.h"
#include "make/grammar.h"
#include "make/items.h"
#include "make/jobs.h"
#include "make/runner.h"
#include "make/macros.h"
#include "make/reader.h"
#include "make/scan.h"
#include "make/update.h"
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/startup.h"

namespace {

constexpr std::size_t MAX_TARGETS = 51;

const char USAGE[] =
    "usage: make [-a] [-n] [-j [N]] [-f makefile] [NAME=value ...] [target ...]\n"
    "  -a           remake every target visited, up to date or not\n"
    "  -n           print the commands that would run, run nothing\n"
    "  -j [N]       run up to N commands at once (1-64; default: the processors);\n"
    "               the output is the same as without -j\n"
    "  -f makefile  read makefile instead of MAKEFILE.\n"
    "  NAME=value   define macro NAME; the makefile cannot change it\n"
    "Option letters may be upper case. Without a target, the makefile's first\n"
    "target is made. See make(1).\n";

// The number a -j takes: all digits, at least one; a large one is kept as
// just too large.
std::optional<int> job_count(const char* text) {
    if (*text == '\0') return std::nullopt;
    int n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        n = std::min(n * 10 + (*p - '0'), MAX_JOB_SLOTS + 1);
    }
    return n;
}

// Reads the command line, the directory and the makefile, and makes the
// targets; with -j through a parallel runner, which parallel keeps.
void run(const std::vector<std::string>& args, std::unique_ptr<Runner>& parallel) {
    int slots = 1;
    const char* makefile_name = "MAKEFILE.";
    std::vector<const char*> targets;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const char* arg = args[i].c_str();
        if (arg[0] == '+') continue;
        if (arg[0] == '-') {
            for (const char* letter = arg + 1; *letter; ++letter) {
                switch (*letter) {
                case 'a': case 'A': force_all = 1; break;
                case 'n': case 'N': no_execute = 1; break;
                case 'j': case 'J': {
                    // N from the rest of this word, else from the next
                    // argument, else the processors.
                    const char option = *letter;
                    std::optional<int> n = job_count(letter + 1);
                    if (n)
                        letter += std::strlen(letter) - 1;
                    else if (i + 1 < args.size() && (n = job_count(args[i + 1].c_str())))
                        ++i;
                    else
                        n = std::min(dos_processor_count(), MAX_JOB_SLOTS);
                    if (*n < 1 || *n > MAX_JOB_SLOTS) {
                        std::printf("bad option : %c\n", option);
                        throw MakeEnd{2};
                    }
                    slots = *n;
                    break;
                }
                case 'f': case 'F':
                    if (++i >= args.size()) fatal_error("No makefile name after -f");
                    makefile_name = args[i].c_str();
                    break;
                default:
                    // A bad option is a failed run, whatever else was asked.
                    std::printf("bad option : %c\n", *letter);
                    throw MakeEnd{2};
                }
            }
        } else if (const char* equals = std::strchr(arg, '=')) {
            define_macro(std::string(arg, equals).c_str(), equals + 1, 1);
        } else {
            if (targets.size() == MAX_TARGETS) fatal_error("Too many command line names");
            targets.push_back(arg);
        }
    }

    if (slots > 1 && !no_execute) {
        parallel = parallel_runner(spooled_processes(), slots);
        use_runner(parallel.get());
    }

    {
        // Nothing changes on disk until the first command: a directory that
        // changed just before make started is read once, not per name.
        DosNoWritesStretch reading;
        scan_directory();
        std::unique_ptr<MakefileSource> makefile = open_makefile_file(makefile_name);
        if (!makefile) fatal_error("Can't open %s!", makefile_name);
        start_reading(std::move(makefile));
        parse_makefile();
    }

    if (targets.empty()) {
        Item* first = first_target();
        if (!first)
            put_message(stdout, "Nothing to make.\n");
        else if (make_item(first) == 1)
            put_message(stdout, "%.8s.%.3s: is up to date.\n", first->name, first->ext);
    } else {
        for (const char* name : targets) {
            Item key{};
            name_to_key(key, name);
            // A name with a directory may be looked for on disk, where the
            // serial run would find what the commands before have made.
            if (key.dir && key.dir[0] != '\0') settle_run();
            Item* item = find_item(key);
            if (!item) fatal_error("Don't know how to make: %s", name);
            if (make_item(item) == 1) put_message(stdout, "%s: is up to date.\n", name);
        }
    }
    settle_run();

    if (error_count() != 0) {
        std::printf("%d errors, make aborting!\n", error_count());
        throw MakeEnd{2};
    }
}

}  // namespace

int main(int argc, char** argv) {
    report_failures_as("make", 2);
    report_memory_exhaustion_with([] { throw std::bad_alloc(); });
    const std::vector<std::string> args = startup_arguments(argc, argv);
    answer_help_request(args, "make", USAGE, 2);
    catch_break();
    dos_pass_ending_signals();
    setup_environment(2048);

    // The one place where the run's end becomes the process's end.
    std::unique_ptr<Runner> parallel;
    const MakeEnd end = run_to_end([&] { run(args, parallel); });
    use_runner(nullptr);
    if (end.signal != 0) dos_end_by_signal(end.signal);
    return end.status;
}
