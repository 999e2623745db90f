// Program search: built-in command names, then .com, .exe, .bat and POSIX
// program files in the current directory and along PATH.
#pragma once

#include <optional>
#include <string>

constexpr int RUN_COM = 0;
constexpr int RUN_EXE = 1;
constexpr int RUN_INTERPRETER = 2;
constexpr int NOT_FOUND = -1;

// How a program is to be run, and for RUN_COM and RUN_EXE the file to start.
struct ProgramRun {
    int mode = NOT_FOUND;
    std::string path;
};

// The run of a program name as written, PATH taken from the environment.
ProgramRun find_program(const char* name);
// The same with the value of PATH given (nullopt when there is none).
ProgramRun find_program_along(const char* name, const std::optional<std::string>& path_value);
