// Default rules: 20 slots, five built in.
#pragma once

#include "make/items.h"

constexpr int RULE_SLOTS = 20;

// Default-rule inference for one item named on a rule line.
void infer_commands(Item* item);

// Records a rule for two 3-character, blank-padded, lower-case suffixes.
void add_suffix_rule(const char* from_suffix, const char* to_suffix, const char* commands);

// Back to the five built-in rules (for tests; a run starts that way).
void reset_rules();
