// Program search: how a command's program is to be run, and which file.
#include "make/search.h"

#include <cstring>
#include <optional>

#include "make/dos.h"

namespace {

// Names the command interpreter carries out itself; compared exactly.
const char* const BUILTIN_NAMES[] = {
    "echo", "erase", "del", "copy", "dir", "ren",
    "cd", "rename", "mkdir", "rmdir", "chdir", "type",
};

// The file last tried; for a file found, the entry the DOS view found, so
// that `cc` finding CC.EXE starts CC.EXE.
std::string path;

bool is_separator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

// The extension of a name is taken from its last component, so a dot in a
// directory (..\bin\cc, ./cc) is not taken for one.
const char* find_extension(const char* name)
{
    const char* component = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (is_separator(*p))
            component = p + 1;
    return std::strchr(component, '.');
}

// A file exists for the search when it can be opened for reading.
bool found_readable()
{
    std::optional<std::string> found = dos_lookup(path);
    if (!found || !dos_file_readable(*found))
        return false;
    path = *found;
    return true;
}

bool found_program_file()
{
    std::optional<std::string> found = dos_lookup(path);
    if (!found || !dos_is_program_file(*found))
        return false;
    path = *found;
    return true;
}

}  // namespace

int try_directory(const std::string& dir, const char* name)
{
    path = dir;
    if (!dir.empty() && !is_separator(dir.back()))
        path += '/';
    path += name;

    if (const char* extension = find_extension(name)) {
        if (std::strcmp(extension, ".com") == 0)
            return found_readable() ? RUN_COM : NOT_FOUND;
        if (std::strcmp(extension, ".exe") == 0)
            return found_readable() ? RUN_EXE : NOT_FOUND;
        if (std::strcmp(extension, ".bat") == 0)
            return found_readable() ? RUN_INTERPRETER : NOT_FOUND;
        return found_program_file() ? RUN_EXE : NOT_FOUND;
    }

    struct Try {
        const char* extension;
        int mode;
    };
    static constexpr Try TRIES[] = {
        {".com", RUN_COM}, {".exe", RUN_EXE}, {".bat", RUN_INTERPRETER},
    };
    std::size_t base = path.size();
    for (const Try& t : TRIES) {
        path.resize(base);
        path += t.extension;
        if (found_readable())
            return t.mode;
    }
    path.resize(base);
    return found_program_file() ? RUN_EXE : NOT_FOUND;
}

int find_program(const char* name)
{
    return find_program_along(name, dos_getenv("PATH"));
}

int find_program_along(const char* name, const std::optional<std::string>& path_value)
{
    for (const char* builtin : BUILTIN_NAMES)
        if (std::strcmp(name, builtin) == 0)
            return RUN_INTERPRETER;
    // An empty name would otherwise find dot-files such as ".com".
    if (*name == '\0')
        return NOT_FOUND;

    int mode = try_directory("", name);
    if (mode != NOT_FOUND)
        return mode;
    if (std::strpbrk(name, ":/\\") != nullptr)
        return NOT_FOUND;

    if (!path_value)
        return NOT_FOUND;
    std::string_view rest = *path_value;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of(";:");
        std::string_view element = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (element.empty())
            continue;
        mode = try_directory(std::string(element), name);
        if (mode != NOT_FOUND)
            return mode;
    }
    return NOT_FOUND;
}

const std::string& program_path()
{
    return path;
}
