#include "doscc/system_files.h"

#include "doscc/archive.h"
#include "doscc/names.h"
#include "platform/dos.h"

std::optional<std::string> SystemFiles::find(std::string_view dos_path) const { return dos_lookup(dos_path); }

std::string SystemFiles::create_path(std::string_view dos_path) const { return dos_create_path(dos_path); }

std::vector<std::string> SystemFiles::expand(std::string_view dos_pattern) const {
    std::vector<std::string> names;
    std::string dir(directory_part(dos_pattern));
    for (const DosFound& found : dos_find_all(dos_pattern, false)) names.push_back(dir + found.name);
    return names;
}

std::optional<std::string> SystemFiles::read(std::string_view dos_path) const {
    std::optional<std::string> path = find(dos_path);
    int handle = dos_open_read(path ? *path : std::string(dos_path));
    if (handle < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    long n;
    while ((n = dos_read(handle, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    dos_close(handle);
    if (n < 0) return std::nullopt;
    return bytes;
}

std::vector<std::string> SystemFiles::members(std::string_view posix_path) const {
    std::optional<std::string> bytes = read(posix_path);
    return bytes ? archive_members(*bytes) : std::vector<std::string>{};
}

std::optional<std::string> SystemFiles::variable(std::string_view name) const { return dos_getenv(name); }

bool SystemFiles::exists(std::string_view posix_path) const {
    return dos_file_stamp(std::string(posix_path)).has_value();
}

std::string SystemFiles::identity(std::string_view posix_path) const {
    return dos_true_name(posix_path).value_or(std::string(posix_path));
}
