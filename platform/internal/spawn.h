// Starting a program file, shared by dos_exec (start and wait) and
// dos_start (start and go on), and the one list of the programs running,
// which the signal handlers see too. Inside platform/ only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Sets up the signal handling for programs, once per process (dos_exec and
// dos_start call it themselves).
void prepare_signals();

// Starts the POSIX path with argv and envp as they stand. handles[0..2] are
// the handles that become the program's standard input, output and error,
// or -1 where it keeps this process's own. A file the kernel refuses as not
// executable in its format but that is an executable file runs through
// /bin/sh, as POSIX shells do. The program counts as running until
// program_ended. The process id, or -1 with errno set (EAGAIN when
// DOS_MAX_CHILDREN run and one more waits for its program).
pid_t spawn_program(const std::string& path, char* const* argv, char* const* envp, const int handles[3]);

// Pointers to the strings, then a null: an argv or envp for spawn_program.
std::vector<char*> null_terminated(const std::vector<std::string>& strings);

// A program of spawn_program has been waited for: it runs no more.
void program_ended(pid_t pid);

// How many programs of spawn_program run (started, not yet waited for).
int running_programs();

// The i-th of them, for i below running_programs(); the order changes as
// programs end.
pid_t running_program(int i);

// True when pid is one of them.
bool is_running_program(pid_t pid);

// True when the path names a regular file (links followed) with execute
// permission.
bool executable_file(const std::string& path);
