// The installed tree: cmake --install into a temporary prefix, and the
// package that cpack makes of it.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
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

std::string source_file(const std::string& name) {
    std::ifstream in(SOURCE_DIR "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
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

TEST_F(Installed, HoldsEveryProgramAndItsManualPage) {
    ASSERT_FALSE(programs().empty());
    for (const std::string& program : programs()) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(is_executable_file(path("bin/" + program)));
        EXPECT_TRUE(root_.exists("moved/share/man/man1/" + program + ".1"));
    }
    EXPECT_TRUE(root_.exists("moved/share/man/man5/bsv.5"));
    EXPECT_TRUE(root_.exists("moved/share/doc/dostools/dos-projects.md"));
    EXPECT_EQ(root_.read("moved/share/doc/dostools/LICENSE"), source_file("LICENSE"));
    EXPECT_EQ(root_.read("moved/share/doc/dostools/LICENSE.unifont"), source_file("platform/fonts/LICENSE.unifont"));
}

TEST_F(Installed, MakeRunsFromTheInstalledTree) {
    TempDir project;
    project.write("makefile", "prog: main.o\n\tcc -o prog main.o\n");
    project.write("main.c", "int main(void) { return 0; }\n", 1600000000);
    RunResult r = run_tool(path("bin/make"), {"-n"}, project.path());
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
    RunResult r = run_tool(path("bin/make"), {}, project.path());
    EXPECT_EQ(r.out, "    type note.txt\nfrom the note\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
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
        EXPECT_NE(list.out.find(top + "bin/" + program + "\n"), std::string::npos) << program;
    EXPECT_NE(list.out.find(top + "share/man/man1/make.1\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(top + "share/man/man5/bsv.5\n"), std::string::npos) << list.out;
    for (const char* licence : {"LICENSE", "LICENSE.unifont"})
        EXPECT_NE(list.out.find(top + "share/doc/dostools/" + licence + "\n"), std::string::npos) << list.out;
}
