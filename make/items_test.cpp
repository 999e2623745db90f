#include "make/items_test.h"

#include <cstdint>
#include <cstring>
#include <random>

#include "make/ends_as_main.h"
#include "platform/dos_clock.h"

struct SplitCase {
    const char* text;
    const char* key;  // key_text of the first name
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class NameSplitting : public OnFakeDos, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(NameSplitting, MakefileNamesAndCommandLineNamesAgree) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(key_text(*named(c.text)), c.key);
    Item key{};
    name_to_key(key, c.text);
    EXPECT_EQ(key_text(key), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameSplitting,
    ::testing::Values(SplitCase{"Makefile.Mak", "|makefilemak"}, SplitCase{"averylongname.cpp1", "|averyloncpp"},
                      SplitCase{"a.b.c", "|a       b.c"}, SplitCase{"..\\src\\Main.C", "..\\src\\|main    c  "},
                      SplitCase{"c:foo.obj", "c:|foo     obj"}, SplitCase{"foo", "|foo        "},
                      SplitCase{"foo.", "|foo        "}, SplitCase{"src/x.c y.c", "src/|x       c  "},
                      SplitCase{"\xC4X.C", "|\xC4x      c  "}, SplitCase{".\\x.c\tz", ".\\|x       c  "}));

// The splitting rules step by step: base_name's prefix, cut at the first
// separator; then up to a dot, 8 characters; behind it, 3; lower-cased.
std::string split_by_the_rules(const std::string& text, bool rule_line) {
    auto separator = [&](char c) {
        return rule_line ? c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr : c == ' ' || c == '\t';
    };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    int n = base_name(text.c_str());
    std::size_t prefix = 0;
    for (int i = 0; i < n && !separator(text[i]); ++i)
        if (text[i] == '/' || text[i] == ':' || text[i] == '\\') prefix = i + 1;
    std::string name(8, ' '), ext(3, ' ');
    std::size_t i = prefix;
    for (int k = 0; i < text.size() && !separator(text[i]) && text[i] != '.'; ++i)
        if (k < 8) name[k++] = lower(text[i]);
    if (i < text.size() && text[i] == '.') ++i;
    for (int k = 0; i < text.size() && !separator(text[i]); ++i)
        if (k < 3) ext[k++] = lower(text[i]);
    return text.substr(0, prefix) + "|" + name + ext;
}

TEST_F(OnFakeDos, RandomNamesSplitAsTheRulesSay) {
    std::mt19937 random(7);
    const std::string alphabet = "aZ.x/\\:. \t\n\v\f\r\xC4Q";
    for (int round = 0; round < 3000; ++round) {
        std::string text(1 + random() % 14, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        if (text[0] == ' ' || text[0] == '\t') continue;  // command-line names start with a word
        Item key{};
        name_to_key(key, text.c_str());
        ASSERT_EQ(key_text(key), split_by_the_rules(text, false)) << ::testing::PrintToString(text);

        init_item_table();
        std::vector<Item*> items;
        std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
        if (start == std::string::npos) continue;
        names_to_items(text.c_str(), items, ITEM_MISSING);
        ASSERT_EQ(key_text(*items.at(0)), split_by_the_rules(text.substr(start), true))
            << ::testing::PrintToString(text);
    }
}

TEST_F(OnFakeDos, OnlyTheMakefileSplitsAtEveryWhiteSpaceCharacter) {
    std::vector<Item*> items;
    EXPECT_EQ(names_to_items("\n a.c\vb\\c.o\fd.h\r", items, ITEM_MISSING), 3);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(key_text(*items[0]), "|a       c  ");
    EXPECT_EQ(key_text(*items[1]), "b\\|c       o  ");
    EXPECT_EQ(key_text(*items[2]), "|d       h  ");

    Item key{};
    name_to_key(key, "a.c\vb\\c.o");
    EXPECT_EQ(key_text(key), "a.c\vb\\|c       o  ");
}

TEST_F(OnFakeDos, SameNameSameItemOtherPrefixOtherItem) {
    std::vector<Item*> items;
    names_to_items("foo foo. SRC\\x.c src\\x.c x.c .\\x.c foo", items, ITEM_MISSING);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0], items[1]);
    EXPECT_EQ(items[0], items[6]);
    EXPECT_NE(items[2], items[3]);
    EXPECT_NE(items[4], items[5]);
    EXPECT_EQ(item_count(), 5);
}

TEST_F(OnFakeDos, ItemStatesFollowTheDiskAndTheRuleLines) {
    add_scanned_item("x       c  ", 0x1234, 0x5678);
    dir.write("real.h", "", 1000000000);  // not scanned: found on disk
    dir.mkdir("sub");

    Item* scanned = named("X.C");
    EXPECT_EQ(scanned->state, ITEM_PRESENT);
    EXPECT_EQ(item_stamp(*scanned), 0x56781234);

    Item* real = named("real.h");
    EXPECT_EQ(real->state, ITEM_PRESENT);
    std::uint16_t time, date;
    dos_time_words(1000000000, time, date);
    EXPECT_EQ(real->time, time);
    EXPECT_EQ(real->date, date);
    EXPECT_EQ(named("sub")->state, ITEM_PRESENT);

    Item* missing = named("nowhere.h");
    EXPECT_EQ(missing->state, ITEM_MISSING);
    EXPECT_EQ(item_stamp(*missing), TIME_NEWEST);
    EXPECT_EQ(missing->deps, nullptr);
    EXPECT_EQ(missing->commands, nullptr);
    EXPECT_EQ(missing->visit, 0);

    std::vector<Item*> targets;
    names_to_items("nowhere.h x.c", targets, ITEM_TARGET_MISSING);
    EXPECT_EQ(missing->state, ITEM_TARGET_MISSING);
    EXPECT_EQ(scanned->state, ITEM_PRESENT);
    EXPECT_EQ(item_stamp(*missing), TIME_NEWEST);
}

TEST_F(OnFakeDos, FindItemTrustsTheScanForNamesWithoutPrefix) {
    dir.write("here.c", "");
    dir.write("lib/util.c", "");
    Item key{};
    name_to_key(key, "here.c");
    EXPECT_EQ(find_item(key), nullptr);

    name_to_key(key, "lib\\util.c");
    Item* util = find_item(key);
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(util->state, ITEM_PRESENT);
    EXPECT_EQ(find_item(key), util);

    name_to_key(key, "lib\\none.c");
    EXPECT_EQ(find_item(key), nullptr);
    EXPECT_EQ(item_count(), 1);
    // The name without a prefix is not even looked for.
    EXPECT_EQ(fake_dos_log(), (std::vector<std::string>{"find lib\\util.c", "find lib\\none.c"}));
}

TEST_F(OnFakeDos, FileTimeWritesTheDotAndKeepsThePrefix) {
    dir.write("..\\readme", "");
    dir.write("..\\lib\\util.obj", "12345");
    Item key{};
    FileInfo info{};
    name_to_key(key, "..\\readme");
    EXPECT_EQ(file_time(key, info), 1);
    name_to_key(key, "..\\lib\\util.obj");
    EXPECT_EQ(file_time(key, info), 1);
    EXPECT_EQ(info.size, 5u);
    FileInfo untouched{7, 7, 7, 7};
    name_to_key(key, "..\\lib\\util.o");
    EXPECT_EQ(file_time(key, untouched), 0);
    EXPECT_EQ(untouched.size, 7u);
    EXPECT_EQ(item_count(), 0);
    EXPECT_EQ(fake_dos_log(),
              (std::vector<std::string>{"find ..\\readme.", "find ..\\lib\\util.obj", "find ..\\lib\\util.o"}));
}

TEST_F(OnFakeDos, DependenciesKeepTheirOrderWithoutRepeats) {
    std::vector<Item*> items;
    names_to_items("t a b", items, ITEM_MISSING);
    add_dependency(items[0], items[2]);
    add_dependency(items[0], items[1]);
    add_dependency(items[0], items[2]);
    EXPECT_EQ(dependency_names(*items[0]), (std::vector<std::string>{"|b          ", "|a          "}));
}

class TableLimits : public OnFakeDos {
protected:
    void fill_table() {
        for (int i = 0; i < ITEM_TABLE_SIZE; ++i) {
            char name11[12];
            std::snprintf(name11, sizeof name11, "f%-7dc  ", i);
            add_scanned_item(name11, 0, 0);
        }
        ASSERT_EQ(item_count(), ITEM_TABLE_SIZE);
    }
};

TEST_F(TableLimits, ItemPastTheLastRecordIsFatal) {
    fill_table();
    EXPECT_NE(named("f1023.c"), nullptr);  // lookups still work
    EXPECT_EXIT(ends_as_main([&] { named("new.c"); }), ::testing::ExitedWithCode(10),
                "FATAL error in make: Directory table overflow!");
    EXPECT_EXIT(ends_as_main([&] { add_scanned_item("new     c  ", 0, 0); }), ::testing::ExitedWithCode(10),
                "Directory table overflow!");
}

TEST_F(TableLimits, FindItemChecksTheTableBeforeTheDisk) {
    fill_table();
    Item key{};
    name_to_key(key, "nowhere\\x.c");
    EXPECT_EXIT(ends_as_main([&] { find_item(key); }), ::testing::ExitedWithCode(10), "Directory table overflow!");
}

TEST(BaseName, EmptyNameIsFatal) {
    EXPECT_EQ(base_name("a/b\\c:d.c"), 6);
    EXPECT_EQ(base_name("x.c a/b"), 0);
    EXPECT_EXIT(ends_as_main([&] { base_name(""); }), ::testing::ExitedWithCode(10),
                "FATAL error in make: base_name passed a NULL name");
    Item key{};
    EXPECT_EXIT(ends_as_main([&] { name_to_key(key, ""); }), ::testing::ExitedWithCode(10),
                "base_name passed a NULL name");
}
