#include "make/search.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

// Each case gets a fresh directory made the current one, so that relative
// PATH elements and names resolve inside it; the fixture puts the old one back.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr); }
    void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }

    char old_cwd_[4096];
};

struct SearchCase {
    const char* what;
    std::vector<std::string> files;
    const char* name;
    std::optional<std::string> path;
    int mode;
    const char* found;  // the program path expected for RUN_COM / RUN_EXE
};

// clang-format off
const SearchCase SEARCH_CASES[] = {
    {"built-in name wins over a file", {"copy.com"}, "copy", "a", RUN_INTERPRETER, nullptr},
    {"every built-in name", {}, "chdir", std::nullopt, RUN_INTERPRETER, nullptr},
    {"built-in names are compared exactly", {}, "COPY", "a", NOT_FOUND, nullptr},
    {"an upper-case name finds a batch file", {"a/", "a/copy.bat"}, "Copy", "a", RUN_INTERPRETER, nullptr},
    {"current directory before PATH", {"cc.exe", "a/", "a/cc.com"}, "cc", "a", RUN_EXE, "cc.exe"},
    {".com before .exe before .bat", {"a/", "a/cc.bat", "a/cc.exe", "a/cc.com"}, "cc", "a", RUN_COM, "a/cc.com"},
    {".exe before .bat", {"a/", "a/cc.bat", "a/cc.exe"}, "cc", "a", RUN_EXE, "a/cc.exe"},
    {"a batch file along PATH", {"a/", "a/cc.bat"}, "cc", "a", RUN_INTERPRETER, nullptr},
    {"an earlier directory wins whatever the extension", {"a/", "a/cc.bat", "b/", "b/cc.com"}, "cc", "a;b", RUN_INTERPRETER, nullptr},
    {"a name with its extension", {"cc.exe"}, "cc.exe", std::nullopt, RUN_EXE, "cc.exe"},
    {"a name with .com", {"a/", "a/cc.com"}, "cc.com", "a", RUN_COM, "a/cc.com"},
    {"the DOS view finds an upper-case file", {"CC.EXE"}, "cc", std::nullopt, RUN_EXE, "CC.EXE"},
    {"a directory counts as missing", {"cc.exe/", "a/", "a/cc.exe"}, "cc", "a", RUN_EXE, "a/cc.exe"},
    {"empty PATH elements are skipped", {"b/", "b/cc.com"}, "cc", ";;b", RUN_COM, "b/cc.com"},
    {"no second separator behind a slash", {"b/", "b/cc.com"}, "cc", "a;;b/", RUN_COM, "b/cc.com"},
    {"':' separates PATH elements too", {"b/", "b/cc.exe"}, "cc", "a:b", RUN_EXE, "b/cc.exe"},
    {"no PATH", {"a/", "a/cc.exe"}, "cc", std::nullopt, NOT_FOUND, nullptr},
    {"an empty PATH", {"a/", "a/cc.exe"}, "cc", "", NOT_FOUND, nullptr},
    {"a name with a directory", {"sub/", "sub/cc.exe"}, "sub\\cc", std::nullopt, RUN_EXE, "sub/cc.exe"},
    {"a name with a directory is not looked for along PATH", {"a/", "a/bin/", "a/bin/cc.exe"}, "bin\\cc", "a", NOT_FOUND, nullptr},
    {"a name with a slash is not looked for along PATH", {"a/", "a/cc*"}, "./cc", "a", NOT_FOUND, nullptr},
    {"a dot in a directory is no extension", {"cc*"}, "./cc", std::nullopt, RUN_EXE, "./cc"},
    {"a program file without extension", {"a/", "a/tool*"}, "tool", "a", RUN_EXE, "a/tool"},
    {"a file without execute permission is no program", {"a/", "a/tool"}, "tool", "a", NOT_FOUND, nullptr},
    {"the .com/.exe/.bat tries come first", {"tool*", "tool.bat"}, "tool", std::nullopt, RUN_INTERPRETER, nullptr},
    {"a program file before a later .com", {"a/", "a/cc*", "b/", "b/cc.com"}, "cc", "a;b", RUN_EXE, "a/cc"},
    {"another extension: a program file", {"a/", "a/run.sh*"}, "run.sh", "a", RUN_EXE, "a/run.sh"},
    {"another extension: not executable", {"run.sh", "a/", "a/run.sh*"}, "run.sh", "a", RUN_EXE, "a/run.sh"},
    {"another extension: nowhere executable", {"run.sh"}, "run.sh", std::nullopt, NOT_FOUND, nullptr},
    {"an upper-case extension is another extension", {"cc.exe"}, "cc.EXE", std::nullopt, NOT_FOUND, nullptr},
    {"an empty name", {".com"}, "", std::nullopt, NOT_FOUND, nullptr},
};
// clang-format on

TEST_F(SearchTest, FindsTheProgramInOrder) {
    for (const SearchCase& c : SEARCH_CASES) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir fresh;
        ASSERT_EQ(chdir(fresh.path().c_str()), 0);
        fresh.make_files(c.files);
        ProgramRun run = find_program_along(c.name, c.path);
        EXPECT_EQ(run.mode, c.mode);
        if (c.found != nullptr) {
            EXPECT_EQ(run.path, c.found);
        }
    }
}

}  // namespace
