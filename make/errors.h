// Fatal and counted errors, the allocator that never returns null, and the
// break handler.
#pragma once

#include <cstddef>

// "FATAL error in make: " + message + "\n" on standard error; standard output
// is flushed and the process ends with status 10.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Error in make: " + message + "\n" on standard error; counts one error.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Errors counted so far by report_error.
int error_count();

// n bytes (n > 0) from the heap, or fatal "Out of RAM memory!".
void* alloc_mem(std::size_t n);

// A copy of text in memory from alloc_mem.
char* copy_text(const char* text);

// SIGINT ends make at once with status 255 (no flushing).
void catch_break();
