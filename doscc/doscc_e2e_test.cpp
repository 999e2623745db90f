// doscc end to end: the tools of the build's dosbin directory with the
// system's cc and ar, alone and through make, in fresh directories. Every
// run has a temporary directory of its own, which must be empty after it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

using testing_support::GroupRun;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string DOSBIN = DOSBIN_DIR;

struct File {
    std::string name;
    std::string bytes;
};

// A project directory, and apart from it doscc's cache and temporary
// directory and whatever fake tools a test writes.
class Dos {
public:
    Dos() { home_.mkdir("tmp"); }

    const TempDir& work() const { return work_; }
    const TempDir& home() const { return home_; }

    void add(const std::vector<File>& files) const {
        for (const File& f : files) work_.write(f.name, f.bytes);
    }

    std::vector<std::string> env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env = {"PATH=" + DOSBIN + ":/usr/local/bin:/usr/bin:/bin",
                                        "HOME=" + home_.path(),
                                        "XDG_CACHE_HOME=" + home_.file("cache"),
                                        "TMPDIR=" + home_.file("tmp"),
                                        "LANG=C",
                                        "TZ=UTC"};
        for (const std::string& entry : extra) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(env, [&name](const std::string& e) { return e.starts_with(name); });
            env.push_back(entry);
        }
        return env;
    }

    RunResult run(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& extra_env = {}, const std::string& argv0 = "") const {
        RunOptions options;
        options.cwd = work_.path();
        options.env = env(extra_env);
        options.timeout_seconds = 120;
        return testing_support::run(program, args, options, argv0);
    }

    // A tool of dosbin by its name, as make starts it.
    RunResult tool(const std::string& name, const std::vector<std::string>& args,
                   const std::vector<std::string>& extra_env = {}) const {
        return run(DOSBIN + "/" + name, args, extra_env, name);
    }

    RunResult make(const std::vector<std::string>& args = {}, const std::vector<std::string>& extra_env = {}) const {
        return run(DOSBIN + "/make", args, extra_env, "make");
    }

    RunResult program(const std::string& name, const std::vector<std::string>& args = {}) const {
        return run(work_.file(name), args);
    }

    std::vector<std::string> temporary_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.file("tmp")))
            names.push_back(entry.path().string());
        return names;
    }

private:
    TempDir work_;
    TempDir home_;
};

const char* const HELLO_DOS =
    "#include <STDIO.H>\r\nint main(void)\r\n{\r\n\tprintf(\"dos\\n\");\r\n\treturn 0;\r\n}\r\n\x1a";

}  // namespace

// ---- Sources as DOS wrote them --------------------------------------------

TEST(DosSources, CompileAsDosWroteThem) {
    // clang-format off
    struct Case {
        const char* what;
        std::vector<File> files;
        std::string tool;
        std::vector<std::string> args;
        std::string program;
        std::string out;
        std::vector<std::string> env = {};
    } cases[] = {
        {"CR LF and a Ctrl-Z, a system header in capitals", {{"MAIN.C", HELLO_DOS}}, "tcc", {"main.c"},
         "main.exe", "dos\n"},
        {"'\\' in includes, upper-case and cut-down header names",
         {{"MAIN.C", "#include <stdio.h>\r\n#include <sys\\types.h>\r\n#include \"SUB\\PARTS.H\"\r\n"
                     "#include \"averylongname.h\"\r\n#include \"Util.h\"\r\n"
                     "int main(void) { printf(\"%d %d %d\\n\", PARTS, LONG_ONE, twice(4)); return 0; }\r\n"},
          {"sub/parts.h", "#include \"inner.h\"\r\n#define PARTS INNER\r\n"},
          {"sub/INNER.H", "#define INNER 7\r\n\x1a"},
          {"AVERYLON.H", "#define LONG_ONE 8\r\n"},
          {"UTIL.H", "int twice(int);\r\n"},
          {"UTIL.C", "#include \"util.h\"\r\nint twice(int n) { return 2 * n; }\r\n"}},
         "cl", {"/Feprog", "main.c", "util.c"}, "prog.exe", "7 8 8\n"},
        {"headers in INCLUDE's directories, by <name>",
         {{"main.c", "#include <stdio.h>\n#include <defs.h>\nint main(void) { printf(\"%s\\n\", WHERE); return 0; }\n"},
          {"INC/DEFS.H", "#define WHERE \"inc\"\r\n"}},
         "tcc", {"-eprog", "main.c"}, "prog.exe", "inc\n", {"INCLUDE=inc"}},
        {"sources found by their DOS names, drives", {{"dos/SRC/MAIN.C", HELLO_DOS}}, "tcc",
         {"-eprog", "d:\\src\\main.c"}, "prog.exe", "dos\n", {"DOSDRIVE_D=dos"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dos dos;
        dos.add(c.files);
        RunResult built = dos.tool(c.tool, c.args, c.env);
        EXPECT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(built.out, "");
        RunResult ran = dos.program(c.program);
        EXPECT_EQ(ran.out, c.out);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(dos.temporary_files(), std::vector<std::string>{});
    }
}

TEST(DosSources, DiagnosticsNameTheOriginalFileAndLine) {
    Dos dos;
    dos.add({{"MAIN.C", "#include <stdio.h>\r\n#include \"util.h\"\r\n\r\nint main(void) { return undeclared; }\r\n"},
             {"UTIL.H", "/* UTIL.H */\r\nint twice(int n) { return n * ; }\r\n"}});
    RunResult r = dos.tool("tcc", {"-c", "main.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("In file included from MAIN.C:2:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("UTIL.H:2:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("MAIN.C:4:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(dos.home().path()), std::string::npos) << r.err;
    EXPECT_EQ(dos.temporary_files(), std::vector<std::string>{});
    EXPECT_FALSE(dos.work().exists("main.obj"));
}

// A compiler that waits: the signal comes while it runs. The copies go
// whether the signal reaches doscc and the compiler together (Ctrl-C at a
// terminal) or doscc alone, which passes it on.
TEST(DosSources, NoCopyLeftWhenASignalEndsTheRun) {
    for (bool whole_group : {true, false}) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            if (!whole_group && sig == SIGINT) continue;  // a break to doscc alone is its compiler's
            SCOPED_TRACE(std::to_string(sig) + (whole_group ? " to the group" : " to doscc"));
            Dos dos;
            dos.add({{"MAIN.C", HELLO_DOS}});
            const std::string started = dos.home().file("started");
            dos.home().write_executable("slowcc", "#!/bin/sh\ntouch '" + started + "'\nexec sleep 30\n");
            RunOptions options;
            options.cwd = dos.work().path();
            options.env = dos.env({"CC=" + dos.home().file("slowcc"), "DOSCC_NATIVE=1"});
            GroupRun run(DOSBIN + "/tcc", {"-c", "main.c"}, options, "tcc");
            for (int i = 0; i < 500 && !dos.home().exists("started"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(dos.home().exists("started"));
            EXPECT_EQ(dos.temporary_files().size(), 2u);  // the directory and the copy of MAIN.C
            kill(whole_group ? -run.pid() : run.pid(), sig);
            EXPECT_EQ(run.finish(), 128 + sig);
            EXPECT_EQ(dos.temporary_files(), std::vector<std::string>{});
        }
    }
}

// Outputs go where the DOS view says writing by their names goes: over
// the entry of the same DOS name, in directories found by their DOS names,
// but a name that could not be a DOS name only ever writes that name.
TEST(DosNames, OutputsReplaceWhatTheirNamesFind) {
    // clang-format off
    struct Case {
        const char* what;
        std::vector<File> files;
        std::string tool;
        std::vector<std::string> args;
        std::string written;            // the object, compiled
        std::string kept;               // a file that keeps its bytes, "old", if any
        std::vector<std::string> left;  // the files of the project after the run
    } cases[] = {
        {"an object of the same DOS name is replaced", {{"MAIN.C", HELLO_DOS}, {"MAIN.OBJ", "old"}}, "tcc",
         {"-c", "main.c"}, "MAIN.OBJ", "", {"MAIN.C", "MAIN.OBJ"}},
        {"in a directory found by its DOS name", {{"MAIN.C", HELLO_DOS}, {"Obj/keep", "old"}}, "tcc",
         {"-c", "-oOBJ\\main.obj", "main.c"}, "Obj/main.obj", "Obj/keep", {"MAIN.C", "Obj/keep", "Obj/main.obj"}},
        {"a long name never writes its cut form", {{"MAIN.C", HELLO_DOS}, {"AVERYLON.O", "old"}}, "cc",
         {"-c", "main.c", "-o", "averylongname.o"}, "averylongname.o", "AVERYLON.O",
         {"AVERYLON.O", "MAIN.C", "averylongname.o"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dos dos;
        dos.add(c.files);
        RunResult built = dos.tool(c.tool, c.args, {"DOSCC_NATIVE=1"});
        EXPECT_EQ(built.err, "");
        EXPECT_EQ(built.status, 0);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dos.work().path()))
            if (entry.is_regular_file()) left.push_back(entry.path().string().substr(dos.work().path().size() + 1));
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        ASSERT_TRUE(dos.work().exists(c.written));
        EXPECT_EQ(dos.work().read(c.written).substr(0, 4),
                  "\x7f"
                  "ELF");
        if (!c.kept.empty()) {
            EXPECT_EQ(dos.work().read(c.kept), "old");
        }
    }
}

// ---- make's built-in rules --------------------------------------------------

TEST(MakeBuiltInRules, BuildWithDosbinOnPath) {
    const std::vector<File> sources = {
        {"main.c",
         "#include <stdio.h>\n#include \"util.h\"\nint main(void) { printf(\"%d\\n\", twice(21)); return 0; }\n"},
        {"util.c", "#include \"util.h\"\nint twice(int n) { return 2 * n; }\n"},
        {"util.h", "int twice(int);\n"}};
    struct Case {
        const char* what;
        const char* makefile;
        std::string out;
        std::vector<std::string> left;
    } cases[] = {
        {".c.o and a link of the objects",
         "prog.exe: main.o util.o\n\tcc -o prog.exe main.o util.o\n",
         "    cc  main.c -o main.o\n    cc  util.c -o util.o\n    cc -o prog.exe main.o util.o\n",
         {"main.c", "main.o", "makefile", "prog.exe", "util.c", "util.h", "util.o"}},
        {".c.obj with obj, linked by ln",
         "prog.exe: main.obj util.obj\n\tln -o prog.exe main.obj util.obj\n",
         "    cc  main.c\n    obj main.o main.obj\n    cc  util.c\n    obj util.o util.obj\n"
         "    ln -o prog.exe main.obj util.obj\n",
         {"main.c", "main.obj", "makefile", "prog.exe", "util.c", "util.h", "util.obj"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dos dos;
        dos.add(sources);
        dos.add({{"makefile", c.makefile}});
        RunResult r = dos.make();
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(dos.program("prog.exe").out, "42\n");
        EXPECT_EQ(dos.work().files(), c.left);
    }
}

// ---- The Turbo C and Microsoft C example --------------------------------------

TEST(BundleExample, DemoBuildsWithBothMakefiles) {
    Dos dos;
    RunResult r = dos.run(EXAMPLES_DIR "/bundle/demo.sh", {BUILD_DIR});
    const std::string sources =
        "BDLFILE.C\nBDLMSC.LNK\nBUNDLE.C\nBUNDLE.H\nBUNDLE.LNK\nDOSTIME.C\nMAKEFILE\nMAKEFILE.MSC\n";
    const std::string listing =
        "$ ./bundle.exe l demo.bdl\n"
        "Name            Size  Date       Time   Sum\n"
        "BUNDLE.H        1016  1994-06-01 12:00  ok\n"
        "DOSTIME.C        891  1994-06-01 12:00  ok\n"
        "2 files, 1907 bytes\n";
    const std::string clean = "    del *.obj\n    del bdl.lib\n    del bundle.exe\n";
    std::string expected =
        "$ ls\n" + sources +
        "$ make\n"
        "    tcc -c -ms -O -w bundle.c\n    tcc -c -ms -O -w bdlfile.c\n    tcc -c -ms -O -w dostime.c\n"
        "    tlib bdl.lib -+bdlfile.obj -+dostime.obj\n    tlink /c /x @bundle.lnk\n"
        "$ ./bundle.exe a demo.bdl BUNDLE.H DOSTIME.C\n" +
        listing + "$ make clean\n" + clean +
        "$ make -f makefile.msc\n"
        "    cl /c /AS /Ox /W2 bundle.c\n    cl /c /AS /Ox /W2 bdlfile.c\n    cl /c /AS /Ox /W2 dostime.c\n"
        "    lib bdl -+bdlfile -+dostime;\n    link /NOI @bdlmsc.lnk\n" +
        listing + "$ make -f makefile.msc clean\n" + clean + "$ ls\n" + sources + "demo.bdl\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// ---- Integer sizes as DOS code assumed them --------------------------------

namespace {

// A header read into a struct of unsigned char and long fields, its size
// checked at compile time, as DOS-era sources do.
const char* const HEADER_SOURCE =
    "#include <stdio.h>\r\n"
    "\r\n"
    "struct header {\r\n"
    "\tunsigned char magic[2], version, flags;\r\n"
    "\tlong size;\r\n"
    "\tlong time;\r\n"
    "\tunsigned char count, attrib, reserved[2];\r\n"
    "\tlong check;\r\n"
    "};\r\n"
    "typedef char header_is_20_bytes[sizeof(struct header) == 20 ? 1 : -1];\r\n"
    "\r\n"
    "int main(void)\r\n"
    "{\r\n"
    "\tstruct header h;\r\n"
    "\tFILE *f = fopen(\"HEADER.BIN\", \"rb\");\r\n"
    "\tif (f == NULL || fread(&h, sizeof h, 1, f) != 1) return 1;\r\n"
    "\tprintf(\"%c%c %u %u size %ld time %lx count %u attrib %u check %ld\\n\", h.magic[0], h.magic[1],\r\n"
    "\t    h.version, h.flags, h.size, h.time, h.count, h.attrib, h.check);\r\n"
    "\treturn 0;\r\n"
    "}\r\n";

std::string little_endian(unsigned long value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

const std::string HEADER_FILE = std::string("HD\x03\x01", 4) + little_endian(305419896) + little_endian(0x1C8C6000) +
                                std::string("\x05\x20\0\0", 4) + little_endian(0xFFFFFFFE);

const char* const SIZES = "#include <stdio.h>\nint main(void) { printf(\"%d\\n\", (int)sizeof(long)); return 0; }\n";

}  // namespace

TEST(IntegerSizes, ABinaryHeaderReadAsDosCodeAssumedIt) {
    if (!DOSCC_HAS_M32) GTEST_SKIP() << "this build has no 32-bit C library (gcc-multilib)";
    Dos dos;
    dos.add({{"HEADER.C", HEADER_SOURCE},
             {"HEADER.BIN", HEADER_FILE},
             {"MAKEFILE", "header.exe: header.c\r\n\ttcc -ml header.c\r\n"}});
    RunResult built = dos.make();
    EXPECT_EQ(built.out, "    tcc -ml header.c\n");
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(dos.program("header.exe").out, "HD 3 1 size 305419896 time 1c8c6000 count 5 attrib 32 check -2\n");

    // Asked for natively, the size check fails, as on any 64-bit build.
    Dos native;
    native.add({{"HEADER.C", HEADER_SOURCE}, {"MAKEFILE", "header.exe: header.c\r\n\ttcc -ml header.c\r\n"}});
    RunResult failed = native.make({}, {"DOSCC_NATIVE=1"});
    EXPECT_EQ(failed.out, "    tcc -ml header.c\nexit code 1\n");
    EXPECT_NE(failed.err.find("HEADER.C:10:"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("header_is_20_bytes"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.status, 1);
}

TEST(IntegerSizes, NativeWhenAskedOrWithoutThe32BitLibrary) {
    Dos dos;
    dos.add({{"sizes.c", SIZES}});
    // A compiler that rejects -m32, as one without the 32-bit C library does.
    dos.home().write_executable("cc64",
                                "#!/bin/sh\nfor a; do [ \"$a\" = -m32 ] && { echo 'no -m32' >&2; exit 1; }; done\n"
                                "exec cc \"$@\"\n");
    struct Case {
        const char* what;
        std::vector<std::string> env;
        std::string err;
        std::string out;
    } cases[] = {
        {"DOSCC_NATIVE=1", {"DOSCC_NATIVE=1"}, "", "8\n"},
        {"a cc that rejects -m32",
         {"CC=" + dos.home().file("cc64")},
         "tcc: " +
             std::string(DOSCC_HAS_M32 ? "no 32-bit C library (install gcc-multilib)"
                                       : "dostools was built without its 32-bit library (install gcc-multilib "
                                         "and build it again)") +
             "; building a native 64-bit program\n",
         "8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult built = dos.tool("tcc", {"sizes.c"}, c.env);
        EXPECT_EQ(built.err, c.err);
        EXPECT_EQ(built.status, 0);
        EXPECT_EQ(dos.program("sizes.exe").out, c.out);
    }
    if (DOSCC_HAS_M32) {
        EXPECT_EQ(dos.tool("tcc", {"sizes.c"}).status, 0);
        EXPECT_EQ(dos.program("sizes.exe").out, "4\n");
    }
}

namespace {

// The probes of the 32-bit library that a compiler logged in home's "log".
std::size_t probes_logged(const TempDir& home) {
    std::string text = home.exists("log") ? home.read("log") : "";
    std::size_t n = 0;
    for (std::size_t at = text.find("/probe.c"); at != std::string::npos; at = text.find("/probe.c", at + 1)) ++n;
    return n;
}

}  // namespace

// The probe runs once for a compiler; a compiler that has changed is asked
// again, and a cached answer that no longer holds is found out by the
// failure it brings.
TEST(IntegerSizes, TheProbeIsRememberedPerCompiler) {
    if (!DOSCC_HAS_M32) GTEST_SKIP() << "this build has no 32-bit C library (gcc-multilib)";
    Dos dos;
    dos.add({{"sizes.c", SIZES}});
    const std::string log = dos.home().file("log");
    const std::string refuse = dos.home().file("refuse-m32");
    // clang-format off
    dos.home().write_executable("logcc", "#!/bin/sh\necho \"$*\" >>'" + log + "'\n"
                                         "if [ -e '" + refuse + "' ]; then for a; do [ \"$a\" = -m32 ] && exit 1; done; fi\n"
                                         "exec cc \"$@\"\n");
    // clang-format on
    const std::vector<std::string> env = {"CC=" + dos.home().file("logcc")};
    auto probes = [&]() { return probes_logged(dos.home()); };
    ASSERT_EQ(dos.tool("tcc", {"sizes.c"}, env).status, 0);
    EXPECT_EQ(probes(), 1u);
    ASSERT_EQ(dos.tool("tcc", {"sizes.c"}, env).status, 0);
    EXPECT_EQ(probes(), 1u);
    EXPECT_EQ(dos.program("sizes.exe").out, "4\n");
    EXPECT_TRUE(dos.home().exists("cache/dostools/doscc-m32"));

    // The compiler's file changed: asked again.
    ASSERT_EQ(chmod(dos.home().file("logcc").c_str(), 0700), 0);
    ASSERT_EQ(dos.tool("tcc", {"sizes.c"}, env).status, 0);
    EXPECT_EQ(probes(), 2u);

    // The 32-bit library gone while the answer is remembered.
    dos.home().write(refuse.substr(dos.home().path().size() + 1), "");
    RunResult r = dos.tool("tcc", {"sizes.c"}, env);
    EXPECT_EQ(r.err, "tcc: no 32-bit C library (install gcc-multilib); building a native 64-bit program\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dos.program("sizes.exe").out, "8\n");
    EXPECT_EQ(dos.temporary_files(), std::vector<std::string>{});
}

namespace {

// A program in a process group of its own, as a shell with job
// control starts each command line: a build of its own.
RunResult build_alone(const Dos& dos, const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
    RunOptions options;
    options.cwd = dos.work().path();
    options.env = dos.env(env);
    options.timeout_seconds = 120;
    GroupRun run(program, args, options);
    RunResult r;
    r.status = run.finish();
    r.out = run.out();
    r.err = run.err();
    return r;
}

}  // namespace

// Without the 32-bit libraries a build says so once, however many compiles
// it has and however many run at once; the next build says it again. The no
// is remembered, but installing the libraries is noticed by the next run.
TEST(IntegerSizes, TheMissingLibraryIsSaidOnceABuild) {
    if (!DOSCC_HAS_M32) GTEST_SKIP() << "this build has no 32-bit C library (gcc-multilib)";
    Dos dos;
    dos.add({{"main.c",
              "#include <stdio.h>\nint a(void);\nint b(void);\n"
              "int main(void) { printf(\"%d\\n\", (int)sizeof(long) + a() + b()); return 0; }\n"},
             {"a.c", "int a(void) { return 0; }\n"},
             {"b.c", "int b(void) { return 0; }\n"},
             {"makefile", "prog.exe: main.o a.o b.o\n\tcc -o prog.exe main.o a.o b.o\n"}});
    // A compiler whose 32-bit libraries, in lib32, come and go: it names
    // them as cc does when asked, and rejects -m32 without them.
    const std::string lib32 = dos.home().file("lib32");
    const std::string log = dos.home().file("log");
    // clang-format off
    dos.home().write_executable("mcc", "#!/bin/sh\necho \"$*\" >>'" + log + "'\n"
                                       "for a; do case $a in -print-file-name=*) n=${a#*=}\n"
                                       "  if [ -e '" + lib32 + "'/$n ]; then echo '" + lib32 + "'/$n; else echo $n; fi; exit 0;; esac; done\n"
                                       "if [ ! -e '" + lib32 + "/libc.so' ]; then for a; do [ \"$a\" = -m32 ] && exit 1; done; fi\n"
                                       "exec cc \"$@\"\n");
    // clang-format on
    const std::vector<std::string> env = {"CC=" + dos.home().file("mcc")};
    auto probes = [&]() { return probes_logged(dos.home()); };
    const std::string said = "cc: no 32-bit C library (install gcc-multilib); building a native 64-bit program\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
        std::size_t probes;  // so far
        std::string out;     // of the program built: sizeof(long)
    } cases[] = {
        {"four compiles at once: one probe, one message", {"-j4"}, said, 1, "8\n"},
        {"the next build: the no remembered, said again", {"-a"}, said, 1, "8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult built = build_alone(dos, DOSBIN + "/make", c.args, env);
        EXPECT_EQ(built.err, c.err);
        EXPECT_EQ(built.status, 0) << built.out;
        EXPECT_EQ(probes(), c.probes);
        EXPECT_EQ(dos.program("prog.exe").out, c.out);
    }

    // A script that runs make twice is one build.
    RunResult twice = build_alone(dos, "/bin/sh", {"-c", "make -a && make -a"}, env);
    EXPECT_EQ(twice.err, said);
    EXPECT_EQ(twice.status, 0);

    // gcc-multilib installed: the next run finds it out, and builds 32-bit
    // programs.
    dos.home().write("lib32/libc.so", "");
    RunResult built = build_alone(dos, DOSBIN + "/make", {"-a"}, env);
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(built.status, 0);
    EXPECT_EQ(probes(), 2u);
    EXPECT_EQ(dos.program("prog.exe").out, "4\n");
    EXPECT_EQ(dos.temporary_files(), std::vector<std::string>{});
}

// ---- The DOS C library's portable part ----------------------------------------

TEST(DosLibrary, PortableNamesAndHeaders) {
    struct Case {
        const char* what;
        std::string source;
        std::string out;
    } cases[] = {
        {"open with O_BINARY, filelength",
         "#include <stdio.h>\n#include <fcntl.h>\n#include <io.h>\n"
         "int main(void) { int fd = open(\"DATA.BIN\", O_RDONLY | O_BINARY | O_TEXT);\n"
         "  printf(\"%ld %d %d\\n\", filelength(fd), setmode(fd, O_BINARY), setmode(99, O_TEXT)); return 0; }\n",
         "1234 0 -1\n"},
        {"stricmp and its kin",
         "#include <stdio.h>\n#include <string.h>\n"
         "int main(void) { printf(\"%d %d %d %d %d\\n\", stricmp(\"Hello\", \"hELLO\"), stricmp(\"a\", \"B\") < 0,\n"
         "  strcmpi(\"X\", \"x\"), strnicmp(\"abcX\", \"ABCy\", 3), memicmp(\"AbC\", \"aBc\", 3)); return 0; }\n",
         "0 1 0 0 0\n"},
        {"strupr, strlwr, strrev",
         "#include <stdio.h>\n#include <string.h>\n"
         "int main(void) { char a[] = \"Mixed1\", b[] = \"Mixed2\", c[] = \"abc\";\n"
         "  printf(\"%s %s %s\\n\", strupr(a), strlwr(b), strrev(c)); return 0; }\n",
         "MIXED1 mixed2 cba\n"},
        {"itoa, ltoa, ultoa",
         "#include <stdio.h>\n#include <stdlib.h>\n"
         "int main(void) { char a[40], b[40], c[40], d[40];\n"
         "  printf(\"%s %s %s %s\\n\", itoa(255, a, 16), itoa(-12, b, 10), ltoa(-7L, c, 10), ultoa(4000000000UL, d, "
         "36));\n"
         "  return 0; }\n",
         "ff -12 -7 1u5hvr4\n"},
        {"_osmajor and _osminor",
         "#include <stdio.h>\nint main(void) { printf(\"%d.%d\\n\", _osmajor, _osminor); return 0; }\n", "3.30\n"},
        {"no include at all", "int main(void) { char s[] = \"ab\"; return stricmp(strupr(s), \"AB\"); }\n", ""},
        {"the headers",
         "#include <stdio.h>\n#include <IO.H>\n#include <process.h>\n#include <alloc.h>\n#include <mem.h>\n"
         "#include <dir.h>\n#include <sys\\timeb.h>\n#include <sys\\utime.h>\n#include <sys\\types.h>\n"
         "#include <sys\\stat.h>\n#include <malloc.h>\n#include <memory.h>\n"
         "int main(void) { struct timeb t; char cwd[200]; char *p = malloc(4); int made, in, got;\n"
         "  memset(p, 'x', 4); made = mkdir(\"sub\"); in = chdir(\"sub\"); got = getcwd(cwd, sizeof cwd) != 0;\n"
         "  printf(\"%d %d %d %d %d\\n\", made, in, got, ftime(&t) == 0 && t.time > 0,\n"
         "    utime(\"..\", (struct utimbuf *)0)); free(p); return 0; }\n",
         "0 0 1 1 0\n"},
        {"a source's own stricmp",
         "#include <stdio.h>\n#include <string.h>\nint stricmp(char *a, char *b) { return 42; }\n"
         "int main(void) { printf(\"%d\\n\", stricmp(\"a\", \"b\")); return 0; }\n",
         "42\n"},
        {"its own, static and K&R",
         "#include <stdio.h>\nstatic int\nstricmp(a, b)\nchar *a, *b;\n{ return 7; }\n"
         "void strupr(char *s) { s[0] = '!'; }\n"
         "int main(void) { char s[] = \"x\"; strupr(s); printf(\"%d %s\\n\", stricmp(\"a\", \"b\"), s); return 0; }\n",
         "7 !\n"},
        {"its own O_BINARY, and doscc's where it guards its own",
         "#include <stdio.h>\n#include <fcntl.h>\n#ifndef O_TEXT\n#define O_TEXT 0x4000\n#endif\n#define O_BINARY "
         "0x8000\n"
         "int main(void) { printf(\"%x %x\\n\", O_BINARY, O_TEXT); return 0; }\n",
         "8000 0\n"},
        {"<strings.h>",
         "#include <stdio.h>\n#include <strings.h>\n"
         "int main(void) { printf(\"%d %d\\n\", strcasecmp(\"A\", \"a\"), stricmp(\"B\", \"b\")); return 0; }\n",
         "0 0\n"},
        {"names of C99 and POSIX 2008 are the program's own",
         "#include <stdio.h>\n#include <math.h>\nint round(int x) { return x + 1; }\n"
         "int getline(int n) { return n * 2; }\n"
         "int main(void) { printf(\"%d %d %.0f\\n\", round(1), getline(2), sqrt(9.0)); return 0; }\n",
         "2 4 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dos dos;
        dos.add({{"MAIN.C", c.source}, {"DATA.BIN", std::string(1234, 'd')}});
        RunResult built = dos.tool("tcc", {"-eprog", "main.c"});
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(built.err.find("error"), std::string::npos) << built.err;
        RunResult ran = dos.program("prog.exe");
        EXPECT_EQ(ran.out, c.out);
        EXPECT_EQ(ran.status, 0);
    }
}

TEST(DosLibrary, DosOnlyHeadersStayMissing) {
    for (const char* header : {"conio.h", "dos.h", "bios.h"}) {
        SCOPED_TRACE(header);
        Dos dos;
        std::string upper;
        for (const char* p = header; *p; ++p) upper += static_cast<char>(std::toupper(*p));
        dos.add({{"MAIN.C", "#include <" + upper + ">\r\nint main(void) { return 0; }\r\n"}});
        RunResult r = dos.tool("tcc", {"-c", "main.c"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("MAIN.C:1:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(header) + ": No such file or directory"), std::string::npos) << r.err;
    }
}

// ---- Status, messages, the programs doscc runs --------------------------------

TEST(Status, TheRunsStatusAndDosccsOwnRefusals) {
    // clang-format off
    struct Case {
        const char* what;
        std::string tool;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string err;
        int status;
    } cases[] = {
        {"a switch that cannot be carried out", "tcc", {"-S", "main.c"}, {}, "tcc: -S: assembly output is not supported\n", 1},
        {"an unknown switch, named once", "cl", {"/c", "/Qx", "/Qx", "main.c"}, {"DOSCC_NATIVE=1"},
         "cl: unknown switch /Qx (ignored)\n", 0},
        {"a missing response file", "link", {"@prog.lnk"}, {}, "link: @prog.lnk: No such file or directory\n", 1},
        {"the compiler's status", "tcc", {"-c", "main.c"}, {"CC=false", "DOSCC_NATIVE=1"}, "", 1},
        {"no cc beyond doscc's directory", "tcc", {"-c", "main.c"}, {"PATH=" + DOSBIN}, "tcc: no cc on PATH\n", 1},
        {"CC naming doscc", "tcc", {"-c", "main.c"}, {"CC=" + DOSBIN + "/cc"}, "tcc: CC=" + DOSBIN + "/cc names doscc itself\n", 1},
        {"no ar", "tlib", {"x.lib", "+main.obj"}, {"AR=nothere"}, "tlib: AR=nothere: no such program\n", 1},
        {"doscc without a tool", "doscc", {"-c", "main.c"}, {}, "", 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dos dos;
        dos.add({{"main.c", "int main(void) { return 0; }\n"}, {"main.obj", "x"}});
        RunResult r = dos.tool(c.tool, c.args, c.env);
        if (c.tool == "doscc")
            EXPECT_EQ(r.err.rfind("usage: ", 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, c.status);
    }
}

// The system's cc and ar run, or $CC and $AR; doscc's own directory, on
// PATH twice through a link, is never searched, and cc and ar find PATH
// without it.
TEST(Status, RunsTheSystemsToolsNeverItself) {
    Dos dos;
    dos.add({{"MAIN.C", HELLO_DOS}});
    std::filesystem::create_directory_symlink(DOSBIN, dos.home().file("again"));
    const std::string log = dos.home().file("log");
    for (const char* name : {"cc", "ar"})
        dos.home().write_executable(std::string("bin/") + name, "#!/bin/sh\necho \"${0##*/} PATH=$PATH\" >>'" + log +
                                                                    "'\nexec /usr/bin/" + name + " \"$@\"\n");
    const std::string path = DOSBIN + ":" + dos.home().file("again") + ":" + dos.home().file("bin") + ":/usr/bin:/bin";
    RunResult built = dos.tool("tcc", {"-c", "main.c"}, {"PATH=" + path, "DOSCC_NATIVE=1"});
    ASSERT_EQ(built.status, 0) << built.err;
    RunResult library = dos.tool("tlib", {"main.lib", "+main"}, {"PATH=" + path});
    ASSERT_EQ(library.status, 0) << library.err;
    const std::string kept = "PATH=" + dos.home().file("bin") + ":/usr/bin:/bin\n";
    EXPECT_EQ(dos.home().read("log"), "cc " + kept + "ar " + kept);

    dos.home().write_executable("mycc", "#!/bin/sh\necho mycc \"$@\" >>'" + log + "'\nexec cc \"$@\"\n");
    RunResult with_cc =
        dos.tool("tcc", {"-c", "-DX", "main.c"}, {"CC=" + dos.home().file("mycc") + " -DY", "DOSCC_NATIVE=1"});
    EXPECT_EQ(with_cc.status, 0) << with_cc.err;
    EXPECT_NE(dos.home().read("log").find("mycc -DY -std=gnu89"), std::string::npos) << dos.home().read("log");
}

TEST(Status, LibrariansCarriedOutOnArArchives) {
    Dos dos;
    dos.add({{"a.c", "int a(void) { return 1; }\n"},
             {"b.c", "int b(void) { return 2; }\n"},
             {"main.c", "int a(void); int b(void);\nint main(void) { return a() + b() == 3 ? 0 : 1; }\n"}});
    for (const char* source : {"a.c", "b.c", "main.c"}) ASSERT_EQ(dos.tool("tcc", {"-c", source}).status, 0);
    ASSERT_EQ(dos.tool("tlib", {"util", "+a", "+b"}).status, 0);
    RunResult listed = dos.run("/usr/bin/ar", {"t", "util.lib"});
    EXPECT_EQ(listed.out, "a.obj\nb.obj\n");
    ASSERT_EQ(dos.tool("link", {"main,prog,,util;"}).status, 0);
    EXPECT_EQ(dos.program("prog.exe").status, 0);
    EXPECT_EQ(dos.work().files(),
              (std::vector<std::string>{"a.c", "a.obj", "b.c", "b.obj", "main.c", "main.obj", "prog.exe", "util.lib"}));
    RunResult removed = dos.tool("lib", {"util", "-a", "-gone", "*b;"});
    EXPECT_EQ(removed.err, "lib: gone: no such module in util.lib (ignored)\n");
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(dos.run("/usr/bin/ar", {"t", "util.lib"}).out, "b.obj\n");
}

TEST(Help, ReportsTheDirectoryOfTheTools) {
    Dos dos;
    RunResult help = dos.tool("doscc", {"--help"});
    EXPECT_EQ(help.out.rfind("usage: TOOL ARGUMENTS...", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Installed in " + std::filesystem::canonical(DOSBIN).string() + ",\n"), std::string::npos)
        << help.out;
    EXPECT_EQ(help.status, 0);
    RunResult version = dos.tool("tcc", {"--version"});
    EXPECT_EQ(version.out.rfind("tcc (dostools) " DOSTOOLS_VERSION "\nLicense GPL-2.0-or-later", 0), 0u) << version.out;
    EXPECT_EQ(version.status, 0);
    // doscc TOOL ...: the tool named first.
    dos.add({{"MAIN.C", HELLO_DOS}});
    EXPECT_EQ(dos.tool("doscc", {"tcc", "-eprog", "main.c"}).status, 0);
    EXPECT_EQ(dos.program("prog.exe").out, "dos\n");
}
