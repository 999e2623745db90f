#include "platform/help.h"

#include <cstdio>
#include <cstdlib>

#include "platform/failures.h"

#ifndef DOSTOOLS_VERSION
#error "DOSTOOLS_VERSION comes from the build (project VERSION)"
#endif

std::string_view dostools_version() { return DOSTOOLS_VERSION; }

std::string version_text(std::string_view program) {
    // clang-format off
    return std::string(program) + " (dostools) " DOSTOOLS_VERSION "\n"
           "License GPL-2.0-or-later: GNU GPL version 2 or later "
           "<https://gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
    // clang-format on
}

void answer_help_request(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                         int failure_status) {
    if (args.size() != 2 || (args[1] != "--help" && args[1] != "--version")) return;
    report_failures_as(program, failure_status);
    const std::string text = args[1] == "--help" ? std::string(usage) : version_text(program);
    write_standard_output(text);
    flush_standard_output();
    std::exit(0);
}
