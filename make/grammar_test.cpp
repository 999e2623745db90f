#include "make/grammar.h"

#include <cstring>
#include <string>

#include "make/errors.h"
#include "make/items_test.h"
#include "make/macros.h"
#include "make/reader.h"
#include "make/rules.h"
#include "make/scan.h"

namespace {

struct ClassifyCase {
    const char* line;
    int kind;
    const char* name;    // the line as cut
    const char* cursor;  // the text behind the cut
};

void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class ClassifyLine : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyLine, CutsAtTheEqualsSignFirstThenAtASeparatorColon) {
    const ClassifyCase& c = GetParam();
    char line[64];
    std::strcpy(line, c.line);
    line_cursor = line;
    EXPECT_EQ(classify_line(line), c.kind);
    EXPECT_STREQ(line, c.name);
    if (c.kind) {
        EXPECT_STREQ(line_cursor, c.cursor);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClassifyLine,
    ::testing::Values(ClassifyCase{"X = a = b", '=', "X", "a = b"}, ClassifyCase{"A B\t= c", '=', "A B", "c"},
                      ClassifyCase{"= c", '=', "", "c"}, ClassifyCase{"X =\t value   ", '=', "X", "value   "},
                      ClassifyCase{"prog.exe: a.o b=c", '=', "prog.exe: a.o b", "c"},
                      ClassifyCase{"c:prog.exe: c:main.o", ':', "c:prog.exe", " c:main.o"},
                      ClassifyCase{"a.o :b.c", ':', "a.o ", "b.c"}, ClassifyCase{"a.o:", ':', "a.o", ""},
                      ClassifyCase{": a.c", ':', "", " a.c"}, ClassifyCase{"a.o:\tb.c", ':', "a.o", "\tb.c"},
                      ClassifyCase{"a.o:b.c", 0, "a.o:b.c", ""}, ClassifyCase{"echo done", 0, "echo done", ""}));

class Grammar : public OnFakeDos {
protected:
    void SetUp() override {
        OnFakeDos::SetUp();
        reset_rules();
        reset_grammar();
        reset_macros();
        reset_error_count();
    }
    void TearDown() override { OnFakeDos::TearDown(); }

    // Scans the directory, reads text as the makefile; returns the messages.
    static std::string parse(std::string_view text) {
        scan_directory();
        start_reading(makefile_from_text(text));
        ::testing::internal::CaptureStderr();
        parse_makefile();
        return ::testing::internal::GetCapturedStderr();
    }
    static std::string commands_of(const char* name) {
        const char* text = named(name)->commands;
        return text ? text : "(null)";
    }
    static std::string value_of(const char* macro) {
        const MacroNode* node = lookup_macro(macro);
        return node ? node->value : "(undefined)";
    }
};

TEST_F(Grammar, SampleMakefileGivesItemsDependenciesAndSharedCommands) {
    dir.write("main.c", "");
    dir.write("util.c", "");
    dir.write("defs.h", "");
    std::string messages = parse(
        "# sample\n"
        "CFLAGS = -O\n"
        "OBJS = main.o util.o\n"
        ".c.o:\n"
        "\tcc -c $(CFLAGS) $*.c\n"
        "prog.exe: $(OBJS)\n"
        "\tln -o $@ $(OBJS) $(LIBS)\n"
        "\n"
        "util.o: defs.h\n"
        "  echo done\n");

    EXPECT_EQ(messages, "Error in make: syntax error\n");
    EXPECT_EQ(error_count(), 1);
    EXPECT_EQ(value_of("CFLAGS"), "-O");
    EXPECT_EQ(value_of("OBJS"), "main.o util.o");

    Item* prog = named("prog.exe");
    EXPECT_EQ(first_target(), prog);
    EXPECT_EQ(prog->state, ITEM_TARGET_MISSING);
    EXPECT_EQ(dependency_names(*prog), (std::vector<std::string>{"|main    o  ", "|util    o  "}));
    EXPECT_EQ(commands_of("prog.exe"), "ln -o $@ $(OBJS) $(LIBS)\n");

    Item* main_o = named("main.o");
    Item* util_o = named("util.o");
    EXPECT_EQ(main_o->state, ITEM_MISSING);
    EXPECT_EQ(util_o->state, ITEM_TARGET_MISSING);
    EXPECT_EQ(dependency_names(*main_o), std::vector<std::string>{"|main    c  "});
    EXPECT_EQ(dependency_names(*util_o), (std::vector<std::string>{"|util    c  ", "|defs    h  "}));
    EXPECT_EQ(commands_of("main.o"), "cc -c $(CFLAGS) $*.c\n");
    EXPECT_EQ(main_o->commands, util_o->commands);
    EXPECT_EQ(item_count(), 6);
}

TEST_F(Grammar, LaterCommandsReplaceEarlierOnesAndDependenciesJoin) {
    parse("t: a b\n\tone\nt: b c\nt: d\n\ttwo\n");
    EXPECT_EQ(commands_of("t"), "two\n");
    EXPECT_EQ(dependency_names(*named("t")),
              (std::vector<std::string>{"|a          ", "|b          ", "|c          ", "|d          "}));
}

TEST_F(Grammar, LineWithoutTargetsMakesItemsButNoFirstTarget) {
    parse("X = 1\n.c.o:\n\tcc\n: a.c\n\tdiscarded\n");
    EXPECT_EQ(first_target(), nullptr);
    EXPECT_EQ(item_count(), 1);
    EXPECT_EQ(commands_of("a.c"), "(null)");
}

TEST_F(Grammar, MacroLinesAndTheCommandLineLock) {
    define_macro("CFLAGS", "-g", 1);
    parse("CFLAGS = -O\n\tTAB = indented  \nA B = c\n= empty\n");
    EXPECT_EQ(value_of("CFLAGS"), "-g");
    EXPECT_EQ(value_of("TAB"), "indented  ");
    EXPECT_EQ(value_of("A B"), "c");
    EXPECT_EQ(value_of(""), "empty");
}

TEST_F(Grammar, SuffixRulesAffectOnlyTheLinesThatFollow) {
    for (const char* name : {"a.c", "b.c", "prog.c", "foo.c", "bare.asm"}) dir.write(name, "");
    parse(
        "a.o:\n"
        ".c.o:\n\tnew c to o\n"
        "b.o:\n"
        ".C.OBJ:\n\tnew c to obj\n"
        "foo.obj:\n"
        ".c:\n\tlink $@\n"
        "prog:\n"
        ".asm.o\t:\n"
        "bare.o:\n");
    EXPECT_EQ(commands_of("a.o"), "cc $(CFLAGS) $*.c -o $@\n");
    EXPECT_EQ(commands_of("b.o"), "new c to o\n");
    EXPECT_EQ(commands_of("foo.obj"), "new c to obj\n");
    EXPECT_EQ(commands_of("prog"), "link $@\n");
    EXPECT_EQ(dependency_names(*named("prog")), std::vector<std::string>{"|prog    c  "});
    // No command lines: an empty text, so nothing runs for the item.
    EXPECT_EQ(commands_of("bare.o"), "");
    EXPECT_EQ(dependency_names(*named("bare.o")), std::vector<std::string>{"|bare    asm"});
    EXPECT_EQ(first_target(), named("a.o"));
}

TEST_F(Grammar, InferredSourceComesBeforeTheListedDependencies) {
    dir.write("foo.c", "");
    parse("foo.o: x.h foo.c\n\town\n");
    EXPECT_EQ(commands_of("foo.o"), "own\n");
    EXPECT_EQ(dependency_names(*named("foo.o")), (std::vector<std::string>{"|foo     c  ", "|x       h  "}));
}

TEST_F(Grammar, DriveLettersAndSyntaxErrors) {
    std::string messages = parse("c:prog.exe: c:main.o\na.o:b.c\n  # not a comment\nplain words\n");
    EXPECT_EQ(key_text(*first_target()), "c:|prog    exe");
    EXPECT_EQ(dependency_names(*first_target()), std::vector<std::string>{"c:|main    o  "});
    EXPECT_EQ(error_count(), 3);
    std::string one = "Error in make: syntax error\n";
    EXPECT_EQ(messages, one + one + one);
}

TEST_F(Grammar, MoreThanTwoHundredNamesOnALine) {
    std::string line = "all:";
    for (int i = 0; i < 300; ++i) line += " d" + std::to_string(i);
    parse(line + "\n");
    int count = 0;
    for (const DependencyNode* node = named("all")->deps; node; node = node->next) ++count;
    EXPECT_EQ(count, 300);
    EXPECT_EQ(item_count(), 301);
}

TEST_F(Grammar, AnyBytesEndCleanly) {
    const std::string inputs[] = {
        std::string("a\0b: c\0d\n\t\0x\n", 13),
        "\xff\xfe:\x80\x81 \x90.\xaa\n\t\xff\n.\xc1\xc2\xc3\xc4.\xc5:\n",
        std::string(3000, 'x') + ".c: " + std::string(1000, '\\') + "\n",
        ":::: ::\n.:\n.a.:\n. :\n.a.b.c.d:\n=\n:=\n",
        std::string(2000, '/') + "x:\n" + std::string(2000, ':') + "\n",
    };
    for (const std::string& text : inputs) {
        reset_rules();
        try {
            parse(text);
        } catch (const MakeEnd&) {
            ::testing::internal::GetCapturedStderr();
        }
    }
}

}  // namespace
