// Setting up on a fresh machine: tools/install-deps, run against stand-ins
// for apt-get, dpkg-query and sudo, and the build's configuration when a
// package is missing.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string INSTALL_DEPS = SOURCE_DIR "/tools/install-deps";
constexpr int NOBODY = 65534;

// Runs of whitespace as one blank: CMake wraps its messages.
std::string one_line(const std::string& text) {
    std::string line;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

std::vector<std::string> package_list() {
    RunOptions options;
    options.env = testing_support::base_env();
    RunResult r = testing_support::run("/bin/bash", {INSTALL_DEPS, "--list"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> packages;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) packages.push_back(line);
    return packages;
}

}  // namespace

TEST(InstallDeps, ListsWhatTheBuildAndTheTestsNeed) {
    std::vector<std::string> packages = package_list();
    // Without these the build stops, or tests skip on a fresh machine.
    for (const char* needed :
         {"cmake", "ninja-build", "g++", "pkg-config", "libncurses-dev", "libedit-dev", "libpng-dev", "zlib1g-dev",
          "libgtest-dev", "tmux", "mandoc", "distcc", "dpkg-dev", "git"})
        EXPECT_NE(std::find(packages.begin(), packages.end(), needed), packages.end()) << needed;
}

// apt-get, dpkg-query and sudo are stand-ins that write what they were asked
// to a log; PATH holds nothing else, so no real one is reached.
TEST(InstallDeps, InstallsOnlyWhatIsMissingAsRootOrThroughSudo) {
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        const char* missing;  // what the stand-in dpkg-query does not know
        bool as_nobody;       // run as a user who is not root
        bool with_apt;        // apt-get (and sudo) stand-ins there
        bool apt_fails;
        std::string log;
        std::string out;
        std::string err_start;
        int status;
    } cases[] = {
        {"nothing missing", "", false, true, false, "", "", "", 0},
        {"two missing", "tmux distcc", false, true, false,
         "apt-get update -qq\n"
         "apt-get install -y -qq --no-install-recommends tmux distcc [noninteractive]\n",
         "tools/install-deps: installing tmux distcc\n", "", 0},
        {"as a user", "mandoc", true, true, false,
         "sudo apt-get update -qq\n"
         "apt-get update -qq\n"
         "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mandoc\n"
         "apt-get install -y -qq --no-install-recommends mandoc [noninteractive]\n",
         "tools/install-deps: installing mandoc\n", "", 0},
        {"apt-get fails", "git", false, true, true,
         "apt-get update -qq\napt-get install -y -qq --no-install-recommends git [noninteractive]\n",
         "tools/install-deps: installing git\n", "", 100},
        {"no apt-get", "", false, false, false, "", "",
         "tools/install-deps: apt-get is not here; install these packages (Debian's names) with the system's "
         "package manager:\n  cmake\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root can run the rows of both kinds; a user runs those that
        // go through sudo.
        if (!root && !c.as_nobody && *c.missing != '\0') continue;
        TempDir tools;
        // The other user reaches the stand-ins and the log.
        const std::string parent = tools.path().substr(0, tools.path().rfind('/'));
        ASSERT_EQ(chmod(parent.c_str(), 0711), 0);
        ASSERT_EQ(chmod(tools.path().c_str(), 0755), 0);
        const std::string log = tools.file("log");
        tools.write("log", "");
        ASSERT_EQ(chmod(log.c_str(), 0666), 0);
        tools.write_executable("bin/dpkg-query", std::string("#!/bin/sh\ncase ' ") + c.missing +
                                                     " ' in *\" $3 \"*) exit 1;; esac\n"
                                                     "printf installed\n");
        if (c.with_apt) {
            const std::string fail = c.apt_fails ? "[ \"$1\" = update ] || exit 100\n" : "";
            tools.write_executable("bin/apt-get",
                                   "#!/bin/sh\n"
                                   "echo \"apt-get $*${DEBIAN_FRONTEND:+ [$DEBIAN_FRONTEND]}\" >>" +
                                       log + "\n" + fail);
            tools.write_executable("bin/sudo", "#!/bin/sh\necho \"sudo $*\" >>" + log + "\nexec \"$@\"\n");
            ASSERT_EQ(symlink("/usr/bin/env", tools.file("bin/env").c_str()), 0);
        }
        // A copy of the script, since the checkout may lie where only root
        // can enter.
        std::ifstream script(INSTALL_DEPS);
        tools.write_executable("install-deps", std::string(std::istreambuf_iterator<char>(script), {}));
        RunOptions options;
        options.env = {"PATH=" + tools.file("bin"), "HOME=/tmp", "LANG=C"};
        if (c.as_nobody && root) options.uid = options.gid = NOBODY;
        RunResult r = testing_support::run("/bin/bash", {tools.file("install-deps")}, options);
        EXPECT_EQ(tools.read("log"), c.log);
        EXPECT_EQ(r.out, c.out) << r.err;
        EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start);
        EXPECT_EQ(r.status, c.status);
    }
}

// The build's first step, on a machine without one of the packages: a
// library is named with its package and stops it; without GoogleTest the
// programs are still built, without the tests.
TEST(Configure, AMissingPackageIsNamed) {
    TempDir empty;
    // clang-format off
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> env;
        std::string message;
        int status;
    } cases[] = {
        {"libpng", {"-DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON"}, {},
         "The PNG library libpng is missing: install the Debian package libpng-dev, or run tools/install-deps, "
         "which installs every package the build needs.",
         1},
        {"libedit", {}, {"PKG_CONFIG_LIBDIR=" + empty.path()},
         "The line-editing library libedit is missing: install the Debian package libedit-dev,", 1},
        {"GoogleTest", {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"}, {},
         "GoogleTest is missing (the Debian package libgtest-dev): the programs are built, the tests are not.", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir build;
        std::vector<std::string> args{"-S", SOURCE_DIR, "-B", build.path(), "-G", CMAKE_GENERATOR};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunOptions options;
        options.env = testing_support::base_env();
        options.env.insert(options.env.end(), c.env.begin(), c.env.end());
        options.timeout_seconds = 120;
        RunResult r = testing_support::run(CMAKE_COMMAND, args, options);
        EXPECT_NE(one_line(r.err).find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.status == 0) {
            // Generated: every target it names exists; no test is registered.
            EXPECT_TRUE(build.exists("CMakeFiles/Makefile.cmake") || build.exists("build.ninja"));
            EXPECT_FALSE(build.exists("CTestTestfile.cmake"));
            EXPECT_FALSE(build.exists("tests/programs"));
        }
    }
}
