// doscc: the command lines of DOS compilers, linkers and librarians, carried
// out with the system's cc and ar. The name it is started under (a link
// named tcc, cl, link, tlib, ...) says which tool's command line it reads.
#include <cstdio>
#include <string>
#include <vector>

#include "doscc/names.h"
#include "doscc/plan.h"
#include "doscc/run.h"
#include "doscc/system_files.h"
#include "doscc/toolchain.h"
#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/startup.h"

namespace {

std::string usage() {
    std::string tools;
    for (const std::string& name : tool_names()) tools += " " + name;
    // clang-format off
    return "usage: TOOL ARGUMENTS...   (a DOS tool's command line, TOOL one of its links)\n"
           "       doscc TOOL ARGUMENTS...\n"
           "Carries out the command lines of DOS compilers, linkers and librarians with\n"
           "the system's cc ($CC) and ar ($AR). The tools:" + tools + ".\n"
           "Installed in " + own_directory() + ",\n"
           "with make and command: put that directory in front of PATH for a DOS project.\n"
           "DOSCC_NATIVE=1 builds native programs instead of 32-bit ones. See doscc(1).\n";
    // clang-format on
}

bool wants(const char* variable) {
    std::optional<std::string> value = dos_getenv(variable);
    return value && !value->empty() && *value != "0";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = startup_arguments(argc, argv);
    static std::string tool = lower_case(stem_of(args.empty() ? "doscc" : args[0]));
    std::optional<Tool> which = tool_named(tool);
    // "doscc tcc ...": the tool named first.
    if (!which && args.size() >= 2 && tool_named(args[1]) && args[1] != "--help" && args[1] != "--version") {
        which = tool_named(args[1]);
        tool = lower_case(stem_of(args[1]));
        args.erase(args.begin());
    }
    report_failures_as(tool, 1);
    answer_help_request(args, tool, usage());
    if (!which) {
        std::fprintf(stderr, "%s", usage().c_str());
        return 1;
    }
    dos_pass_ending_signals();

    SystemFiles files;
    Plan plan = plan_command(*which, std::vector<std::string>(args.begin() + 1, args.end()), files);
    for (const std::string& note : plan.notes) std::fprintf(stderr, "%s: %s\n", tool.c_str(), note.c_str());
    if (plan.refusal) {
        std::fprintf(stderr, "%s: %s\n", tool.c_str(), plan.refusal->c_str());
        return 1;
    }

    Toolchain toolchain;
    bool needs_cc = false, needs_ar = false;
    for (const Step& step : plan.steps) {
        needs_cc = needs_cc || step.kind == STEP_COMPILE || step.kind == STEP_LINK;
        needs_ar = needs_ar || step.kind == STEP_ARCHIVE;
    }
    // obj and the like run nothing: they need to know nothing of cc.
    if (needs_cc || needs_ar) {
        toolchain.data_dir = data_directory();
        toolchain.environment = tool_environment();
    }
    std::string why;
    if (needs_cc) {
        std::optional<Program> cc = find_program("CC", "cc", why);
        if (!cc) {
            std::fprintf(stderr, "%s: %s\n", tool.c_str(), why.c_str());
            return 1;
        }
        toolchain.cc = *cc;
        if (!wants("DOSCC_NATIVE")) {
            toolchain.m32 = can_build_32_bit(toolchain, false, why);
            if (!toolchain.m32) say_native(tool, why);
        }
    }
    if (needs_ar) {
        std::optional<Program> ar = find_program("AR", "ar", why);
        if (!ar) {
            std::fprintf(stderr, "%s: %s\n", tool.c_str(), why.c_str());
            return 1;
        }
        toolchain.ar = *ar;
    }
    int word = run_plan(plan, toolchain, tool);
    flush_standard_output();
    dos_end_process(word);
}
