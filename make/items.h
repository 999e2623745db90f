// Items (every file name make knows), the item table and the rules that turn
// written names into items.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t ITEM_PRESENT = 1;           // exists, or brought up to date
constexpr std::uint8_t ITEM_TARGET_MISSING = 126;  // missing, target of a rule
constexpr std::uint8_t ITEM_MISSING = 127;         // missing, never a rule target

constexpr std::uint16_t NEWEST_DATE = 0x7FFF;
constexpr std::uint16_t NEWEST_TIME = 0xFFFF;
constexpr std::int32_t TIME_NEWEST = 0x7FFFFFFF;  // date 0x7FFF, time 0xFFFF

constexpr int ITEM_TABLE_SIZE = 1024;

struct DependencyNode;

struct Item {
    char name[8];          // base name, lower case, blank padded, no terminator
    char ext[3];           // extension, lower case, blank padded
    std::uint8_t state;    // ITEM_PRESENT, ITEM_TARGET_MISSING or ITEM_MISSING
    std::uint16_t time;    // DOS time word
    std::uint16_t date;    // DOS date word: the high half of the time stamp
    const char* dir;       // directory prefix as written, or empty_prefix
    DependencyNode* deps;  // dependency list, in the order added, no repeats
    const char* commands;  // command text, or null
    std::uint8_t visit;    // make_item's walk: 0 not yet, 1 running, 2 or 3 finished
    std::uint16_t slot;    // 1 + its place in the item table, 0 for an item outside it
};

struct DependencyNode {
    DependencyNode* next;
    Item* item;
};

// Time stamp: date as the high half, time as the low half, signed.
inline std::int32_t item_stamp(const Item& item) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(item.date) << 16) | item.time);
}

// What the find-first of a file tells of it.
struct FileInfo {
    std::uint8_t attribute;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
};

// The one empty string that is the dir of every item without a prefix.
extern const char empty_prefix[];

// The first call allocates the arena; a later one (tests, fuzzing) empties
// the table and keeps the arena.
void init_item_table();
// Enters a file the directory scan found (11 characters, blank padded) as present.
void add_scanned_item(const char* name11, std::uint16_t time, std::uint16_t date);
// The item of key, entered with its file's time, or as missing, when new.
Item* enter_item(const Item& key);
// The item of key; a name with a prefix is entered when its file exists; else null.
Item* find_item(const Item& key);
// Appends the items of a white-space separated list to out; returns how
// many. With state ITEM_TARGET_MISSING, a missing item becomes a rule target.
int names_to_items(const char* text, std::vector<Item*>& out, std::uint8_t state);
// The key (name, extension, prefix kept for the run) of a name as written.
void name_to_key(Item& key, const char* name);
// Where the last path component of a name begins (behind its last '/', '\' or ':').
int base_name(const char* name);
// The find-first of the item's file into result: 1, or 0 when there is none.
int file_time(const Item& item, FileInfo& result);
// Appends dependency to item's list, unless it is there already.
void add_dependency(Item* item, Item* dependency);

// Number of items in the table (for tests).
int item_count();
