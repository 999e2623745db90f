#include "make/macros.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "make/errors.h"

namespace {

// The default macros, in the order the list starts with them.
struct DefaultMacro {
    const char* name;
    const char* value;
};
constexpr DefaultMacro DEFAULTS[] = {{"AFLAGS", ""}, {"CFLAGS", ""}, {"LFLAGS", ""}, {"LIBS", "-lc"}};
constexpr std::size_t DEFAULT_COUNT = sizeof DEFAULTS / sizeof DEFAULTS[0];

// Their nodes need no allocation.
MacroNode default_macros[DEFAULT_COUNT];

// The list as reset_macros leaves it is where a run starts: its first use
// calls it (null until then). Not at start-up, because the index allocates,
// and memory exhaustion is reported only once main has set that up.
MacroNode* macro_list = nullptr;

// An index beside the list: the nodes by name, chained through
// same_bucket. The list keeps the order and holds each name once, so the
// node the index finds is the one a walk from the head would find first.
std::vector<MacroNode*> buckets;
std::size_t macro_count = 0;

std::size_t bucket_of(const char* name, std::size_t bucket_count) {
    std::uint32_t h = 2166136261u;
    for (; *name != '\0'; ++name) {
        h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
    }
    return h & (bucket_count - 1);
}

void index_node(MacroNode* node) {
    MacroNode*& head = buckets[bucket_of(node->name, buckets.size())];
    node->same_bucket = head;
    head = node;
}

// At most one node per bucket on average; the count only grows.
void grow_index() {
    std::vector<MacroNode*> old = std::move(buckets);
    buckets.assign(old.empty() ? 64 : old.size() * 2, nullptr);
    for (MacroNode* head : old) {
        while (head != nullptr) {
            MacroNode* next = head->same_bucket;
            index_node(head);
            head = next;
        }
    }
}

void start_index() {
    buckets.clear();
    grow_index();
    macro_count = 0;
    for (MacroNode* node = macro_list; node != nullptr; node = node->next) {
        index_node(node);
        ++macro_count;
    }
}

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
        if (++macro_count > buckets.size()) {
            grow_index();
        }
        index_node(node);
    }
    if (node->locked == 0) {
        node->value = copy_text(value);
        node->locked = locked != 0 ? 1 : 0;
    }
}

MacroNode* lookup_macro(const char* name) {
    if (macro_list == nullptr) {
        reset_macros();
    }
    for (MacroNode* node = buckets[bucket_of(name, buckets.size())]; node != nullptr; node = node->same_bucket) {
        if (std::strcmp(node->name, name) == 0) {
            return node;
        }
    }
    return nullptr;
}

const MacroNode* newest_macro() {
    if (macro_list == nullptr) {
        reset_macros();
    }
    return macro_list;
}

void reset_macros() {
    MacroNode* next = nullptr;
    for (std::size_t i = DEFAULT_COUNT; i-- > 0;) {
        MacroNode& node = default_macros[i];
        std::memcpy(node.name, DEFAULTS[i].name, std::strlen(DEFAULTS[i].name) + 1);
        node.locked = 0;
        node.next = next;
        node.value = DEFAULTS[i].value;
        next = &node;
    }
    macro_list = next;
    start_index();
}
