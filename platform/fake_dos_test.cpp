#include "platform/fake_dos.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"

namespace {

class FakeDos : public ::testing::Test {
protected:
    void SetUp() override { fake_dos_reset(); }
};

std::uint32_t stamp(const DosFileInfo& info) { return std::uint32_t{info.date} << 16 | info.time; }

std::string entry_text(const DosDirEntry& e) { return std::string(e.name, 8) + "|" + std::string(e.ext, 3); }

TEST_F(FakeDos, NamesMatchByTheDosFormOfEveryComponent) {
    fake_dos_write("Src/Main.C", "main");
    fake_dos_write("Makefile", "all:");
    fake_dos_write("notes.txt.bak", "kept");
    fake_dos_write("averylon.cpp", "cut");
    struct Case {
        const char* asked;
        std::optional<std::string> found;
    } cases[] = {
        {"Src/Main.C", "Src/Main.C"},
        {"SRC\\MAIN.C", "Src/Main.C"},
        {".\\src\\.\\main.c", "Src/Main.C"},
        {"src\\mainprogram.c", std::nullopt},  // cut: mainprog.c
        {"averylongname.cpp1", "averylon.cpp"},
        {"src\\main.cxx", std::nullopt},
        {"MAKEFILE.", "Makefile"},
        {"makefile", "Makefile"},
        {"notes.txt.bak", "notes.txt.bak"},
        {"NOTES.TXT.BAK", std::nullopt},  // no DOS shape: its bytes alone
        {"src", "Src"},
        {"nothing", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_lookup(c.asked), c.found) << c.asked;
    EXPECT_EQ(fake_dos_read("SRC\\MAIN.C"), "main");
    EXPECT_EQ(fake_dos_read("src"), std::nullopt) << "a directory has no bytes";
    EXPECT_EQ(dos_lookup_to_change("averylongname.cpp1"), std::nullopt) << "cut only to read";
    EXPECT_EQ(dos_new_path("SRC\\util.c"), "Src/util.c");
    EXPECT_EQ(dos_create_path("src\\MAIN.C"), "Src/Main.C");
    EXPECT_TRUE(dos_same_file_named("src\\main.c", "SRC/MAIN.C"));
    EXPECT_FALSE(dos_same_file_named("src\\main.c", "makefile"));
}

TEST_F(FakeDos, FindFirstGivesAttributeTimeAndSize) {
    fake_dos_write("lib\\util.obj", "12345", 1200000000);
    fake_dos_make_directory("work");
    DosFileInfo info;
    ASSERT_TRUE(dos_find_first("LIB\\UTIL.OBJ", info));
    EXPECT_EQ(info.attribute, DOS_ATTR_ARCHIVE);
    EXPECT_EQ(info.size, 5u);
    DosFileInfo expected;
    dos_time_words(1200000000, expected.time, expected.date);
    EXPECT_EQ(stamp(info), stamp(expected));
    for (const char* dir : {"lib", "WORK"}) {
        ASSERT_TRUE(dos_find_first(dir, info)) << dir;
        EXPECT_EQ(info.attribute, DOS_ATTR_DIRECTORY) << dir;
    }
    DosFileInfo untouched{7, 7, 7, 7};
    EXPECT_FALSE(dos_find_first("lib\\util.o", untouched));
    EXPECT_EQ(untouched.size, 7u);
}

// The current directory's regular files with a DOS shape, in byte order of
// their names, upper-case fields; a form written again replaces its entry.
TEST_F(FakeDos, SearchListsTheCurrentDirectoryAsAnFcbSearchDoes) {
    fake_dos_write("b.c", "", 1000000000);
    fake_dos_write("README", "");
    fake_dos_write("a.c", "");
    fake_dos_write("A.C", "", 1100000000);
    fake_dos_write("CMakeLists.txt", "");
    fake_dos_write("sub/x.c", "");
    fake_dos_make_directory("dir");
    std::vector<std::string> names;
    for (const DosDirEntry& e : dos_search_directory()) names.push_back(entry_text(e));
    EXPECT_EQ(names, (std::vector<std::string>{"A       |C  ", "README  |   ", "B       |C  "}));
    DosFileInfo expected;
    dos_time_words(1100000000, expected.time, expected.date);
    EXPECT_EQ(dos_search_directory().at(0).date, expected.date);
}

TEST_F(FakeDos, TheClockTicksInStepsOfTheTimeWord) {
    EXPECT_EQ(fake_dos_now(), FAKE_DOS_START_TIME);
    fake_dos_write("old.c", "");
    EXPECT_EQ(fake_dos_tick(), FAKE_DOS_START_TIME + 2);
    fake_dos_write("new.o", "");
    DosFileInfo old_info, new_info;
    ASSERT_TRUE(dos_find_first("old.c", old_info));
    ASSERT_TRUE(dos_find_first("new.o", new_info));
    EXPECT_EQ(stamp(new_info), stamp(old_info) + 1);
    fake_dos_reset();
    EXPECT_EQ(fake_dos_now(), FAKE_DOS_START_TIME);
    EXPECT_TRUE(fake_dos_log().empty());
    EXPECT_FALSE(dos_find_first("old.c", old_info));
    EXPECT_EQ(fake_dos_log(), std::vector<std::string>{"find old.c"});
}

TEST_F(FakeDos, MarksTellWhatChangedAndDeleteRemovesFilesOnly) {
    DosFileMark missing = dos_mark_file("t.exe");
    fake_dos_write("T.EXE", "new");
    EXPECT_EQ(dos_changed_since("t.exe", missing), "T.EXE");

    DosFileMark present = dos_mark_file("t.exe");
    EXPECT_EQ(dos_changed_since("t.exe", present), std::nullopt);
    fake_dos_tick();
    fake_dos_write("t.exe", "again");
    EXPECT_EQ(dos_changed_since("t.exe", present), "t.exe");

    fake_dos_make_directory("d");
    EXPECT_EQ(dos_delete("d"), std::nullopt);
    EXPECT_EQ(dos_delete("T.EXE"), "t.exe");
    EXPECT_EQ(dos_delete("t.exe"), std::nullopt);
    EXPECT_EQ(fake_dos_log(), (std::vector<std::string>{"mark t.exe", "changed t.exe", "mark t.exe", "changed t.exe",
                                                        "changed t.exe", "delete d", "delete T.EXE", "delete t.exe"}));
}

}  // namespace
