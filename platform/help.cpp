#include "platform/help.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    const int width = static_cast<int>(program.size());
    errno = 0;
    const std::string text = args[1] == "--help" ? std::string(usage) : version_line(program);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int error = errno != 0 ? errno : EIO;
        std::fprintf(stderr, "%.*s: write error on standard output: %s\n", width, program.data(),
                     std::strerror(error));
        std::exit(failure_status);
    }
    std::exit(0);
}
