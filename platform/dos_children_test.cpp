#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/run.h"

using testing_support::TempDir;

namespace {

std::vector<std::string> sh(const std::string& script) { return {"sh", "-c", script}; }

int start_sh(const std::string& script, const DosChildHandles& handles = {}) {
    return dos_start("/bin/sh", sh(script), {"PATH=/usr/bin:/bin"}, handles);
}

// Every running program, by id, as dos_wait_any gives them back.
std::map<int, DosEnded> wait_all() {
    std::map<int, DosEnded> all;
    DosEnded ended;
    while (dos_wait_any(ended)) all[ended.id] = ended;
    return all;
}

std::string* copied_into = nullptr;
bool copy_piece(std::string_view bytes) {
    copied_into->append(bytes);
    return true;
}

// What a spool has taken since the last look.
std::string new_in(DosSpool& spool) {
    std::string text;
    copied_into = &text;
    EXPECT_TRUE(spool.copy_new(copy_piece));
    return text;
}

// A program's two spools, one for each of its outputs.
struct Spools {
    DosSpool out, err;
    Spools() {
        EXPECT_TRUE(out.open());
        EXPECT_TRUE(err.open());
    }
    DosChildHandles handles(int input = DOS_INHERIT) const { return {input, out.write_handle(), err.write_handle()}; }
};

}  // namespace

TEST(DosChildren, ProgramsRunSideBySideAndComeBackWithTheirOutput) {
    TempDir dir;
    // Each waits until the other has started, so both end only when they
    // run at the same time (a serial start would leave the first to time out).
    const std::string a = dir.file("a"), b = dir.file("b");
    auto rendezvous = [](const std::string& mine, const std::string& other) {
        return ": >" + mine + "; i=0; while [ ! -e " + other +
               " ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done; [ -e " + other + " ]";
    };
    Spools first_spools, second_spools, third_spools;
    int first =
        start_sh(rendezvous(a, b) + " && echo first out && echo first err >&2 && exit 3", first_spools.handles());
    int second = start_sh(rendezvous(b, a) + " && echo second && kill -TERM $$", second_spools.handles());
    int third = start_sh("exit 0", third_spools.handles());
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(third, 0);
    EXPECT_EQ(dos_running(), 3);

    std::map<int, DosEnded> all = wait_all();
    EXPECT_EQ(dos_running(), 0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[first].return_word, 3);
    EXPECT_EQ(new_in(first_spools.out), "first out\n");
    EXPECT_EQ(new_in(first_spools.err), "first err\n");
    EXPECT_EQ(all[second].return_word, 0x200 + SIGTERM);
    EXPECT_EQ(new_in(second_spools.out), "second\n");
    EXPECT_EQ(all[third].return_word, 0);
    EXPECT_EQ(new_in(third_spools.out), "");
    EXPECT_EQ(new_in(third_spools.err), "");

    DosEnded none;
    EXPECT_FALSE(dos_wait_any(none));
}

TEST(DosChildren, OwnHandlesAndOneSpoolForOutputAndError) {
    TempDir dir;
    dir.write("in.txt", "from the file\n");
    int input = dos_open_read(dir.file("IN.TXT"));
    int output = dos_create(dir.file("out.txt"));
    ASSERT_GE(input, 0);
    ASSERT_GE(output, 0);
    DosSpool redirected_error;
    ASSERT_TRUE(redirected_error.open());
    int redirected = start_sh("cat; echo to error >&2", {input, output, redirected_error.write_handle()});
    dos_close(input);
    dos_close(output);
    DosSpool both;
    ASSERT_TRUE(both.open());
    int merged =
        start_sh("echo a; echo b >&2; echo c; echo d >&2", {DOS_INHERIT, both.write_handle(), both.write_handle()});
    // The handles given are the program's standard ones, and no others:
    // neither a spool's handle for reading nor the input handle.
    int input_again = dos_open_read(dir.file("in.txt"));
    Spools listing_spools;
    int listing = start_sh("ls /proc/$$/fd; :", listing_spools.handles(input_again));
    dos_close(input_again);
    ASSERT_GT(redirected, 0);
    ASSERT_GT(merged, 0);
    ASSERT_GT(listing, 0);

    std::map<int, DosEnded> all = wait_all();
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(dir.read("out.txt"), "from the file\n");
    EXPECT_EQ(new_in(redirected_error), "to error\n");
    EXPECT_EQ(new_in(both), "a\nb\nc\nd\n");
    const std::string fds = "\n" + new_in(listing_spools.out);
    EXPECT_NE(fds.find("\n0\n"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("\n" + std::to_string(input_again) + "\n"), std::string::npos) << fds;
}

// A spool takes this process's own text and what programs write, in the
// order written, and gives each byte once.
TEST(DosChildren, SpoolKeepsTheOrderOfWritersAndGivesNewBytesOnce) {
    DosSpool spool;
    ASSERT_TRUE(spool.open());
    EXPECT_EQ(spool.handles_held(), 2);
    EXPECT_TRUE(spool.write("make: "));
    int id = start_sh("echo program", {DOS_INHERIT, spool.write_handle(), DOS_INHERIT});
    ASSERT_GT(id, 0);
    DosEnded ended;
    ASSERT_TRUE(dos_wait_any(ended));
    EXPECT_EQ(new_in(spool), "make: program\n");
    EXPECT_TRUE(spool.write("after\n"));
    spool.end_writing();
    EXPECT_EQ(spool.handles_held(), 1);
    EXPECT_EQ(spool.write_handle(), -1);
    EXPECT_FALSE(spool.write("lost\n"));
    EXPECT_EQ(new_in(spool), "after\n");
    EXPECT_EQ(new_in(spool), "");
    EXPECT_FALSE(spool.written_by_others());
    spool.close();
    EXPECT_FALSE(spool.is_open());
}

// Spools take output far beyond a pipe's size from several programs at
// once, whole, with nobody reading while they run.
TEST(DosChildren, LargeOutputFromSeveralAtOnce) {
    std::vector<int> ids;
    std::vector<Spools> spools(4);
    for (int i = 0; i < 4; ++i)
        ids.push_back(start_sh("i=0; while [ $i -lt 20000 ]; do echo line $i; echo err $i >&2; i=$((i+1)); done",
                               spools[static_cast<std::size_t>(i)].handles()));
    std::string expected_out, expected_err;
    for (int i = 0; i < 20000; ++i) {
        expected_out += "line " + std::to_string(i) + "\n";
        expected_err += "err " + std::to_string(i) + "\n";
    }
    std::map<int, DosEnded> all = wait_all();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(all[ids[i]].return_word, 0);
        EXPECT_EQ(new_in(spools[i].out), expected_out);
        EXPECT_EQ(new_in(spools[i].err), expected_err);
    }
}

// A program's end is its own, not that of what it left running with its
// output: the wait does not hang on a background process that holds the
// spool, the spool tells that one still writes to it, and what that one
// writes later is there.
TEST(DosChildren, EndIsTheProgramsNotItsOutput) {
    TempDir dir;
    const std::string go = dir.file("go");
    DosSpool spool;
    ASSERT_TRUE(spool.open());
    // The loop also ends when the directory goes, which may happen before
    // it has seen "go": nothing is left running after the test.
    int id = start_sh(
        "(while [ ! -e " + go + " ] && [ -d " + dir.path() + " ]; do sleep 0.01; done; echo late) & echo started",
        {DOS_INHERIT, spool.write_handle(), DOS_INHERIT});
    ASSERT_GT(id, 0);
    DosEnded ended;
    ASSERT_TRUE(dos_wait_any(ended));
    EXPECT_EQ(ended.id, id);
    spool.end_writing();
    EXPECT_EQ(new_in(spool), "started\n");
    EXPECT_TRUE(spool.written_by_others());
    dir.write("go", "");
    for (int i = 0; i < 2000 && spool.written_by_others(); ++i) usleep(10000);
    EXPECT_FALSE(spool.written_by_others());
    EXPECT_EQ(new_in(spool), "late\n");
}

TEST(DosChildren, RefusalsAndScriptsWithoutInterpreterLine) {
    TempDir dir;
    dir.write("plain", "echo not executable\n");
    dir.write_executable("Script", "echo script \"$1\"\n");
    EXPECT_EQ(dos_start(dir.file("missing"), {"missing"}, {}, {}), -1);
    EXPECT_EQ(dos_start(dir.file("plain"), {"plain"}, {}, {}), -1);
    EXPECT_EQ(dos_running(), 0);
    Spools spools;
    int id = dos_start(dir.file("SCRIPT"), {"script", "a b"}, {}, spools.handles());
    ASSERT_GT(id, 0);
    DosEnded ended;
    ASSERT_TRUE(dos_wait_any(ended));
    EXPECT_EQ(new_in(spools.out), "script a b\n");
}

// With as many programs started as may run side by side, one more is
// refused, and a program started and waited for still runs.
TEST(DosChildren, FullListLeavesRoomForAProgramWaitedFor) {
    int link[2];
    ASSERT_EQ(pipe2(link, O_CLOEXEC), 0);
    std::vector<int> ids;
    for (int i = 0; i < DOS_MAX_CHILDREN; ++i) ids.push_back(start_sh("read line; exit 2", {link[0]}));
    for (int id : ids) ASSERT_GT(id, 0);
    EXPECT_EQ(dos_running(), DOS_MAX_CHILDREN);
    errno = 0;
    EXPECT_EQ(start_sh("exit 0"), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(dos_exec("/bin/sh", sh("exit 5"), {}), 5);
    EXPECT_EQ(dos_running(), DOS_MAX_CHILDREN);
    // The end of their input ends them all.
    close(link[0]);
    close(link[1]);
    std::map<int, DosEnded> all = wait_all();
    EXPECT_EQ(all.size(), ids.size());
    for (int id : ids) EXPECT_EQ(all[id].return_word, 2) << id;
    EXPECT_EQ(dos_running(), 0);
}

TEST(DosChildren, SameFileAndProcessors) {
    TempDir dir;
    int a = dos_create(dir.file("a")), b = dos_open_write(dir.file("a")), c = dos_create(dir.file("c"));
    EXPECT_TRUE(dos_same_file(a, b));
    EXPECT_FALSE(dos_same_file(a, c));
    EXPECT_FALSE(dos_same_file(a, -1));
    dos_close(a);
    dos_close(b);
    dos_close(c);
    EXPECT_GE(dos_processor_count(), 1);
}

// Signal dispositions change here, so each case runs in a fresh copy of the
// test program.
class DosChildSignals : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

int signals_while_running(const TempDir& dir) {
    dos_catch_break();
    dos_pass_ending_signals();
    auto waiting = [&](const char* ready) {
        return "trap 'exit 9' TERM; : >" + dir.file(ready) +
               "; i=0; while [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done";
    };
    int a = start_sh(waiting("a")), b = start_sh(waiting("b"));
    if (a <= 0 || b <= 0) return 1;
    for (int i = 0; i < 3000 && !(dir.exists("a") && dir.exists("b")); ++i) usleep(10000);
    // A break for this process alone is not its own while programs run.
    raise(SIGINT);
    // SIGTERM goes on to every running program and is kept.
    raise(SIGTERM);
    std::map<int, DosEnded> all = wait_all();
    if (all[a].return_word != 9 || all[b].return_word != 9) return 3;
    if (dos_ending_signal() != SIGTERM) return 4;
    dos_end_by_signal(SIGTERM);
}

TEST_F(DosChildSignals, BreakIsTheProgramsAndTerminationIsPassedOn) {
    TempDir dir;
    EXPECT_EXIT(std::_Exit(signals_while_running(dir)), ::testing::KilledBySignal(SIGTERM), "");
}

// A hangup ignored on entry (nohup) stays ignored, for the programs too.
TEST_F(DosChildSignals, IgnoredOnEntryStaysIgnored) {
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            dos_pass_ending_signals();
            int id = start_sh("kill -HUP $$; exit 4");
            DosEnded ended;
            std::_Exit(id > 0 && dos_wait_any(ended) && ended.return_word == 4 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
