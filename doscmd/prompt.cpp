#include "doscmd/prompt.h"

#include <cstdio>

#include "doscmd/commands.h"
#include "doscmd/line.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/failures.h"
#include "platform/help.h"

namespace {

constexpr const char* WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

std::string expand_prompt(std::string_view codes, const PromptFacts& facts) {
    std::string out;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != '$') {
            out += codes[i];
            continue;
        }
        if (++i == codes.size()) break;
        char text[32];
        switch (ascii_lower(codes[i])) {
        case 'p':
            out += facts.directory;
            break;
        case 'n':
            out += facts.directory.substr(0, 1);
            break;
        case 'd':
            // As DATE shows it: "Tue  1-05-1988".
            std::snprintf(text, sizeof text, "%s %2d-%02d-%04d", WEEKDAYS[facts.now.weekday % 7], facts.now.month,
                          facts.now.day, facts.now.year);
            out += text;
            break;
        case 't':
            // As TIME shows it: " 9:05:41.27".
            std::snprintf(text, sizeof text, "%2d:%02d:%02d.%02d", facts.now.hour, facts.now.minute, facts.now.second,
                          facts.now.hundredths);
            out += text;
            break;
        case 'v':
            out += facts.version;
            break;
        case 'g':
            out += '>';
            break;
        case 'l':
            out += '<';
            break;
        case 'b':
            out += '|';
            break;
        case 'q':
            out += '=';
            break;
        case '$':
            out += '$';
            break;
        case 'h':
            out += "\b \b";
            break;
        case 'e':
            out += '\x1b';
            break;
        case '_':
            out += '\n';
            break;
        default:
            break;
        }
    }
    return out;
}

std::string prompt_text() {
    std::optional<std::string> codes = dos_getenv("PROMPT");
    PromptFacts facts{dos_display_path(dos_current_directory()), dos_now(), version_text()};
    return expand_prompt(codes && !codes->empty() ? std::string_view(*codes) : DEFAULT_PROMPT, facts);
}

std::string version_text() { return "doscmd version " + std::string(dostools_version()) + " (DOS 3.30 commands)"; }

void show_command(std::string_view command) {
    print("\n" + prompt_text());
    print(command);
    print("\n");
}

// The text is taken as SET takes a value, so a second '=' is a syntax error
// (and $q the way to show one).
int command_prompt(Session&, std::string_view args) {
    std::size_t start = 0;
    while (start < args.size() && is_delimiter(args[start])) ++start;
    std::string_view text = args.substr(start);
    if (text.find('=') != std::string_view::npos) return fail("Syntax error");
    dos_set_environment("PROMPT", text);
    return DONE;
}

std::vector<std::string> complete_name(std::string_view word) {
    std::string directory(dos_directory_part(word));
    std::string_view start = word.substr(directory.size());
    std::vector<std::string> texts;
    for (const DosFound& found : dos_find_all(directory + "*.*", true)) {
        if (found.name == "." || found.name == ".." || found.name.size() < start.size() ||
            !same_name(std::string_view(found.name).substr(0, start.size()), start))
            continue;
        texts.push_back(directory + found.name + ((found.info.attribute & DOS_ATTR_DIRECTORY) ? "\\" : ""));
    }
    return texts;
}
