#include "platform/failures.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::string_view program_name;
int failure_status = 1;
bool reporting = false;
bool reported = false;
bool exiting = false;

[[noreturn]] void standard_output_failed(int error_number) {
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "%.*s: cannot write standard output: %s\n", static_cast<int>(program_name.size()),
                     program_name.data(), std::strerror(error_number));
    }
    // Inside exit() only _Exit may end the program.
    if (exiting) std::_Exit(failure_status);
    std::exit(failure_status);
}

void check_at_exit() {
    exiting = true;
    if (!reported) flush_standard_output();
}

void out_of_memory() {
    flush_standard_output();
    std::fprintf(stderr, "%.*s: not enough memory\n", static_cast<int>(program_name.size()), program_name.data());
    std::exit(failure_status);
}

}  // namespace

void report_failures_as(std::string_view program, int status) {
    program_name = program;
    failure_status = status;
    if (!reporting) std::atexit(check_at_exit);
    reporting = true;
    // Reporting and exiting needs no memory; throwing bad_alloc needs some,
    // and there may be none left for it.
    std::set_new_handler(out_of_memory);
}

void report_memory_exhaustion_with(void (*handler)()) { std::set_new_handler(handler); }

void flush_standard_output() {
    int result = std::fflush(stdout);
    if (result == 0 && !std::ferror(stdout)) return;
    int error_number = result != 0 ? errno : EIO;
    if (reporting) standard_output_failed(error_number);
}
