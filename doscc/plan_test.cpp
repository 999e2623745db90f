// Command lines of each tool in, the planned cc and ar runs out: no
// process runs, the files are in memory.
#include "doscc/plan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doscc/memory_files.h"
#include "doscc/names.h"

namespace {

struct Case {
    const char* what;
    Tool tool;
    const char* line;                // the arguments, split at blanks
    std::vector<std::string> files;  // names in memory ("inc/" a directory; "NAME=bytes" with bytes)
    std::vector<std::string> steps;  // "compile: ARGS", "link: ARGS", "ar: ARGS", "move: A B", "copy: A B"
    std::vector<std::string> notes = {};
    std::string refusal = "";
    std::vector<std::string> variables = {};  // "NAME=value"
};

const char* kind_name(StepKind kind) {
    switch (kind) {
    case STEP_COMPILE:
        return "compile";
    case STEP_LINK:
        return "link";
    case STEP_ARCHIVE:
        return "ar";
    case STEP_MOVE:
        return "move";
    case STEP_COPY:
        return "copy";
    }
    return "?";
}

std::string shown(const Step& step) {
    std::string text = kind_name(step.kind);
    text += ":";
    for (const std::string& arg : step.args) text += " " + arg;
    return text;
}

MemoryFiles memory(const Case& c) {
    MemoryFiles files;
    for (const std::string& entry : c.files) {
        std::size_t eq = entry.find('=');
        files.files[entry.substr(0, eq)] = eq == std::string::npos ? "x" : entry.substr(eq + 1);
    }
    for (const std::string& entry : c.variables) {
        std::size_t eq = entry.find('=');
        files.variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    files.archives["util.lib"] = {"a.obj", "c.obj", "D.OBJ"};
    files.archives["MYLIB.LIB"] = {"a.obj", "c.obj", "d.obj"};
    return files;
}

void check(const Case& c) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.line);
    MemoryFiles files = memory(c);
    Plan plan = plan_command(c.tool, split_at_white_space(c.line), files);
    std::vector<std::string> steps;
    for (const Step& step : plan.steps) steps.push_back(shown(step));
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(plan.notes, c.notes);
    EXPECT_EQ(plan.refusal.value_or(""), c.refusal);
}

// clang-format off
const Case TURBO_C[] = {
    {"switches mapped and dropped", TOOL_TURBO_C,
     "-c -ms -O -G -Z -v -w -K -a -f87 -1 -Iinc;..\\lib -DDEBUG;LEVEL=2 -UNDEBUG main.c",
     {"MAIN.C", "inc/"},
     {"compile: -Iinc -I../lib -O2 -g -Wall -funsigned-char -DDEBUG -DLEVEL=2 -UNDEBUG -c -x c MAIN.C -o main.obj"}},
    {"compile and link, DOS libraries dropped", TOOL_TURBO_C, "-eprog main.c util.obj mylib.lib cs.lib emu.lib",
     {"MAIN.C", "util.obj", "MYLIB.LIB"},
     {"compile: -c -x c MAIN.C -o main.obj", "link: main.obj util.obj MYLIB.LIB -o prog.exe"}},
    {"the program named after the first file", TOOL_TURBO_C, "MAIN UTIL.C",
     {"MAIN.C", "UTIL.C"},
     {"compile: -c -x c MAIN.C -o MAIN.OBJ", "compile: -c -x c UTIL.C -o UTIL.OBJ",
      "link: MAIN.OBJ UTIL.OBJ -o MAIN.EXE"}},
    {"a directory ending in its separator", TOOL_TURBO_C, "-c -Iinc\\ -I. main.c", {"main.c", "inc/"},
     {"compile: -Iinc -I. -c -x c main.c -o main.obj"}},
    {"output directory", TOOL_TURBO_C, "-nOUT -c main", {"main.c", "out/"},
     {"compile: -c -x c main.c -o out/main.obj"}},
    {"object named", TOOL_TURBO_C, "-c -oobj\\m.obj main.c", {"main.c", "obj/"},
     {"compile: -c -x c main.c -o obj/m.obj"}},
    {"wildcards", TOOL_TURBO_C, "-c *.c", {"a.c", "b.c", "b.h"},
     {"compile: -c -x c a.c -o a.obj", "compile: -c -x c b.c -o b.obj"}},
    {"response file as DOS text", TOOL_TURBO_C, "@TCC.RSP", {"tcc.rsp=-c\r\n-DX main.c\r\n\x1a-DLOST", "main.c"},
     {"compile: -DX -c -x c main.c -o main.obj"}},
    {"TURBOC.CFG first, INCLUDE and LIB last", TOOL_TURBO_C, "-Iown main.c",
     {"TURBOC.CFG=-Icfg -DCFG\r\n", "main.c", "cfg/", "own/", "env/"},
     {"compile: -Icfg -Iown -Ienv -Id:/inc -DCFG -c -x c main.c -o main.obj",
      "link: main.obj -Llibs -o main.exe"}, {}, "", {"INCLUDE=env;;d:\\inc", "LIB=libs"}},
    {"drives", TOOL_TURBO_C, "-c -Ic:\\inc c:\\src\\main.c", {"dos/c/src/MAIN.C", "dos/c/inc/"},
     {"compile: -Idos/c/inc -c -x c dos/c/src/MAIN.C -o main.obj"}, {}, "", {"DOSDRIVE_C=dos/c"}},
    {"unknown switch named once", TOOL_TURBO_C, "-q -c -q main.c", {"main.c"},
     {"compile: -c -x c main.c -o main.obj"}, {"unknown switch -q (ignored)"}},
    {"assembly output", TOOL_TURBO_C, "-S main.c", {"main.c"}, {}, {}, "-S: assembly output is not supported"},
    {"assembler source", TOOL_TURBO_C, "-c start.asm", {"start.asm"}, {}, {},
     "start.asm: assembler sources are not supported"},
    {"C++", TOOL_TURBO_C, "-P -c main.c", {"main.c"}, {}, {}, "-P: C++ is not supported"},
    {"one object name for two sources", TOOL_TURBO_C, "-c -om.obj a.c b.c", {"a.c", "b.c"}, {}, {},
     "-o: one object name for 2 sources"},
    {"missing source", TOOL_TURBO_C, "-c nofile.c", {}, {}, {}, "nofile.c: No such file or directory"},
    {"missing response file", TOOL_TURBO_C, "@none.rsp", {}, {}, {}, "@none.rsp: No such file or directory"},
    {"a response file naming itself", TOOL_TURBO_C, "@loop", {"loop=@loop"}, {}, {},
     "@loop: response files nested too deeply"},
    {"nothing named", TOOL_TURBO_C, "-c -ms", {}, {}, {}, "no file names given"},
};
// clang-format on

// clang-format off
const Case MICROSOFT_C[] = {
    {"switches mapped and dropped", TOOL_MICROSOFT_C,
     "/c /AL /Ox /Zi /W3 /J /G2s /FPi87 /DDEBUG /D LEVEL=2 /Iinc /Foobj\\ main.c",
     {"main.c", "inc/", "obj/"},
     {"compile: -Iinc -O2 -g -Wall -funsigned-char -DDEBUG -DLEVEL=2 -c -x c main.c -o obj/main.obj"}},
    {"/link and its libraries", TOOL_MICROSOFT_C, "/Feprog main.c util /link mylib /NOE",
     {"main.c", "util.obj", "mylib.lib"},
     {"compile: -c -x c main.c -o main.obj", "link: main.obj util.obj mylib.lib -o prog.exe"}},
    {"map file", TOOL_MICROSOFT_C, "-Fm -Od main.c", {"main.c"},
     {"compile: -O0 -c -x c main.c -o main.obj", "link: main.obj -Wl,-Map=main.map -o main.exe"}},
    {"syntax only", TOOL_MICROSOFT_C, "/Zs main.c", {"main.c"}, {"compile: -fsyntax-only -x c main.c"}},
    {"preprocessed", TOOL_MICROSOFT_C, "/EP main.c", {"main.c"}, {"compile: -P -E -x c main.c"}},
    {"preprocessed into a file", TOOL_MICROSOFT_C, "/P MAIN.C", {"MAIN.C"}, {"compile: -E -x c MAIN.C -o MAIN.I"}},
    {"CL first, /X leaves INCLUDE out", TOOL_MICROSOFT_C, "/X /c main.c", {"main.c"},
     {"compile: -DFROMCL -c -x c main.c -o main.obj"}, {}, "", {"CL=/DFROMCL", "INCLUDE=inc"}},
    {"an absolute POSIX path is a file", TOOL_MICROSOFT_C, "/c /src/main.c", {"/src/main.c"},
     {"compile: -c -x c /src/main.c -o main.obj"}},
    {"prototypes", TOOL_MICROSOFT_C, "/Zg main.c", {"main.c"}, {}, {}, "/Zg: function prototypes are not generated"},
    {"unknown switch", TOOL_MICROSOFT_C, "/c /Qfoo main.c", {"main.c"}, {"compile: -c -x c main.c -o main.obj"},
     {"unknown switch /Qfoo (ignored)"}},
    {"msc: source and object fields", TOOL_MSC, "/AS /Zi main,obj\\main.obj,main.lst;", {"main.c", "obj/"},
     {"compile: -g -c -x c main.c -o obj/main.obj"}},
    {"msc: source alone", TOOL_MSC, "util;", {"util.c"}, {"compile: -c -x c util.c -o util.obj"}},
    {"segment names with their own words", TOOL_MICROSOFT_C, "/c /NT MAPM_TEXT /ND data main.c", {"main.c"},
     {"compile: -c -x c main.c -o main.obj"}},
};
// clang-format on

// clang-format off
const Case LINKERS[] = {
    {"link: fields, switches, DOS libraries", TOOL_MS_LINK, "/NOI /MAP main+util,prog,,mylib+slibce;",
     {"main.obj", "UTIL.OBJ", "MYLIB.LIB"},
     {"link: main.obj UTIL.OBJ MYLIB.LIB -Wl,-Map=prog.map -o prog.exe"}},
    {"link: response file with + lines", TOOL_MS_LINK, "@prog.lnk",
     {"PROG.LNK=main+\r\nutil\r\nprog\r\nnul\r\nlib\\mylib;\r\n", "main.obj", "util.obj", "lib/mylib.lib"},
     {"link: main.obj util.obj lib/mylib.lib -o prog.exe"}},
    {"link: wildcards", TOOL_MS_LINK, "*,prog;", {"b.obj", "A.OBJ", "c.c"}, {"link: A.OBJ b.obj -o prog.exe"}},
    {"link: defaults, LIB", TOOL_MS_LINK, "MAIN;", {"MAIN.OBJ", "libs/mylib.lib"},
     {"link: MAIN.OBJ -Llibs -o MAIN.EXE"}, {}, "", {"LIB=libs"}},
    {"link: libraries along LIB", TOOL_MS_LINK, "main,,,mylib;", {"main.obj", "libs/MYLIB.LIB"},
     {"link: main.obj libs/MYLIB.LIB -Llibs -o main.exe"}, {}, "", {"LIB=libs"}},
    {"link: LINK first, unknown switch", TOOL_MS_LINK, "/FOO main;", {"main.obj"}, {"link: main.obj -o main.exe"},
     {"unknown switch /FOO (ignored)"}, "", {"LINK=/NOD /ST:4096"}},
    {"link: overlays linked as plain objects", TOOL_MS_LINK, "main+(ovl),prog;", {"main.obj", "ovl.obj"},
     {"link: main.obj ovl.obj -o prog.exe"}},
    {"tlink: start-up object and libraries dropped", TOOL_TURBO_LINK,
     "/c /x /Llib;c:\\tc\\lib c0s main util,prog,prog,emu maths cs mine", {"main.obj", "util.obj", "lib/mine.lib"},
     {"link: main.obj util.obj lib/mine.lib -Llib -Lc:/tc/lib -Wl,-Map=prog.map -o prog.exe"}},
    {"tlink: response file and TLINK.CFG", TOOL_TURBO_LINK, "@prog.rsp",
     {"TLINK.CFG=/v /Llib\r\n", "prog.rsp=c0l main +\r\nutil\r\nprog\r\n\r\ncl\r\n", "main.obj", "util.obj", "lib/"},
     {"link: main.obj util.obj -Llib -o prog.exe"}},
    {"tlink: unknown switch", TOOL_TURBO_LINK, "/q main,prog", {"main.obj"}, {"link: main.obj -o prog.exe"},
     {"unknown switch /q (ignored)"}},
    {"link: nothing named", TOOL_MS_LINK, ",prog;", {}, {}, {}, "no object files named"},
    {"a bare / is no switch", TOOL_TURBO_LINK, "main / ,prog", {"main.obj"}, {"link: main.obj -o prog.exe"},
     {"unknown switch / (ignored)"}},
    {"msc: a bare /", TOOL_MSC, "/ main;", {"main.c"}, {"compile: -c -x c main.c -o main.obj"},
     {"unknown switch / (ignored)"}},
};
// clang-format on

// clang-format off
const Case LIBRARIANS[] = {
    {"lib: replace and add, one ar run", TOOL_MS_LIB, "util -+a.obj -+b;", {"util.lib", "a.obj", "b.obj"},
     {"ar: rcs util.lib a.obj b.obj"}},
    {"lib: a module of another name goes first", TOOL_MS_LIB, "util -+d", {"util.lib", "d.obj"},
     {"ar: ds util.lib D.OBJ", "ar: rcs util.lib d.obj"}},
    {"lib: remove, extract, move out", TOOL_MS_LIB, "util -c *a -*d;", {"util.lib"},
     {"ar: ds util.lib c.obj", "ar: x util.lib a.obj D.OBJ", "move: D.OBJ d.obj", "ar: ds util.lib D.OBJ"}},
    {"lib: a new library", TOOL_MS_LIB, "util +new.obj, util.lst, newutil;", {"util.lib", "new.obj"},
     {"copy: util.lib newutil.lib", "ar: rcs newutil.lib new.obj"}},
    {"lib: a library made", TOOL_MS_LIB, "fresh +a +b;", {"a.obj", "b.obj"}, {"ar: rcs fresh.lib a.obj b.obj"}},
    {"lib: answers to the prompts", TOOL_MS_LIB, "@util.rsp", {"util.rsp=util\r\n+a &\r\n+b\r\nutil.lst\r\n",
     "util.lib", "a.obj", "b.obj"}, {"ar: rcs util.lib a.obj b.obj"}},
    {"tlib: switches and joined operations", TOOL_TURBO_LIB, "mylib /C +new+b -c *d, mylib.lst",
     {"MYLIB.LIB", "new.obj", "b.obj"},
     {"ar: rcs MYLIB.LIB new.obj b.obj", "ar: ds MYLIB.LIB c.obj", "ar: x MYLIB.LIB d.obj"}},
    {"tlib: response file with & lines", TOOL_TURBO_LIB, "mylib @mylib.rsp",
     {"mylib.lib", "mylib.rsp=-+a &\r\n-+ b &\r\n+*.obj\r\n", "a.obj", "b.obj", "x.obj"},
     {"ar: rcs mylib.lib a.obj b.obj a.obj b.obj x.obj"}},
    {"tlib: a module not there", TOOL_TURBO_LIB, "mylib -nothere", {"mylib.lib"}, {},
     {"nothere: no such module in mylib.lib (ignored)"}},
    {"tlib: unknown switch, unknown operation", TOOL_TURBO_LIB, "mylib /Z ++a", {"mylib.lib"}, {},
     {"unknown switch /Z (ignored)"}, "++a: unknown operation"},
    {"tlib: a bare /", TOOL_TURBO_LIB, "mylib / +a", {"mylib.lib", "a.obj"}, {"ar: rcs mylib.lib a.obj"},
     {"unknown switch / (ignored)"}},
    {"tlib: a file to add missing", TOOL_TURBO_LIB, "mylib +gone", {"mylib.lib"}, {}, {},
     "gone.obj: No such file or directory"},
};
// clang-format on

// clang-format off
const Case MAKE_TOOLS[] = {
    {"cc: .c.o", TOOL_CC, "-O main.c -o main.o", {"MAIN.C"}, {"compile: -O -c -x c MAIN.C -o main.o"}},
    {"cc: .c.obj writes x.o", TOOL_CC, "-O main.c", {"main.c"}, {"compile: -O -c -x c main.c -o main.o"}},
    {"cc: beside the source", TOOL_CC, "lib\\foo.c", {"lib/FOO.C"}, {"compile: -c -x c lib/FOO.C -o lib/foo.o"}},
    {"cc: Unix switches, DOS memory models", TOOL_CC, "-c -ml -g -Wall -Iinc -DX=1 -U Y -w main.c", {"main.c", "inc/"},
     {"compile: -Iinc -g -Wall -DX=1 -UY -w -c -x c main.c -o main.o"}},
    {"cc: objects linked", TOOL_CC, "-o prog main.o util.obj -lm -Llibs", {"main.o", "util.obj", "libs/"},
     {"link: main.o util.obj -Llibs -lm -o prog"}},
    {"cc: a.out", TOOL_CC, "main.o", {"main.o"}, {"link: main.o -o a.out"}},
    {"cc: -o names the object", TOOL_CC, "-o prog main.c", {"main.c"}, {"compile: -c -x c main.c -o prog"},
     {"-o prog: an object file (cc compiles sources, it links objects)"}},
    {"cc: sources and objects", TOOL_CC, "main.c util.o", {"main.c", "util.o"}, {}, {},
     "util.o: cc compiles sources or links objects, not both"},
    {"cc: unknown switch", TOOL_CC, "-Zq main.c", {"main.c"}, {"compile: -c -x c main.c -o main.o"},
     {"unknown switch -Zq (ignored)"}},
    {"obj: the object under the second name", TOOL_OBJ, "main.o main.obj", {"MAIN.O"}, {"move: MAIN.O main.obj"}},
    {"obj: one name", TOOL_OBJ, "main.o", {"main.o"}, {}, {}, "usage: obj FROM TO"},
    {"obj: missing", TOOL_OBJ, "gone.o gone.obj", {}, {}, {}, "gone.o: No such file or directory"},
    {"ln: -o and -l, other switches dropped", TOOL_LN, "-s -x -o prog main.o util.o -lc", {"main.o", "util.o"},
     {"link: main.o util.o -lc -o prog"}},
};
// clang-format on

}  // namespace

TEST(PlanCommand, TurboC) {
    for (const Case& c : TURBO_C) check(c);
}

TEST(PlanCommand, MicrosoftC) {
    for (const Case& c : MICROSOFT_C) check(c);
}

TEST(PlanCommand, Linkers) {
    for (const Case& c : LINKERS) check(c);
}

TEST(PlanCommand, Librarians) {
    for (const Case& c : LIBRARIANS) check(c);
}

TEST(PlanCommand, MakesBuiltInTools) {
    for (const Case& c : MAKE_TOOLS) check(c);
}

TEST(ToolNamed, LastComponentWithoutExtensionInAnyCase) {
    // clang-format off
    struct Row {
        const char* name;
        std::optional<Tool> tool;
    } rows[] = {
        {"tcc", TOOL_TURBO_C},      {"TCC.EXE", TOOL_TURBO_C},          {"c:\\tc\\bin\\bcc", TOOL_TURBO_C},
        {"/x/dosbin/Link", TOOL_MS_LINK}, {"qcl.com", TOOL_MICROSOFT_C}, {"ln", TOOL_LN},
        {"doscc", std::nullopt},    {"gcc", std::nullopt},              {"", std::nullopt},
    };
    // clang-format on
    for (const Row& row : rows) EXPECT_EQ(tool_named(row.name), row.tool) << row.name;
    EXPECT_EQ(tool_names().size(), 12u);
}
