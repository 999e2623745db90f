#include "platform/internal/form_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string key_text(const FormTable::Key& key) { return std::string(key.data(), key.size()); }

TEST(FormTable, KeysAreTheFieldsInCapitals) {
    EXPECT_EQ(key_text(*FormTable::key_of("Main.c")), "MAIN    C  ");
    EXPECT_EQ(key_text(*FormTable::key_of("averylongname.cpp1")), "AVERYLONCPP") << "cut as the DOS form is";
    EXPECT_EQ(key_text(*FormTable::key_of("readme.")), key_text(*FormTable::key_of("README")));
    EXPECT_EQ(key_text(*FormTable::key_of("..")), "        .  ");
    EXPECT_EQ(key_text(*FormTable::key_of(".")), "           ");
    // A blank in the fields would pass for padding; beyond the cut it is gone.
    EXPECT_EQ(FormTable::key_of("ab .c"), std::nullopt);
    EXPECT_EQ(FormTable::key_of("a.b c"), std::nullopt);
    EXPECT_EQ(key_text(*FormTable::key_of("abcdefgh x.c")), "ABCDEFGHC  ");
}

// Offered in any order, each form ends with its first name in byte order;
// offered in byte order, the first of each form is the one that stays.
TEST(FormTable, EachFormKeepsItsFirstName) {
    const std::vector<std::string> names = {"b.c", "MAIN.C", "a.c", "Main.c", "A.C", "main.c", "z"};
    FormTable table(names.size());
    std::vector<bool> standing;
    for (std::uint32_t i = 0; i < names.size(); ++i)
        standing.push_back(table.offer(*FormTable::key_of(names[i]), i,
                                       [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; }));
    EXPECT_EQ(standing, (std::vector<bool>{true, true, true, false, true, false, true}));
    EXPECT_EQ(table.find(*FormTable::key_of("MAIN.C")), 1u);
    EXPECT_EQ(table.find(*FormTable::key_of("a.C")), 4u);
    EXPECT_EQ(table.find(*FormTable::key_of("b.c")), 0u);
    EXPECT_EQ(table.find(*FormTable::key_of("nothing")), std::nullopt);

    FormTable in_order(3);
    EXPECT_TRUE(in_order.offer(*FormTable::key_of("A.C"), 0));
    EXPECT_FALSE(in_order.offer(*FormTable::key_of("a.c"), 1));
    EXPECT_TRUE(in_order.offer(*FormTable::key_of("b.c"), 2));
    EXPECT_EQ(in_order.find(*FormTable::key_of("a.c")), 0u);
}

}  // namespace
