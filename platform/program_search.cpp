#include "platform/program_search.h"

#include "platform/dos.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

// The extension of a name is taken from its last component, so a dot in a
// directory (..\bin\cc, ./cc) is not taken for one.
std::string_view extension_of(std::string_view name) {
    std::size_t component = name.find_last_of("/\\:");
    component = component == std::string_view::npos ? 0 : component + 1;
    std::size_t dot = name.find('.', component);
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// A .com, .exe or .bat file exists for the search when it can be opened for
// reading; any other program file must be executable.
std::optional<ProgramFile> found(ProgramKind kind, const std::string& path) {
    std::optional<std::string> entry = dos_lookup(path);
    if (!entry) return std::nullopt;
    bool usable = kind == PROGRAM_POSIX ? dos_is_program_file(*entry) : dos_file_readable(*entry);
    if (!usable) return std::nullopt;
    return ProgramFile{kind, std::move(*entry)};
}

}  // namespace

std::optional<ProgramFile> find_program_in(std::string_view dir, std::string_view name) {
    struct Try {
        const char* extension;
        ProgramKind kind;
    };
    static constexpr Try TRIES[] = {
        {".com", PROGRAM_COM},
        {".exe", PROGRAM_EXE},
        {".bat", PROGRAM_BATCH},
    };
    std::string path(dir);
    if (!dir.empty() && !is_separator(dir.back())) path += '/';
    path += name;

    if (std::string_view extension = extension_of(name); !extension.empty()) {
        for (const Try& t : TRIES)
            if (extension == t.extension) return found(t.kind, path);
        return found(PROGRAM_POSIX, path);
    }
    std::size_t base = path.size();
    for (const Try& t : TRIES) {
        path.resize(base);
        path += t.extension;
        if (auto file = found(t.kind, path)) return file;
    }
    path.resize(base);
    return found(PROGRAM_POSIX, path);
}

std::optional<ProgramFile> find_program_file(std::string_view name, const std::optional<std::string>& path_value) {
    // An empty name would otherwise find dot-files such as ".com".
    if (name.empty()) return std::nullopt;
    if (auto file = find_program_in("", name)) return file;
    if (name.find_first_of(":/\\") != std::string_view::npos || !path_value) return std::nullopt;
    std::string_view rest = *path_value;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of(";:");
        std::string_view element = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (element.empty()) continue;
        if (auto file = find_program_in(element, name)) return file;
    }
    return std::nullopt;
}
