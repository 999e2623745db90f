// The search for a program file over the DOS view, shared by make and
// doscmd: in a directory, name.com, name.exe, name.bat, then a POSIX program
// file; the current directory first, then the directories of PATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum ProgramKind {
    PROGRAM_COM,    // name.com
    PROGRAM_EXE,    // name.exe
    PROGRAM_BATCH,  // name.bat, for the command interpreter
    PROGRAM_POSIX,  // an executable file without an extension or with another one
};

struct ProgramFile {
    ProgramKind kind;
    std::string path;  // the entry the DOS view found: `cc` finds CC.EXE
};

// The program file for name: in the current directory (or the directory name
// gives), then, for a name without '/', '\' or ':', in each element of
// path_value in order (split at ';' or ':', empty elements skipped), joined
// to name with '/' unless it ends in a separator of its own. In each
// directory name.com, name.exe, name.bat, then name as a program file; a
// name with an extension (from the first dot of its last component) is tried
// as written: .com, .exe and .bat, compared exactly, must be readable files,
// any other must be a program file.
std::optional<ProgramFile> find_program_file(std::string_view name, const std::optional<std::string>& path_value);
