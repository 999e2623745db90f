// DOS paths and names as text.
#include "platform/dos_path.h"

#include <algorithm>

#include "platform/ascii.h"

std::size_t dos_name_start(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (dos_is_separator(path[i - 1])) return i;
    return 0;
}

bool dos_has_separator(std::string_view path) { return std::any_of(path.begin(), path.end(), dos_is_separator); }

DosNameFields dos_name_fields(std::string_view name) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {name.substr(0, 8), {}};
    return {name.substr(0, std::min<std::size_t>(dot, 8)), name.substr(dot + 1, 3)};
}

DosNameFields dos_entry_fields(std::string_view name) {
    if (name == "." || name == "..") return {name, {}};
    return dos_name_fields(name);
}

std::string dos_form(std::string_view name) {
    DosNameFields fields = dos_name_fields(name);
    std::string form(fields.base);
    if (!fields.ext.empty()) {
        form += '.';
        form += fields.ext;
    }
    for (char& c : form) c = ascii_lower(c);
    return form;
}

bool dos_has_shape(std::string_view name) {
    std::size_t base = name.size();  // up to the first dot
    int dots = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c <= 0x20 || c == 0x7F) return false;
        if (c == '.' && dots++ == 0) base = i;
    }
    // The extension, behind the dot, is name.size() - base - 1 long.
    return base >= 1 && base <= 8 && dots <= 1 && name.size() - base <= 4;
}
