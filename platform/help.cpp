#include "platform/help.h"

#include <cstdio>
#include <cstdlib>

#include "platform/failures.h"

#ifndef DOSTOOLS_VERSION
#error "DOSTOOLS_VERSION comes from the build (project VERSION)"
#endif

std::string_view dostools_version() { return DOSTOOLS_VERSION; }

std::string version_line(std::string_view program) {
    return std::string(program) + " (dostools) " DOSTOOLS_VERSION "\n";
}

void answer_help_request(const std::vector<std::string>& args, std::string_view program,
                         std::string_view usage, int failure_status) {
    if (args.size() != 2 || (args[1] != "--help" && args[1] != "--version")) return;
    report_failures_as(program, failure_status);
    const std::string text = args[1] == "--help" ? std::string(usage) : version_line(program);
    write_standard_output(text);
    flush_standard_output();
    std::exit(0);
}
