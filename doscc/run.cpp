#include "doscc/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "doscc/sources.h"
#include "doscc/system_files.h"
#include "platform/dos.h"
#include "platform/output_file.h"
#include "platform/temporary.h"

namespace {

// DOSCC_VERBOSE=1: each run shown on standard error before it starts.
void show(const std::vector<std::string>& argv) {
    std::optional<std::string> verbose = dos_getenv("DOSCC_VERBOSE");
    if (!verbose || verbose->empty() || *verbose == "0") return;
    std::string line;
    for (const std::string& word : argv) {
        if (!line.empty()) line += ' ';
        bool plain = !word.empty() && word.find_first_of(" \t\n'\"\\$`*?[]#~;&|<>()") == std::string::npos;
        if (plain) {
            line += word;
            continue;
        }
        line += '\'';
        for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

int run_program(const Program& program, const std::vector<std::string>& argv, const Toolchain& t,
                const std::string& tool) {
    show(argv);
    int word = dos_exec(program.path, argv, t.environment);
    if (word < 0) std::fprintf(stderr, "%s: %s: cannot be started\n", tool.c_str(), program.path.c_str());
    return word < 0 ? 1 : word;
}

int compile(const Step& step, const Toolchain& t, const std::string& tool) {
    SystemFiles files;
    TemporaryDirectory temp;
    if (temp.path().empty()) {
        std::fprintf(stderr, "%s: no temporary directory: %s\n", tool.c_str(), temp.error().c_str());
        return 1;
    }
    PreparedSource prepared = prepare_source(step.source, step.include_dirs, temp.path(), files);
    if (prepared.failure) {
        std::fprintf(stderr, "%s: %s\n", tool.c_str(), prepared.failure->c_str());
        return 1;
    }
    for (const auto& [path, text] : prepared.copies) {
        if (!temp.write(path, text)) {
            std::fprintf(stderr, "%s: %s: %s\n", tool.c_str(), path.c_str(), temp.error().c_str());
            return 1;
        }
    }
    return run_program(t.cc, step_command(step, t, prepared.compiled, prepared.own_names), t, tool);
}

bool report(const std::string& tool, const std::string& what, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", tool.c_str(), what.c_str(), why.c_str());
    return false;
}

// A file under a new name; what had the name goes.
bool move_file(const std::string& from, const std::string& to, const std::string& tool) {
    dos_delete(to);
    if (dos_rename(from, to) == 0) return true;
    return report(tool, from, std::string("cannot be renamed to ") + to + ": " + std::strerror(errno));
}

bool copy_file(const std::string& from, const std::string& to, const std::string& tool) {
    SystemFiles files;
    std::optional<std::string> bytes = files.read(from);
    if (!bytes) return report(tool, from, "cannot be read");
    OutputFile out(to);
    if (!out.is_open() || !out.write(*bytes) || !out.commit()) return report(tool, to, out.error());
    return true;
}

int run_step(const Step& step, const Toolchain& t, const std::string& tool) {
    switch (step.kind) {
    case STEP_COMPILE:
        return compile(step, t, tool);
    case STEP_LINK:
    case STEP_ARCHIVE:
        return run_program(step.kind == STEP_LINK ? t.cc : t.ar, step_command(step, t, "", {}), t, tool);
    case STEP_MOVE:
        return move_file(step.args[0], step.args[1], tool) ? 0 : 1;
    case STEP_COPY:
        return copy_file(step.args[0], step.args[1], tool) ? 0 : 1;
    }
    return 1;
}

}  // namespace

int run_plan(const Plan& plan, Toolchain& toolchain, const std::string& tool) {
    bool checked_again = false;
    for (const Step& step : plan.steps) {
        int word = run_step(step, toolchain, tool);
        bool cc_step = step.kind == STEP_COMPILE || step.kind == STEP_LINK;
        if (word != 0 && word < 0x100 && cc_step && toolchain.m32 && !checked_again) {
            checked_again = true;
            std::string why;
            if (!can_build_32_bit(toolchain, true, why)) {
                say_native(tool, why);
                toolchain.m32 = false;
                word = run_step(step, toolchain, tool);
            }
        }
        if (word != 0) return word;
        if (int sig = dos_ending_signal()) dos_end_by_signal(sig);
    }
    return 0;
}
