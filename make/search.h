// Program search: built-in command names, then .com, .exe, .bat and POSIX
// program files in the current directory and along PATH.
#pragma once

#include <optional>
#include <string>

constexpr int RUN_COM = 0;
constexpr int RUN_EXE = 1;
constexpr int RUN_INTERPRETER = 2;
constexpr int NOT_FOUND = -1;

// The run mode of a program name as written; for RUN_COM and RUN_EXE,
// program_path() names the file to start.
int find_program(const char* name);
// The same with the value of PATH given (nullopt when there is none).
int find_program_along(const char* name, const std::optional<std::string>& path_value);
int try_directory(const std::string& dir, const char* name);
const std::string& program_path();
