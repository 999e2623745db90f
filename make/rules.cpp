#include "make/rules.h"

#include <array>
#include <cstring>

#include "make/errors.h"

namespace {

struct Rule {
    char from[4];          // 3 characters, lower case, blank padded, then a zero
    char to[4];
    const char* commands;  // null: a free slot
};

constexpr Rule BUILT_IN_RULES[] = {
    {"c  ", "o  ", "cc $(CFLAGS) $*.c -o $@\n"},
    {"c  ", "obj", "cc $(CFLAGS) $*.c\nobj $*.o $@\n"},
    {"asm", "obj", "as $(AFLAGS) $*.asm\nobj $*.o $@\n"},
    {"asm", "o  ", "as $(AFLAGS) -o $@ $*.asm\n"},
    {"a86", "o  ", "as $(AFLAGS) -o $@ $*.a86\n"},
};
constexpr int BUILT_IN_COUNT = sizeof BUILT_IN_RULES / sizeof BUILT_IN_RULES[0];

struct RuleTable {
    // Used slots form an unbroken run from the first.
    Rule rules[RULE_SLOTS];
    // The first characters of the target suffixes of the used slots: most
    // names a makefile gives have an extension no rule makes, and are
    // passed over with one look.
    std::array<bool, 256> first_of_target_suffix;
};

// The five built-in rules, and nothing else: where a run starts.
constexpr RuleTable built_in_table() {
    RuleTable table{};
    for (int i = 0; i < BUILT_IN_COUNT; ++i) {
        table.rules[i] = BUILT_IN_RULES[i];
        table.first_of_target_suffix[static_cast<unsigned char>(BUILT_IN_RULES[i].to[0])] = true;
    }
    return table;
}

constinit RuleTable table = built_in_table();

}  // namespace

void reset_rules() { table = built_in_table(); }

void infer_commands(Item* item) {
    if (!table.first_of_target_suffix[static_cast<unsigned char>(item->ext[0])]) return;
    for (const Rule& rule : table.rules) {
        if (!rule.commands) return;
        if (std::memcmp(rule.to, item->ext, 3) != 0) continue;
        Item key{};
        std::memcpy(key.name, item->name, 8);
        std::memcpy(key.ext, rule.from, 3);
        key.dir = item->dir;
        if (Item* source = find_item(key)) {
            add_dependency(item, source);
            if (!item->commands) item->commands = rule.commands;
            return;
        }
    }
}

void add_suffix_rule(const char* from_suffix, const char* to_suffix, const char* commands) {
    if (!commands) commands = "";  // null would mark the slot free
    for (Rule& rule : table.rules) {
        if (!rule.commands) {
            std::memcpy(rule.from, from_suffix, 3);
            std::memcpy(rule.to, to_suffix, 3);
            rule.commands = commands;
            table.first_of_target_suffix[static_cast<unsigned char>(rule.to[0])] = true;
            return;
        }
        if (std::memcmp(rule.from, from_suffix, 3) == 0 && std::memcmp(rule.to, to_suffix, 3) == 0) {
            rule.commands = commands;
            return;
        }
    }
    fatal_error("Too many rules given.");
}
