// The schedule of make -j on a fake system: no processes, no files. The
// walk over random graphs hands its lines to the parallel runner; fake
// programs end in a random order, and the log must be the serial run's.
#include "make/jobs.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "make/environment.h"
#include "make/errors.h"
#include "make/items_test.h"
#include "make/macros.h"
#include "make/update.h"
#include "make/update_test.h"

namespace {

// The fake programs: "ok NAME K" writes "NAME K" on its output, "fail ..."
// does so and ends with 1, "loud ..." writes on its error too.
class FakeSystem : public JobSystem {
public:
    FakeSystem(std::mt19937& random, int slots, std::size_t block_limit, int bad_alloc_at = -1)
        : random_(random), slots_(slots), block_limit_(block_limit), bad_alloc_at_(bad_alloc_at) {}

    void begin(std::size_t count) override {
        blocks_.assign(count, {});
        first_starts_.clear();
    }

    bool open_block(std::size_t job, bool first) override {
        EXPECT_FALSE(blocks_[job].open);
        EXPECT_EQ(first, std::all_of(blocks_.begin(), blocks_.begin() + static_cast<long>(job),
                                     [](const Block& b) { return b.written; }));
        if (!first && open_blocks() >= block_limit_) return false;
        blocks_[job].open = true;
        return true;
    }

    void put(std::size_t job, int handle, std::string_view text) override {
        Block& block = blocks_[job];
        EXPECT_TRUE(block.open && !block.closed) << "job " << job;
        (handle == 2 ? block.err : block.out).append(text);
    }

    LineStart start(std::size_t job, const CommandLine& line) override {
        if (starts_++ == bad_alloc_at_) throw std::bad_alloc();
        Block& block = blocks_[job];
        EXPECT_TRUE(block.open && !block.closed && !block.running) << "job " << job;
        EXPECT_LT(running(), slots_);
        LineStart start;
        if (line.program == "missing") {
            start.result.kind = LineKind::NOT_FOUND;
            return start;
        }
        if (block.lines++ == 0) first_starts_.push_back(job);
        // What has finished when the job's first line starts.
        if (block.lines == 1)
            for (std::size_t j = 0; j < blocks_.size(); ++j)
                if (blocks_[j].closed) block.finished_before.insert(j);
        block.running = true;
        start.child = next_id_++;
        running_.push_back({start.child, job, line});
        return start;
    }

    int running() const override { return static_cast<int>(running_.size()); }

    bool wait(std::size_t& job, int& return_word) override {
        if (running_.empty()) return false;
        auto at = running_.begin() + static_cast<long>(random_() % running_.size());
        Running ended = *at;
        running_.erase(at);
        Block& block = blocks_[ended.job];
        block.running = false;
        block.out += ended.line.arguments.text.substr(1) + "\n";
        if (ended.line.program == "loud") block.err += "loud" + ended.line.arguments.text + "\n";
        job = ended.job;
        return_word = ended.line.program == "fail" ? 1 : 0;
        return true;
    }

    void close_block(std::size_t job) override {
        EXPECT_FALSE(blocks_[job].running);
        blocks_[job].closed = true;
    }

    bool write_block(std::size_t job) override {
        Block& block = blocks_[job];
        EXPECT_TRUE(block.open && block.closed && !block.written) << "job " << job;
        EXPECT_FALSE(shown) << "a block written under the status line";
        block.written = true;
        out += block.out;
        err += block.err;
        return true;
    }

    void finish_output() override {}

    void show_progress(std::size_t finished, std::size_t total, std::string_view target) override {
        const std::size_t closed = static_cast<std::size_t>(
            std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.closed; }));
        EXPECT_EQ(finished, closed);
        EXPECT_EQ(total, blocks_.size());
        EXPECT_GT(finished, shown_finished) << "shown again without a target more finished";
        shown_finished = finished;
        shown = true;
        last_shown = target;
    }
    void hide_progress() override { shown = false; }

    bool shown = false;  // the status line is there
    std::size_t shown_finished = 0;
    std::string last_shown;

    struct Block {
        bool open = false, closed = false, written = false, running = false;
        int lines = 0;
        std::string out, err;
        std::set<std::size_t> finished_before;  // jobs closed when its first line started
    };
    std::vector<Block> blocks_;
    std::vector<std::size_t> first_starts_;  // jobs in the order their first lines started
    std::string out, err;                    // the log

private:
    struct Running {
        int id;
        std::size_t job;
        CommandLine line;
    };
    std::size_t open_blocks() const {
        return static_cast<std::size_t>(
            std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.open && !b.written; }));
    }

    std::mt19937& random_;
    const int slots_;
    const std::size_t block_limit_;
    const int bad_alloc_at_;
    int starts_ = 0;
    int next_id_ = 1;
    std::vector<Running> running_;
};

// Hands everything on to the runner and keeps what the walk hands over, in
// its order: the serial run.
class Recorder : public Runner {
public:
    explicit Recorder(Runner& runner) : runner_(runner) {}
    void begin_target(const Item& item, const std::string& target, const TargetState& before) override {
        targets.push_back(&item);
        runner_.begin_target(item, target, before);
    }
    Verdict run_line(char* line) override {
        steps.push_back({0, line});
        return runner_.run_line(line);
    }
    void target_made(const Item& item) override { runner_.target_made(item); }
    void message(std::FILE* stream, const std::string& text) override {
        steps.push_back({stream == stderr ? 2 : 1, text});
        runner_.message(stream, text);
    }
    bool holds_messages() const override { return runner_.holds_messages(); }
    Verdict settle() override { return runner_.settle(); }
    void abandon() override { runner_.abandon(); }
    void finish_output() override {}

    std::vector<const Item*> targets;
    std::vector<std::pair<int, std::string>> steps;

private:
    Runner& runner_;
};

// The serial run of what was handed over: its log and status.
struct Serial {
    std::string out, err;
    int status = 0;
};
Serial serial_run(const std::vector<std::pair<int, std::string>>& steps) {
    Serial s;
    for (const auto& [handle, text] : steps) {
        if (handle != 0) {
            (handle == 2 ? s.err : s.out) += text;
            continue;
        }
        CommandLine line = prepare_line(text);
        s.out += line.echo;
        if (line.program == "missing") {
            s.out += "command not found\n";
            s.status = 2;
            return s;
        }
        s.out += line.arguments.text.substr(1) + "\n";
        if (line.program == "loud") s.err += "loud" + line.arguments.text + "\n";
        if (line.program == "fail") {
            s.out += "exit code 1\n";
            if (!line.ignore_errors) {
                s.status = 1;
                return s;
            }
        }
    }
    return s;
}

// A random graph of items outside the item table: targets t00 ... depend on
// later ones and on a source; each is missing, or present and newer than
// its source, and has 1 to 4 lines of the fake programs.
struct Graph {
    ItemGraph items;
    std::deque<std::string> texts;
    std::vector<Item*> targets;
    std::map<const Item*, std::set<const Item*>> below;  // what each depends on, directly or not

    Graph(std::mt19937& random, bool with_failure) {
        auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
        Item* source = items.add("src", "c", ITEM_PRESENT, 100, nullptr);
        const int count = 3 + pick(20);
        std::vector<std::string> commands(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::string& text = commands[static_cast<std::size_t>(i)];
            const int lines = 1 + pick(4);
            for (int k = 1; k <= lines; ++k) {
                static const char* const kinds[] = {"ok", "@ok", "-fail", "loud", "ok $(NOPE)"};
                text += std::string(kinds[pick(5)]) + " $@ " + std::to_string(k) + "\n";
            }
        }
        if (with_failure) {
            std::string& text = commands[static_cast<std::size_t>(pick(static_cast<unsigned>(count)))];
            text.insert(0, pick(4) == 0 ? "missing $@\n" : "fail $@ 0\n");
        }
        for (int i = 0; i < count; ++i) {
            const std::string name = (i < 10 ? "t0" : "t") + std::to_string(i);
            const bool missing = pick(3) != 0;
            texts.push_back(commands[static_cast<std::size_t>(i)]);
            targets.push_back(items.add(name.c_str(), "x", missing ? ITEM_TARGET_MISSING : ITEM_PRESENT,
                                        missing ? TIME_NEWEST : 200, texts.back().c_str()));
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (pick(2) == 0) items.depend(targets[i], source);
            for (std::size_t j = i + 1; j < targets.size(); ++j)
                if (pick(4) == 0) items.depend(targets[i], targets[j]);
        }
        for (int i = count - 1; i >= 0; --i) {
            Item* t = targets[static_cast<std::size_t>(i)];
            for (DependencyNode* node = t->deps; node; node = node->next) {
                below[t].insert(node->item);
                below[t].insert(below[node->item].begin(), below[node->item].end());
            }
        }
    }
};

class FakeJobs : public ::testing::Test {
protected:
    void SetUp() override { start_walk(0); }
    void TearDown() override { use_runner(nullptr); }

    // Walks a graph from its first target and the targets after it, as
    // make does for targets named on its command line.
    static Verdict walk(Graph& graph, Recorder& recorder) {
        use_runner(&recorder);
        ::testing::internal::CaptureStderr();  // the counted errors' messages that are not held
        Verdict verdict;
        try {
            for (Item* target : graph.targets) make_item(target);
        } catch (const MakeEnd& end) {
            verdict.next = Next::STOP;
            verdict.status = end.status;
        }
        if (verdict.next == Next::CONTINUE) verdict = recorder.settle();
        ::testing::internal::GetCapturedStderr();
        use_runner(nullptr);
        return verdict;
    }
};

// Every order of ends, every number of slots and of blocks open: the serial
// log, and the schedule's rules kept.
TEST_F(FakeJobs, TheScheduleGivesTheSerialLogOverRandomGraphs) {
    std::mt19937 random(7);
    for (int round = 0; round < 150; ++round) {
        const bool with_failure = round % 3 == 2;
        const unsigned graph_seed = static_cast<unsigned>(random());
        const int slots = 2 + static_cast<int>(random() % 7);
        const std::size_t block_limit = 1 + random() % 6;
        SCOPED_TRACE("round " + std::to_string(round));
        std::mt19937 graph_random(graph_seed);
        Graph graph(graph_random, with_failure);
        FakeSystem system(random, slots, block_limit);
        std::unique_ptr<Runner> runner = parallel_runner(system, slots);
        Recorder recorder(*runner);
        Verdict verdict = walk(graph, recorder);
        const Serial serial = serial_run(recorder.steps);

        EXPECT_EQ(verdict.status, serial.status);
        EXPECT_FALSE(system.shown) << "the status line is left at the end";
        if (serial.status == 0) {
            EXPECT_EQ(system.out, serial.out);
            EXPECT_EQ(system.err, serial.err);
        } else {
            EXPECT_EQ(system.out.substr(0, serial.out.size()), serial.out);
            EXPECT_EQ(system.err.substr(0, serial.err.size()), serial.err);
        }
        // Targets start in the serial order, each after what it depends on.
        EXPECT_TRUE(std::is_sorted(system.first_starts_.begin(), system.first_starts_.end()));
        for (std::size_t job : system.first_starts_) {
            const Item* target = recorder.targets[job];
            for (std::size_t other = 0; other < recorder.targets.size(); ++other)
                if (graph.below[target].count(recorder.targets[other]) != 0) {
                    EXPECT_EQ(system.blocks_[job].finished_before.count(other), 1u) << job << " before " << other;
                }
        }
    }
}

// Memory that runs out while lines run: nothing starts any more, the lines
// running are waited for, and what has started is written.
TEST_F(FakeJobs, MemoryExhaustedWhileLinesRunLeavesNoneRunning) {
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::mt19937 graph_random(static_cast<unsigned>(random()));
        Graph graph(graph_random, false);
        FakeSystem system(random, 4, 8, 1 + static_cast<int>(random() % 6));
        std::unique_ptr<Runner> runner = parallel_runner(system, 4);
        Recorder recorder(*runner);
        use_runner(&recorder);
        for (Item* target : graph.targets) make_item(target);
        EXPECT_THROW(recorder.settle(), std::bad_alloc);
        use_runner(nullptr);
        EXPECT_EQ(system.running(), 0);
        EXPECT_FALSE(system.shown);
        // Every block opened is that of a job whose first line began.
        for (const FakeSystem::Block& block : system.blocks_) {
            EXPECT_FALSE(block.running);
            EXPECT_EQ(block.written, block.open);
        }
        EXPECT_FALSE(runner->holds_messages());
    }
}

TEST(StatusLine, CountTargetAndWidth) {
    struct Case {
        std::size_t finished, total;
        std::string target;
        int width;
        std::string line;
    } cases[] = {
        {1, 3, "main.obj", 100, "[1/3] main.obj"},
        {12, 200, "..\\obj\\main.obj", 0, "[12/200] ..\\obj\\main.obj"},
        {3, 9, "abcdefgh.obj", 12, "[3/9] abcde"},
        {1, 1, std::string("a\x1b[2Jb\x7f\tc.o"), 80, "[1/1] a?[2Jb??c.o"},
        {1, 1, "x", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(status_line(c.finished, c.total, c.target, c.width), c.line);
    }
}

}  // namespace
