#include "make/macros.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Macros : public testing::Test {
protected:
    void SetUp() override { reset_macros(); }
    void TearDown() override { reset_macros(); }

    static std::string value(const char* name) {
        const MacroNode* node = lookup_macro(name);
        return node == nullptr ? "<undefined>" : node->value;
    }
};

TEST_F(Macros, StartsWithTheFourDefaultsInOrder) {
    const MacroNode* node = lookup_macro("AFLAGS");
    const char* names[] = {"AFLAGS", "CFLAGS", "LFLAGS", "LIBS"};
    const char* values[] = {"", "", "", "-lc"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->name, names[i]);
        EXPECT_STREQ(node->value, values[i]);
        EXPECT_EQ(node->locked, 0);
        node = node->next;
    }
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(lookup_macro("libs"), nullptr);
}

TEST_F(Macros, CommandLineDefinitionsLockTheFirstValue) {
    define_macro("CFLAGS", "-O", 1);
    define_macro("CFLAGS", "-g", 1);
    define_macro("CFLAGS", "-x", 0);
    EXPECT_EQ(value("CFLAGS"), "-O");
    EXPECT_EQ(lookup_macro("CFLAGS")->locked, 1);
}

TEST_F(Macros, MakefileDefinitionsReplaceEachOther) {
    define_macro("LIBS", "-lm", 0);
    EXPECT_EQ(value("LIBS"), "-lm");
    define_macro("X", "first", 0);
    define_macro("X", "second", 0);
    EXPECT_EQ(value("X"), "second");
    EXPECT_EQ(lookup_macro("X")->locked, 0);
    // A later command-line style definition still takes and locks it.
    define_macro("X", "locked", 1);
    define_macro("X", "ignored", 0);
    EXPECT_EQ(value("X"), "locked");
}

TEST_F(Macros, NewestDefinitionIsAtTheHead) {
    define_macro("X", "1", 0);
    EXPECT_STREQ(lookup_macro("X")->next->name, "AFLAGS");
}

TEST_F(Macros, NamesAreExactCaseSensitiveAndCutAtTwenty) {
    define_macro("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "long", 0);
    EXPECT_EQ(value("ABCDEFGHIJKLMNOPQRST"), "long");
    EXPECT_EQ(value("ABCDEFGHIJKLMNOPQRSTU"), "<undefined>");
    define_macro("ABCDEFGHIJKLMNOPQRSTZZ", "same node", 0);
    EXPECT_EQ(value("ABCDEFGHIJKLMNOPQRST"), "same node");

    define_macro("cflags", "lower", 0);
    EXPECT_EQ(value("CFLAGS"), "");
    EXPECT_EQ(value("cflags"), "lower");
    define_macro("A B", "blank inside", 0);
    EXPECT_EQ(value("A B"), "blank inside");
    EXPECT_EQ(value("A"), "<undefined>");
}

TEST_F(Macros, EmptyNameAndEmptyValueAreOrdinary) {
    define_macro("", "x", 1);
    EXPECT_EQ(value(""), "x");
    define_macro("E", "", 0);
    EXPECT_EQ(value("E"), "");
}

TEST_F(Macros, ResetForgetsDefinitions) {
    define_macro("CFLAGS", "-g", 1);
    define_macro("X", "1", 0);
    reset_macros();
    EXPECT_EQ(value("CFLAGS"), "");
    EXPECT_EQ(lookup_macro("CFLAGS")->locked, 0);
    EXPECT_EQ(value("X"), "<undefined>");
}

}  // namespace
