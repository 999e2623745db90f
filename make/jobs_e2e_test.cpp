// make -j end to end: random projects built serially and with -j N must give
// the same log, status and files; what the commands log of their own starts
// and ends shows the order and the concurrency.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/terminal.h"

namespace {

using testing_support::GroupRun;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr std::time_t OLD = 1600000000;

// `step TARGET K SECONDS [fail]` logs its start and end with their times,
// writes a line to standard output and one to standard error, sleeps,
// appends "TARGET K" to TARGET and fails when asked to.
std::string step_script(const std::string& log) {
    // clang-format off
    return "#!/bin/sh\n"
           "echo \"start $1 $2 $(/bin/date +%s%N)\" >>" + log + "\n"
           "echo \"out $1 $2\"\n"
           "/bin/sleep \"$3\"\n"
           "echo \"err $1 $2\" >&2\n"
           "echo \"$1 $2\" >>\"$1\"\n"
           "echo \"end $1 $2 $(/bin/date +%s%N)\" >>" + log + "\n"
           "[ \"$4\" != fail ]\n";
    // clang-format on
}

// A command line's own record: "TARGET K", and when it started and ended.
struct Span {
    long long start = -1;
    long long end = -1;
};

// A project: its makefile, the files present before the run, what make is
// asked, and for each target what it depends on, directly or not.
struct Project {
    std::string makefile;
    std::vector<std::pair<std::string, std::time_t>> files;
    std::vector<std::string> args;
    std::map<std::string, std::set<std::string>> below;
};

// What a run leaves behind.
struct Outcome {
    RunResult result;
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    std::vector<std::string> starts;                         // "TARGET K" in the order logged
    std::map<std::string, Span> spans;
};

Outcome build(const Project& project, const std::vector<std::string>& extra_args) {
    TempDir work, tools;
    const std::string log = tools.file("log");
    tools.write_executable("bin/step", step_script(log));
    work.write("makefile", project.makefile, OLD);
    for (const auto& [name, mtime] : project.files) work.write(name, "", mtime);

    RunOptions options;
    options.cwd = work.path();
    options.env = {"PATH=" + tools.file("bin") + ":/usr/bin:/bin", "HOME=/tmp", "LANG=C"};
    std::vector<std::string> args = extra_args;
    args.insert(args.end(), project.args.begin(), project.args.end());
    Outcome outcome;
    outcome.result = testing_support::run(testing_support::bin_path("make"), args, options, "make");
    for (const std::string& name : work.files()) outcome.files.emplace_back(name, work.read(name));

    std::istringstream lines(tools.exists("log") ? tools.read("log") : "");
    std::string kind, target, k;
    long long when;
    while (lines >> kind >> target >> k >> when) {
        Span& span = outcome.spans[target + " " + k];
        if (kind == "start") {
            span.start = when;
            outcome.starts.push_back(target + " " + k);
        } else {
            span.end = when;
        }
    }
    return outcome;
}

// The lines the serial walk runs, in its order, from make -n's listing.
std::vector<std::string> serial_order(const Project& project) {
    Outcome listing = build(project, {"-n"});
    std::vector<std::string> order;
    std::istringstream lines(listing.result.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string program, target, k;
        if (words >> program >> target >> k && program.find("step") != std::string::npos)
            order.push_back(target + " " + k);
    }
    return order;
}

const char* const SLEEPS[] = {"0", "0", "0.01", "0.02"};

// Targets t01.x ... depend on later targets and on sources; each is missing,
// older than the sources or up to date, and has up to four lines of
// several kinds. Now and then two targets share a rule line and its lines.
// With a failure, one line of a missing target fails without "-".
Project random_project(std::mt19937& random, bool with_failure) {
    auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
    const int count = 5 + pick(10);
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back((i < 10 ? "t0" : "t") + std::to_string(i) + ".x");
    const std::vector<std::string> sources = {"s1.in", "s2.in", "s3.in"};

    Project project;
    for (const std::string& source : sources) project.files.emplace_back(source, OLD);
    std::map<std::string, std::set<std::string>> direct;
    std::vector<int> failable;
    std::vector<std::size_t> rule_at(static_cast<std::size_t>(count));
    for (int i = 0; i < count;) {
        // One rule line for targets i .. i + width - 1.
        int width = (i + 1 < count && pick(5) == 0) ? 2 : 1;
        std::string targets, deps;
        for (int t = i; t < i + width; ++t) targets += (t > i ? " " : "") + names[static_cast<std::size_t>(t)];
        std::set<std::string> on;
        for (int j = i + width; j < count; ++j)
            if (pick(3) == 0) on.insert(names[static_cast<std::size_t>(j)]);
        if (pick(2) == 0) on.insert(sources[static_cast<std::size_t>(pick(3))]);
        for (const std::string& d : on) deps += " " + d;

        std::string text;
        const int lines = pick(5) == 0 ? 0 : 1 + pick(4);
        for (int k = 1; k <= lines; ++k) {
            std::string sleep = SLEEPS[pick(4)];
            std::string n = std::to_string(k);
            switch (pick(7)) {
            case 0:
                text += "\t@step $@ " + n + " " + sleep + "\n";
                break;
            case 1:
                text += "\t-step $@ " + n + " " + sleep + " fail\n";
                break;
            case 2:
                text += "\tstep $@ " + n + " " + sleep + " >$*.log\n";
                break;
            case 3:
                text += "\techo $@ " + n + "\n";
                break;
            case 4:
                text += "\tstep $@ " + n + " " + sleep + " $(UNDEFINED)\n";
                break;
            default:
                text += "\tstep $@ " + n + " " + sleep + "\n";
                break;
            }
        }
        for (int t = i; t < i + width; ++t) rule_at[static_cast<std::size_t>(t)] = project.makefile.size();
        project.makefile += targets + ":" + deps + "\n" + text;

        for (int t = i; t < i + width; ++t) {
            const std::string& name = names[static_cast<std::size_t>(t)];
            direct[name] = on;
            switch (pick(3)) {
            case 0:
                if (lines > 0) failable.push_back(t);
                break;  // missing
            case 1:
                project.files.emplace_back(name, OLD - 100);
                break;
            default:
                project.files.emplace_back(name, OLD + 10 * (count - t));
                break;
            }
        }
        i += width;
    }
    for (const std::string& name : names) {
        std::set<std::string> all, todo = direct[name];
        while (!todo.empty()) {
            std::string d = *todo.begin();
            todo.erase(todo.begin());
            if (all.insert(d).second) todo.insert(direct[d].begin(), direct[d].end());
        }
        project.below[name] = all;
    }
    if (pick(4) == 0) project.args.push_back("-a");
    std::set<std::string> reached;
    for (int r = pick(2) == 0 ? 0 : 1 + pick(3); r > 0; --r) {
        const std::string& name = names[static_cast<std::size_t>(pick(count))];
        project.args.push_back(name);
        reached.insert(name);
        reached.insert(project.below[name].begin(), project.below[name].end());
    }
    if (reached.empty()) {
        reached.insert(names[0]);
        reached.insert(project.below[names[0]].begin(), project.below[names[0]].end());
    }
    // The failing line is in a missing target the walk reaches.
    std::erase_if(failable, [&](int t) { return reached.count(names[static_cast<std::size_t>(t)]) == 0; });
    if (with_failure && !failable.empty()) {
        // Its first line fails.
        std::size_t rule = rule_at[static_cast<std::size_t>(failable[random() % failable.size()])];
        std::size_t line = project.makefile.find("\n\t", rule) + 2;
        std::size_t end = project.makefile.find('\n', line);
        project.makefile.replace(line, end - line, "step $@ 1 0.01 fail");
    }
    return project;
}

// What every -j run must show in the commands' own records: no more than
// slots lines at once; a target's lines one after another; a target's lines
// only after every line of what it depends on has ended; of each target's
// lines the first ones ran; and every line that the serial run ran (serial:
// "TARGET K" in its order) ran too.
void check_spans(const Project& project, const Outcome& run, int slots, const std::vector<std::string>& order,
                 const std::vector<std::string>& serial) {
    std::vector<std::pair<long long, int>> events;
    for (const auto& [line, span] : run.spans) {
        ASSERT_GE(span.start, 0) << line;
        ASSERT_GE(span.end, span.start) << line;
        events.push_back({span.start, 1});
        events.push_back({span.end, -1});
    }
    std::sort(events.begin(), events.end());
    int at_once = 0;
    for (const auto& [when, change] : events) {
        at_once += change;
        EXPECT_LE(at_once, slots);
    }

    for (const auto& [line, span] : run.spans) {
        std::string target = line.substr(0, line.find(' '));
        int k = std::stoi(line.substr(line.find(' ') + 1));
        for (const auto& [other, other_span] : run.spans) {
            std::string other_target = other.substr(0, other.find(' '));
            int other_k = std::stoi(other.substr(other.find(' ') + 1));
            bool before = project.below.at(target).count(other_target) > 0 || (other_target == target && other_k < k);
            if (before) {
                EXPECT_LT(other_span.end, span.start) << other << " before " << line;
            }
        }
    }

    std::set<std::string> started(run.starts.begin(), run.starts.end());
    std::map<std::string, bool> later_not_started;  // by target: a line of it did not start
    for (const std::string& line : order) {
        const std::string target = line.substr(0, line.find(' '));
        if (started.count(line) != 0)
            EXPECT_FALSE(later_not_started[target]) << line << " ran after an earlier line of its target did not";
        else
            later_not_started[target] = true;
    }
    for (const std::string& line : serial) EXPECT_EQ(started.count(line), 1u) << line << " ran in the serial run";
    for (const std::string& line : started)
        EXPECT_NE(std::find(order.begin(), order.end(), line), order.end()) << line << " is no line of the run";
}

class RandomProjects : public ::testing::TestWithParam<int> {};

// Without a failing line, every -j run gives the serial run's log, status
// and files, byte for byte.
TEST_P(RandomProjects, GiveTheSerialRunsLogStatusAndFiles) {
    std::mt19937 random(static_cast<unsigned>(1000 + GetParam()));
    for (int round = 0; round < 2; ++round) {
        Project project = random_project(random, false);
        SCOPED_TRACE(project.makefile);
        const std::vector<std::string> order = serial_order(project);
        const Outcome serial = build(project, {});
        EXPECT_EQ(serial.starts, order);
        for (int slots : {1, 2, 4, 8}) {
            SCOPED_TRACE("-j" + std::to_string(slots));
            const Outcome jobs = build(project, slots == 2 ? std::vector<std::string>{"-j", "2"}
                                                           : std::vector<std::string>{"-j" + std::to_string(slots)});
            EXPECT_EQ(jobs.result.out, serial.result.out);
            EXPECT_EQ(jobs.result.err, serial.result.err);
            EXPECT_EQ(jobs.result.status, serial.result.status);
            EXPECT_EQ(jobs.files, serial.files);
            check_spans(project, jobs, slots, order, serial.starts);
        }
    }
}

// With a failing line: the serial run's status; everything the serial run
// wrote comes first, unchanged (what ran before the failure is complete);
// the lines that ran are the first ones of the serial order.
TEST_P(RandomProjects, WithAFailureGiveTheSerialRunsStatus) {
    std::mt19937 random(static_cast<unsigned>(2000 + GetParam()));
    for (int round = 0; round < 2; ++round) {
        Project project = random_project(random, true);
        SCOPED_TRACE(project.makefile);
        const std::vector<std::string> order = serial_order(project);
        const Outcome serial = build(project, {});
        for (int slots : {2, 4, 8}) {
            SCOPED_TRACE("-j" + std::to_string(slots));
            const Outcome jobs = build(project, {"-j" + std::to_string(slots)});
            EXPECT_EQ(jobs.result.status, serial.result.status);
            EXPECT_EQ(jobs.result.out.substr(0, serial.result.out.size()), serial.result.out);
            EXPECT_EQ(jobs.result.err.substr(0, serial.result.err.size()), serial.result.err);
            check_spans(project, jobs, slots, order, serial.starts);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomProjects, ::testing::Range(0, 6));

// A work directory and, apart from it, a bin directory for fake tools.
class JobsRun {
public:
    const TempDir& work() const { return work_; }
    const TempDir& tools() const { return tools_; }

    RunOptions options() const {
        RunOptions options;
        options.cwd = work_.path();
        options.env = {"PATH=" + tools_.file("bin") + ":/usr/bin:/bin", "HOME=/tmp", "LANG=C"};
        return options;
    }
    RunResult make(const std::vector<std::string>& args) const {
        return testing_support::run(testing_support::bin_path("make"), args, options(), "make");
    }

private:
    TempDir work_;
    TempDir tools_;
};

// `meet NAME OTHER...` marks that NAME has started, waits (20 s at most) until
// every OTHER has, logs its start and end times and creates NAME. Two that
// wait for each other end only when they run at the same time.
const char* const MEET =
    "#!/bin/sh\n"
    "start=$(/bin/date +%s%N)\n"
    "dir=$(dirname \"$0\")\n"
    ": >\"$dir/$1.started\"\n"
    "me=$1; shift\n"
    "for other; do\n"
    "  i=0; while [ ! -e \"$dir/$other.started\" ] && [ $i -lt 2000 ]; do /bin/sleep 0.01; i=$((i+1)); done\n"
    "done\n"
    "echo \"$me $start $(/bin/date +%s%N)\" >>\"$dir/times\"\n"
    ": >\"$me\"\n";

TEST(Jobs, CommandsRunAtTheSameTime) {
    JobsRun run;
    run.tools().write_executable("bin/meet", MEET);
    run.work().write("makefile", "all: a b\na:\n\tmeet a b\nb:\n\tmeet b a\n", OLD);
    RunResult r = run.make({"-j2"});
    EXPECT_EQ(r.out, "    meet a b\n    meet b a\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Each began before the other ended.
    std::istringstream times(run.tools().read("bin/times"));
    std::map<std::string, std::pair<long long, long long>> spans;
    std::string name;
    long long start, end;
    while (times >> name >> start >> end) spans[name] = {start, end};
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_LT(spans["a"].first, spans["b"].second);
    EXPECT_LT(spans["b"].first, spans["a"].second);
}

// The built-in .c.obj rule gives each target two commands (cc, then obj).
// The targets' first commands run at the same time: a target whose first
// command has started holds back neither the next target nor its own second
// command, which follows its first; and the log is the serial run's.
TEST(Jobs, TargetsOfSeveralCommandsDoNotHoldBackTheNext) {
    JobsRun run;
    const std::string bin = run.tools().file("bin");
    // cc: waits (20 s at most, then fails) until $GATHER compiles have
    // started; both tools log their start and end.
    // clang-format off
    run.tools().write_executable(
        "bin/cc", "#!/bin/sh\nstart=$(/bin/date +%s%N)\n: >" + bin + "/$1.started\ni=0\n"
                  "while [ $(ls " + bin + " | grep -c 'started$') -lt $GATHER ]; do\n"
                  "  [ $i -ge 2000 ] && exit 1; /bin/sleep 0.01; i=$((i+1))\ndone\n"
                  "echo \"cc $1 $start $(/bin/date +%s%N)\" >>" + bin + "/times\necho compiled $1\n");
    // clang-format on
    // clang-format off
    run.tools().write_executable("bin/obj", "#!/bin/sh\nstart=$(/bin/date +%s%N)\n/bin/sleep 0.05\n"
                                            "echo \"obj $1 $start $(/bin/date +%s%N)\" >>" + bin + "/times\n"
                                            "echo converted $1 >&2\n: >$2\n");
    // clang-format on
    std::string all = "all:";
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "m" + std::to_string(i);
        run.work().write(name + ".c", "", OLD);
        all += " " + name + ".obj";
    }
    run.work().write("makefile", all + "\n", OLD);

    RunOptions options = run.options();
    options.env.push_back("GATHER=1");
    RunResult serial = testing_support::run(testing_support::bin_path("make"), {}, options, "make");
    ASSERT_EQ(serial.status, 0) << serial.err;
    for (int i = 1; i <= 8; ++i) std::remove((bin + "/m" + std::to_string(i) + ".c.started").c_str());
    std::remove((bin + "/times").c_str());
    for (int i = 1; i <= 8; ++i) std::remove(run.work().file("m" + std::to_string(i) + ".obj").c_str());

    options.env.back() = "GATHER=8";
    RunResult jobs = testing_support::run(testing_support::bin_path("make"), {"-j8"}, options, "make");
    EXPECT_EQ(jobs.out, serial.out);
    EXPECT_EQ(jobs.err, serial.err);
    EXPECT_EQ(jobs.status, 0);

    std::istringstream times(run.tools().read("bin/times"));
    std::map<std::string, std::pair<long long, long long>> spans;
    std::string tool, name;
    long long start, end;
    while (times >> tool >> name >> start >> end) spans[tool + " " + name.substr(0, name.find('.'))] = {start, end};
    ASSERT_EQ(spans.size(), 16u);
    for (int i = 1; i <= 8; ++i) {
        const std::string m = "m" + std::to_string(i);
        EXPECT_LT(spans["cc " + m].second, spans["obj " + m].first) << m << ": obj after cc";
    }
    EXPECT_LT(spans["cc m2"].first, spans["obj m1"].second) << "the second target waited for the first";
}

// The tools of a line that ends first and one that ends only once make has
// waited for the first (its process is gone, not merely ended).
void first_and_slow(const JobsRun& run) {
    const std::string pid = run.tools().file("first.pid");
    run.tools().write_executable("bin/first",
                                 "#!/bin/sh\necho $$ >" + pid + ".new\nmv " + pid + ".new " + pid + "\nexit ${1:-0}\n");
    run.tools().write_executable("bin/slow",
                                 "#!/bin/sh\ni=0\nwhile [ $i -lt 2000 ]; do\n"
                                 "  [ -e " +
                                     pid + " ] && ! kill -0 $(cat " + pid +
                                     ") 2>/dev/null && break\n"
                                     "  /bin/sleep 0.01; i=$((i+1))\ndone\necho slow done\n");
    run.tools().write_executable("bin/later", "#!/bin/sh\necho $1 >>" + run.tools().file("later") + "\n");
}

// After a failure no line starts: the failing line ends while a slow one
// still runs; the lines behind them never start, though slots are free by
// the time the slow one ends.
TEST(Jobs, NoLineStartsAfterAFailure) {
    JobsRun run;
    first_and_slow(run);
    run.work().write("makefile",
                     "all: f s l1 l2 l3\nf:\n\tfirst 4\ns:\n\tslow\nl1:\n\tlater l1\nl2:\n\tlater l2\n"
                     "l3:\n\tlater l3\n",
                     OLD);
    RunResult r = run.make({"-j2"});
    EXPECT_EQ(r.out, "    first 4\nexit code 4\n    slow\nslow done\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(run.tools().exists("later"));
}

// The lines before a failure in the serial order still run after it: here
// the second line of a target begun before the failing one, so that the
// log and status are the serial run's.
TEST(Jobs, AfterAFailureTheLinesBeforeItStillRun) {
    JobsRun run;
    first_and_slow(run);
    run.work().write("makefile", "all: s f\ns:\n\tslow\n\tlater s2\nf:\n\tfirst 4\n\tlater f2\n", OLD);
    RunResult r = run.make({"-j2"});
    // As without -j: s's lines, then f's first, which fails.
    EXPECT_EQ(r.out, "    slow\nslow done\n    later s2\n    first 4\nexit code 4\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(run.tools().read("later"), "s2\n");
}

// A standard output that cannot be written fails the run as it does without
// -j; the lines running then finish first, and none starts after it.
TEST(Jobs, StandardOutputThatCannotBeWritten) {
    JobsRun run;
    first_and_slow(run);
    run.work().write("makefile", "all: f s l\nf:\n\tfirst\ns:\n\tslow\nl:\n\tlater l\n", OLD);
    RunOptions options = run.options();
    options.output_path = "/dev/full";
    RunResult r = testing_support::run(testing_support::bin_path("make"), {"-j2"}, options, "make");
    EXPECT_EQ(r.err, "make: write error on standard output: No space left on device\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(run.tools().exists("later"));
}

// Statuses that end the run as the serial one ends, when the line that
// fails runs beside others: not found, EXEC failure, and "-" going on.
TEST(Jobs, EndsAsTheSerialRunEnds) {
    struct Case {
        const char* name;
        const char* line;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"not_found", "nosuchtool", "    nosuchtool\ncommand not found\n", "", 2},
        {"exec_failure", "./tool.exe", "    ./tool.exe\n", "FATAL error in make: EXEC failure\n", 10},
        {"ignored", "-/bin/sh -c false", "    /bin/sh -c false\nexit code 1\n    echo after\nafter\n", "", 0},
        {"redirection", "-cat <missing", "    cat <missing\nexit code -1\n    echo after\nafter\n",
         "input redirection failure\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobsRun run;
        run.tools().write_executable("bin/meet", MEET);
        run.work().write("tool.exe", "not a program\n", OLD);
        run.work().write("makefile",
                         std::string("all: y x\ny:\n\t@meet y x\nx:\n\t@meet x y\n\t") + c.line + "\n\techo after\n",
                         OLD);
        RunResult r = run.make({"-j4"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(run.work().exists("y"));
    }
}

// An error that ends the walk comes where the serial run has it: after the
// lines planned before it have run, and not at all when one of them fails.
TEST(Jobs, ErrorsOfTheWalkAfterThePlannedLines) {
    struct Case {
        const char* name;
        const char* makefile;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"unknown_dependency", "a:\n\tmeet a b\nb:\n\tmeet b a\nc: missing\n", "    meet a b\n    meet b a\n",
         "FATAL error in make: Don't know how to make: missing .   \n", 10},
        {"missing_parenthesis", "a:\n\tmeet a b\nb:\n\tmeet b a\n\techo $(\nc:\n", "    meet a b\n    meet b a\n",
         "FATAL error in make: missing ')' in commands\n", 10},
        {"in_the_first_line", "a:\n\techo a\nb:\n\techo $(U) $(\nc:\n", "    echo a\na\n",
         "Error in make: undefined macro: U\nFATAL error in make: missing ')' in commands\n", 10},
        {"cycle", "a:\n\tmeet a b\nb:\n\tmeet b a\nc: d\nd: c\n", "    meet a b\n    meet b a\n",
         "STACK OVERFLOW, INCREASE STACK SIZE\n", 100},
        {"failure_first", "a:\n\t/bin/false\nb:\n\techo b\nc: missing\n",
         "    /bin/false\nexit code 1\n    echo b\nb\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobsRun run;
        run.tools().write_executable("bin/meet", MEET);
        run.work().write("makefile", c.makefile, OLD);
        RunResult r = run.make({"-j2", "a", "b", "c"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// A named target with a directory that the makefile does not know is looked
// for on disk, where the serial run finds what the lines before it made.
TEST(Jobs, NamedTargetWithADirectoryAfterTheLinesBefore) {
    JobsRun run;
    run.work().mkdir("sub");
    run.work().write("makefile", "a:\n\tcp makefile sub/x\n", OLD);
    RunResult r = run.make({"-j2", "a", "sub/x"});
    EXPECT_EQ(r.out, "    cp makefile sub/x\nsub/x: is up to date.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Each running command holds two of make's descriptors; short of them,
// fewer run at once, or one after another as without -j, and the log is
// still the serial one.
TEST(Jobs, FewDescriptorsMeanFewerAtOnce) {
    JobsRun run;
    run.tools().write_executable("bin/both", "#!/bin/sh\necho $1 out; echo $1 err >&2\n");
    std::string makefile = "all: a b c d e f\n";
    for (const char* t : {"a", "b", "c", "d", "e", "f"})
        makefile += std::string(t) + ":\n\techo " + t + "\n\tboth " + t + "\n";
    run.work().write("makefile", makefile, OLD);
    for (int limit : {12, 14, 15, 17, 20}) {
        SCOPED_TRACE(limit);
        RunOptions options = run.options();
        options.descriptor_limit = limit;
        RunResult serial = testing_support::run(testing_support::bin_path("make"), {}, options, "make");
        ASSERT_EQ(serial.status, 0) << serial.err;
        RunResult r = testing_support::run(testing_support::bin_path("make"), {"-j8"}, options, "make");
        EXPECT_EQ(r.out, serial.out);
        EXPECT_EQ(r.err, serial.err);
        EXPECT_EQ(r.status, 0);
    }
}

// Without a place for temporary files, the commands run one after another,
// each straight to make's outputs, as without -j.
TEST(Jobs, NoTemporaryFilesMeansOneAtATime) {
    JobsRun run;
    run.tools().write_executable("bin/both", "#!/bin/sh\necho $1 out; echo $1 err >&2\n");
    run.work().write("makefile", "all: a b c\na:\n\tboth a\n\tboth a2\nb:\n\tboth b\nc:\n\t-/bin/false\n\tboth c\n",
                     OLD);
    RunOptions options = run.options();
    options.env.push_back("TMPDIR=" + run.tools().file("nowhere"));
    RunResult serial = testing_support::run(testing_support::bin_path("make"), {}, options, "make");
    RunResult r = testing_support::run(testing_support::bin_path("make"), {"-j4"}, options, "make");
    EXPECT_EQ(r.out, serial.out);
    EXPECT_EQ(r.err, serial.err);
    EXPECT_EQ(r.err, "a err\na2 err\nb err\nc err\n");
    EXPECT_EQ(r.status, 0);
}

// One file for both outputs (a terminal, 2>&1): a program's output and
// error keep their order.
TEST(Jobs, OneFileForOutputAndErrorKeepsTheirOrder) {
    JobsRun run;
    run.tools().write_executable("bin/both", "#!/bin/sh\necho 1; echo 2 >&2; echo 3; echo 4 >&2\n");
    run.work().write("makefile", "all: a b\na:\n\tboth\nb:\n\tboth\n", OLD);
    RunOptions options = run.options();
    RunResult r =
        testing_support::run("/bin/sh", {"-c", "exec \"$0\" -j2 2>&1", testing_support::bin_path("make")}, options);
    EXPECT_EQ(r.out, "    both\n1\n2\n3\n4\n    both\n1\n2\n3\n4\n");
    EXPECT_EQ(r.status, 0);
}

// A command may leave a process running in the background that writes
// later: it is not killed, and what it writes and makes is there, in the
// log where the run without -j has it, whether standard error is a file of
// its own or standard output's.
TEST(Jobs, WhatACommandLeavesInTheBackgroundWritesLater) {
    JobsRun run;
    run.tools().write_executable("bin/bg",
                                 "#!/bin/sh\n"
                                 "( /bin/sleep 0.5; echo late; echo late error >&2; : >late.txt ) &\n"
                                 "echo started\n");
    run.work().write("makefile", "all: a b\na:\n\tbg\nb:\n\techo b\n", OLD);
    for (bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "one file for both outputs" : "two files");
        RunOptions options = run.options();
        options.merge_error = merged;
        std::vector<RunResult> results;
        for (const char* jobs : {"-j1", "-j4"}) {
            std::remove(run.work().file("late.txt").c_str());
            results.push_back(testing_support::run(testing_support::bin_path("make"), {jobs}, options, "make"));
            EXPECT_TRUE(run.work().exists("late.txt")) << jobs;
        }
        EXPECT_EQ(results[0].out, merged ? "    bg\nstarted\n    echo b\nb\nlate\nlate error\n"
                                         : "    bg\nstarted\n    echo b\nb\nlate\n");
        EXPECT_EQ(results[1].out, results[0].out);
        EXPECT_EQ(results[1].err, results[0].err);
        EXPECT_EQ(results[1].status, 0);
    }
}

// Files compare equal, read a piece at a time.
bool same_contents(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    }
    return fa.eof() && fb.eof();
}

// What commands print is not kept in make's memory: three targets that
// print far more than make's address space behind a slow one whose block
// holds theirs back; the log is the serial run's.
TEST(Jobs, MemoryStaysFlatWhateverCommandsPrint) {
    if (testing_support::sanitized_build()) GTEST_SKIP() << "sanitizer runtimes need the address space";
    JobsRun run;
    run.tools().write_executable("bin/slow", "#!/bin/sh\n/bin/sleep 0.3\necho slow\n");
    std::string makefile = "all: s a b c\ns:\n\tslow\n";
    for (const char* t : {"a", "b", "c"})
        makefile += std::string(t) + ":\n\thead -c 25000000 /dev/zero\n\techo " + t + "\n";
    run.work().write("makefile", makefile, OLD);
    const std::string serial_log = run.tools().file("serial.log"), jobs_log = run.tools().file("jobs.log");
    RunOptions options = run.options();
    options.address_space_limit = 16 << 20;
    options.output_path = serial_log;
    RunResult serial = testing_support::run(testing_support::bin_path("make"), {}, options, "make");
    if (testing_support::failed_to_load(serial)) GTEST_SKIP() << "the loader needs more here";
    ASSERT_EQ(serial.status, 0) << serial.err;
    options.output_path = jobs_log;
    RunResult jobs = testing_support::run(testing_support::bin_path("make"), {"-j4"}, options, "make");
    EXPECT_EQ(jobs.err, "");
    EXPECT_EQ(jobs.status, 0);
    EXPECT_GT(std::filesystem::file_size(jobs_log), 75000000u);
    EXPECT_TRUE(same_contents(serial_log, jobs_log));
}

// Every way make ends while a command runs waits for that command first:
// none is left running without make.
TEST(Jobs, EveryEndWaitsForTheRunningCommands) {
    // clang-format off
    struct Case {
        const char* name;
        const char* line;          // runs beside the slow command, after it has started
        std::vector<std::string> more;  // arguments besides -j4
        bool full_output;          // standard output is /dev/full
        int sig;                   // sent to make once both run
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"failure", "first 3", {}, false, 0, "    slow\nslow done\n    first 3\nexit code 3\n", "", 1},
        {"exec_failure", "./tool.exe", {}, false, 0, "    slow\nslow done\n    ./tool.exe\n",
         "FATAL error in make: EXEC failure\n", 10},
        {"fatal_error_of_the_walk", "first", {"all", "missing"}, false, 0, "    slow\nslow done\n    first\n",
         "FATAL error in make: Don't know how to make: missing\n", 10},
        {"write_error", "first", {}, true, 0, "", "make: write error on standard output: No space left on device\n", 2},
        {"signal", "first", {}, false, SIGTERM, "    slow\nexit code 527\n    first\n", "", 128 + SIGTERM},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobsRun run;
        const std::string pid = run.tools().file("slow.pid");
        // slow: ends well after the other line, which starts at once.
        run.tools().write_executable("bin/slow", "#!/bin/sh\necho $$ >" + pid + ".new\nmv " + pid + ".new " + pid +
                                                     "\n/bin/sleep 0.5\necho slow done\n");
        run.tools().write_executable("bin/first", "#!/bin/sh\nexit ${1:-0}\n");
        run.work().write("tool.exe", "not a program\n", OLD);
        run.work().write("makefile", std::string("all: s f\ns:\n\tslow\nf:\n\t") + c.line + "\n", OLD);
        RunOptions options = run.options();
        if (c.full_output) options.output_path = "/dev/full";
        std::vector<std::string> args = {"-j4"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        int status;
        std::string out, err;
        if (c.sig != 0) {
            GroupRun make(testing_support::bin_path("make"), args, options, "make");
            for (int i = 0; i < 2000 && !run.tools().exists("slow.pid"); ++i) usleep(10000);
            kill(make.pid(), c.sig);
            status = make.finish();
            out = make.out();
            err = make.err();
        } else {
            RunResult r = testing_support::run(testing_support::bin_path("make"), args, options, "make");
            status = r.status;
            out = r.out;
            err = r.err;
        }
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(status, c.status);
        ASSERT_TRUE(run.tools().exists("slow.pid"));
        const pid_t slow = std::stoi(run.tools().read("slow.pid"));
        EXPECT_TRUE(kill(slow, 0) != 0 && errno == ESRCH) << "the slow command still runs";
        kill(slow, SIGKILL);
    }
}

// The status line "[finished/total] target" on standard error when that is
// a terminal: drawn as targets finish, taken away before blocks are written
// and at the end; never when standard error is anything else; the log on
// standard output as without it.
TEST(JobsStatus, OnATerminalAndNeverOtherwise) {
    const std::string log = "    hold a.o\na.o done\n    hold b.o\nb.o done\n    hold c.o\nc.o done\n";
    for (const char* where : {"error_on_the_terminal", "output_on_the_terminal", "pipes"}) {
        SCOPED_TRACE(where);
        JobsRun run;
        const std::string bin = run.tools().file("bin");
        // hold NAME: ends once the test says so, which orders the ends.
        // clang-format off
        run.tools().write_executable("bin/hold", "#!/bin/sh\n: >" + bin + "/$1.started\ni=0\n"
                                                 "while [ ! -e " + bin + "/go-$1 ] && [ $i -lt 2000 ]; do\n"
                                                 "  /bin/sleep 0.01; i=$((i+1))\ndone\necho $1 done\n");
        // clang-format on
        run.work().write("makefile", "all: a.o b.o c.o\na.o:\n\thold $@\nb.o:\n\thold $@\nc.o:\n\thold $@\n", OLD);
        const std::string make = testing_support::bin_path("make");
        auto go = [&](const char* name) { run.tools().write(std::string("bin/go-") + name, ""); };
        if (std::string(where) == "pipes") {
            for (const char* name : {"a.o", "b.o", "c.o"}) go(name);
            RunResult r = run.make({"-j3"});
            EXPECT_EQ(r.out, log);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
            continue;
        }
        const bool error_there = std::string(where) == "error_on_the_terminal";
        testing_support::TerminalRun terminal(
            "/bin/sh", {"-c", error_there ? "exec \"$0\" -j3 >log" : "exec \"$0\" -j3 2>err", make}, run.options());
        for (const std::string name : {"a.o", "b.o", "c.o"})
            for (int i = 0; i < 2000 && !run.tools().exists("bin/" + name + ".started"); ++i) usleep(10000);
        // b ends first, then c: both wait for a, the first in the serial order.
        go("b.o");
        if (error_there) {
            EXPECT_TRUE(terminal.wait_for_output("[1/3] b.o"));
        }
        go("c.o");
        if (error_there) {
            EXPECT_TRUE(terminal.wait_for_output("[2/3] c.o"));
        }
        go("a.o");
        EXPECT_EQ(terminal.finish(), 0);
        if (error_there) {
            EXPECT_EQ(terminal.output(), "\r[1/3] b.o\x1b[K\r[2/3] c.o\x1b[K\r\x1b[K\r[3/3] a.o\x1b[K\r\x1b[K");
            EXPECT_EQ(run.work().read("log"), log);
        } else {
            std::string on_terminal;
            for (char c : log) on_terminal += c == '\n' ? std::string("\r\n") : std::string(1, c);
            EXPECT_EQ(terminal.output(), on_terminal);
            EXPECT_EQ(run.work().read("err"), "");
        }
    }
}

TEST(Jobs, ListingIgnoresJ) {
    JobsRun run;
    run.work().write("makefile", "all: a b\n\t@echo all\na:\n\techo a\nb:\n\techo b\n", OLD);
    RunResult listing = run.make({"-n"});
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-nj4"}, {"-j", "8", "-n"}}) {
        RunResult r = run.make(args);
        EXPECT_EQ(r.out, listing.out);
        EXPECT_EQ(r.out, "echo a\necho b\n@echo all\n");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Jobs, Options) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{"-j4"}, "    echo a\na\n", 0},       {{"-j", "4"}, "    echo a\na\n", 0},
        {{"-J64", "a"}, "    echo a\na\n", 0}, {{"-j"}, "    echo a\na\n", 0},
        {{"-aj"}, "    echo a\na\n", 0},       {{"-j", "a"}, "    echo a\na\n", 0},
        {{"-jx", "7"}, "bad option : x\n", 2}, {{"-ja", "7"}, "    echo a\na\n", 0},
        {{"-j0"}, "bad option : j\n", 2},      {{"-j65"}, "bad option : j\n", 2},
        {{"-j", "0"}, "bad option : j\n", 2},  {{"-j99999999999999999999"}, "bad option : j\n", 2},
        {{"-J0"}, "bad option : J\n", 2},      {{"-j4x"}, "bad option : 4\n", 2},
        {{"-j", "-4"}, "bad option : 4\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        JobsRun run;
        run.work().write("makefile", "a:\n\techo a\n", OLD);
        RunResult r = run.make(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
    }
}

// Ctrl-C from the terminal reaches every running command; each reports its
// break, what a broken-off command made is deleted, and nothing starts.
TEST(JobsBreak, FromTheTerminalReachesEveryCommand) {
    JobsRun run;
    const std::string dir = run.tools().file("bin");
    run.tools().write_executable("bin/hold", "#!/bin/sh\n: >\"$1\"\n: >" + dir + "/$1.started\nexec /bin/sleep 30\n");
    run.work().write("makefile", "all: a b c\n\techo all\na:\n\thold a\nb:\n\thold b\nc:\n\thold c\n", OLD);
    GroupRun make(testing_support::bin_path("make"), {"-j3"}, run.options(), "make");
    for (const char* name : {"a", "b", "c"})
        for (int i = 0; i < 2000 && !run.tools().exists(std::string("bin/") + name + ".started"); ++i) usleep(10000);
    kill(-make.pid(), SIGINT);
    EXPECT_EQ(make.finish(), 1);
    EXPECT_EQ(make.out(), "    hold a\nexit code 256\n    hold b\nexit code 256\n    hold c\nexit code 256\n");
    EXPECT_EQ(make.err(), "make: a deleted\nmake: b deleted\nmake: c deleted\n");
    EXPECT_EQ(run.work().files(), std::vector<std::string>{"makefile"});
}

// SIGTERM to make alone is passed on to every running command; make ends by
// it once they have ended and what they made is deleted.
TEST(JobsBreak, TerminationIsPassedOnToEveryCommand) {
    JobsRun run;
    const std::string dir = run.tools().file("bin");
    run.tools().write_executable("bin/hold", "#!/bin/sh\n: >\"$1\"\n: >" + dir + "/$1.started\nexec /bin/sleep 30\n");
    run.work().write("keep", "", OLD);
    run.work().write("makefile", "all: a b keep\n\techo all\na:\n\thold a\nb:\n\thold b\nkeep: a\n\techo never\n", OLD);
    GroupRun make(testing_support::bin_path("make"), {"-j3", "a", "b"}, run.options(), "make");
    for (const char* name : {"a", "b"})
        for (int i = 0; i < 2000 && !run.tools().exists(std::string("bin/") + name + ".started"); ++i) usleep(10000);
    kill(make.pid(), SIGTERM);
    EXPECT_EQ(make.finish(), 128 + SIGTERM);
    EXPECT_EQ(make.out(), "    hold a\nexit code 527\n    hold b\nexit code 527\n");
    EXPECT_EQ(make.err(), "make: a deleted\nmake: b deleted\n");
    EXPECT_EQ(run.work().files(), (std::vector<std::string>{"keep", "makefile"}));
}

}  // namespace
