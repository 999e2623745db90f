// Starting a program file, shared by dos_exec (start and wait) and
// dos_start (start and go on). Inside platform/ only.
#pragma once

#include <sys/types.h>

#include <string>

// Starts the POSIX path with argv and envp as they stand. handles[0..2] are
// the handles that become the program's standard input, output and error,
// or -1 where it keeps this process's own. The child starts with nothing
// blocked, SIGINT at its default action, and no handler of this process
// installed (signals ignored on entry stay ignored). A file the kernel refuses as not executable in its format but
// that is an executable file runs through /bin/sh, as POSIX shells do.
// The process id, or -1 with errno set.
pid_t spawn_program(const std::string& path, char* const* argv, char* const* envp, const int handles[3]);

// True when the path names a regular file (links followed) with execute
// permission.
bool executable_file(const std::string& path);
