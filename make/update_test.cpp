#include "make/update.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "make/ends_as_main.h"
#include "make/environment.h"
#include "make/errors.h"
#include "make/items_test.h"
#include "make/macros.h"
#include "make/update_test.h"

namespace {

using Graph = ItemGraph;

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override { start_walk(1); }
    void TearDown() override {
        force_all = 0;
        no_execute = 0;
    }
    // What make_item prints for item under no_execute.
    static std::string listing(Item* item, int* result = nullptr) {
        ::testing::internal::CaptureStdout();
        int r = make_item(item);
        if (result) *result = r;
        return ::testing::internal::GetCapturedStdout();
    }
};

struct ExpansionCase {
    const char* commands;
    const char* expected;
};

TEST_F(UpdateTest, ExpandsCommandLines) {
    define_macro("CFLAGS", "-O", 0);
    define_macro("ABCDEFGHIJKLMNOPQRST", "twenty", 0);
    define_macro("V", "$(CFLAGS)", 0);
    define_macro("A\nB", "joined", 0);
    const ExpansionCase cases[] = {
        {"cc $(CFLAGS) $*.c\n", "cc -O main.c\n"},
        {"x \\$(CFLAGS)\n", "x $(CFLAGS)\n"},
        {"echo $$HOME\n", "echo $HOME\n"},
        {"a\\\\b \\n \\x\n", "a\\b \\n \\x\n"},
        {"$(ABCDEFGHIJKLMNOPQRSTUVWXYZ)\n", "twenty\n"},
        {"$V\n", "$(CFLAGS)\n"},  // values are not scanned again
        {"$(A\nB) done\n", "joined done\n"},
        {"one\n\ntwo", "one\n\ntwo\n"},  // an empty line, a last line without newline
        {"@echo $@ $*\n", "@echo main.obj main\n"},
        {"cost 5$", "cost 5$\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Graph g;
        Item* item = g.add("main", "obj", ITEM_TARGET_MISSING, TIME_NEWEST, c.commands);
        int result = 1;
        EXPECT_EQ(listing(item, &result), c.expected) << c.commands;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(item->commands, nullptr);
        EXPECT_EQ(item->state, ITEM_PRESENT);
    }
    EXPECT_EQ(error_count(), 0);
}

TEST_F(UpdateTest, AutomaticNamesKeepPrefixAndTrailingDot) {
    Graph g;
    Item* obj = g.add("main", "obj", ITEM_TARGET_MISSING, TIME_NEWEST, "$* $@\n", "..\\obj\\");
    Item* prog = g.add("prog", "", ITEM_TARGET_MISSING, TIME_NEWEST, "$* $@\n");
    EXPECT_EQ(listing(obj), "..\\obj\\main ..\\obj\\main.obj\n");
    EXPECT_EQ(listing(prog), "prog prog.\n");
}

TEST_F(UpdateTest, UndefinedMacroIsCountedAndTheLineStillGoes) {
    Graph g;
    Item* item = g.add("x", "o", ITEM_TARGET_MISSING, TIME_NEWEST, "a $Q b\nc $\nd\n");
    int before = error_count();
    ::testing::internal::CaptureStderr();
    std::string out = listing(item);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "a  b\nc d\n");  // "$" + newline names the macro "\n" and joins the lines
    EXPECT_EQ(err, "Error in make: undefined macro: Q\nError in make: undefined macro: \n\n");
    EXPECT_EQ(error_count(), before + 2);
}

TEST_F(UpdateTest, MissingParenthesisIsFatal) {
    Graph g;
    Item* item = g.add("x", "o", ITEM_TARGET_MISSING, TIME_NEWEST, "first\nsecond $(CFLAGS\n");
    EXPECT_EXIT(ends_as_main([&] { make_item(item); }), ::testing::ExitedWithCode(10),
                "FATAL error in make: missing '\\)' in commands");
}

TEST_F(UpdateTest, LineTooLongAtTheBufferSize) {
    const std::size_t size = static_cast<std::size_t>(command_buffer_end() - command_buffer_start());
    std::string longest(size - 1, 'x');
    std::string one_more(size, 'x');
    Graph g;
    Item* fits = g.add("a", "o", ITEM_TARGET_MISSING, TIME_NEWEST, longest.c_str());
    EXPECT_EQ(listing(fits), longest + "\n");

    Item* too_long = g.add("b", "o", ITEM_TARGET_MISSING, TIME_NEWEST, one_more.c_str());
    EXPECT_EXIT(ends_as_main([&] { make_item(too_long); }), ::testing::ExitedWithCode(10), "Line too long!");

    define_macro("M", std::string(size - 10, 'm').c_str(), 0);
    std::string nine = std::string(9, 'y') + "$M";  // 9 + (size - 10) = size - 1: fits
    std::string ten = std::string(10, 'y') + "$M";  // the value would reach the size
    Item* value_fits = g.add("c", "o", ITEM_TARGET_MISSING, TIME_NEWEST, nine.c_str());
    EXPECT_EQ(listing(value_fits).size(), size);
    Item* value_too_long = g.add("d", "o", ITEM_TARGET_MISSING, TIME_NEWEST, ten.c_str());
    EXPECT_EXIT(ends_as_main([&] { make_item(value_too_long); }), ::testing::ExitedWithCode(10), "Line too long!");
}

TEST_F(UpdateTest, DecisionsOnStamps) {
    Graph g;
    Item* src = g.add("a", "c", ITEM_PRESENT, 200, nullptr);
    Item* same = g.add("same", "o", ITEM_PRESENT, 200, "tie\n");
    Item* newer = g.add("newer", "o", ITEM_PRESENT, 300, "newer\n");
    g.depend(same, src);
    g.depend(newer, src);
    int result = 0;
    EXPECT_EQ(listing(newer, &result), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(item_stamp(*newer), 300);
    EXPECT_EQ(listing(same, &result), "tie\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(item_stamp(*same), TIME_NEWEST);
}

// Stamps compare as signed numbers, date word first: a dependency that is
// not older rebuilds the target.
TEST_F(UpdateTest, RebuildsForADependencyThatIsNotOlder) {
    struct Case {
        const char* what;
        std::int32_t target, dependency;
        bool rebuilt;
    } cases[] = {
        {"older", 0x56781234, 0x56781233, false},
        {"equal", 0x56781234, 0x56781234, true},
        {"newer time word", 0x56781234, 0x56781235, true},
        {"newer date, older time", 0x56781234, 0x56790000, true},
        {"older date, newer time", 0x56781234, 0x5677FFFF, false},
        // A date word from 0x8000 up makes a negative stamp: older than any other.
        {"negative dependency", 0x00010000, static_cast<std::int32_t>(0x80000000u), false},
        {"negative target", static_cast<std::int32_t>(0x80010000u), 0x00000001, true},
        {"both newest", TIME_NEWEST, TIME_NEWEST, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        Item* source = g.add("a", "c", ITEM_PRESENT, c.dependency, nullptr);
        Item* target = g.add("a", "o", ITEM_PRESENT, c.target, "cc\n");
        g.depend(target, source);
        int result = -1;
        EXPECT_EQ(listing(target, &result), c.rebuilt ? "cc\n" : "");
        EXPECT_EQ(result, c.rebuilt ? 0 : 1);
    }
}

TEST_F(UpdateTest, MissingWithoutCommandsIsFatal) {
    Graph g;
    Item* lost = g.add("lost", "h", ITEM_MISSING, TIME_NEWEST, nullptr);
    Item* item = g.add("x", "o", ITEM_PRESENT, 100, "cc\n");
    g.depend(item, lost);
    EXPECT_EXIT(ends_as_main([&] { make_item(item); }), ::testing::ExitedWithCode(10),
                "FATAL error in make: Don't know how to make: lost    .h  \n");
}

TEST_F(UpdateTest, CyclesStopWithStackOverflow) {
    Graph g;
    Item* self = g.add("self", "", ITEM_TARGET_MISSING, TIME_NEWEST, "x\n");
    g.depend(self, self);
    EXPECT_EXIT(ends_as_main([&] { make_item(self); }), ::testing::ExitedWithCode(100),
                "^STACK OVERFLOW, INCREASE STACK SIZE\n$");

    Item* a = g.add("a", "", ITEM_PRESENT, 100, nullptr);
    Item* b = g.add("b", "", ITEM_PRESENT, 100, nullptr);
    Item* c = g.add("c", "", ITEM_PRESENT, 100, nullptr);
    g.depend(a, b);
    g.depend(b, c);
    g.depend(c, a);
    EXPECT_EXIT(ends_as_main([&] { make_item(a); }), ::testing::ExitedWithCode(100), "STACK OVERFLOW");
}

// The walk as first described: every visit walks the whole tree below it
// again, nothing remembered. make_item must be indistinguishable from it.
struct Model {
    struct Node {
        std::uint8_t state;
        std::int32_t stamp;
        bool commands;
        std::string name;
        std::vector<int> deps;
    };
    std::vector<Node> nodes;
    bool force = false;
    std::string out;

    int make(int i) {
        Node& n = nodes[static_cast<std::size_t>(i)];
        bool need = force || n.state != ITEM_PRESENT;
        for (int d : n.deps) {
            make(d);
            if (nodes[static_cast<std::size_t>(d)].stamp >= n.stamp) need = true;
        }
        if (!need) return 1;
        n.stamp = TIME_NEWEST;
        if (n.commands) out += "build " + n.name + ".o\n";
        n.commands = false;
        n.state = ITEM_PRESENT;
        return 0;
    }
};

TEST_F(UpdateTest, SharedSubgraphsBehaveAsTheFullWalk) {
    std::mt19937 random(12345);
    const char* text = "build $@\n";
    for (int round = 0; round < 3000; ++round) {
        int count = 2 + static_cast<int>(random() % 11);
        Model model;
        model.force = random() % 4 == 0;
        Graph g;
        std::vector<Item*> items;
        for (int i = 0; i < count; ++i) {
            Model::Node n;
            n.name = "n" + std::to_string(i);
            switch (random() % 5) {
            case 0:
                n.state = ITEM_TARGET_MISSING;
                n.stamp = TIME_NEWEST;
                n.commands = random() % 2;
                break;
            case 1:
                n.state = ITEM_MISSING;
                n.stamp = TIME_NEWEST;
                n.commands = true;
                break;
            default:
                n.state = ITEM_PRESENT;
                n.stamp = 100 * (1 + static_cast<int>(random() % 3));
                n.commands = random() % 3 != 0;
                break;
            }
            // Dependencies only on earlier items: no cycles; dense, so that
            // items are reached along many paths.
            for (int d = 0; d < i; ++d)
                if (random() % 3 == 0) n.deps.push_back(d);
            std::shuffle(n.deps.begin(), n.deps.end(), random);
            items.push_back(g.add(n.name.c_str(), "o", n.state, n.stamp, n.commands ? text : nullptr));
            for (int d : n.deps) g.depend(items.back(), items[static_cast<std::size_t>(d)]);
            model.nodes.push_back(n);
        }
        force_all = model.force;
        std::string expected_results, results, out;
        int requests = 1 + static_cast<int>(random() % 4);
        for (int r = 0; r < requests; ++r) {
            int target = static_cast<int>(random() % static_cast<unsigned>(count));
            expected_results += std::to_string(model.make(target));
            int result = 0;
            out += listing(items[static_cast<std::size_t>(target)], &result);
            results += std::to_string(result);
        }
        ASSERT_EQ(out, model.out) << "round " << round;
        ASSERT_EQ(results, expected_results) << "round " << round;
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(item_stamp(*items[static_cast<std::size_t>(i)]), model.nodes[static_cast<std::size_t>(i)].stamp);
            ASSERT_EQ(items[static_cast<std::size_t>(i)]->state, model.nodes[static_cast<std::size_t>(i)].state);
        }
    }
}

TEST_F(UpdateTest, LayeredGraphIsWalkedOnce) {
    // 30 layers of 30 items, each depending on every item of the layer below:
    // the full walk would take 30^30 visits.
    Graph g;
    std::vector<Item*> below;
    for (int layer = 0; layer < 30; ++layer) {
        std::vector<Item*> here;
        for (int i = 0; i < 30; ++i) {
            Item* item = g.add("l", "o", ITEM_PRESENT, 100 + layer, "never\n");
            for (Item* d : below) g.depend(item, d);
            here.push_back(item);
        }
        below = here;
    }
    int result = 1;
    EXPECT_EQ(listing(below[0], &result), "");
    EXPECT_EQ(result, 1);
}

}  // namespace
