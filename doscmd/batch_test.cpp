#include "doscmd/batch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"

namespace {

TEST(BatchLines, DosTextModeCarriageReturnsDroppedCtrlZEnds) {
    EXPECT_EQ(batch_lines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(batch_lines("a\r\nb\x1a"
                          "c\nd\n"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(batch_lines(""), std::vector<std::string>{});
    EXPECT_EQ(batch_lines("x\r\n"), std::vector<std::string>{"x"});
}

TEST(ExpandBatchLine, ParametersEnvironmentAndPercent) {
    dos_set_environment("DOSCMD_TEST", "value");
    const std::vector<std::string> params{"name", "one", "two"};
    struct Case {
        const char* line;
        std::size_t shift;
        const char* expanded;
    } cases[] = {
        {"echo %0 %1 %2 %3", 0, "echo name one two "},
        {"echo %0 %1 %2", 1, "echo one two "},
        {"copy %1.c %%1 100%%", 0, "copy one.c %1 100%"},
        {"for %%f in (*.c) do cc %%f", 0, "for %f in (*.c) do cc %f"},
        {"set x=%doscmd_test%;%DOSCMD_TEST%", 0, "set x=value;value"},
        {"echo [%UNSET_NAME_XYZ%]", 0, "echo []"},
        {"echo 50% off", 0, "echo 50 off"},
        {"echo end%", 0, "echo end"},
        {"%", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_batch_line(c.line, params, c.shift), c.expanded) << c.line;
    dos_set_environment("DOSCMD_TEST", "");
}

TEST(FindLabel, FirstEightCharactersCaseAside) {
    const std::vector<std::string> lines{"echo x", "  :Start here", ":endofthefile", ":end", ":"};
    EXPECT_EQ(find_label(lines, "start"), 1u);
    EXPECT_EQ(find_label(lines, " :START"), 1u);
    EXPECT_EQ(find_label(lines, "endofthe"), 2u);
    EXPECT_EQ(find_label(lines, "endoftheworld"), 2u) << "only 8 characters count";
    EXPECT_EQ(find_label(lines, "end"), 3u);
    EXPECT_EQ(find_label(lines, "echo"), std::nullopt);
    EXPECT_EQ(find_label(lines, "missing"), std::nullopt);
}

}  // namespace
