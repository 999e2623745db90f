/*
 * Checks how DOS-style names turn into POSIX files and back. Wildcards and templates are tested on
 * strings alone, while drives, searches and directory changes work on a temporary directory. Drive
 * mappings sit in the process-wide list that dos_set_environment edits, so a test that maps a
 * drive holds a Drives object, whose destructor takes the variables out again.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/run.h"

using testing_support::TempDir;

namespace {

// Sets DOS drive variables for one test and removes them afterwards.
class Drives {
public:
    // An empty value makes dos_set_environment erase the entry and add none. As a destructor this
    // also runs when a failed ASSERT returns early from the test.
    ~Drives() {
        for (const std::string& name : names_) dos_set_environment(name, "");
    }
    // The letter goes into the name as given: 'D' makes DOSDRIVE_D. Mapping a letter again
    // replaces its directory.
    void map(char drive, const std::string& directory) {
        names_.push_back(std::string("DOSDRIVE_") + drive);
        dos_set_environment(names_.back(), directory);
    }

private:
    std::vector<std::string> names_;
};

std::vector<std::string> names_of(const std::vector<DosFound>& found) {
    std::vector<std::string> names;
    for (const DosFound& f : found) names.push_back(f.name);
    return names;
}

}  // namespace

// The parts before and after the dot are matched separately, without regard to case. A '*' takes
// the rest of its part, so what follows it there is ignored: "a*b.c" matches "axyz.c". A '?' also
// matches where the name has run out, as in "a?.c" with "a.c". The overlong "averylongname" is cut
// to eight characters, "averylon".
TEST(DosWildcards, MatchAsEightPlusThreeFields) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.obj", "main.obj", true},   {"*.obj", "MAIN.OBJ", true},  {"*.obj", "main.o", false},
        {"*.obj", "obj", false},       {"a?.c", "a.c", true},        {"a?.c", "ab.c", true},
        {"a?.c", "abc.c", false},      {"A?.C", "a1.c", true},       {"*.*", "readme", true},
        {"*.*", "x.c", true},          {"*.", "readme", true},       {"*.", "x.c", false},
        {"*", "readme", true},         {"*", "x.c", false},          {"a*b.c", "axyz.c", true},
        {"????????.???", "abcdefgh.ijk", true}, {"*.?", "x.c", true}, {"*.?", "x", true},
        {"*.?", "x.cc", false},        {"main.c", "MAIN.C", true},   {"main.c", "main.cc", false},
        {"x.*", "x", true},            {"x.*", "xy.txt", false},     {"*.*", "..", true},
        {"*.c", ".", false},           {"averylongname.c", "averylon.c", true},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_TRUE(dos_has_wildcards("a?.c"));
    EXPECT_FALSE(dos_has_wildcards("a.c"));
}

// A '?' copies the name's character at the same position, a '*' the rest of the part, and other
// characters replace what stands there. "b*.c" on "abc.c" puts b over a and then copies "bc",
// giving "bbc.c".
TEST(DosWildcards, TemplatesMakeDestinationNames) {
    struct Case {
        const char* pattern;
        const char* name;
        const char* made;
    } cases[] = {
        {"*.bak", "main.c", "main.bak"}, {"*.*", "Main.C", "Main.C"}, {"x?.*", "ab.c", "xb.c"},
        {"*.", "a.c", "a"},              {"new.txt", "old.c", "new.txt"}, {"b*.c", "abc.c", "bbc.c"},
        {"*.?ak", "x.c", "x.cak"},       {"?????.x", "ab.c", "ab.x"},  {"*", "readme.txt", "readme"},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_apply_template(c.pattern, c.name), c.made) << c.pattern << " " << c.name;
}

TEST(DosDrives, MappedDrivesAreDirectoriesOthersStayLiteral) {
    TempDir dir;
    dir.mkdir("sub");
    Drives drives;
    drives.map('D', dir.path());
    // This drive lies inside D:, so paths below it have two possible drives, and its closing slash
    // must not appear twice in the joined path.
    drives.map('E', dir.path() + "/sub/");
    drives.map('F', "");
    const std::string d = dir.path();
    EXPECT_EQ(dos_posix_path("d:\\src\\a.c"), d + "/src/a.c");
    EXPECT_EQ(dos_posix_path("D:a.c"), d + "/a.c");
    EXPECT_EQ(dos_posix_path("d:"), d);
    EXPECT_EQ(dos_posix_path("e:\\x"), d + "/sub/x");
    EXPECT_EQ(dos_posix_path("f:\\x"), "f:/x") << "an empty variable maps nothing";
    EXPECT_EQ(dos_posix_path("g:x"), "g:x");
    EXPECT_EQ(dos_drive_directory('d'), d);
    EXPECT_EQ(dos_drive_directory('1'), std::nullopt);

    // Shown by the longest mapping that holds the path, else as C:.
    EXPECT_EQ(dos_display_path(d), "D:\\");
    EXPECT_EQ(dos_display_path(d + "/src/x"), "D:\\src\\x");
    EXPECT_EQ(dos_display_path(d + "/sub"), "E:\\");
    EXPECT_EQ(dos_display_path(d + "/sub/y"), "E:\\y");
    // The mapped path followed by x begins with all the characters of D:'s directory but is no
    // path below it: only a slash or the end may follow the mapped part.
    std::string beside = "C:" + d + "x";
    for (char& c : beside)
        if (c == '/') c = '\\';
    EXPECT_EQ(dos_display_path(d + "x"), beside) << "a name that begins like a mapped one";
    EXPECT_EQ(dos_display_path("/"), "C:\\");
    EXPECT_EQ(dos_display_path("/usr/lib"), "C:\\usr\\lib");
}

TEST(DosFindAll, WildcardsSeeDosShapedVisibleNamesOnce) {
    TempDir dir;
    // The awkward names stay out of the wildcard results: a.obj is the same DOS name as A.OBJ,
    // CMakeLists has ten characters, t.ptx.bak has two dots and .h.obj begins with one.
    for (const char* name : {"b.obj", "A.OBJ", "a.obj", "x.c", "CMakeLists.txt", "t.ptx.bak", ".h.obj", "sub/y.c"})
        dir.write(name, "x");
    dir.mkdir("lib.obj");
    const std::string d = dir.path();
    EXPECT_EQ(names_of(dos_find_all(d + "/*.obj", false)), (std::vector<std::string>{"A.OBJ", "b.obj"}));
    EXPECT_EQ(names_of(dos_find_all(d + "/*.obj", true)), (std::vector<std::string>{"A.OBJ", "b.obj", "lib.obj"}));
    EXPECT_EQ(names_of(dos_find_all(d + "\\*.*", true)),
              (std::vector<std::string>{".", "..", "A.OBJ", "b.obj", "lib.obj", "sub", "x.c"}));
    EXPECT_EQ(names_of(dos_find_all(d + "/CMakeLists.txt", false)), (std::vector<std::string>{"CMakeLists.txt"}));
    EXPECT_EQ(names_of(dos_find_all(d + "/X.C", false)), (std::vector<std::string>{"x.c"}));
    EXPECT_EQ(names_of(dos_find_all(d + "/sub", false)), (std::vector<std::string>{}));
    EXPECT_EQ(names_of(dos_find_all(d + "/*.z", false)), (std::vector<std::string>{}));

    std::vector<DosFound> found = dos_find_all(d + "\\sub\\?.C", false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, d + "/sub/y.c");
    EXPECT_EQ(found[0].info.size, 1u);

    // The root of a mapped drive has no "." and "..".
    Drives drives;
    drives.map('D', d);
    EXPECT_EQ(names_of(dos_find_all("d:*.*", true)),
              (std::vector<std::string>{"A.OBJ", "b.obj", "lib.obj", "sub", "x.c"}));
    found = dos_find_all("D:\\sub\\*.C", false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, d + "/sub/y.c");
}

TEST(DosDirectories, MakeChangeRemoveRename) {
    TempDir dir;
    const std::string d = dir.path();
    dir.mkdir("Src");
    dir.write("a.c", "a");
    dir.write("b.c", "b");

    EXPECT_EQ(dos_make_directory(d + "/SRC"), -1) << "the DOS view finds Src";
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dos_make_directory(d + "\\obj"), 0);
    EXPECT_TRUE(dir.exists("obj"));
    EXPECT_EQ(dos_remove_directory(d + "/OBJ"), 0);
    EXPECT_FALSE(dir.exists("obj"));
    EXPECT_EQ(dos_remove_directory(d + "/obj"), -1);

    // The current directory belongs to the whole process, so it is saved here and put back below
    // before other tests run.
    const std::string before = dos_current_directory();
    EXPECT_EQ(dos_change_directory(d + "/src"), 0);
    EXPECT_EQ(dos_current_directory(), *dos_true_name(d + "/Src"));
    EXPECT_EQ(dos_change_directory("nowhere"), -1);
    ASSERT_EQ(dos_change_directory(before), 0);

    EXPECT_EQ(dos_rename(d + "/A.C", d + "/b.c"), -1);
    EXPECT_EQ(errno, EEXIST);
    // The identical spelling is refused, while the next line, which changes only the case,
    // succeeds.
    EXPECT_EQ(dos_rename(d + "/a.c", d + "/a.c"), -1);
    EXPECT_EQ(dos_rename(d + "/a.c", d + "/A.C"), 0) << "another spelling of the same name";
    EXPECT_EQ(dir.read("A.C"), "a");
    EXPECT_EQ(dos_rename(d + "/A.C", d + "/c.c"), 0);
    EXPECT_EQ(dos_rename(d + "/missing", d + "/d.c"), -1);
    EXPECT_EQ(errno, ENOENT);

    EXPECT_TRUE(dos_disk_free(d).has_value());
}

// Only the last part of the path counts, without its extension: NUL.TXT is the device, but "nul/x"
// names x in a directory and "null" is a different word.
TEST(DosDevices, NulAndConInAnyCaseAndDirectory) {
    EXPECT_EQ(dos_device("nul"), DEVICE_NUL);
    EXPECT_EQ(dos_device("c:\\dev\\NUL.TXT"), DEVICE_NUL);
    EXPECT_EQ(dos_device("Con"), DEVICE_CON);
    EXPECT_EQ(dos_device("null"), DEVICE_NONE);
    EXPECT_EQ(dos_device("nul/x"), DEVICE_NONE);
    int handle = dos_open_device(DEVICE_NUL, false);
    ASSERT_GE(handle, 0);
    char c;
    EXPECT_EQ(dos_read(handle, &c, 1), 0);
    dos_close(handle);
}
