#include "platform/dos.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using testing_support::TempDir;

namespace {

// Runs a test body inside a directory and returns to where it was.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir) {
        char buffer[4096];
        old_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDirectory() { (void)!chdir(old_.c_str()); }

private:
    std::string old_;
};

std::string entry_name(const DosDirEntry& e) { return std::string(e.name, 8) + "|" + std::string(e.ext, 3); }

std::time_t utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

}  // namespace

TEST(DosPosixPath, BackslashIsASeparatorAndDriveIsKept) {
    EXPECT_EQ(dos_posix_path("..\\bin\\cc"), "../bin/cc");
    EXPECT_EQ(dos_posix_path("c:\\screens\\menu.bsv"), "c:/screens/menu.bsv");
    EXPECT_EQ(dos_posix_path("plain"), "plain");
}

TEST(DosLookup, ExactNameThenFirstEntryOfTheSameDosForm) {
    TempDir dir;
    dir.write("title.bsv", "a");
    dir.write("Makefile", "m");
    dir.write("MAKEFILE", "M");
    dir.write("sub/Menu.Bsv", "s");
    dir.write("averylon.cpp", "x");
    dir.mkdir("Screens");
    std::string d = dir.path();

    EXPECT_EQ(dos_lookup(d + "/TITLE.BSV"), d + "/title.bsv");
    EXPECT_EQ(dos_lookup(d + "/title.bsv"), d + "/title.bsv");
    // Trailing dot: no extension; "MAKEFILE" comes before "Makefile" in byte order.
    EXPECT_EQ(dos_lookup(d + "/makefile."), d + "/MAKEFILE");
    EXPECT_EQ(dos_lookup(d + "/Makefile"), d + "/Makefile");
    EXPECT_EQ(dos_lookup(d + "\\SUB\\menu.bsv"), d + "/sub/Menu.Bsv") << "every component is matched";
    EXPECT_EQ(dos_lookup(d + "\\sub\\MENU.BSV"), d + "/sub/Menu.Bsv");
    EXPECT_EQ(dos_lookup(d + "/averylongname.cpp1"), d + "/averylon.cpp") << "a long name asked is cut";
    EXPECT_EQ(dos_lookup(d + "/screens"), d + "/Screens");
    EXPECT_EQ(dos_lookup(d + "/missing.bsv"), std::nullopt);
    EXPECT_EQ(dos_lookup(""), std::nullopt);
}

// Names that cannot exist on DOS are found by their exact bytes only, so a
// cut-down form never picks a backup or a saved copy instead of the file.
TEST(DosLookup, NamesWithoutADosShapeMatchOnlyExactly) {
    TempDir dir;
    dir.write("TITLE.PTX.bak", "backup");
    dir.write("cc.exe.orig", "saved");
    dir.write("averylongname.c", "long");
    dir.write("CMakeLists.txt", "c");
    std::string d = dir.path();
    struct Case {
        std::string asked;
        std::optional<std::string> found;
    } cases[] = {
        {d + "/TITLE.PTX", std::nullopt},
        {d + "/cc.exe", std::nullopt},
        {d + "/averylon.c", std::nullopt},
        {d + "/AVERYLONGNAME.C", std::nullopt},
        {d + "/averylongname.c", d + "/averylongname.c"},
        {d + "/cmakelis.txt", std::nullopt},
        {d + "/TITLE.PTX.bak", d + "/TITLE.PTX.bak"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) EXPECT_EQ(dos_lookup(c.asked), c.found) << c.asked << " round " << round;
        dir.set_mtime(".", utc(2000, 1, 1, 0, 0, 0));  // the second round through a trusted index
    }
    EXPECT_EQ(dos_create_path(d + "/title.ptx"), d + "/title.ptx");
}

// A mark tells whether a file was created or changed after it was taken,
// under its exact name or another of the same DOS form.
TEST(DosFileMark, TellsCreatedAndChangedFromUntouched) {
    struct Case {
        const char* name;
        std::vector<std::string> before;  // files present (old) when the mark is taken
        std::vector<std::string> after;   // files then written
        std::optional<std::string> changed;
    } cases[] = {
        {"untouched", {"t.o"}, {}, "-"},
        {"rewritten", {"t.o"}, {"t.o"}, "t.o"},
        {"created", {}, {"t.o"}, "t.o"},
        {"still_missing", {}, {"other.o"}, "-"},
        {"other_case_untouched", {"T.O"}, {}, "-"},
        {"other_case_created", {}, {"T.O"}, "T.O"},
        {"other_case_rewritten", {"T.O"}, {"T.O"}, "T.O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& f : c.before) dir.write(f, "old", utc(2000, 1, 1, 0, 0, 0));
        // Status-change times of the old files safely before the mark.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        DosFileMark mark = dos_mark_file(dir.file("t.o"));
        for (const auto& f : c.after) dir.write(f, "new");
        std::optional<std::string> changed = dos_changed_since(dir.file("t.o"), mark);
        EXPECT_EQ(changed.value_or("-"), *c.changed == "-" ? "-" : dir.file(*c.changed));
    }
}

TEST(DosLookup, RelativeNamesAndFilesCreatedLater) {
    TempDir dir;
    InDirectory here(dir.path());
    EXPECT_EQ(dos_lookup("TITLE.BSV"), std::nullopt);
    dir.write("title.bsv", "a");
    // The directory changed: a cached index must not hide the new file.
    EXPECT_EQ(dos_lookup("TITLE.BSV"), "title.bsv");
    dir.write("Other.Txt", "b");
    EXPECT_EQ(dos_lookup("OTHER.TXT"), "Other.Txt");
    EXPECT_EQ(dos_lookup(".\\other.txt"), "./Other.Txt");
    ASSERT_EQ(unlink("Other.Txt"), 0);
    EXPECT_EQ(dos_lookup("OTHER.TXT"), std::nullopt);
}

TEST(DosLookup, OldDirectoryIndexStillSeesChanges) {
    TempDir dir;
    dir.write("a.txt", "a");
    dir.set_mtime(".", utc(2000, 1, 1, 0, 0, 0));
    std::string d = dir.path();
    EXPECT_EQ(dos_lookup(d + "/B.TXT"), std::nullopt);  // index built and trusted
    dir.write("b.txt", "b");
    EXPECT_EQ(dos_lookup(d + "/B.TXT"), d + "/b.txt");
}

TEST(DosLookup, TrustedIndexAnswersAsTheDirectoryWould) {
    TempDir dir;
    dir.write("title.bsv", "a");
    dir.write("Makefile", "m");
    dir.write("MAKEFILE", "M");
    dir.mkdir("Screens");
    ASSERT_EQ(symlink("nowhere", dir.file("dangling.c").c_str()), 0);
    dir.set_mtime(".", utc(2000, 1, 1, 0, 0, 0));
    std::string d = dir.path();
    // clang-format off
    struct Case {
        std::string asked;
        std::optional<std::string> found;
    } cases[] = {
        {d + "/TITLE.BSV", d + "/title.bsv"}, {d + "/title.bsv", d + "/title.bsv"},
        {d + "/makefile.", d + "/MAKEFILE"},  {d + "/Makefile", d + "/Makefile"},
        {d + "/screens", d + "/Screens"},     {d + "/dangling.c", d + "/dangling.c"},
        {d + "/DANGLING.C", d + "/dangling.c"}, {d + "/.", d + "/."},
        {d + "/..", d + "/.."},               {d + "/missing", std::nullopt},
        {d + "/title.bsv/x", std::nullopt},
    };
    // clang-format on
    for (int round = 0; round < 2; ++round)  // the first builds the index, the second uses it
        for (const Case& c : cases) EXPECT_EQ(dos_lookup(c.asked), c.found) << c.asked << " round " << round;
    ASSERT_EQ(unlink(dir.file("title.bsv").c_str()), 0);
    EXPECT_EQ(dos_lookup(d + "/title.bsv"), std::nullopt);
    dir.set_mtime(".", utc(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(dos_lookup(d + "/Makefile"), d + "/Makefile");
    dir.write("title.bsv", "b");
    EXPECT_EQ(dos_lookup(d + "/title.bsv"), d + "/title.bsv");
}

// A stretch that changes nothing answers as of its read of a directory
// changed just now, while the directory's stat stays as it was; every lookup
// outside one reads such a directory again.
TEST(DosLookup, InAStretchThatChangesNothingOneLookStands) {
    TempDir dir;
    dir.write("a.txt", "a");
    const std::time_t just_now = std::time(nullptr);
    dir.set_mtime(".", just_now);  // too recent for the index to be trusted
    std::string d = dir.path();
    {
        DosNoWritesStretch stretch;
        EXPECT_EQ(dos_lookup(d + "/A.TXT"), d + "/a.txt");  // read in the stretch
        dir.write("b.txt", "b");                            // by someone else: the stretch itself changes nothing
        dir.set_mtime(".", just_now);                       // and the directory's stat as it was
        EXPECT_EQ(dos_lookup(d + "/B.TXT"), std::nullopt);
    }
    EXPECT_EQ(dos_lookup(d + "/B.TXT"), d + "/b.txt");
    dir.set_mtime(".", utc(2000, 1, 1, 0, 0, 1));
    EXPECT_EQ(dos_lookup(d + "/C.TXT"), std::nullopt);  // read again and trusted
    {
        DosNoWritesStretch stretch;
        dir.write("c.txt", "c");
        EXPECT_EQ(dos_lookup(d + "/C.TXT"), d + "/c.txt");  // the stretch's first look
    }
}

// Enough names that the index's tables grow and share slots: each name is
// found exactly, each DOS form gives its first name in byte order.
TEST(DosLookup, LargeDirectoryIndexFindsEveryNameAndForm) {
    TempDir dir;
    for (int i = 0; i < 300; ++i) {
        dir.write("f" + std::to_string(i) + ".c", "");
        if (i % 3 == 0) dir.write("F" + std::to_string(i) + ".C", "");
    }
    dir.set_mtime(".", utc(2000, 1, 1, 0, 0, 0));
    std::string d = dir.path() + "/";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            std::string n = std::to_string(i);
            EXPECT_EQ(dos_lookup(d + "f" + n + ".c"), d + "f" + n + ".c");
            EXPECT_EQ(dos_lookup(d + "F" + n + ".c"), d + (i % 3 == 0 ? "F" + n + ".C" : "f" + n + ".c"));
            EXPECT_EQ(dos_lookup(d + "g" + n + ".c"), std::nullopt);
        }
    }
}

TEST(DosCreatePath, ReplacesTheEntryFoundElseTheNameAsWritten) {
    TempDir dir;
    dir.write("title.ptx", "old");
    std::string d = dir.path();
    EXPECT_EQ(dos_create_path(d + "/TITLE.PTX"), d + "/title.ptx");
    EXPECT_EQ(dos_create_path(d + "\\NEW.PTX"), d + "/NEW.PTX");
}

TEST(DosFindFirst, AnyEntryWithAttributesTimeAndSize) {
    setenv("TZ", "UTC", 1);
    tzset();
    TempDir dir;
    dir.write("Prog.C", "12345", utc(1999, 12, 31, 23, 59, 59));
    dir.write(".hidden", "");
    dir.mkdir("lib");
    std::string d = dir.path();

    DosFileInfo info;
    ASSERT_TRUE(dos_find_first(d + "/PROG.C", info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(info.attribute & DOS_ATTR_DIRECTORY, 0);
    EXPECT_EQ(info.date, ((1999 - 1980) << 9) | (12 << 5) | 31);
    EXPECT_EQ(info.time, (23 << 11) | (59 << 5) | 29);

    ASSERT_TRUE(dos_find_first(d + "/LIB", info));
    EXPECT_NE(info.attribute & DOS_ATTR_DIRECTORY, 0);
    ASSERT_TRUE(dos_find_first(d + "/.hidden", info));
    EXPECT_NE(info.attribute & DOS_ATTR_HIDDEN, 0);
    EXPECT_FALSE(dos_find_first(d + "/nothing", info));
}

TEST(DosFindFirst, FollowsSymbolicLinks) {
    setenv("TZ", "UTC", 1);
    tzset();
    TempDir dir;
    dir.write("target.c", "abc", utc(2001, 2, 3, 4, 5, 6));
    ASSERT_EQ(symlink("target.c", dir.file("link.c").c_str()), 0);
    DosFileInfo info;
    ASSERT_TRUE(dos_find_first(dir.file("LINK.C"), info));
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(info.date, ((2001 - 1980) << 9) | (2 << 5) | 3);
    ASSERT_EQ(symlink("nowhere", dir.file("dangling.c").c_str()), 0);
    EXPECT_FALSE(dos_find_first(dir.file("dangling.c"), info));
}

TEST(DosTimeWords, ClampedTo1980Through2043) {
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        std::time_t t;
        std::uint16_t time, date;
    } cases[] = {
        {utc(1980, 1, 1, 0, 0, 0), 0, (1 << 5) | 1},
        {utc(1979, 12, 31, 23, 59, 59), 0, (1 << 5) | 1},
        {0, 0, (1 << 5) | 1},
        {-100000, 0, (1 << 5) | 1},
        {utc(2024, 6, 15, 13, 45, 31), (13 << 11) | (45 << 5) | 15, ((2024 - 1980) << 9) | (6 << 5) | 15},
        {utc(2043, 12, 31, 23, 59, 59), (23 << 11) | (59 << 5) | 29, (63 << 9) | (12 << 5) | 31},
        {utc(2044, 1, 1, 0, 0, 0), (23 << 11) | (59 << 5) | 29, (63 << 9) | (12 << 5) | 31},
        {utc(2100, 7, 1, 0, 0, 0), (23 << 11) | (59 << 5) | 29, (63 << 9) | (12 << 5) | 31},
    };
    for (const Case& c : cases) {
        std::uint16_t time = 1, date = 1;
        dos_time_words(c.t, time, date);
        EXPECT_EQ(time, c.time) << c.t;
        EXPECT_EQ(date, c.date) << c.t;
    }
    std::uint16_t time, date;
    dos_time_words(INT64_MAX, time, date);
    EXPECT_EQ(date, (63 << 9) | (12 << 5) | 31);
}

TEST(DosSearchDirectory, RegularFilesInByteOrderEachDosFormOnce) {
    setenv("TZ", "UTC", 1);
    tzset();
    TempDir dir;
    dir.write("main.c", "", utc(1990, 5, 6, 7, 8, 10));
    dir.write("Main.C", "", utc(1991, 1, 1, 0, 0, 0));  // before "main.c" in byte order
    dir.write("averylongname.cpp1", "");
    dir.write("title.ptx.bak", "");
    dir.write("Makefile", "");
    dir.write(".hidden", "");
    dir.write("with blank", "");
    dir.write(std::string("ctl\x01") + "x", "");
    dir.write("del\x7f", "");
    dir.write("notes.", "");
    dir.mkdir("subdir.c");
    ASSERT_EQ(symlink("Makefile", dir.file("link.mk").c_str()), 0);
    ASSERT_EQ(symlink("subdir.c", dir.file("dirlink").c_str()), 0);
    InDirectory here(dir.path());

    std::vector<DosDirEntry> entries = dos_search_directory();
    std::vector<std::string> names;
    for (const DosDirEntry& e : entries) names.push_back(entry_name(e));
    EXPECT_EQ(names, (std::vector<std::string>{"MAIN    |C  ", "MAKEFILE|   ", "LINK    |MK ", "NOTES   |   "}));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].date, ((1991 - 1980) << 9) | (1 << 5) | 1) << "the first in byte order wins";
}

TEST(DosSearchDirectory, ManyFilesInOnePass) {
    TempDir dir;
    for (int i = 399; i >= 0; --i) dir.write("f" + std::to_string(1000 + i) + ".c", "");
    InDirectory here(dir.path());
    std::vector<DosDirEntry> entries = dos_search_directory();
    ASSERT_EQ(entries.size(), 400u);
    EXPECT_EQ(entry_name(entries.front()), "F1000   |C  ");
    EXPECT_EQ(entry_name(entries.back()), "F1399   |C  ");
}

namespace {

// TZ set for one test, and put back after it.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) {
        const char* saved = std::getenv("TZ");
        saved_ = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// The directory search gives each file the words dos_time_words gives its time.
void expect_search_times_as_time_words(const std::vector<std::time_t>& times) {
    TempDir dir;
    for (std::size_t i = 0; i < times.size(); ++i) dir.write("t" + std::to_string(1000 + i) + ".c", "", times[i]);
    std::vector<DosDirEntry> entries;
    {
        InDirectory here(dir.path());
        entries = dos_search_directory();
    }
    ASSERT_EQ(entries.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::uint16_t time, date;
        dos_time_words(times[i], time, date);
        EXPECT_EQ(entries[i].time, time) << times[i];
        EXPECT_EQ(entries[i].date, date) << times[i];
    }
}

}  // namespace

TEST(DosSearchDirectory, TimesAsDosTimeWordsGivesThemAcrossZoneChanges) {
    // Changes at one minute past midnight, a half-hour offset, and times
    // near the clamps: the scan's times must be those of dos_time_words.
    ZoneForTest zone("NST3:30NDT,M3.2.0/0:01,M11.1.0/0:01");
    std::vector<std::time_t> times;
    for (std::time_t change : {utc(2010, 3, 14, 3, 31, 0), utc(2010, 11, 7, 2, 31, 0)})
        for (std::time_t t = change - 1200; t <= change + 1200; t += 37) times.push_back(t);
    for (std::time_t t : {utc(1980, 1, 1, 3, 29, 59), utc(1980, 1, 1, 3, 30, 0), utc(1979, 6, 1, 0, 0, 0),
                          utc(2044, 1, 1, 2, 29, 59), utc(2044, 1, 1, 2, 30, 0), std::time_t{0}})
        times.push_back(t);
    expect_search_times_as_time_words(times);
}

// Time stamps over sixty years, in no order, in a zone with summer time:
// the search's words are those of dos_time_words, whatever quarter hours
// and days the names bring in turn.
TEST(DosSearchDirectory, TimesInNoOrderAsDosTimeWordsGivesThem) {
    ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
    std::vector<std::time_t> times;
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 400; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Every fourth one a second or so from the one before, as files written together are.
        std::time_t t = i % 4 == 3 ? times.back() + static_cast<std::time_t>(x % 3)
                                   : utc(1975, 1, 1, 0, 0, 0) + static_cast<std::time_t>(x % (60ull * 366 * 86400));
        times.push_back(t);
    }
    expect_search_times_as_time_words(times);
}

TEST(DosSearchDirectory, ByteOrderOfLongAndHighBytedNames) {
    TempDir dir;
    std::vector<std::string> names = {"abcdefgh", "abcdefgh1",   "abcdefgh.c",
                                      "abcdefg",  "abcdefg\xff", "abcdefg\x80.x",
                                      "B",        "a",           "\xc3\xa9t\xc3\xa9.c"};
    for (const std::string& n : names) dir.write(n, "");
    std::vector<DosDirEntry> entries;
    {
        InDirectory here(dir.path());
        entries = dos_search_directory();
    }
    std::vector<std::string> got;
    for (const DosDirEntry& e : entries) got.push_back(entry_name(e));
    // Capitals before small letters, high bytes last; names of more than
    // 8 + 3 characters are not listed.
    EXPECT_EQ(got,
              (std::vector<std::string>{"B       |   ", "A       |   ", "ABCDEFG |   ", "ABCDEFGH|   ", "ABCDEFGH|C  ",
                                        "ABCDEFG\x80|X  ", "ABCDEFG\xff|   ", "\xc3\xa9T\xc3\xa9   |C  "}));
}
