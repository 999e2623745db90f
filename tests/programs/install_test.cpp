// The installed tree: cmake --install into a temporary prefix, and the
// package that cpack makes of it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/programs/programs.h"
#include "tests/support/run.h"

namespace {

using testing_support::base_env;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

RunResult run_tool(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "") {
    RunOptions options;
    options.env = base_env();
    options.cwd = cwd;
    options.timeout_seconds = 120;
    return testing_support::run(program, args, options);
}

// Installs the build into root/prefix and then moves the tree to root/moved,
// so that what runs from it cannot lean on the paths of the build or of the
// first prefix.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        RunResult r = run_tool(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", root_.file("prefix")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_EQ(std::rename(root_.file("prefix").c_str(), root_.file("moved").c_str()), 0);
    }
    std::string path(const std::string& name) const { return root_.file("moved/" + name); }

    TempDir root_;
};

}  // namespace

// make is installed as dosmake, beside the system's make.
std::string installed_name(const std::string& program) { return program == "make" ? "dosmake" : program; }

TEST_F(Installed, HoldsEveryProgramAndItsManualPage) {
    ASSERT_FALSE(programs().empty());
    for (const std::string& program : programs()) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(is_executable_file(path("bin/" + installed_name(program))));
        EXPECT_TRUE(root_.exists("moved/share/man/man1/" + program + ".1"));
    }
    EXPECT_FALSE(root_.exists("moved/bin/make"));
    EXPECT_TRUE(root_.exists("moved/share/man/man5/bsv.5"));
    EXPECT_TRUE(root_.exists("moved/share/doc/dostools/dos-projects.md"));
}

TEST_F(Installed, MakeRunsFromTheInstalledTree) {
    TempDir project;
    project.write("makefile", "prog: main.o\n\tcc -o prog main.o\n");
    project.write("main.c", "int main(void) { return 0; }\n", 1600000000);
    RunResult r = run_tool(path("bin/dosmake"), {"-n"}, project.path());
    EXPECT_EQ(r.out, "cc  main.c -o main.o\ncc -o prog main.o\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(project.files(), (std::vector<std::string>{"main.c", "makefile"}));
}

// With COMSPEC unset, make hands DOS commands to the doscmd installed beside
// it, not to /bin/sh (whose `type` says something else) and not to one along
// PATH (which holds only the system's directories).
TEST_F(Installed, MakeFindsDoscmdBesideItself) {
    if (!is_built("doscmd")) GTEST_SKIP() << "doscmd is not part of this build";
    TempDir project;
    project.write("makefile", "show:\n\ttype note.txt\n");
    project.write("NOTE.TXT", "from the note\n");
    RunResult r = run_tool(path("bin/dosmake"), {}, project.path());
    EXPECT_EQ(r.out, "    type note.txt\nfrom the note\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// libexec/dostools/dosbin: doscc's tools, make and command, as links that
// still hold when the tree has moved; in front of PATH it builds a DOS
// project unchanged, make's DOS commands going to the doscmd beside it.
TEST_F(Installed, DosbinBuildsADosProjectFromTheMovedTree) {
    const std::string dosbin = path("libexec/dostools/dosbin");
    struct Link {
        const char* name;
        const char* target;
    } links[] = {{"tcc", "doscc"}, {"cl", "doscc"}, {"tlink", "doscc"}, {"tlib", "doscc"}, {"cc", "doscc"},
                 {"obj", "doscc"}, {"ln", "doscc"}, {"make", "../../../bin/dosmake"}, {"command", "../../../bin/doscmd"}};
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        char target[256] = {};
        ASSERT_GT(readlink((dosbin + "/" + link.name).c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, link.target);
        EXPECT_TRUE(is_executable_file(dosbin + "/" + link.name));
    }
    EXPECT_TRUE(root_.exists("moved/share/man/man1/doscc.1"));

    TempDir project;
    RunResult copied = run_tool("/bin/sh", {"-c", "cp '" EXAMPLES_DIR "'/dosproject/[A-Z]* ."}, project.path());
    ASSERT_EQ(copied.status, 0) << copied.err;
    RunOptions options;
    options.cwd = project.path();
    options.env = {"PATH=" + dosbin + ":/usr/bin:/bin", "HOME=" + project.path(),
                   "XDG_CACHE_HOME=" + project.file(".cache"), "LANG=C"};
    options.timeout_seconds = 120;
    RunResult built = testing_support::run(dosbin + "/make", {}, options, "make");
    EXPECT_EQ(built.out, "    cc -O main.c\n    obj main.o main.obj\n    cc -O util.c\n    obj util.o util.obj\n"
                         "    cc -o detab.exe main.obj util.obj\n");
    EXPECT_EQ(built.err, "");
    EXPECT_TRUE(project.exists("detab.exe"));
    RunResult cleaned = testing_support::run(dosbin + "/make", {"clean"}, options, "make");
    EXPECT_EQ(cleaned.out, "    del *.obj\n    del detab.exe\n");
    EXPECT_FALSE(project.exists("detab.exe"));
    RunResult command = testing_support::run(dosbin + "/command", {"/c", "echo", "from", "command"}, options, "command");
    EXPECT_EQ(command.out, "from command\n");
    RunResult help = testing_support::run(dosbin + "/doscc", {"--help"}, options, "doscc");
    const std::string real = std::filesystem::canonical(dosbin).string();
    EXPECT_NE(help.out.find("Installed in " + real + ",\n"), std::string::npos) << help.out;
}

TEST(Package, CpackMakesATarballOfTheInstalledTree) {
    TempDir out;
    RunResult r = run_tool(CPACK_COMMAND, {"-G", "TGZ", "--config", BUILD_DIR "/CPackConfig.cmake", "-B", out.path()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string tarball = "dostools-" DOSTOOLS_VERSION "-Linux.tar.gz";
    ASSERT_TRUE(out.exists(tarball)) << r.out;
    RunResult list = run_tool("/bin/tar", {"-tzf", out.file(tarball)});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::string top = "dostools-" DOSTOOLS_VERSION "-Linux/";
    for (const std::string& program : programs())
        EXPECT_NE(list.out.find(top + "bin/" + installed_name(program) + "\n"), std::string::npos) << program;
    EXPECT_NE(list.out.find(top + "share/man/man1/make.1\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(top + "share/man/man5/bsv.5\n"), std::string::npos) << list.out;
}
