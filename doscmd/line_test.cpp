#include "doscmd/line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* line;
    bool silent;
    bool syntax_error;
    std::vector<Command> pipeline;
};

// clang-format off
const Case CASES[] = {
    {"echo hi >f", false, false, {{"echo hi ", "", "f", false}}},
    {"echo hi>>f", false, false, {{"echo hi", "", "f", true}}},
    {"echo hi >> f bye", false, false, {{"echo hi  bye", "", "f", true}}},
    {"prog <in >out arg", false, false, {{"prog   arg", "in", "out", false}}},
    {"> f echo x", false, false, {{" echo x", "", "f", false}}},
    {"a >x >y", false, false, {{"a  ", "", "y", false}}},
    {"a > x<y", false, false, {{"a ", "y", "x", false}}},
    {"echo\t>\tf", false, false, {{"echo\t", "", "f", false}}},
    {"@echo x", true, false, {{"echo x", "", "", false}}},
    {"  @ @echo x", true, false, {{"echo x", "", "", false}}},
    {"echo a | sort | more", false, false, {{"echo a ", "", "", false}, {" sort ", "", "", false}, {" more", "", "", false}}},
    {"dir|sort>list", false, false, {{"dir", "", "", false}, {"sort", "", "list", false}}},
    {"echo a;b & \"c d\" $x * %1", false, false, {{"echo a;b & \"c d\" $x * %1", "", "", false}}},
    {"rem > x | y", false, false, {{"rem > x | y", "", "", false}}},
    {"@REM.x>y", true, false, {{"REM.x>y", "", "", false}}},
    {"remark >x", false, false, {{"remark ", "", "x", false}}},
    {"", false, false, {{"", "", "", false}}},
    {"echo >", false, true, {{"echo ", "", "", false}}},
    {"echo < | x", false, true, {{"echo ", "", "", false}, {" x", "", "", false}}},
    {"| sort", false, true, {{"", "", "", false}, {" sort", "", "", false}}},
    {"echo a |", false, true, {{"echo a ", "", "", false}, {"", "", "", false}}},
};
// clang-format on

TEST(ParseLine, RedirectionsAnywherePipesAndNothingElseSpecial) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.line);
        CommandLine parsed = parse_line(c.line);
        EXPECT_EQ(parsed.silent, c.silent);
        EXPECT_EQ(parsed.syntax_error, c.syntax_error);
        ASSERT_EQ(parsed.pipeline.size(), c.pipeline.size());
        for (std::size_t i = 0; i < c.pipeline.size(); ++i) {
            EXPECT_EQ(parsed.pipeline[i].text, c.pipeline[i].text) << i;
            EXPECT_EQ(parsed.pipeline[i].input, c.pipeline[i].input) << i;
            EXPECT_EQ(parsed.pipeline[i].output, c.pipeline[i].output) << i;
            EXPECT_EQ(parsed.pipeline[i].append, c.pipeline[i].append) << i;
        }
    }
}

TEST(ParseLine, WordsSplitAtBlanksParametersAtDelimiters) {
    EXPECT_EQ(split_words("  a\tb;c  \"d e\" "), (std::vector<std::string>{"a", "b;c", "\"d", "e\""}));
    EXPECT_EQ(split_words(""), std::vector<std::string>{});
    FirstWord w = first_word("  copy a b");
    EXPECT_EQ(w.word, "copy");
    EXPECT_EQ(w.rest, " a b");
    EXPECT_EQ(split_parameters(" a,b;c=d\te ,;= f"), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(split_parameters(",;= \t"), std::vector<std::string>{});
    EXPECT_EQ(split_parameters("\"x y\" a+b/c.d"), (std::vector<std::string>{"\"x", "y\"", "a+b/c.d"}));
    EXPECT_TRUE(same_name("Echo", "eCHO"));
    EXPECT_FALSE(same_name("echo", "echo."));
}

}  // namespace
