#include "platform/program_search.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

// Each case runs in a fresh current directory, so that relative PATH
// elements and names resolve inside it; the fixture puts the old one back.
class ProgramSearch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr); }
    void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }

    char old_cwd_[4096];
};

struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* name;
    std::optional<std::string> path;
    std::optional<ProgramFile> found;
};

// clang-format off
const Case CASES[] = {
    {"a .com file", {"cc.com"}, "cc", std::nullopt, ProgramFile{PROGRAM_COM, "cc.com"}},
    {"an .exe file found by its DOS form", {"a/", "a/CC.EXE"}, "cc", "a", ProgramFile{PROGRAM_EXE, "a/CC.EXE"}},
    {"a batch file gives its path", {"a/", "a/cc.bat"}, "cc", "a", ProgramFile{PROGRAM_BATCH, "a/cc.bat"}},
    {"a POSIX program file", {"a/", "a/cc*"}, "cc", "a", ProgramFile{PROGRAM_POSIX, "a/cc"}},
    {"another extension is a POSIX program", {"run.sh*"}, "run.sh", std::nullopt, ProgramFile{PROGRAM_POSIX, "run.sh"}},
    {"the current directory before PATH", {"cc.bat", "a/", "a/cc.com"}, "cc", "a", ProgramFile{PROGRAM_BATCH, "cc.bat"}},
    {"a name with a directory part stays there", {"a/", "a/sub/", "a/sub/cc.exe"}, "sub\\cc", "a", std::nullopt},
    {"an empty name", {".com"}, "", std::nullopt, std::nullopt},
    {"nothing", {"a/"}, "cc", "a", std::nullopt},
};
// clang-format on

TEST_F(ProgramSearch, KindAndPathOfTheFileFound) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir fresh;
        ASSERT_EQ(chdir(fresh.path().c_str()), 0);
        fresh.make_files(c.files);
        std::optional<ProgramFile> got = find_program_file(c.name, c.path);
        ASSERT_EQ(got.has_value(), c.found.has_value());
        if (got) {
            EXPECT_EQ(got->kind, c.found->kind);
            EXPECT_EQ(got->path, c.found->path);
        }
    }
}

// The directory and the name are joined with '/' unless the directory ends
// in a separator of its own: a name's own drive or directory, or a PATH
// element ending in '\'.
TEST_F(ProgramSearch, OneDirectoryComposesThePath) {
    testing_support::TempDir fresh;
    ASSERT_EQ(chdir(fresh.path().c_str()), 0);
    fresh.make_files({"a:cc.exe", "d/", "d/cc.com"});
    EXPECT_EQ(find_program_file("a:cc", std::nullopt)->path, "a:cc.exe");
    EXPECT_EQ(find_program_file("cc", "d\\")->path, "d/cc.com");
    EXPECT_EQ(find_program_file("d/cc.com", std::nullopt)->path, "d/cc.com");
    EXPECT_EQ(find_program_file("cc.com", "d")->path, "d/cc.com");
    EXPECT_EQ(find_program_file("cc.exe", "d"), std::nullopt);
}

// A remembered answer is checked against the directories it came from, so a
// change of the current directory (doscmd's CD) gives that directory's file.
TEST_F(ProgramSearch, RememberedAnswersFollowTheCurrentDirectory) {
    testing_support::TempDir one, two;
    one.make_files({"cc.com"});
    two.make_files({"cc.exe"});
    for (const auto* dir : {&one, &two}) dir->set_mtime(".", 1000000000);  // old: trusted indexes
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(chdir(one.path().c_str()), 0);
        EXPECT_EQ(find_program_file("cc", std::nullopt)->path, "cc.com");
        ASSERT_EQ(chdir(two.path().c_str()), 0);
        EXPECT_EQ(find_program_file("cc", std::nullopt)->path, "cc.exe");
    }
}

}  // namespace
