#include "make/scan.h"

#include <cstdio>

#include "make/dos.h"
#include "make/ends_as_main.h"
#include "make/items_test.h"

using ScanDirectory = OnFakeDos;

TEST_F(ScanDirectory, EntersOrdinaryFilesInLowerCaseWithoutBak) {
    dir.write("MAIN.C", "", 1000000000);
    dir.write("MAIN.OBJ", "");
    dir.write("MAIN.BAK", "");
    dir.write("README", "");
    dir.write("\xC1X.C", "");
    dir.mkdir("SUB");
    scan_directory();

    EXPECT_EQ(item_count(), 4);
    Item key{};
    name_to_key(key, "main.c");
    Item* main_c = find_item(key);
    ASSERT_NE(main_c, nullptr);
    EXPECT_EQ(key_text(*main_c), "|main    c  ");
    EXPECT_EQ(main_c->state, ITEM_PRESENT);
    EXPECT_EQ(main_c->dir, empty_prefix);
    std::uint16_t time, date;
    dos_time_words(1000000000, time, date);
    EXPECT_EQ(main_c->time, time);
    EXPECT_EQ(main_c->date, date);

    for (const char* name : {"main.obj", "readme", "ax.c"}) {
        name_to_key(key, name);
        EXPECT_NE(find_item(key), nullptr) << name;
    }
    for (const char* name : {"main.bak", "sub"}) {
        name_to_key(key, name);
        EXPECT_EQ(find_item(key), nullptr) << name;
    }
    // Named by a makefile, the BAK file is an item with its own time.
    EXPECT_EQ(named("main.bak")->state, ITEM_PRESENT);
}

TEST_F(ScanDirectory, FillsTheTableExactlyAndStopsBeyond) {
    for (int i = 0; i < ITEM_TABLE_SIZE; ++i) dir.write("f" + std::to_string(i) + ".c", "");
    dir.write("old.bak", "");
    scan_directory();
    EXPECT_EQ(item_count(), ITEM_TABLE_SIZE);

    dir.write("one.mor", "");
    EXPECT_EXIT(ends_as_main([&] { scan_directory(); }), ::testing::ExitedWithCode(10),
                "FATAL error in make: Directory table overflow!");
}

// Two files that clear to one item name are both entered; the one scanned
// later (byte order: 0xC1 comes after 'a') is the one a lookup finds, and
// it stays found when more items join the table.
TEST_F(ScanDirectory, OfTwoNamesClearedAlikeTheLaterIsFound) {
    dir.write("abc.c", "", 1000000000);
    dir.write(
        "\xC1"
        "bc.c",
        "", 1200000000);
    dir.write("other.c", "", 1100000000);
    scan_directory();
    EXPECT_EQ(item_count(), 3);
    std::uint16_t time, date;
    dos_time_words(1200000000, time, date);
    for (int round = 0; round < 2; ++round) {
        Item key{};
        name_to_key(key, "abc.c");
        Item* found = find_item(key);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->time, time) << "round " << round;
        EXPECT_EQ(found->date, date) << "round " << round;
        EXPECT_EQ(named("ABC.C"), found);
        for (int i = 0; i < 200; ++i) named(("n" + std::to_string(i) + ".obj").c_str());
    }
    EXPECT_EQ(item_count(), 203);
}
