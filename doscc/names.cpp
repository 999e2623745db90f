#include "doscc/names.h"

#include "platform/ascii.h"
#include "platform/dos_path.h"

bool is_path_separator(char c) { return dos_is_separator(c); }

std::string_view directory_part(std::string_view path) { return dos_directory_part(path); }

std::string_view last_component(std::string_view path) { return dos_name_part(path); }

std::string_view extension_of(std::string_view path) {
    std::string_view name = last_component(path);
    std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view stem_of(std::string_view path) {
    std::string_view name = last_component(path);
    return name.substr(0, name.find('.'));
}

std::string with_default_extension(std::string_view path, std::string_view ext) {
    std::string result(path);
    if (extension_of(path).empty() && !last_component(path).empty()) result += ext;
    return result;
}

std::string with_extension(std::string_view path, std::string_view ext) {
    std::string result(path.substr(0, path.size() - extension_of(path).size()));
    result += ext;
    return result;
}

std::string extension_for(std::string_view name, std::string_view ext) {
    std::string_view component = last_component(name);
    bool capitals = false;
    for (char c : component) {
        if (c >= 'a' && c <= 'z') return std::string(ext);
        if (c >= 'A' && c <= 'Z') capitals = true;
    }
    std::string result(ext);
    if (capitals)
        for (char& c : result) c = ascii_upper(c);
    return result;
}

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::string lower_case(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = ascii_lower(c);
    return result;
}

std::vector<std::string> split_list(std::string_view list, char separator) {
    std::vector<std::string> elements;
    while (!list.empty()) {
        std::size_t end = list.find(separator);
        std::string_view element = list.substr(0, end);
        if (!element.empty()) elements.emplace_back(element);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return elements;
}

std::vector<std::string> split_at_white_space(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}
