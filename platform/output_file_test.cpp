#include "platform/output_file.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempDir;

TEST(OutputFile, CommitReplacesTheDosNamedFile) {
    TempDir dir;
    dir.write("title.ptx", "old contents");
    {
        OutputFile out(dir.file("TITLE.PTX"));
        ASSERT_TRUE(out.is_open());
        EXPECT_TRUE(out.write("new"));
        EXPECT_TRUE(out.put(0x0A));
        EXPECT_EQ(dir.read("title.ptx"), "old contents") << "untouched until commit";
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(dir.read("title.ptx"), "new\n");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"title.ptx"}));
}

TEST(OutputFile, WithoutCommitNothingChanges) {
    TempDir dir;
    dir.write("keep.inc", "old");
    {
        OutputFile out(dir.file("keep.inc"));
        out.write("half");
    }
    {
        OutputFile out(dir.file("new.inc"));
        out.write("half");
    }
    EXPECT_EQ(dir.read("keep.inc"), "old");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"keep.inc"}));
}

TEST(OutputFile, NewFileGetsUmaskModeAndReplacedFileKeepsItsMode) {
    TempDir dir;
    mode_t old_mask = umask(022);
    {
        OutputFile out(dir.file("a.txt"));
        out.write("x");
        ASSERT_TRUE(out.commit());
    }
    dir.write("b.txt", "y");
    chmod(dir.file("b.txt").c_str(), 0640);
    {
        OutputFile out(dir.file("b.txt"));
        out.write("z");
        ASSERT_TRUE(out.commit());
    }
    umask(old_mask);
    struct stat st;
    ASSERT_EQ(stat(dir.file("a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(dir.file("b.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(OutputFile, WritesThroughASymbolicLink) {
    TempDir dir;
    dir.write("real.txt", "old");
    ASSERT_EQ(symlink("real.txt", dir.file("link.txt").c_str()), 0);
    OutputFile out(dir.file("link.txt"));
    out.write("new");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.read("real.txt"), "new");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(OutputFile, FailuresAreReportedAndLeaveNothingBehind) {
    TempDir dir;
    OutputFile missing_dir(dir.file("no/such/dir.txt"));
    EXPECT_FALSE(missing_dir.is_open());
    EXPECT_FALSE(missing_dir.write("x"));
    EXPECT_FALSE(missing_dir.commit());
    EXPECT_EQ(missing_dir.error(), "No such file or directory");

    dir.mkdir("target.ptx");
    dir.write("target.ptx/inside", "i");
    OutputFile onto_dir(dir.file("target.ptx"));
    ASSERT_TRUE(onto_dir.is_open());
    onto_dir.write("x");
    EXPECT_FALSE(onto_dir.commit());
    EXPECT_FALSE(onto_dir.error().empty());
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"target.ptx"}));
}

TEST(OutputFile, ReadOnlyFileIsNotReplaced) {
    TempDir dir;
    dir.write("locked.ptx", "old");
    chmod(dir.file("locked.ptx").c_str(), 0444);
    OutputFile out(dir.file("LOCKED.PTX"));
    EXPECT_FALSE(out.write("new"));
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(out.error(), "Permission denied");
    EXPECT_EQ(dir.read("locked.ptx"), "old");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"locked.ptx"}));
}

TEST(OutputFile, NameAsLongAsTheSystemAllows) {
    TempDir dir;
    const std::string name(255, 'n');
    OutputFile out(dir.file(name));
    EXPECT_TRUE(out.write("x"));
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(dir.read(name), "x");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{name}));
}
