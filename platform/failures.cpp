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
// The reason of the last failed write, for a flush that finds nothing left
// to write but the stream's error flag.
int write_error = 0;

[[noreturn]] void standard_output_failed(int error_number) {
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "%.*s: write error on standard output: %s\n", static_cast<int>(program_name.size()),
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

const std::string* memory_subject = nullptr;
void (*memory_handler)() = nullptr;  // a program's own report

void out_of_memory() { report_memory_exhaustion(); }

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

void report_memory_exhaustion_with(void (*handler)()) {
    memory_handler = handler;
    std::set_new_handler(handler);
}

void report_memory_exhaustion_for(const std::string* file) { memory_subject = file; }

void report_memory_exhaustion() {
    if (memory_handler) memory_handler();
    flush_standard_output();
    const int width = static_cast<int>(program_name.size());
    if (memory_subject && !memory_subject->empty())
        std::fprintf(stderr, "%.*s: %s: not enough memory\n", width, program_name.data(), memory_subject->c_str());
    else
        std::fprintf(stderr, "%.*s: not enough memory\n", width, program_name.data());
    std::exit(failure_status);
}

bool try_write_standard_output(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return true;
    write_error = errno != 0 ? errno : EIO;
    return false;
}

void write_standard_output(std::string_view bytes) {
    if (!try_write_standard_output(bytes) && reporting) standard_output_failed(write_error);
}

bool try_flush_standard_output() {
    int result = std::fflush(stdout);
    if (result == 0 && !std::ferror(stdout)) return true;
    if (result != 0 || write_error == 0) write_error = result != 0 ? errno : EIO;
    return false;
}

void flush_standard_output() {
    if (!try_flush_standard_output() && reporting) standard_output_failed(write_error);
}
