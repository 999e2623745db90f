#include "make/grammar.h"

#include <cstring>
#include <vector>

#include "make/errors.h"
#include "make/macros.h"
#include "make/reader.h"
#include "make/rules.h"
#include "platform/ascii.h"

namespace {

Item* first_rule_target = nullptr;

// A colon between two other characters is part of a name (c:file.c).
bool is_separator_colon(const char* line, const char* colon) {
    return colon == line || ascii_white(colon[-1]) || colon[1] == '\0' || ascii_white(colon[1]);
}

// The 3-character, blank-padded, lower-case suffix of text up to end (or stop).
const char* take_suffix(const char* text, const char* end, char stop, char suffix[4]) {
    std::memcpy(suffix, "   ", 4);
    int stored = 0;
    for (; text < end && *text != stop; ++text) {
        if (stored < 3) suffix[stored++] = ascii_lower(*text);
    }
    return text;
}

}  // namespace

Item* first_target() { return first_rule_target; }

void reset_grammar() { first_rule_target = nullptr; }

void parse_makefile() {
    while (read_makefile_line()) {
        while (ascii_white(*line_cursor)) ++line_cursor;
        if (*line_cursor == '\0') continue;
        char* line = line_cursor;
        switch (classify_line(line)) {
        case '=':
            define_macro(line, line_cursor, 0);
            break;
        case ':':
            if (line[0] == '.' && ascii_letter_or_digit(line[1]))
                define_suffix_rule(line);
            else
                parse_rule(line);
            break;
        default:
            report_error("syntax error");
            break;
        }
    }
}

int classify_line(char* line) {
    if (char* equals = std::strchr(line, '=')) {
        char* name_end = equals;
        while (name_end > line && ascii_white(name_end[-1])) --name_end;
        char* value = equals + 1;
        while (ascii_white(*value)) ++value;
        *name_end = '\0';
        line_cursor = value;
        return '=';
    }
    for (char* colon = std::strchr(line, ':'); colon; colon = std::strchr(colon + 1, ':')) {
        if (is_separator_colon(line, colon)) {
            *colon = '\0';
            line_cursor = colon + 1;
            return ':';
        }
    }
    return 0;
}

void parse_rule(char* line) {
    // Kept from line to line, so that a rule line allocates nothing once
    // they have grown to the longest.
    static std::vector<Item*> targets;
    static std::vector<Item*> dependencies;
    targets.clear();
    dependencies.clear();
    names_to_items(line, targets, ITEM_TARGET_MISSING);
    names_to_items(line_cursor, dependencies, ITEM_MISSING);
    // Overwrites the line buffer: the names are items by now.
    const char* commands = read_commands();
    for (Item* dependency : dependencies) infer_commands(dependency);
    for (Item* target : targets) {
        if (!first_rule_target) first_rule_target = target;
        if (commands) target->commands = commands;
        // Before the line's dependencies, so an inferred source comes first.
        infer_commands(target);
        for (Item* dependency : dependencies) add_dependency(target, dependency);
    }
}

void define_suffix_rule(char* line) {
    // White space before the colon is not part of the last suffix: ".c.o\t:"
    // means the same as ".c.o:".
    const char* end = line + std::strlen(line);
    while (end > line && ascii_white(end[-1])) --end;

    char from[4];
    char to[4];
    const char* rest = take_suffix(line + 1, end, '.', from);
    if (rest < end && *rest == '.')
        take_suffix(rest + 1, end, '\0', to);
    else
        std::memcpy(to, "   ", 4);

    const char* commands = read_commands();
    add_suffix_rule(from, to, commands ? commands : "");
}
