// Fatal and counted errors, the allocator that never returns null, and the
// break handler.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// "FATAL error in make: " + message + "\n" on standard error; standard output
// is flushed and the process ends with status 10.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Error in make: " + message + "\n" on standard error; counts one error.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Errors counted so far by report_error.
int error_count();

// n bytes (n > 0) from the heap, or fatal "Out of RAM memory!".
void* alloc_mem(std::size_t n);

// The text a printf format gives.
std::string formatted(const char* format, std::va_list args);

// A copy of text in memory from alloc_mem.
char* copy_text(const char* text);

// SIGINT ends make at once with status 255 (no flushing).
void catch_break();

// For tests and fuzzing, which run many makefiles in one process.
// A hook that fatal_error calls after its message instead of ending at once;
// it may throw to unwind to the caller. If it returns, the process ends.
void set_fatal_hook(void (*hook)());
// Back to no errors counted.
void reset_error_count();
// How many blocks alloc_mem has handed out so far: a mark for release_since.
std::size_t blocks_handed_out();
// Gives back the blocks handed out after mark. Only valid once nothing refers
// to them any more (macros, items and rules reset first) and none of them has
// been given back with free().
void release_since(std::size_t mark);
