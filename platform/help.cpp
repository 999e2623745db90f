#include "platform/help.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef DOSTOOLS_VERSION
#error "DOSTOOLS_VERSION comes from the build (project VERSION)"
#endif

void answer_help_request(const std::vector<std::string>& args, std::string_view program,
                         std::string_view usage, int failure_status) {
    if (args.size() != 2 || (args[1] != "--help" && args[1] != "--version")) return;
    const int width = static_cast<int>(program.size());
    errno = 0;
    if (args[1] == "--help")
        std::fwrite(usage.data(), 1, usage.size(), stdout);
    else
        std::printf("%.*s (dostools) %s\n", width, program.data(), DOSTOOLS_VERSION);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int error = errno != 0 ? errno : EIO;
        std::fprintf(stderr, "%.*s: write error on standard output: %s\n", width, program.data(),
                     std::strerror(error));
        std::exit(failure_status);
    }
    std::exit(0);
}
