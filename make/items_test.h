// Unit-test support for the item table: each case runs in a fresh temporary
// directory that is the current directory while it runs.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "make/items.h"
#include "tests/support/run.h"

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char* cwd = getcwd(nullptr, 0);
        old_dir_ = cwd;
        free(cwd);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        init_item_table();
    }
    void TearDown() override { ASSERT_EQ(chdir(old_dir_.c_str()), 0); }

    // The item a name stands for, as a makefile names it.
    static Item* named(const char* name) {
        std::vector<Item*> items;
        names_to_items(name, items, ITEM_MISSING);
        return items.at(0);
    }

    testing_support::TempDir dir;

private:
    std::string old_dir_;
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

    Item* add(const char* name, const char* ext, std::uint8_t state, std::int32_t stamp,
              const char* commands, const char* dir = empty_prefix) {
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
