#include "platform/output_file.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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

// A link is followed to the file it names, which is replaced or created;
// the link itself stays.
TEST(OutputFile, WritesThroughSymbolicLinks) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name, target
        const char* written;                                     // the file that gets the bytes
    } cases[] = {
        {"to_a_file", {{"link.txt", "real.txt"}}, "real.txt"},
        {"to_a_missing_file", {{"link.txt", "new.txt"}}, "new.txt"},
        {"into_a_directory", {{"link.txt", "sub/deep.txt"}}, "sub/deep.txt"},
        {"chain", {{"link.txt", "middle"}, {"middle", "sub/../real.txt"}}, "real.txt"},
        {"from_a_directory", {{"sub/link.txt", "../real.txt"}}, "real.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("real.txt", "old");
        dir.mkdir("sub");
        for (const auto& [name, target] : c.links) ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0);
        const std::string& first = c.links.front().first;
        {
            OutputFile out(dir.file(first));
            out.write("new");
            ASSERT_TRUE(out.commit()) << out.error();
        }
        EXPECT_EQ(dir.read(c.written), "new");
        for (const auto& [name, target] : c.links) {
            struct stat st;
            ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        }
    }
}

TEST(OutputFile, LinkThatLoopsIsAnError) {
    TempDir dir;
    ASSERT_EQ(symlink("b", dir.file("a").c_str()), 0);
    ASSERT_EQ(symlink("a", dir.file("b").c_str()), 0);
    OutputFile out(dir.file("a"));
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(out.error(), std::strerror(ELOOP));
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"a", "b"}));
}

// With other hard links a rename would split the file: every name must see
// the new contents, so the file is written as it stands.
TEST(OutputFile, FileWithOtherHardLinksIsWrittenInPlace) {
    TempDir dir;
    dir.write("a.inc", "old contents");
    ASSERT_EQ(link(dir.file("a.inc").c_str(), dir.file("b.inc").c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(dir.file("a.inc").c_str(), &before), 0);
    {
        OutputFile out(dir.file("a.inc"));
        out.write("new");
        ASSERT_TRUE(out.commit()) << out.error();
    }
    ASSERT_EQ(stat(dir.file("a.inc").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(dir.read("a.inc"), "new");
    EXPECT_EQ(dir.read("b.inc"), "new");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.inc", "b.inc"}));
}

// A destination that is also the first thing read into it, written in
// place, keeps what is read of it until it is written over, and ends where
// the writing ended.
TEST(OutputFile, ReadFirstInPlaceKeepsWhatIsReadAndCutsAtTheEnd) {
    TempDir dir;
    dir.write("a.txt", "first part\x1atail that goes");
    ASSERT_EQ(link(dir.file("a.txt").c_str(), dir.file("h.txt").c_str()), 0);
    {
        OutputFile out(dir.file("h.txt"), true);
        ASSERT_TRUE(out.is_open());
        EXPECT_EQ(dir.read("a.txt"), "first part\x1atail that goes") << "not cut when opened";
        out.write("first part");
        out.write("+more");
        ASSERT_TRUE(out.commit()) << out.error();
    }
    EXPECT_EQ(dir.read("a.txt"), "first part+more");
    EXPECT_EQ(dir.read("h.txt"), "first part+more");
}

// NUL and CON are the devices, never files.
TEST(OutputFile, DevicesAreWrittenNeverCreated) {
    TempDir dir;
    {
        OutputFile out(dir.file("nul.txt"));
        ASSERT_TRUE(out.is_open());
        EXPECT_TRUE(out.write("gone"));
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(dir.files(), (std::vector<std::string>{}));
}

// Root can give the new file the old one's owner and group.
TEST(OutputFile, ReplacedFileKeepsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own files for others";
    TempDir dir;
    dir.write("owned.ptx", "old");
    ASSERT_EQ(chown(dir.file("owned.ptx").c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(dir.file("owned.ptx").c_str(), 0604), 0);
    struct stat before, after;
    ASSERT_EQ(stat(dir.file("owned.ptx").c_str(), &before), 0);
    {
        OutputFile out(dir.file("owned.ptx"));
        out.write("new");
        ASSERT_TRUE(out.commit()) << out.error();
    }
    ASSERT_EQ(stat(dir.file("owned.ptx").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 5678u);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(dir.read("owned.ptx"), "new");
}

// A program ended by one of these signals while it writes removes its
// temporary file and then ends by the same signal.
TEST(OutputFile, EndingSignalRemovesTheTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        dir.write("out.ptx", "old");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct rlimit no_core {
                0, 0
            };
            setrlimit(RLIMIT_CORE, &no_core);
            OutputFile out(dir.file("out.ptx"));
            out.write(std::string(10000, 'x'));
            raise(sig);
            std::_Exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"out.ptx"}));
        EXPECT_EQ(dir.read("out.ptx"), "old");
    }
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
    EXPECT_FALSE(onto_dir.is_open());
    EXPECT_FALSE(onto_dir.commit());
    EXPECT_EQ(onto_dir.error(), "Is a directory");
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
