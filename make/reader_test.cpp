#include "make/reader.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "make/ends_as_main.h"
#include "make/errors.h"
#include "make/macros.h"

namespace {

using Transcript = std::vector<std::string>;

// Reads the whole makefile as the grammar would: each delivered line is
// "L:" + text; a line ending in ':' stands for a rule line and is followed by
// its command block, "C:" + text or "C:null".
Transcript read_all(std::string_view text) {
    start_reading(makefile_from_text(text));
    Transcript seen;
    while (read_makefile_line() == 1) {
        std::string line = line_cursor;
        seen.push_back("L:" + line);
        if (!line.empty() && line.back() == ':') {
            char* commands = read_commands();
            seen.push_back(commands == nullptr ? "C:null" : "C:" + std::string(commands));
        }
    }
    EXPECT_EQ(read_makefile_line(), 0) << "the end stays the end";
    return seen;
}

int count_reports(const std::string& messages) {
    int count = 0;
    for (std::size_t at = messages.find("Error in make: "); at != std::string::npos;
         at = messages.find("Error in make: ", at + 1)) {
        ++count;
    }
    return count;
}

class Reader : public testing::Test {
protected:
    void SetUp() override {
        reset_macros();
        reset_error_count();
        define_macro("X", "v", 0);
        define_macro("$", "dollar", 0);
        define_macro("ABCDEFGHIJKLMNOPQRST", "twenty", 0);
        define_macro("RAW", "$(X)\\", 0);
        define_macro("HASH", "#h", 0);
        define_macro("", "empty name", 0);
    }
    void TearDown() override { reset_macros(); }
};

struct Case {
    const char* what;
    std::string makefile;
    Transcript expected;
    std::string messages = "";
};

// clang-format off
const Case CASES[] = {
    {"empty makefile", "", {}},
    {"last line without line feed", "a\nb", {"L:a", "L:b"}},
    {"carriage returns dropped anywhere", "a\r\nb\rc\r\n", {"L:a", "L:bc"}},
    {"Ctrl-Z ends the text", "a\n\x1a" "b\n", {"L:a"}},
    {"Ctrl-Z inside a line", "ab\x1a" "cd\n", {"L:ab"}},
    {"empty and blank lines delivered", "\n  \n", {"L:", "L:  "}},
    {"continuation keeps the indentation", "OBJS = a.o \\\n  b.o\n", {"L:OBJS = a.o   b.o"}},
    {"doubled backslash is one", "A = x\\\\y\n", {"L:A = x\\y"}},
    {"lone backslash stays", "a\\b\n", {"L:a\\b"}},
    {"backslash at the end of the file dropped", "a\\", {"L:a"}},
    {"backslash does not protect a dollar", "\\$(X)\n", {"L:\\v"}},
    {"comment lines dropped, unexpanded", "# $(NOPE)\nx\n", {"L:x"}},
    {"comment continued by a backslash", "# a \\\nb\nc\n", {"L:c"}},
    {"comment only in the first column", " # x\n", {"L: # x"}},
    {"expanded text beginning with # is a comment", "$(HASH) $(NOPE)\ny\n", {"L:y"}},
    {"reference forms", "$X $(X) $$ $()\n", {"L:v v dollar empty name"}},
    {"reference to the end of the file", "a $(X", {"L:a v"}},
    {"names cut at twenty letters", "$(ABCDEFGHIJKLMNOPQRSTUVWXYZ)\n", {"L:twenty"}},
    {"values are not scanned again", "$(RAW)\n", {"L:$(X)\\"}},
    {"undefined macro counted, nothing inserted", "a$(NOPE)b $Q\n", {"L:ab "},
     "Error in make: Undefined macro: NOPE\nError in make: Undefined macro: Q\n"},
    {"dollar before the line feed continues the line", "x$\ny\n", {"L:xy"},
     "Error in make: Undefined macro: \n\n"},
    {"NUL and high bytes are characters", std::string("a\0b\n\xff\n", 6), {"L:a", "L:\xff"}},

    {"command lines without their tabs", "t:\n\tcc -c $(X) $*.c\n\tln $@\n",
     {"L:t:", "C:cc -c $(X) $*.c\nln $@\n"}},
    {"command keeps a doubled backslash", "t:\n\tcc x\\\\y\n", {"L:t:", "C:cc x\\\\y\n"}},
    {"command continuation stores the next tab", "t:\n\ta \\\n\tb\n", {"L:t:", "C:a \tb\n"}},
    {"command backslash at the end of the file", "t:\n\ta\\", {"L:t:", "C:a"}},
    {"last command without line feed", "t:\n\tcc", {"L:t:", "C:cc"}},
    {"empty line ends the block", "t:\n\ta\n\nb\n", {"L:t:", "C:a\n", "L:", "L:b"}},
    {"blank-indented line ends the block", "t:\n\ta\n  b\n", {"L:t:", "C:a\n", "L:  b"}},
    {"comment lines inside the block dropped", "t:\n\ta\n# c \\\n\tb\nz\n",
     {"L:t:", "C:a\nb\n", "L:z"}},
    {"carriage returns in commands dropped", "t:\r\n\ta\r\n", {"L:t:", "C:a\n"}},
    {"rule line at the end of the file", "t:", {"L:t:", "C:null"}},
    {"rule line without commands", "t:\nu:\n\tx\n", {"L:t:", "C:null", "L:u:", "C:x\n"}},
    {"tab line outside a block is a line", "\ta\n", {"L:\ta"}},
};
// clang-format on

TEST_F(Reader, LinesBlocksAndMessages) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        reset_error_count();
        testing::internal::CaptureStderr();
        Transcript seen = read_all(c.makefile);
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(error_count(), count_reports(c.messages));
    }
}

TEST_F(Reader, MacroValueOfTheMomentIsUsed) {
    start_reading(makefile_from_text("$(X)\n$(X)\n"));
    ASSERT_EQ(read_makefile_line(), 1);
    EXPECT_STREQ(line_cursor, "v");
    define_macro("X", "w", 0);
    ASSERT_EQ(read_makefile_line(), 1);
    EXPECT_STREQ(line_cursor, "w");
}

// Long runs of plain bytes are read many at a time: a byte that is not
// plain, at any place in such a run, still counts where it stands.
TEST_F(Reader, SpecialBytesAnywhereInLongRuns) {
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123";
    for (std::size_t at = 0; at <= plain.size(); ++at) {
        std::string head = plain.substr(0, at), tail = plain.substr(at);
        SCOPED_TRACE(at);
        EXPECT_EQ(read_all(head + "$(X)" + tail + "\n"), Transcript{"L:" + head + "v" + tail});
        EXPECT_EQ(read_all(head + "\\\n" + tail + "\n"), Transcript{"L:" + head + tail});
        EXPECT_EQ(read_all(head + "\r" + tail + "\r\n"), Transcript{"L:" + head + tail});
        EXPECT_EQ(read_all(head + "\x1A" + tail + "\n"), head.empty() ? Transcript{} : Transcript{"L:" + head});
        EXPECT_EQ(read_all(head + "\t\x80\xff" + tail + "\n"), Transcript{"L:" + head + "\t\x80\xff" + tail});
        EXPECT_EQ(read_all("t:\n\t" + head + "$$\\\n" + tail + "\n"),
                  (Transcript{"L:t:", "C:" + head + "$$" + tail + "\n"}));
    }
}

TEST_F(Reader, LongestLineIs4094Characters) {
    std::string line(4094, 'a');
    EXPECT_EQ(read_all(line + "\n"), Transcript{"L:" + line});
    define_macro("HALF", std::string(2047, 'b').c_str(), 0);
    EXPECT_EQ(read_all("$(HALF)$(HALF)"), Transcript{"L:" + std::string(4094, 'b')});
}

TEST_F(Reader, CommandBlockLimit) {
    std::string fits = "t:\n\t" + std::string(4093, 'x') + "\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_all(fits), (Transcript{"L:t:", "C:" + std::string(4093, 'x') + "\n"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The block keeps 4,095 characters; the rest of it is read and dropped.
    std::string over = "t:\n\t" + std::string(4000, 'x') + "\n\t" + std::string(200, 'y') + "\nnext\n";
    reset_error_count();
    testing::internal::CaptureStderr();
    Transcript seen = read_all(over);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in make: commands too long!\n");
    EXPECT_EQ(error_count(), 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "C:" + std::string(4000, 'x') + "\n" + std::string(94, 'y'));
    EXPECT_EQ(seen[2], "L:next");
}

struct FatalCase {
    const char* what;
    std::string makefile;
    const char* message;
};

const FatalCase FATAL_CASES[] = {
    {"dollar last in the makefile", "a $", "Unexpected EOF"},
    {"line feed inside a reference", "$(AB\nC)\n", "Missing ')'"},
    {"line of 4,095 characters", std::string(4095, 'a') + "\n", "line too long!"},
    {"line too long after joining", std::string(3000, 'a') + "\\\n" + std::string(1095, 'a'), "line too long!"},
    {"line too long after expansion", std::string(4090, 'a') + "$(ABCDEFGHIJKLMNOPQRST)", "line too long!"},
};

TEST_F(Reader, FatalConditionsEndWithTen) {
    for (const FatalCase& c : FATAL_CASES) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(ends_as_main([&] { read_all(c.makefile); }), testing::ExitedWithCode(10),
                    std::string("^FATAL error in make: ") + c.message + "\n$");
    }
}

}  // namespace
