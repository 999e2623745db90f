#include "doscc/archive.h"

#include <cstddef>

namespace {

constexpr std::string_view MAGIC = "!<arch>\n";
constexpr std::size_t HEADER = 60;

std::string_view trimmed(std::string_view field) {
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    return field;
}

// A decimal field; npos when it is not one.
std::size_t number(std::string_view field) {
    field = trimmed(field);
    if (field.empty() || field.size() > 12) return std::string_view::npos;
    std::size_t n = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::string_view::npos;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

}  // namespace

std::vector<std::string> archive_members(std::string_view bytes) {
    std::vector<std::string> members;
    if (!bytes.starts_with(MAGIC)) return members;
    std::string_view long_names;
    std::size_t at = MAGIC.size();
    while (at + HEADER <= bytes.size()) {
        std::string_view header = bytes.substr(at, HEADER);
        std::size_t size = number(header.substr(48, 10));
        if (size == std::string_view::npos || header.substr(58, 2) != "`\n") break;
        std::size_t data = at + HEADER;
        if (size > bytes.size() - data) break;
        std::string_view name = trimmed(header.substr(0, 16));
        std::string_view body = bytes.substr(data, size);
        if (name == "//") {
            long_names = body;
        } else if (name == "/" || name == "/SYM64/" || name == "__.SYMDEF" || name == "__.SYMDEF SORTED") {
            // a symbol table
        } else if (name.size() > 1 && name[0] == '/') {
            std::size_t offset = number(name.substr(1));
            if (offset == std::string_view::npos || offset >= long_names.size()) break;
            std::string_view rest = long_names.substr(offset);
            std::size_t end = rest.find_first_of("/\n");
            members.emplace_back(rest.substr(0, end));
        } else if (name.starts_with("#1/")) {
            std::size_t length = number(name.substr(3));
            if (length == std::string_view::npos || length > body.size()) break;
            std::string_view bsd = body.substr(0, length);
            members.emplace_back(bsd.substr(0, bsd.find('\0')));
        } else {
            if (name.ends_with('/')) name.remove_suffix(1);
            members.emplace_back(name);
        }
        at = data + size + (size % 2);
    }
    return members;
}
