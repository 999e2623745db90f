#include "make/items.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "make/dos.h"
#include "make/errors.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"

const char empty_prefix[] = "";

namespace {

Item* item_arena = nullptr;  // ITEM_TABLE_SIZE records, never moved
int items_used = 0;

// Lookups go through an index, not through 521 hash chains: the hash of
// such a table (shift and xor the 11 bytes, signed) puts names that differ
// only in their last characters on few chains (400 sources and their
// objects share 66 of the 521), so walking a chain meant comparing a dozen
// names. The index is open-addressed and at most half full. Of two items
// with one key (the scan enters names that differ only in bit 7 twice) the
// later one takes the earlier one's slot, so that a lookup finds it, as a
// chain finds the item entered last at its head.
// layered graph 30 x 30: 5.16 -> 4.69 ms, null build 400: 2.94 -> 2.77 ms, against the chains.
constexpr int INDEX_SLOTS = 2 * ITEM_TABLE_SIZE;
static_assert((INDEX_SLOTS & (INDEX_SLOTS - 1)) == 0);
std::uint16_t item_index[INDEX_SLOTS];  // 1 + the arena index, 0 when free

// Long dependency lists of arena items: which items such a list holds (a
// bit each) and where it ends, so that adding one is no walk of the list.
// Short lists are walked; they would only spread writes over more pages.
// layered graph 30 x 30: 4.50 -> 4.18 ms, null build 400: 2.67 -> 2.54 ms, against walking every list.
constexpr int LONG_LIST = 8;
struct LongList {
    std::uint64_t bits[ITEM_TABLE_SIZE / 64];
    DependencyNode** tail;
};
std::deque<LongList> long_list_pool;
LongList* long_lists[ITEM_TABLE_SIZE];

// The arena index of item, or -1 for an item outside the arena.
std::ptrdiff_t arena_index(const Item* item) { return static_cast<std::ptrdiff_t>(item->slot) - 1; }

// Character classes for splitting names, one table look-up per character.
constexpr std::uint8_t ENDS_RULE_NAME = 1;  // white space, or the end of the text
constexpr std::uint8_t ENDS_ARGUMENT = 2;   // blank, tab, or the end of the text
constexpr std::uint8_t ENDS_BASE_NAME = 4;  // where base_name stops looking: blank, tab, newline
constexpr std::uint8_t PREFIX_END = 8;      // a DOS separator: '/', ':' or '\\'
constexpr std::array<std::uint8_t, 256> CHAR_CLASS = [] {
    std::array<std::uint8_t, 256> classes{};
    classes['\0'] = ENDS_RULE_NAME | ENDS_ARGUMENT;
    for (unsigned char c : {' ', '\t'}) classes[c] = ENDS_RULE_NAME | ENDS_ARGUMENT | ENDS_BASE_NAME;
    classes['\n'] = ENDS_RULE_NAME | ENDS_BASE_NAME;
    for (unsigned char c : {'\v', '\f', '\r'}) classes[c] = ENDS_RULE_NAME;
    for (int c = 0; c < 256; ++c)
        if (dos_is_separator(static_cast<char>(c))) classes[c] = PREFIX_END;
    return classes;
}();

// A key without a prefix may leave dir null.
const char* dir_of(const Item& key) { return key.dir ? key.dir : empty_prefix; }

bool same_dir(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }

// Name and extension side by side: the 11 characters hashed and compared.
static_assert(offsetof(Item, name) == 0 && offsetof(Item, ext) == 8);
const char* name_and_ext(const Item& item) { return reinterpret_cast<const char*>(&item); }

// The first index slot to try for a name and extension.
std::size_t index_slot(const char* name11) { return dos_fields_hash(name11) & (INDEX_SLOTS - 1); }

Item* look_up(const Item& key) {
    const char* key_name = name_and_ext(key);
    for (std::size_t slot = index_slot(key_name);; slot = (slot + 1) & (INDEX_SLOTS - 1)) {
        if (item_index[slot] == 0) return nullptr;
        Item* item = &item_arena[item_index[slot] - 1];
        if (std::memcmp(name_and_ext(*item), key_name, 11) == 0 && same_dir(item->dir, dir_of(key))) return item;
    }
}

void index_item(const Item* item) {
    const char* name = name_and_ext(*item);
    std::size_t slot = index_slot(name);
    for (; item_index[slot] != 0; slot = (slot + 1) & (INDEX_SLOTS - 1)) {
        const Item* held = &item_arena[item_index[slot] - 1];
        if (std::memcmp(name_and_ext(*held), name, 11) == 0 && same_dir(held->dir, item->dir)) break;
    }
    item_index[slot] = static_cast<std::uint16_t>(item - item_arena + 1);
}

// Takes the next free record, fills every field (as a missing file: the
// caller sets state and time stamp) and enters it in the index.
// dir may be scratch text, so the item keeps a copy of its own.
Item* new_item(const char* name11, const char* dir) {
    if (items_used >= ITEM_TABLE_SIZE) fatal_error("Directory table overflow!");
    Item* item = &item_arena[items_used++];
    std::memcpy(item->name, name11, 8);
    std::memcpy(item->ext, name11 + 8, 3);
    item->state = ITEM_MISSING;
    item->time = NEWEST_TIME;
    item->date = NEWEST_DATE;
    item->dir = dir[0] ? copy_text(dir) : empty_prefix;
    item->deps = nullptr;
    item->commands = nullptr;
    item->visit = 0;
    item->slot = static_cast<std::uint16_t>(items_used);
    index_item(item);
    return item;
}

Item* new_item(const Item& key) { return new_item(name_and_ext(key), dir_of(key)); }

// Splits the name at text into key. The name ends at the first character of
// the class ends (the end of the text is of both). Its directory prefix runs
// up to the last '/', ':' or '\\' before that and before a newline, where
// base_name stops. prefix holds the key's dir when there is one. Returns the
// position behind the name.
const char* split_name(const char* text, Item& key, std::string& prefix, std::uint8_t ends) {
    if (*text == '\0') base_name(text);  // fatal: an empty name

    const char* base = text;
    const char* p = text;
    const std::uint8_t stops = ends | PREFIX_END | ENDS_BASE_NAME;
    for (;; ++p) {
        while (!(CHAR_CLASS[static_cast<unsigned char>(*p)] & stops)) ++p;
        std::uint8_t c_class = CHAR_CLASS[static_cast<unsigned char>(*p)];
        if (c_class & ends) break;
        if (c_class & ENDS_BASE_NAME) {
            // A newline in a command-line name: no prefix ends behind it.
            for (++p; !(CHAR_CLASS[static_cast<unsigned char>(*p)] & ends); ++p) {}
            break;
        }
        base = p + 1;
    }
    const char* end = p;
    if (base != text) {
        prefix.assign(text, base);
        key.dir = prefix.c_str();
    } else {
        key.dir = empty_prefix;
    }
    dos_put_fields(std::string_view(base, static_cast<std::size_t>(end - base)), key.name, key.ext, ASCII_LOWER);
    return end;
}

Item make_key() {
    Item key{};
    key.dir = empty_prefix;
    return key;
}

}  // namespace

void init_item_table() {
    // A run calls this once. Tests and fuzzing start over in the same arena,
    // which outlives the memory they give back between makefiles.
    // Not cleared: new_item fills a record whole when it takes it, so the
    // pages of records never taken are never touched.
    if (!item_arena) item_arena = static_cast<Item*>(alloc_mem(sizeof(Item) * ITEM_TABLE_SIZE));
    std::memset(item_index, 0, sizeof item_index);
    items_used = 0;
    if (!long_list_pool.empty()) {
        long_list_pool.clear();
        std::memset(long_lists, 0, sizeof long_lists);
    }
}

int item_count() { return items_used; }

void add_scanned_item(const char* name11, std::uint16_t time, std::uint16_t date) {
    Item* item = new_item(name11, empty_prefix);
    item->time = time;
    item->date = date;
    item->state = ITEM_PRESENT;
}

Item* enter_item(const Item& key) {
    if (Item* found = look_up(key)) return found;
    Item* item = new_item(key);
    FileInfo info;
    if (file_time(*item, info)) {
        item->time = info.time;
        item->date = info.date;
        item->state = ITEM_PRESENT;
    } else {
        item->time = NEWEST_TIME;
        item->date = NEWEST_DATE;
        item->state = ITEM_MISSING;
    }
    return item;
}

Item* find_item(const Item& key) {
    if (Item* found = look_up(key)) return found;
    // The scan has entered every file of the current directory make is to know.
    if (dir_of(key)[0] == '\0') return nullptr;
    if (items_used >= ITEM_TABLE_SIZE) fatal_error("Directory table overflow!");
    FileInfo info;
    if (!file_time(key, info)) return nullptr;
    Item* item = new_item(key);
    item->time = info.time;
    item->date = info.date;
    item->state = ITEM_PRESENT;
    return item;
}

int names_to_items(const char* text, std::vector<Item*>& out, std::uint8_t state) {
    int count = 0;
    Item key = make_key();
    std::string prefix;
    for (;;) {
        while (ascii_white(*text)) ++text;
        if (*text == '\0') return count;
        text = split_name(text, key, prefix, ENDS_RULE_NAME);
        Item* item = enter_item(key);
        out.push_back(item);
        ++count;
        if (state == ITEM_TARGET_MISSING && item->state == ITEM_MISSING) item->state = ITEM_TARGET_MISSING;
    }
}

void name_to_key(Item& key, const char* name) {
    std::string prefix;
    split_name(name, key, prefix, ENDS_ARGUMENT);
    // The key outlives this call: its prefix goes to memory of the run.
    if (key.dir != empty_prefix) key.dir = copy_text(prefix.c_str());
}

int base_name(const char* name) {
    if (!name || !*name) fatal_error("base_name passed a NULL name");
    int last = 0;
    for (int i = 0; name[i] && name[i] != '\t' && name[i] != '\n' && name[i] != ' '; ++i) {
        if (dos_is_separator(name[i])) last = i + 1;
    }
    return last;
}

int file_time(const Item& item, FileInfo& result) {
    std::string full = dir_of(item);
    for (int i = 0; i < 8 && item.name[i] != ' '; ++i) full += item.name[i];
    full += '.';
    for (int i = 0; i < 3 && item.ext[i] != ' '; ++i) full += item.ext[i];
    DosFileInfo info;
    if (!dos_find_first(full, info)) return 0;
    result.attribute = info.attribute;
    result.time = info.time;
    result.date = info.date;
    result.size = info.size;
    return 1;
}

void add_dependency(Item* item, Item* dependency) {
    std::ptrdiff_t i = arena_index(item);
    std::ptrdiff_t d = arena_index(dependency);
    LongList* list = i >= 0 && d >= 0 ? long_lists[i] : nullptr;
    if (list) {
        std::uint64_t bit = std::uint64_t{1} << (d % 64);
        if (list->bits[d / 64] & bit) return;
        list->bits[d / 64] |= bit;
        auto* node = static_cast<DependencyNode*>(alloc_mem(sizeof(DependencyNode)));
        node->next = nullptr;
        node->item = dependency;
        *list->tail = node;
        list->tail = &node->next;
        return;
    }
    DependencyNode** link = &item->deps;
    int length = 0;
    for (; *link; link = &(*link)->next, ++length) {
        if ((*link)->item == dependency) return;
    }
    auto* node = static_cast<DependencyNode*>(alloc_mem(sizeof(DependencyNode)));
    node->next = nullptr;
    node->item = dependency;
    *link = node;
    if (i >= 0 && d >= 0 && length + 1 >= LONG_LIST) {
        list = &long_list_pool.emplace_back();
        for (const DependencyNode* held = item->deps; held; held = held->next) {
            std::ptrdiff_t h = arena_index(held->item);
            if (h >= 0) list->bits[h / 64] |= std::uint64_t{1} << (h % 64);
        }
        list->tail = &node->next;
        long_lists[i] = list;
    }
}
