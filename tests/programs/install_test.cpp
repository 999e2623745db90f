// The installed tree: cmake --install into a temporary prefix, its removal,
// and the packages that cpack makes of it.
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string source_file(const std::string& name) { return read_file(SOURCE_DIR "/" + name); }

// The names of the sections of a 64-bit ELF file, empty when it is none.
std::vector<std::string> section_names(const std::string& path) {
    const std::string bytes = read_file(path);
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header || bytes.compare(0, SELFMAG, ELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
        return {};
    std::memcpy(&header, bytes.data(), sizeof header);
    auto section = [&](std::size_t i) {
        Elf64_Shdr s;
        std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof s, sizeof s);
        return s;
    };
    if (header.e_shoff + std::size_t{header.e_shnum} * sizeof(Elf64_Shdr) > bytes.size()) return {};
    const Elf64_Shdr names = section(header.e_shstrndx);
    std::vector<std::string> found;
    for (std::size_t i = 0; i < header.e_shnum; ++i)
        found.emplace_back(bytes.c_str() + names.sh_offset + section(i).sh_name);
    return found;
}

// What a strip removes: the symbol table and the debug information.
bool is_stripped(const std::string& path) {
    std::vector<std::string> names = section_names(path);
    EXPECT_FALSE(names.empty()) << path << " is not an ELF file";
    for (const std::string& name : names)
        if (name == ".symtab" || name.rfind(".debug", 0) == 0) return false;
    return true;
}

RunResult run_tool(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
                   std::vector<std::string> env = base_env()) {
    RunOptions options;
    options.env = std::move(env);
    options.cwd = cwd;
    options.timeout_seconds = 120;
    return testing_support::run(program, args, options);
}

RunResult shell(const std::string& line, const std::string& cwd = "") { return run_tool("/bin/sh", {"-c", line}, cwd); }

// Installs the build into root/prefix and then moves the tree to root/moved,
// so that what runs from it cannot lean on the paths of the build or of the
// first prefix.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        RunResult r = run_tool(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", root_.file("prefix"), "--strip"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_EQ(std::rename(root_.file("prefix").c_str(), root_.file("moved").c_str()), 0);
    }
    std::string path(const std::string& name) const { return root_.file("moved/" + name); }

    TempDir root_;
};

// A DOS project run from an installed tree: programs in bin, the system's
// directories behind them on PATH, and no COMSPEC, so that make hands its DOS
// commands and the batch file to the doscmd installed beside it.
void expect_dos_project_runs(const std::string& bin) {
    TempDir project;
    project.write("makefile",
                  "all: hello.exe\n\tcheck.bat\n\n"
                  "hello.exe: hello.c\n\tcc -o hello.exe hello.c\n\n"
                  "clean:\n\tdel *.exe\n");
    project.write("hello.c", "#include <stdio.h>\nint main(void) { puts(\"hello from DOS\"); return 0; }\n");
    project.write("CHECK.BAT", "@echo off\r\nhello.exe\r\nif errorlevel 1 echo failed\r\n");
    const std::vector<std::string> env{"PATH=" + bin + ":/usr/bin:/bin", "HOME=/tmp", "LANG=C"};
    RunResult built = run_tool(bin + "/" + installed_name("make"), {}, project.path(), env);
    EXPECT_EQ(built.out, "    cc -o hello.exe hello.c\n    check.bat\nhello from DOS\n");
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(built.status, 0);
    RunResult cleaned = run_tool(bin + "/" + installed_name("make"), {"clean"}, project.path(), env);
    EXPECT_EQ(cleaned.out, "    del *.exe\n");
    EXPECT_EQ(cleaned.status, 0);
    EXPECT_EQ(project.files(), (std::vector<std::string>{"CHECK.BAT", "hello.c", "makefile"}));
}

}  // namespace

TEST_F(Installed, HoldsEveryProgramAndItsManualPage) {
    ASSERT_FALSE(programs().empty());
    for (const std::string& program : programs()) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(is_executable_file(path("bin/" + installed_name(program))));
        EXPECT_TRUE(root_.exists("moved/share/man/man1/" + installed_name(program) + ".1"));
    }
    // Beside the system's make: nothing of this tree has its names.
    EXPECT_FALSE(root_.exists("moved/bin/make"));
    EXPECT_FALSE(root_.exists("moved/share/man/man1/make.1"));
    EXPECT_TRUE(root_.exists("moved/share/man/man5/bsv.5"));
    EXPECT_TRUE(root_.exists("moved/share/doc/dostools/dos-projects.md"));
    EXPECT_EQ(root_.read("moved/share/doc/dostools/LICENSE"), source_file("LICENSE"));
    EXPECT_EQ(root_.read("moved/share/doc/dostools/LICENSE.unifont"), source_file("platform/fonts/LICENSE.unifont"));
}

TEST_F(Installed, StripLeavesOutTheDebugInformation) {
    for (const std::string& program : programs()) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(is_stripped(path("bin/" + installed_name(program))));
        // The build's own programs keep theirs, for the debugger.
        EXPECT_FALSE(is_stripped(testing_support::bin_path(program)));
    }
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

TEST_F(Installed, DosProjectBuildsFromTheTree) {
    if (!is_built("doscmd")) GTEST_SKIP() << "doscmd is not part of this build";
    expect_dos_project_runs(path("bin"));
}

// The removal that the README gives: every file the install wrote is named in
// build/install_manifest.txt, so removing those leaves empty directories only.
TEST(Uninstall, TheManifestNamesEveryInstalledFile) {
    TempDir root;
    RunResult r = run_tool(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", root.file("prefix")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    RunResult removed = shell("xargs -d '\\n' rm -f -- < '" BUILD_DIR "/install_manifest.txt'");
    EXPECT_EQ(removed.err, "");
    EXPECT_EQ(removed.status, 0);
    RunResult left = shell("find prefix ! -type d", root.path());
    EXPECT_EQ(left.out, "");
    EXPECT_EQ(left.status, 0);
}

// libexec/dostools/dosbin: doscc's tools, make and command, as links that
// still hold when the tree has moved; in front of PATH it builds a DOS
// project unchanged, make's DOS commands going to the doscmd beside it.
TEST_F(Installed, DosbinBuildsADosProjectFromTheMovedTree) {
    const std::string dosbin = path("libexec/dostools/dosbin");
    struct Link {
        const char* name;
        const char* target;
    } links[] = {{"tcc", "doscc"},
                 {"cl", "doscc"},
                 {"tlink", "doscc"},
                 {"tlib", "doscc"},
                 {"cc", "doscc"},
                 {"obj", "doscc"},
                 {"ln", "doscc"},
                 {"make", "../../../bin/dosmake"},
                 {"command", "../../../bin/doscmd"}};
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
    EXPECT_EQ(built.out,
              "    cc -O main.c\n    obj main.o main.obj\n    cc -O util.c\n    obj util.o util.obj\n"
              "    cc -o detab.exe main.obj util.obj\n");
    EXPECT_EQ(built.err, "");
    EXPECT_TRUE(project.exists("detab.exe"));
    RunResult cleaned = testing_support::run(dosbin + "/make", {"clean"}, options, "make");
    EXPECT_EQ(cleaned.out, "    del *.obj\n    del detab.exe\n");
    EXPECT_FALSE(project.exists("detab.exe"));
    RunResult command =
        testing_support::run(dosbin + "/command", {"/c", "echo", "from", "command"}, options, "command");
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
    EXPECT_NE(list.out.find(top + "share/man/man1/dosmake.1\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(top + "share/man/man5/bsv.5\n"), std::string::npos) << list.out;
    for (const char* licence : {"LICENSE", "LICENSE.unifont"})
        EXPECT_NE(list.out.find(top + "share/doc/dostools/" + licence + "\n"), std::string::npos) << list.out;

    ASSERT_EQ(run_tool("/bin/tar", {"-xzf", out.file(tarball)}, out.path()).status, 0);
    for (const std::string& program : programs())
        EXPECT_TRUE(is_stripped(out.file(top + "bin/" + installed_name(program)))) << program;
}

// The Debian package, made by cpack and unpacked into a temporary root as
// dpkg would install it.
class DebianPackage : public ::testing::Test {
protected:
    void SetUp() override {
        if (shell("command -v dpkg-deb && command -v dpkg-shlibdeps").status != 0)
            GTEST_SKIP() << "dpkg-deb and dpkg-shlibdeps are not installed (Debian package dpkg-dev)";
        RunResult r =
            run_tool(CPACK_COMMAND, {"-G", "DEB", "--config", BUILD_DIR "/CPackConfig.cmake", "-B", out_.path()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        RunResult found = shell("ls *.deb", out_.path());
        ASSERT_EQ(found.status, 0) << r.out;
        deb_ = out_.file(found.out.substr(0, found.out.find('\n')));
        RunResult unpacked = run_tool("/usr/bin/dpkg-deb", {"-x", deb_, root_.path()});
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    }
    std::string field(const std::string& name) {
        RunResult r = run_tool("/usr/bin/dpkg-deb", {"-f", deb_, name});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    TempDir out_;
    TempDir root_;
    std::string deb_;
};

TEST_F(DebianPackage, InstallsIntoUsrBesideTheSystemsMake) {
    EXPECT_EQ(deb_.substr(deb_.rfind('/') + 1, 15), "dostools_" DOSTOOLS_VERSION "_");
    EXPECT_EQ(field("Package"), "dostools\n");
    EXPECT_EQ(field("Version"), DOSTOOLS_VERSION "\n");
    // dpkg-shlibdeps found the libraries' packages.
    const std::string depends = field("Depends");
    for (const char* library : {"libc6", "libpng", "libedit", "libtinfo"})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;

    for (const std::string& program : programs()) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(is_executable_file(root_.file("usr/bin/" + installed_name(program))));
        EXPECT_TRUE(is_stripped(root_.file("usr/bin/" + installed_name(program))));
        EXPECT_TRUE(root_.exists("usr/share/man/man1/" + installed_name(program) + ".1"));
    }
    for (const char* licence : {"LICENSE", "LICENSE.unifont"})
        EXPECT_TRUE(root_.exists(std::string("usr/share/doc/dostools/") + licence)) << licence;

    // No file that the system's make package holds, where that is installed.
    RunResult make_files = shell("dpkg-query -L make 2>/dev/null");
    if (make_files.status == 0) {
        std::istringstream lines(make_files.out);
        for (std::string file; std::getline(lines, file);) {
            struct stat st {};
            if (lstat(root_.file(file).c_str(), &st) == 0) {
                EXPECT_TRUE(S_ISDIR(st.st_mode)) << file;
            }
        }
    }
    EXPECT_FALSE(root_.exists("usr/bin/make"));
    EXPECT_FALSE(root_.exists("usr/share/man/man1/make.1"));
}

TEST_F(DebianPackage, DosProjectBuildsFromTheUnpackedPackage) {
    if (!is_built("doscmd")) GTEST_SKIP() << "doscmd is not part of this build";
    expect_dos_project_runs(root_.file("usr/bin"));
}

// With the package's dosbin directory in front of PATH, a batch file that
// says make runs this make, and command is doscmd.
TEST_F(DebianPackage, DosbinOnPathIsTheWholeDosWorld) {
    const std::string dosbin = root_.file("usr/" DOSBIN_INSTALL_DIR);
    if (!root_.exists("usr/" DOSBIN_INSTALL_DIR "/make")) GTEST_SKIP() << "the package has no dosbin directory";
    TempDir project;
    project.write("makefile", "all:\n\tcommand /c ver\n\tcheck.bat\n");
    project.write("CHECK.BAT", "@make --version\r\n");
    const std::vector<std::string> env{"PATH=" + dosbin + ":/usr/bin:/bin", "HOME=/tmp", "LANG=C"};
    RunResult r = run_tool(dosbin + "/make", {}, project.path(), env);
    RunResult version = run_tool(root_.file("usr/bin/dosmake"), {"--version"});
    EXPECT_EQ(r.out, "    command /c ver\n\ndoscmd version " DOSTOOLS_VERSION " (DOS 3.30 commands)\n    check.bat\n" +
                         version.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}
