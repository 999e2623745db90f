// DOS sources made fit for the system's compiler: DOS text, include lines,
// the project's own declarations, the copies with their #line markers; and
// the member names of an ar archive.
#include "doscc/sources.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doscc/archive.h"
#include "doscc/memory_files.h"

TEST(DosText, CrLfAsLfAndNothingFromCtrlZ) {
    struct Row {
        std::string bytes, text;
    } rows[] = {
        {"a\r\nb\r\n", "a\nb\n"}, {"a\rb\r", "a\rb\r"},  // a carriage return alone stays
        {"a\r\r\nb", "a\r\nb"},   {"int x;\r\n\x1a", "int x;\n"}, {"x\x1a\r\ny\x1a", "x"}, {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(dos_text(row.bytes), row.text) << row.bytes;
}

TEST(FindIncludes, DirectivesOnlyNotCommentsOrStrings) {
    const std::string text =
        "#include <stdio.h>\n"
        "  #  include \"SUB\\FILE.H\" /* x */\n"
        "/* #include \"in_comment.h\"\n"
        "   #include \"still_comment.h\" */\n"
        "char *s = \"#include <in_string.h>\";\n"
        "// #include <line_comment.h>\n"
        "#/**/include<a.h>\n"
        "#include MACRO\n"
        "#include \"unclosed.h\n"
        "#define X 1 /* a comment\n"
        "   over two lines */ #include <no.h>\n"
        "#include <last.h>";
    std::vector<IncludeLine> found = find_includes(text);
    std::vector<std::string> names;
    for (const IncludeLine& include : found) names.push_back((include.angle ? "<" : "\"") + include.name);
    EXPECT_EQ(names, (std::vector<std::string>{"<stdio.h", "\"SUB\\FILE.H", "<a.h", "<last.h"}));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(text.substr(found[0].begin, found[0].end - found[0].begin), "<stdio.h>");
    EXPECT_EQ(text.substr(found[1].begin, found[1].end - found[1].begin), "\"SUB\\FILE.H\"");
}

TEST(SystemHeaderName, BackslashesAndNamesInCapitals) {
    EXPECT_EQ(system_header_name("SYS\\TYPES.H"), "sys/types.h");
    EXPECT_EQ(system_header_name("STDIO.H"), "stdio.h");
    EXPECT_EQ(system_header_name("sys\\stat.h"), "sys/stat.h");
    EXPECT_EQ(system_header_name("X11/Xlib.h"), "X11/Xlib.h");
    EXPECT_EQ(system_header_name("io.h"), "io.h");
}

TEST(NamesDeclared, DefinitionsAndDeclarationsNotCalls) {
    struct Row {
        const char* text;
        std::vector<std::string> names;
    } rows[] = {
        {"int stricmp(char *a, char *b) { return 0; }", {"stricmp"}},
        {"static int\nstricmp(a, b)\nchar *a, *b;\n{ return 0; }", {"stricmp"}},
        {"int\nstrnicmp(a, b, n)\nchar *a, *b;\n{ return 0; }", {"strnicmp"}},
        {"extern char *strupr(char *);\nchar **strlwr(void);", {"strupr", "strlwr"}},
        {"void strrev(char *s) {}", {"strrev"}},
        {"unsigned char _osmajor = 3;", {"_osmajor"}},
        {"#define O_BINARY 0x8000\n", {"O_BINARY"}},
        // Guarded by its own name: doscc's stands.
        {"#ifndef O_BINARY\n#define O_BINARY 0x8000\n#endif\n#if !defined(O_TEXT)\n#define O_TEXT 0x4000\n#endif", {}},
        {"#ifndef DOS\n#define O_TEXT 1\n#endif", {"O_TEXT"}},
        {"#define stricmp strcasecmp", {"stricmp"}},
        {"BOOL memicmp(const void *, const void *, unsigned);", {"memicmp"}},
        // Calls and uses.
        {"int main(void) { return stricmp(a, b) == 0 ? itoa(1, s, 10) != 0 : 0; }", {}},
        {"void f(void) {\n\tstrupr(buf);\n\tif (x) strlwr(s); else strrev(s);\n}", {}},
        {"x = _osmajor; open(n, O_RDONLY | O_BINARY); return *strupr(s);", {}},
        {"/* int stricmp(char *, char *); */ char *s = \"int strupr(\";", {}},
        {"#if defined(stricmp)\n#endif", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(names_declared(row.text), row.names) << row.text;
}

namespace {

MemoryFiles project(std::vector<std::pair<std::string, std::string>> entries) {
    MemoryFiles files;
    for (auto& [name, bytes] : entries) files.files[name] = bytes;
    return files;
}

}  // namespace

TEST(PrepareSource, SourcesThatNeedNothingCompileAsTheyStand) {
    MemoryFiles files = project({{"main.c", "#include <stdio.h>\n#include \"util.h\"\nint main(void){}\n"},
                                 {"util.h", "#include \"inc/defs.h\"\n"},
                                 {"inc/defs.h", "#define X 1\n"},
                                 {"lib/lib.h", "int f(void);\n"},
                                 {"other.c", "#include <lib.h>\n"}});
    PreparedSource main = prepare_source("main.c", {}, "/tmp/T", files);
    EXPECT_EQ(main.compiled, "main.c");
    EXPECT_TRUE(main.copies.empty());
    EXPECT_FALSE(main.failure);
    PreparedSource other = prepare_source("other.c", {"lib"}, "/tmp/T", files);
    EXPECT_EQ(other.compiled, "other.c");
    EXPECT_TRUE(other.copies.empty());
}

TEST(PrepareSource, DosTextAndNamesGiveCopiesWithLineMarkers) {
    MemoryFiles files = project({{"src/MAIN.C",
                                  "#include <STDIO.H>\r\n#include \"SUB\\FILE.H\"\r\n"
                                  "#include <sys\\types.h>\r\n#include <DEFS.H>\r\nint x;\r\n\x1a"},
                                 {"src/sub/file.h", "#include \"near.h\"\n#include \"top.h\"\nint f(void);\n"},
                                 {"src/sub/near.h", "int near_one;\n"},
                                 {"src/top.h", "int top_one;\n"},
                                 {"inc/Defs.h", "#include \"file.h\"\n"},
                                 {"inc/FILE.H", "int not_this;\n"}});
    PreparedSource p = prepare_source("src/MAIN.C", {"inc"}, "/tmp/T", files);
    ASSERT_FALSE(p.failure);
    EXPECT_EQ(p.compiled, "/tmp/T/MAIN.C");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"/tmp/T/MAIN.C",
         "#line 1 \"src/MAIN.C\"\n#include <stdio.h>\n#include \"/tmp/T/1.file.h\"\n"
         "#include <sys/types.h>\n#include \"/tmp/T/2.Defs.h\"\nint x;\n"},
        // Beside the header, then beside the file that includes it.
        {"/tmp/T/1.file.h",
         "#line 1 \"src/sub/file.h\"\n#include \"/tmp/T/3.near.h\"\n#include \"/tmp/T/4.top.h\"\nint f(void);\n"},
        // A header's "file.h" is its own directory's first.
        {"/tmp/T/2.Defs.h", "#line 1 \"inc/Defs.h\"\n#include \"/tmp/T/5.FILE.H\"\n"},
        {"/tmp/T/3.near.h", "#line 1 \"src/sub/near.h\"\nint near_one;\n"},
        {"/tmp/T/4.top.h", "#line 1 \"src/top.h\"\nint top_one;\n"},
        {"/tmp/T/5.FILE.H", "#line 1 \"inc/FILE.H\"\nint not_this;\n"},
    };
    EXPECT_EQ(p.copies, expected);
}

TEST(PrepareSource, OneCopyOfAHeaderIncludedTwiceAndTheProjectsOwnNames) {
    MemoryFiles files = project({{"main.c", "#include \"a.h\"\r\n#include \"b.h\"\r\n"},
                                 {"a.h", "#include \"b.h\"\nint stricmp(char *, char *);\n"},
                                 {"b.h", "#include \"a.h\"\n#define O_BINARY 0x8000\n"}});
    PreparedSource p = prepare_source("main.c", {}, "/T", files);
    ASSERT_EQ(p.copies.size(), 3u);
    EXPECT_EQ(p.copies[0].second, "#line 1 \"main.c\"\n#include \"/T/1.a.h\"\n#include \"/T/2.b.h\"\n");
    EXPECT_EQ(p.copies[2].second, "#line 1 \"b.h\"\n#include \"/T/1.a.h\"\n#define O_BINARY 0x8000\n");
    EXPECT_EQ(p.own_names, (std::vector<std::string>{"stricmp", "O_BINARY"}));
}

TEST(PrepareSource, AHeaderFoundInAnotherCaseIsCopiedEvenInPlainText) {
    MemoryFiles files = project({{"main.c", "#include \"util.h\"\n"}, {"UTIL.H", "int u;\n"}});
    PreparedSource p = prepare_source("main.c", {}, "/T", files);
    ASSERT_EQ(p.copies.size(), 2u);
    EXPECT_EQ(p.copies[0].second, "#line 1 \"main.c\"\n#include \"/T/1.UTIL.H\"\n");
    EXPECT_EQ(p.copies[1].second, "#line 1 \"UTIL.H\"\nint u;\n");
}

namespace {

std::string ar_header(const std::string& name, std::size_t size) {
    std::string header = name;
    header.resize(48, ' ');
    std::string field = std::to_string(size);
    field.resize(10, ' ');
    return header + field + "`\n";
}

std::string ar_member(const std::string& name, const std::string& body) {
    return ar_header(name, body.size()) + body + (body.size() % 2 ? "\n" : "");
}

}  // namespace

TEST(ArchiveMembers, SystemVAndGnuNames) {
    std::string archive = "!<arch>\n" + ar_member("/", "symbols") + ar_member("//", "averylongobjectname.obj/\n") +
                          ar_member("main.obj/", "abc") + ar_member("/0", "xy") + ar_member("#1/7", "bsd.objZZ");
    EXPECT_EQ(archive_members(archive), (std::vector<std::string>{"main.obj", "averylongobjectname.obj", "bsd.obj"}));
    EXPECT_EQ(archive_members("not an archive"), std::vector<std::string>{});
    // Cut short: what was read up to there.
    EXPECT_EQ(archive_members(archive.substr(0, archive.find("main.obj/") + 62)), std::vector<std::string>{});
    EXPECT_EQ(archive_members("!<arch>\n" + ar_member("a.o/", "1234") + ar_header("b.o/", 99)),
              std::vector<std::string>{"a.o"});
}
