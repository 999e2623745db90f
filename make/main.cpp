// make: options, macro definitions and targets from the command line, the
// makefile, then the requested targets brought up to date.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "make/dos.h"
#include "make/environment.h"
#include "make/errors.h"
#include "make/grammar.h"
#include "make/items.h"
#include "make/jobs.h"
#include "make/macros.h"
#include "make/options.h"
#include "make/reader.h"
#include "make/runner.h"
#include "make/scan.h"
#include "make/update.h"
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/startup.h"

namespace {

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

// The options take effect; with -j a parallel runner, which parallel keeps.
void apply(const Options& options, std::unique_ptr<Runner>& parallel) {
    if (options.bad_option) {
        // A bad option is a failed run, whatever else was asked.
        std::printf("bad option : %c\n", options.bad_option);
        throw MakeEnd{2};
    }
    if (options.fatal) fatal_error("%s", options.fatal);
    force_all = options.force_all;
    no_execute = options.no_execute;
    for (const MacroDefinition& macro : options.macros) define_macro(macro.name.c_str(), macro.value.c_str(), 1);
    int slots = options.slots;
    if (slots == SLOTS_PER_PROCESSOR) slots = std::min(dos_processor_count(), MAX_JOB_SLOTS);
    if (slots > 1 && !no_execute) {
        parallel = parallel_runner(spooled_processes(), slots);
        use_runner(parallel.get());
    }
}

// The directory scanned into the item table, then the makefile read whole.
void read_makefile(const std::string& name) {
    // Nothing changes on disk until the first command: a directory that
    // changed just before make started is read once, not per name.
    DosNoWritesStretch reading;
    scan_directory();
    std::unique_ptr<MakefileSource> makefile = open_makefile_file(name.c_str());
    if (!makefile) fatal_error("Can't open %s!", name.c_str());
    start_reading(std::move(makefile));
    parse_makefile();
}

// The targets named, or else the makefile's first, brought up to date; the
// runner then runs what it still holds.
void make_targets(const std::vector<std::string>& targets) {
    if (targets.empty()) {
        Item* first = first_target();
        if (!first)
            put_message(stdout, "Nothing to make.\n");
        else if (make_item(first) == 1)
            put_message(stdout, "%.8s.%.3s: is up to date.\n", first->name, first->ext);
    }
    for (const std::string& name : targets) {
        Item key{};
        name_to_key(key, name.c_str());
        // A name with a directory may be looked for on disk, where the
        // serial run would find what the commands before have made.
        if (key.dir && key.dir[0] != '\0') settle_run();
        Item* item = find_item(key);
        if (!item) fatal_error("Don't know how to make: %s", name.c_str());
        if (make_item(item) == 1) put_message(stdout, "%s: is up to date.\n", name.c_str());
    }
    settle_run();
}

// The whole run, from the command line to the count of errors.
void run(const std::vector<std::string>& args, std::unique_ptr<Runner>& parallel) {
    const Options options = parse_options(args);
    apply(options, parallel);
    read_makefile(options.makefile_name);
    make_targets(options.targets);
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
    setup_environment(COMMAND_ROOM);

    // The one place where the run's end becomes the process's end.
    std::unique_ptr<Runner> parallel;
    const MakeEnd end = run_to_end([&] { run(args, parallel); });
    use_runner(nullptr);
    if (end.signal != 0) dos_end_by_signal(end.signal);
    return end.status;
}
