#include "make/macros.h"

#include <cstring>

#include "make/errors.h"

namespace {

// The default macros need no allocation; the list starts with them.
MacroNode default_macros[4] = {
    {"AFLAGS", 0, &default_macros[1], ""},
    {"CFLAGS", 0, &default_macros[2], ""},
    {"LFLAGS", 0, &default_macros[3], ""},
    {"LIBS", 0, nullptr, "-lc"},
};

MacroNode* macro_list = &default_macros[0];

}  // namespace

void define_macro(const char* name, const char* value, int locked) {
    char key[MACRO_NAME_MAX + 1];
    std::size_t length = std::strlen(name);
    if (length > MACRO_NAME_MAX) {
        length = MACRO_NAME_MAX;
    }
    std::memcpy(key, name, length);
    key[length] = '\0';

    MacroNode* node = lookup_macro(key);
    if (node == nullptr) {
        node = static_cast<MacroNode*>(alloc_mem(sizeof(MacroNode)));
        std::memcpy(node->name, key, length + 1);
        node->locked = 0;
        node->next = macro_list;
        node->value = "";
        macro_list = node;
    }
    if (node->locked == 0) {
        node->value = copy_text(value);
        node->locked = locked != 0 ? 1 : 0;
    }
}

MacroNode* lookup_macro(const char* name) {
    for (MacroNode* node = macro_list; node != nullptr; node = node->next) {
        if (std::strcmp(node->name, name) == 0) {
            return node;
        }
    }
    return nullptr;
}

void reset_macros() {
    const char* values[4] = {"", "", "", "-lc"};
    for (int i = 0; i < 4; ++i) {
        default_macros[i].locked = 0;
        default_macros[i].value = values[i];
    }
    macro_list = &default_macros[0];
}
