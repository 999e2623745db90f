#include "make/rules.h"

#include "make/ends_as_main.h"
#include "make/items_test.h"

namespace {

class DefaultRules : public OnFakeDos {
protected:
    void SetUp() override {
        OnFakeDos::SetUp();
        reset_rules();
    }
    // Scans files (names as a directory would hold them) into the table.
    static void scanned(std::initializer_list<const char*> names11) {
        for (const char* name11 : names11) add_scanned_item(name11, 0, 0);
    }
};

struct InferCase {
    std::vector<const char*> scanned;  // 11-character names
    const char* item;
    const char* source;    // key_text, or "" for none
    const char* commands;  // or null
};

void PrintTo(const InferCase& c, std::ostream* os) { *os << c.item << " <- " << c.source; }

class Inference : public DefaultRules, public ::testing::WithParamInterface<InferCase> {};

TEST_P(Inference, FirstSlotWithASourceDecides) {
    const InferCase& c = GetParam();
    for (const char* name11 : c.scanned) add_scanned_item(name11, 0, 0);
    Item* item = named(c.item);
    infer_commands(item);
    if (*c.source) {
        EXPECT_EQ(dependency_names(*item), std::vector<std::string>{c.source});
        ASSERT_NE(item->commands, nullptr);
        EXPECT_STREQ(item->commands, c.commands);
    } else {
        EXPECT_EQ(item->deps, nullptr);
        EXPECT_EQ(item->commands, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BuiltIn, Inference,
    ::testing::Values(InferCase{{"foo     asm", "foo     c  "}, "foo.o", "|foo     c  ", "cc $(CFLAGS) $*.c -o $@\n"},
                      InferCase{{"foo     c  "}, "foo.obj", "|foo     c  ", "cc $(CFLAGS) $*.c\nobj $*.o $@\n"},
                      InferCase{{"foo     asm"}, "foo.obj", "|foo     asm", "as $(AFLAGS) $*.asm\nobj $*.o $@\n"},
                      InferCase{{"foo     asm", "foo     a86"}, "foo.o", "|foo     asm", "as $(AFLAGS) -o $@ $*.asm\n"},
                      InferCase{{"foo     a86"}, "foo.o", "|foo     a86", "as $(AFLAGS) -o $@ $*.a86\n"},
                      InferCase{{"foo     c  "}, "foo.exe", "", nullptr},
                      InferCase{{"foo     c  "}, "foo.o80", "", nullptr},
                      InferCase{{"bar     c  "}, "foo.o", "", nullptr}));

TEST_F(DefaultRules, SourceWithPrefixIsLookedForOnDisk) {
    Item* missing = named("lib\\foo.o");
    infer_commands(missing);
    EXPECT_EQ(missing->deps, nullptr);

    dir.write("lib/bar.c", "");
    Item* bar = named("lib\\bar.o");
    infer_commands(bar);
    EXPECT_EQ(dependency_names(*bar), std::vector<std::string>{"lib\\|bar     c  "});
}

TEST_F(DefaultRules, ItemWithCommandsKeepsThemAndGainsTheSource) {
    scanned({"foo     c  "});
    Item* foo = named("foo.o");
    foo->commands = "own\n";
    infer_commands(foo);
    infer_commands(foo);
    EXPECT_STREQ(foo->commands, "own\n");
    EXPECT_EQ(dependency_names(*foo), std::vector<std::string>{"|foo     c  "});
}

TEST_F(DefaultRules, ReplacedRuleKeepsItsPlaceNewRuleComesLast) {
    scanned({"foo     c  ", "foo     x  "});
    add_suffix_rule("x  ", "o  ", "x-rule\n");
    add_suffix_rule("c  ", "o  ", "c-rule\n");
    Item* foo = named("foo.o");
    infer_commands(foo);
    EXPECT_STREQ(foo->commands, "c-rule\n");

    scanned({"bar     x  "});
    Item* bar = named("bar.o");
    infer_commands(bar);
    EXPECT_STREQ(bar->commands, "x-rule\n");
}

// A rule for a target suffix that no rule had before, the empty one too,
// takes part at once; after a reset the built-in ones alone are left.
TEST_F(DefaultRules, NewTargetSuffixesAreInferredAndResetForgetsThem) {
    scanned({"prog    c  ", "tool    c  "});
    add_suffix_rule("c  ", "exe", "link\n");
    add_suffix_rule("c  ", "   ", "plain\n");
    Item* exe = named("prog.exe");
    infer_commands(exe);
    EXPECT_STREQ(exe->commands, "link\n");
    EXPECT_EQ(dependency_names(*exe), std::vector<std::string>{"|prog    c  "});
    Item* plain = named("tool");
    infer_commands(plain);
    EXPECT_STREQ(plain->commands, "plain\n");

    reset_rules();
    Item* other = named("other");
    scanned({"other   c  "});
    infer_commands(other);
    EXPECT_EQ(other->commands, nullptr);
    EXPECT_EQ(other->deps, nullptr);
}

TEST_F(DefaultRules, FifteenNewPairsFitTheSixteenthIsFatal) {
    char from[4] = "n00";
    for (int i = 0; i < RULE_SLOTS - 5; ++i) {
        from[1] = static_cast<char>('a' + i);
        add_suffix_rule(from, "o  ", "new\n");
    }
    for (int i = 0; i < 50; ++i) add_suffix_rule("c  ", "o  ", "again\n");
    EXPECT_EXIT(ends_as_main([&] { add_suffix_rule("zzz", "o  ", "one more\n"); }), ::testing::ExitedWithCode(10),
                "FATAL error in make: Too many rules given.");
}

}  // namespace
