#include "make/update.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "make/dos.h"
#include "make/environment.h"
#include "make/errors.h"
#include "make/execute.h"
#include "make/macros.h"
#include "make/runner.h"

int force_all = 0;
int no_execute = 0;

namespace {

// One command line being built in the command buffer. length never reaches
// size: a line and its terminator must fit.
struct Line {
    char* start;
    std::size_t size;
    std::size_t length;
};

void check_room(const Line& line) {
    if (line.length >= line.size) fatal_error("Line too long!");
}

void put_char(Line& line, char c) {
    line.start[line.length++] = c;
    check_room(line);
}

void put_text(Line& line, const char* text, std::size_t n) {
    if (line.length + n >= line.size) fatal_error("Line too long!");
    std::memcpy(line.start + line.length, text, n);
    line.length += n;
}

void put_macro(Line& line, const char* name) {
    if (const MacroNode* macro = lookup_macro(name))
        put_text(line, macro->value, std::strlen(macro->value));
    else
        report_error("undefined macro: %s", name);
}

// Expands the line at p into the command buffer (at command_buffer_start);
// returns the position of the newline or terminator that ends it.
const char* expand_line(const char* p, const std::string& stem, const std::string& target) {
    Line line{command_buffer_start(), static_cast<std::size_t>(command_buffer_end() - command_buffer_start()), 0};
    while (*p != '\0' && *p != '\n') {
        if (*p == '\\' && (p[1] == '$' || p[1] == '\\')) {
            put_char(line, p[1]);
            p += 2;
        } else if (*p == '$') {
            char after = p[1];
            if (after == '\0') {
                // Nothing left to name a macro: the dollar stands for itself.
                put_char(line, '$');
                ++p;
                continue;
            }
            p += 2;
            char name[MACRO_NAME_MAX + 1];
            if (after == '$') {
                put_char(line, '$');
            } else if (after == '(') {
                std::size_t n = 0;
                while (*p != ')') {
                    if (*p == '\0') fatal_error("missing ')' in commands");
                    if (n < MACRO_NAME_MAX) name[n++] = *p;
                    ++p;
                }
                ++p;
                name[n] = '\0';
                put_macro(line, name);
            } else if (after == '*') {
                put_text(line, stem.data(), stem.size());
            } else if (after == '@') {
                put_text(line, target.data(), target.size());
            } else {
                name[0] = after;
                name[1] = '\0';
                put_macro(line, name);
            }
        } else {
            put_char(line, *p++);
        }
    }
    line.start[line.length] = '\0';
    return p;
}

std::string field_text(const char* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n] != ' ') ++n;
    return std::string(field, n);
}

void run_commands(const Item* item, const TargetState& before) {
    std::string stem = std::string(item->dir) + field_text(item->name, sizeof item->name);
    std::string target = stem + "." + field_text(item->ext, sizeof item->ext);
    const char* p = item->commands;
    Runner& runner = current_runner();
    runner.begin_target(*item, target, before);
    while (*p != '\0') {
        p = expand_line(p, stem, target);
        Verdict verdict = runner.run_line(command_buffer_start());
        if (verdict.next != Next::CONTINUE) end_run(verdict);
        if (*p == '\n') ++p;
    }
}

[[noreturn]] void stack_overflow() {
    // The serial run has run what is planned before it got here.
    settle_run();
    flush_standard_output();
    std::fputs("STACK OVERFLOW, INCREASE STACK SIZE\n", stderr);
    throw MakeEnd{100};
}

// Item::visit: how far make_item has come with an item. A finished item
// keeps the answer a new visit would give.
constexpr std::uint8_t VISIT_RUNNING = 1;
constexpr std::uint8_t VISIT_UP_TO_DATE = 2;
constexpr std::uint8_t VISIT_OUT_OF_DATE = 3;

// Whether target is to be rebuilt for dependency: when the dependency is
// not older. Equal times rebuild: DOS times count in two-second steps, so a
// source saved in the same step as its object may still be the newer.
bool rebuilds_for(const Item& target, const Item& dependency) { return item_stamp(dependency) >= item_stamp(target); }

// Whether item is out of date, its dependencies as they stand.
bool out_of_date(const Item* item) {
    if (force_all) return true;
    if (item->state == ITEM_MISSING || item->state == ITEM_TARGET_MISSING) return true;
    for (const DependencyNode* node = item->deps; node; node = node->next)
        if (rebuilds_for(*item, *node->item)) return true;
    return false;
}

}  // namespace

// Once an item's visit has finished, its state and those of everything below
// it are final: walking them again could only repeat the same comparisons,
// run nothing and change nothing. So a finished item answers with the
// decision a new walk would take, made once from its dependencies' final
// stamps, without the exponential cost of walking shared subgraphs again.
int make_item(Item* item) {
    if (!item) return 1;
    if (item->visit == VISIT_UP_TO_DATE) return 1;
    if (item->visit == VISIT_OUT_OF_DATE) return 0;
    if (item->visit == VISIT_RUNNING) stack_overflow();
    item->visit = VISIT_RUNNING;

    if (item->state == ITEM_MISSING && !item->commands)
        fatal_error("Don't know how to make: %.8s.%.3s", item->name, item->ext);
    // A dependency's stamp is final once it has been made, so the item is
    // compared with all of them after the last.
    for (DependencyNode* node = item->deps; node; node = node->next) make_item(node->item);
    if (!out_of_date(item)) {
        item->visit = VISIT_UP_TO_DATE;
        return 1;
    }

    const TargetState before{item->state == ITEM_PRESENT, item->time, item->date};
    item->date = NEWEST_DATE;
    item->time = NEWEST_TIME;
    if (item->commands) run_commands(item, before);
    current_runner().target_made(*item);
    item->commands = nullptr;
    item->state = ITEM_PRESENT;
    item->visit = out_of_date(item) ? VISIT_OUT_OF_DATE : VISIT_UP_TO_DATE;
    return 0;
}
