// The macro list: four default macros, command-line definitions locked.
#pragma once

#include <cstddef>

constexpr std::size_t MACRO_NAME_MAX = 20;

struct MacroNode {
    char name[MACRO_NAME_MAX + 1];  // at most 20 characters, zero-terminated
    unsigned char locked;           // 1: defined on the command line
    MacroNode* next;                // next (older) node
    const char* value;              // zero-terminated, possibly empty
    MacroNode* same_bucket;         // the lookup index's chain, in no order
};

// Defines or redefines name (its first 20 characters) unless it is locked;
// locked = 1 locks it for the rest of the run.
void define_macro(const char* name, const char* value, int locked);

// The node whose name equals name exactly (case-sensitive), or null.
MacroNode* lookup_macro(const char* name);

// The head of the list, the newest macro; the rest follows through next.
const MacroNode* newest_macro();

// Back to the four default macros (for tests; the run starts that way).
void reset_macros();
