#include "make/rules.h"

#include <array>
#include <cstring>

#include "make/errors.h"

namespace {

struct Rule {
    char from[4];  // 3 characters, lower case, blank padded, then a zero
    char to[4];
    const char* commands;  // null: a free slot
};

constexpr Rule BUILT_IN_RULES[] = {
    {"c  ", "o  ", "cc $(CFLAGS) $*.c -o $@\n"},          {"c  ", "obj", "cc $(CFLAGS) $*.c\nobj $*.o $@\n"},
    {"asm", "obj", "as $(AFLAGS) $*.asm\nobj $*.o $@\n"}, {"asm", "o  ", "as $(AFLAGS) -o $@ $*.asm\n"},
    {"a86", "o  ", "as $(AFLAGS) -o $@ $*.a86\n"},
};
constexpr int BUILT_IN_COUNT = sizeof BUILT_IN_RULES / sizeof BUILT_IN_RULES[0];

// Used slots form an unbroken run from the first: where a run starts, the
// five built-in rules.
constexpr std::array<Rule, RULE_SLOTS> built_in_slots() {
    std::array<Rule, RULE_SLOTS> slots{};
    for (int i = 0; i < BUILT_IN_COUNT; ++i) slots[i] = BUILT_IN_RULES[i];
    return slots;
}

// The first characters of the target suffixes of the used slots: most
// names a makefile gives have an extension no rule makes, and are passed
// over with one look. (Kept apart from the slots, so that the look needs
// no set-up: it is made for every name of every rule line.)
constexpr std::array<bool, 256> first_characters(const std::array<Rule, RULE_SLOTS>& slots) {
    std::array<bool, 256> first{};
    for (const Rule& rule : slots)
        if (rule.commands) first[static_cast<unsigned char>(rule.to[0])] = true;
    return first;
}

constinit std::array<Rule, RULE_SLOTS> rules = built_in_slots();
constinit std::array<bool, 256> first_of_target_suffix = first_characters(built_in_slots());

}  // namespace

void reset_rules() {
    rules = built_in_slots();
    first_of_target_suffix = first_characters(rules);
}

void infer_commands(Item* item) {
    if (!first_of_target_suffix[static_cast<unsigned char>(item->ext[0])]) return;
    for (const Rule& rule : rules) {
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
    for (Rule& rule : rules) {
        if (!rule.commands) {
            std::memcpy(rule.from, from_suffix, 3);
            std::memcpy(rule.to, to_suffix, 3);
            rule.commands = commands;
            first_of_target_suffix[static_cast<unsigned char>(rule.to[0])] = true;
            return;
        }
        if (std::memcmp(rule.from, from_suffix, 3) == 0 && std::memcmp(rule.to, to_suffix, 3) == 0) {
            rule.commands = commands;
            return;
        }
    }
    fatal_error("Too many rules given.");
}
