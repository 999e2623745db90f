// Failures that every program of the system reports the same way: a
// standard output that cannot be written, and memory that runs out. Each
// program calls report_failures_as first thing in main.
#pragma once

#include <string>
#include <string_view>

// From now on a write to standard output that fails (seen by
// flush_standard_output, and at the end of the program) is reported as
// "PROGRAM: write error on standard output: REASON" on standard error, and
// memory exhaustion as "PROGRAM: not enough memory"; either ends the program
// with failure_status. program must outlive the run (a literal).
void report_failures_as(std::string_view program, int failure_status);

// Memory exhaustion calls handler instead, for a program with a message of
// its own, wherever it is found (report_memory_exhaustion below too). The
// handler must not return.
void report_memory_exhaustion_with(void (*handler)());

// The memory message names *file as well, "PROGRAM: FILE: not enough
// memory", whenever *file is not empty; *file must outlive the run.
void report_memory_exhaustion_for(const std::string* file);

// Reports memory exhaustion as above and ends the program, for memory that
// a library found missing.
[[noreturn]] void report_memory_exhaustion();

// Writes bytes to standard output; a failure is reported and ends the
// program as flush_standard_output does, with the reason of the write that
// failed (a write larger than the buffer bypasses it, so a later flush would
// have nothing left to fail on).
void write_standard_output(std::string_view bytes);

// Writes out what standard output holds; a failure is reported and ends the
// program as above (before report_failures_as: the failure is ignored).
// Called before anything goes to standard error, so that the two keep their
// order through one pipe, and before another program starts.
void flush_standard_output();

// write_standard_output without ending the program: false when standard
// output could not be written; the failure is then reported, with its
// reason, by the next flush_standard_output (or at the end). For a program
// that has children to wait for before it ends.
bool try_write_standard_output(std::string_view bytes);

// flush_standard_output without ending the program, as above.
bool try_flush_standard_output();
