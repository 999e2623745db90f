#include "make/macros.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// The list as define_macro builds it, walked as lookup_macro walks it: what
// the index must answer.
struct ModelMacro {
    std::string name;
    int locked;
    std::string value;
};

struct MacroModel {
    std::vector<ModelMacro> list{{"AFLAGS", 0, ""}, {"CFLAGS", 0, ""}, {"LFLAGS", 0, ""}, {"LIBS", 0, "-lc"}};

    const ModelMacro* find(const std::string& name) const {
        for (const ModelMacro& m : list)
            if (m.name == name) return &m;
        return nullptr;
    }
    void define(const std::string& name, const std::string& value, int locked) {
        std::string key = name.substr(0, MACRO_NAME_MAX);
        if (!find(key)) list.insert(list.begin(), {key, 0, ""});
        auto* m = const_cast<ModelMacro*>(find(key));
        if (m->locked == 0) {
            m->value = value;
            m->locked = locked;
        }
    }
};

TEST_F(Macros, IndexGivesTheListsAnswersOnRandomDefinitions) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        // Defaults, names that differ in case or only after 20 characters,
        // the empty name, and enough others to make the index grow.
        std::vector<std::string> names = {
            "AFLAGS", "CFLAGS", "LIBS", "libs", "", "X", "x", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSTUVW", "A B"};
        std::uniform_int_distribution<int> letter('A', 'Z');
        while (names.size() < 300) {
            std::string name(1 + random() % 22, ' ');
            for (char& c : name) c = static_cast<char>(letter(random));
            names.push_back(name);
        }
        reset_macros();
        MacroModel model;
        for (int step = 0; step < 1500; ++step) {
            const std::string& name = names[random() % (step < 200 ? 20 : names.size())];
            std::string value = "v" + std::to_string(step);
            // Command-line definitions come first in a run; mixed in here too.
            int locked = random() % (step < 100 ? 2 : 16) == 0 ? 1 : 0;
            define_macro(name.c_str(), value.c_str(), locked);
            model.define(name, value, locked);
            if (step % 50 != 49) continue;
            // A name over 20 characters is never found whole; its first 20 are.
            for (const std::string& n : names)
                for (const std::string& key : {n, n.substr(0, MACRO_NAME_MAX)}) {
                    const MacroNode* node = lookup_macro(key.c_str());
                    const ModelMacro* expected = model.find(key);
                    ASSERT_EQ(node != nullptr, expected != nullptr) << "seed " << seed << " name " << key;
                    if (!node) continue;
                    EXPECT_EQ(node->value, expected->value) << key;
                    EXPECT_EQ(node->locked, expected->locked) << key;
                }
            const MacroNode* node = newest_macro();
            for (const ModelMacro& m : model.list) {
                ASSERT_NE(node, nullptr);
                ASSERT_EQ(node->name, m.name) << "seed " << seed << " step " << step;
                node = node->next;
            }
            EXPECT_EQ(node, nullptr);
        }
    }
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
