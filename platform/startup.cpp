#include "platform/startup.h"

#include <unistd.h>

#include "platform/ascii.h"
#include "platform/dos_path.h"

extern char** environ;

namespace {

// "/usr/bin/SCRPACK.exe" and "scrpack" name the same program.
std::string program_key(std::string_view name) {
    name = dos_name_part(name);
    name = name.substr(0, name.find('.'));
    std::string key(name);
    for (char& c : key) c = ascii_lower(c);
    return key;
}

// The environment handed on to children: kept alive for the whole run.
std::vector<char*> kept_environment;

std::string program_name;

}  // namespace

std::optional<std::vector<std::string>> command_entry_arguments(std::string_view text, std::string_view argv0) {
    std::size_t start = 0;
    while (start < text.size() && (ascii_blank(text[start]) || text[start] == '-' || text[start] == '@')) ++start;
    std::vector<std::string> words;
    std::size_t i = start;
    while (i < text.size()) {
        while (i < text.size() && ascii_blank(text[i])) ++i;
        std::size_t begin = i;
        while (i < text.size() && !ascii_blank(text[i])) ++i;
        if (i > begin) words.emplace_back(text.substr(begin, i - begin));
    }
    if (words.empty()) return std::nullopt;
    std::string key = program_key(words[0]);
    if (key.empty() || key != program_key(argv0)) return std::nullopt;
    return words;
}

std::vector<std::string> startup_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    std::string_view argv0 = argc > 0 && argv[0] ? argv[0] : "";
    program_name = argv0;
    std::optional<std::vector<std::string>> from_entry;
    bool changed = false;
    std::vector<char*> kept;
    for (char** e = environ; e && *e; ++e) {
        if (**e != '=') {
            kept.push_back(*e);
            continue;
        }
        changed = true;
        from_entry = command_entry_arguments(*e + 1, argv0);
        if (from_entry) break;
    }
    if (changed) {
        kept.push_back(nullptr);
        kept_environment = std::move(kept);
        environ = kept_environment.data();
    }
    if (from_entry) return *from_entry;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

const std::string& startup_program_name() { return program_name; }
