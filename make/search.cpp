// Program search: how a command's program is to be run, and which file.
#include "make/search.h"

#include <cstring>

#include "make/dos.h"
#include "platform/program_search.h"

namespace {

// Names the command interpreter carries out itself; compared exactly.
const char* const BUILTIN_NAMES[] = {
    "echo", "erase", "del", "copy", "dir", "ren", "cd", "rename", "mkdir", "rmdir", "chdir", "type",
};

}  // namespace

ProgramRun find_program(const char* name) { return find_program_along(name, dos_getenv("PATH")); }

ProgramRun find_program_along(const char* name, const std::optional<std::string>& path_value) {
    for (const char* builtin : BUILTIN_NAMES)
        if (std::strcmp(name, builtin) == 0) return {RUN_INTERPRETER, {}};

    std::optional<ProgramFile> file = find_program_file(name, path_value);
    if (!file) return {};
    switch (file->kind) {
    case PROGRAM_COM:
        return {RUN_COM, std::move(file->path)};
    case PROGRAM_BATCH:
        // The interpreter receives the name as written, not the file found.
        return {RUN_INTERPRETER, {}};
    case PROGRAM_EXE:
    case PROGRAM_POSIX:
        break;
    }
    return {RUN_EXE, std::move(file->path)};
}
