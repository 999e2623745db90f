// Unit-test support for the item table: each case starts with an empty
// table on an empty DOS view in memory (platform/fake_dos.h), so that what
// the case writes is all that make can find.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "make/items.h"
#include "platform/fake_dos.h"

// The files of a case, written into the DOS view in memory.
struct FakeDir {
    // A file (its directories made as needed), with the clock's time or mtime.
    void write(std::string_view name, std::string_view bytes) const { fake_dos_write(name, bytes); }
    void write(std::string_view name, std::string_view bytes, std::int64_t mtime) const {
        fake_dos_write(name, bytes, mtime);
    }
    void mkdir(std::string_view name) const { fake_dos_make_directory(name); }
};

class OnFakeDos : public ::testing::Test {
protected:
    void SetUp() override {
        fake_dos_reset();
        init_item_table();
    }

    // The item a name stands for, as a makefile names it.
    static Item* named(const char* name) {
        std::vector<Item*> items;
        names_to_items(name, items, ITEM_MISSING);
        return items.at(0);
    }

    FakeDir dir;
};

// "dir|name____ext" with blanks kept, to compare keys in one string.
inline std::string key_text(const Item& item) {
    return std::string(item.dir) + "|" + std::string(item.name, 8) + std::string(item.ext, 3);
}

// The items of a dependency list, as key_text values.
inline std::vector<std::string> dependency_names(const Item& item) {
    std::vector<std::string> names;
    for (const DependencyNode* node = item.deps; node; node = node->next) names.push_back(key_text(*node->item));
    return names;
}

// Items built by hand, outside the item table.
struct ItemGraph {
    std::deque<Item> items;
    std::deque<DependencyNode> nodes;

    Item* add(const char* name, const char* ext, std::uint8_t state, std::int32_t stamp, const char* commands,
              const char* dir = empty_prefix) {
        Item item{};
        std::memset(item.name, ' ', 8);
        std::memset(item.ext, ' ', 3);
        std::memcpy(item.name, name, std::strlen(name));
        std::memcpy(item.ext, ext, std::strlen(ext));
        item.state = state;
        item.date = static_cast<std::uint16_t>(static_cast<std::uint32_t>(stamp) >> 16);
        item.time = static_cast<std::uint16_t>(stamp & 0xFFFF);
        item.dir = dir;
        item.commands = commands;
        items.push_back(item);
        return &items.back();
    }
    void depend(Item* item, Item* dependency) {
        nodes.push_back({nullptr, dependency});
        DependencyNode** tail = &item->deps;
        while (*tail) tail = &(*tail)->next;
        *tail = &nodes.back();
    }
};
