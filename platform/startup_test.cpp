/*
 * Checks the matching of a command entry on its own, then the whole startup path over a made-up
 * environment. The first test calls command_entry_arguments directly with a table of texts and
 * program names. The others go through start_with, which swaps environ, runs startup_arguments and
 * returns copies of both the arguments and the environment left behind. environ is shared by the
 * whole process, so each run has to put it back.
 */
#include "platform/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern char** environ;

using Words = std::vector<std::string>;

// "scrpacker" only starts with the wanted name, so that case proves that the whole key is compared
// and not a prefix.
TEST(CommandEntry, BelongsWhenTheFirstWordNamesTheProgram) {
    struct Case {
        const char* text;
        const char* argv0;
        std::optional<Words> words;
    } cases[] = {
        {"scrpack title", "scrpack", Words{"scrpack", "title"}},
        {"SCRPACK.EXE  title\tx", "/build/bin/scrpack", Words{"SCRPACK.EXE", "title", "x"}},
        {"  @-scrpack title", "scrpack", Words{"scrpack", "title"}},
        {"c:\\tools\\ScrPack.com a", "./SCRPACK", Words{"c:\\tools\\ScrPack.com", "a"}},
        {"bin/scrpack", "scrpack.exe", Words{"bin/scrpack"}},
        {"other x", "scrpack", std::nullopt},
        {"scrpacker x", "scrpack", std::nullopt},
        {"", "scrpack", std::nullopt},
        {"   ", "scrpack", std::nullopt},
        {"scrpack", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(command_entry_arguments(c.text, c.argv0), c.words) << c.text;
}

namespace {

// Runs startup_arguments over a chosen environment and gives back what it
// left in environ.
struct StartupResult {
    Words args;
    Words env;
};

// The word lists are taken by value because environ and argv need writable strings that outlive
// the call. environ may afterwards point at startup_arguments' own array, whose pointers still
// lead into env_words; the entries are therefore copied out and the saved environ restored before
// these strings die.
StartupResult start_with(Words argv_words, Words env_words) {
    char** saved = environ;
    std::vector<char*> env;
    for (auto& e : env_words) env.push_back(e.data());
    env.push_back(nullptr);
    environ = env.data();
    std::vector<char*> argv;
    for (auto& a : argv_words) argv.push_back(a.data());
    argv.push_back(nullptr);

    StartupResult result;
    result.args = startup_arguments(static_cast<int>(argv_words.size()), argv.data());
    for (char** e = environ; *e; ++e) result.env.emplace_back(*e);
    environ = saved;
    return result;
}

}  // namespace

TEST(StartupArguments, OwnEntryReplacesArgvAndCutsTheEnvironment) {
    StartupResult r = start_with({"/x/scrpack", "ignored"}, {"PATH=/bin", "=scrpack title", "AFTER=1"});
    EXPECT_EQ(r.args, (Words{"scrpack", "title"}));
    EXPECT_EQ(r.env, (Words{"PATH=/bin"}));
}

TEST(StartupArguments, WithoutAnEntryArgvIsUsedAndTheEnvironmentKept) {
    StartupResult r = start_with({"scrpack", "a", "b c"}, {"PATH=/bin", "HOME=/tmp"});
    EXPECT_EQ(r.args, (Words{"scrpack", "a", "b c"}));
    EXPECT_EQ(r.env, (Words{"PATH=/bin", "HOME=/tmp"}));
}

TEST(StartupArguments, StaleEntryIsIgnoredAndNotPassedOn) {
    // "=other x" is dropped and the scan goes on, so B=2 is kept. "=scrpack t" is then taken and
    // ends the scan, which is why C=3 is missing.
    StartupResult r = start_with({"scrpack", "mine"}, {"A=1", "=other x", "B=2", "=scrpack t", "C=3"});
    EXPECT_EQ(r.args, (Words{"scrpack", "t"}));
    EXPECT_EQ(r.env, (Words{"A=1", "B=2"}));

    r = start_with({"scrpack", "mine"}, {"A=1", "=other x", "B=2"});
    EXPECT_EQ(r.args, (Words{"scrpack", "mine"}));
    EXPECT_EQ(r.env, (Words{"A=1", "B=2"}));
}

TEST(StartupArguments, NoArgvAtAll) {
    // With argc 0 the program name is "", whose key is empty, so the entry is refused. It is still
    // removed from the environment, and the argv loop adds nothing.
    StartupResult r = start_with({}, {"=scrpack t"});
    EXPECT_TRUE(r.args.empty());
    EXPECT_TRUE(r.env.empty());
}
