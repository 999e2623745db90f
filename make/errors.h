// Fatal and counted errors, the allocator that never returns null, and the
// break handler.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// How a run of make ends before its natural end: thrown where that is
// decided, caught by main, which ends the process with status, or by signal
// when that is not 0.
struct MakeEnd {
    int status;
    int signal = 0;
};

// "FATAL error in make: " + message + "\n" on standard error, standard output
// flushed first; the run ends with status 10 (MakeEnd). What the runner has
// been handed runs first, as the run without -j has run it before it gets
// here; a failure among those lines ends the run instead.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Memory is exhausted (std::bad_alloc, which every allocation of make's
// throws then): the runner abandons its lines, and "FATAL error in make:
// Out of RAM memory!" is written, with no memory of its own.
void report_out_of_memory();

// "Error in make: " + message + "\n" on standard error; counts one error.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Errors counted so far by report_error.
int error_count();

// n bytes (n > 0) from the heap; std::bad_alloc when there are none.
void* alloc_mem(std::size_t n);

// The text a printf format gives.
std::string formatted(const char* format, std::va_list args);

// A copy of text in memory from alloc_mem.
char* copy_text(const char* text);

// SIGINT ends make at once with status 255 (no flushing).
void catch_break();

// For tests and fuzzing, which run many makefiles in one process.
// Back to no errors counted.
void reset_error_count();
// How many blocks alloc_mem has handed out so far: a mark for release_since.
std::size_t blocks_handed_out();
// Gives back the blocks handed out after mark. Only valid once nothing refers
// to them any more (macros, items and rules reset first) and none of them has
// been given back with free().
void release_since(std::size_t mark);
