#include "platform/dos_path.h"

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/ascii.h"

TEST(DosPath, SeparatorsEndTheDriveAndDirectoryPart) {
    struct Case {
        std::string_view path;
        std::string_view directory;
        bool ends_in_separator;
    } cases[] = {
        {"", "", false},
        {"main.c", "", false},
        {"src\\main.c", "src\\", false},
        {"../bin/cc", "../bin/", false},
        {"c:x.c", "c:", false},
        {"c:\\a/b\\x.y.z", "c:\\a/b\\", false},
        {"src\\", "src\\", true},
        {"a:", "a:", true},
        {"/", "/", true},
        {"..", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_directory_part(c.path), c.directory) << c.path;
        EXPECT_EQ(dos_name_start(c.path), c.directory.size()) << c.path;
        EXPECT_EQ(std::string(dos_directory_part(c.path)) + std::string(dos_name_part(c.path)), c.path);
        EXPECT_EQ(dos_ends_in_separator(c.path), c.ends_in_separator) << c.path;
        EXPECT_EQ(dos_has_separator(c.path), !c.directory.empty()) << c.path;
    }
    for (int byte = 0; byte < 256; ++byte) {
        char c = static_cast<char>(byte);
        EXPECT_EQ(dos_is_separator(c), c == '/' || c == '\\' || c == ':') << byte;
    }
}

TEST(DosPath, NameFieldsSplitAtTheFirstDotAndCut) {
    struct Case {
        std::string_view name;
        std::string_view base, ext;              // dos_name_fields
        std::string_view entry_base, entry_ext;  // dos_entry_fields
    } cases[] = {
        {"Main.C", "Main", "C", "Main", "C"},
        {"averylongname.cpp1", "averylon", "cpp", "averylon", "cpp"},
        {"a.b.c", "a", "b.c", "a", "b.c"},
        {"readme.", "readme", "", "readme", ""},
        {"README", "README", "", "README", ""},
        {".profile", "", "pro", "", "pro"},
        {"..", "", ".", "..", ""},
        {".", "", "", ".", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        DosNameFields f = dos_name_fields(c.name);
        EXPECT_EQ(f.base, c.base) << c.name;
        EXPECT_EQ(f.ext, c.ext) << c.name;
        DosNameFields e = dos_entry_fields(c.name);
        EXPECT_EQ(e.base, c.entry_base) << c.name;
        EXPECT_EQ(e.ext, c.entry_ext) << c.name;
    }
    char base[8], ext[3];
    dos_put_fields("Main.Cpp1", base, ext, ASCII_UPPER);
    EXPECT_EQ(std::string(base, 8) + std::string(ext, 3), "MAIN    CPP");
    dos_put_fields("averylongname.\xC4x", base, ext, ASCII_LOWER);
    EXPECT_EQ(std::string(base, 8) + std::string(ext, 3), "averylon\xC4x ");
}

// The hash reads the 11 bytes and only them: a change of any one changes it
// for these names, and what lies behind them does not.
TEST(DosPath, FieldsHashReadsElevenBytes) {
    const char* names[] = {"MAIN    C  x", "S0001   O  y", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFFz"};
    for (const char* name : names) {
        std::string key(name);
        std::uint32_t hash = dos_fields_hash(key.data());
        std::string other_tail = key.substr(0, 11) + "#";
        EXPECT_EQ(dos_fields_hash(other_tail.data()), hash);
        std::set<std::uint32_t> seen{hash};
        for (int i = 0; i < 11; ++i) {
            std::string changed = key;
            changed[i] = static_cast<char>(changed[i] ^ 0x20);
            EXPECT_TRUE(seen.insert(dos_fields_hash(changed.data())).second) << name << " byte " << i;
        }
    }
}

TEST(DosForm, SplitsAtFirstDotAndCutsTo8Plus3) {
    struct Case {
        const char* name;
        const char* form;
    } cases[] = {
        {"Main.C", "main.c"},       {"averylongname.cpp1", "averylon.cpp"},
        {"README", "readme"},       {"makefile.", "makefile"},
        {"TITLE.BSV", "title.bsv"}, {"a.b.c", "a.b.c"},
        {".profile", ".pro"},       {"Ünï.X", "Ünï.x"},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_form(c.name), c.form) << c.name;
}

TEST(DosHasShape, OnlyNamesThatCouldBeDosNames) {
    // clang-format off
    struct Case {
        const char* name;
        bool shaped;
    } cases[] = {
        {"a", true},           {"MAKEFILE", true},      {"Main.C", true},       {"notes.", true},
        {"12345678.123", true}, {"\xc3\xa9t\xc3\xa9.c", true}, {"title.ptx.bak", false}, {"cc.exe.orig", false},
        {"CMakeLists.txt", false}, {"abcdefghi", false}, {"abc.defg", false},   {".profile", false},
        {"", false},           {".", false},            {"with blank", false}, {"ctl\x01", false},
        {"del\x7f", false},    {"a..", false},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(dos_has_shape(c.name), c.shaped) << c.name;
}
