// make -j: the schedule of the parallel runner, on a JobSystem.
#include "make/jobs.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/dos.h"

namespace {

// One step of a job: a command line (handle 0), or make's own message for
// standard output (1) or standard error (2).
struct Step {
    int handle;
    std::string text;
};

struct Job {
    const Item* item;
    std::string target;  // $@: the file a broken-off line may leave
    TargetState before;  // the target before its first line
    std::vector<Step> steps;
    std::vector<int> waits;          // jobs that must finish before the first line, ascending
    std::size_t waits_finished = 0;  // waits[0, waits_finished) are known to have finished
    std::size_t next = 0;            // the next step
    bool has_commands = false;
    bool running = false;        // a line of it runs
    bool ignore_errors = false;  // of the line last started
    bool finished = false;
};

constexpr std::size_t NO_JOB = static_cast<std::size_t>(-1);

// A job's block, as the place where conclude writes.
class BlockOutput : public LineOutput {
public:
    BlockOutput(JobSystem& system, std::size_t job) : system_(system), job_(job) {}
    void write(int handle, std::string_view text) override {
        if (!text.empty()) system_.put(job_, handle, text);
    }

private:
    JobSystem& system_;
    std::size_t job_;
};

class ParallelRunner : public Runner {
public:
    ParallelRunner(JobSystem& system, int slots) : system_(system), slots_(slots) {}

    void begin_target(const Item& item, const std::string& target, const TargetState& before) override {
        Job job;
        job.item = &item;
        job.target = target;
        job.before = before;
        job.waits = union_of_dependencies(item);
        jobs_.push_back(std::move(job));
    }

    Verdict run_line(char* line) override {
        Job& job = jobs_.back();
        job.steps.push_back({0, line});
        job.has_commands = true;
        return {};
    }

    void target_made(const Item& item) override {
        std::vector<int> set;
        if (!jobs_.empty() && jobs_.back().item == &item && jobs_.back().has_commands) {
            set.push_back(static_cast<int>(jobs_.size() - 1));
        } else {
            if (!jobs_.empty() && jobs_.back().item == &item) {
                // Lines that expanded to none: its messages go where they stand.
                Job empty = std::move(jobs_.back());
                jobs_.pop_back();
                for (const Step& step : empty.steps) message(step.handle == 2 ? stderr : stdout, step.text);
            }
            set = union_of_dependencies(item);
        }
        if (!set.empty()) finish_sets_[&item] = std::move(set);
    }

    void message(std::FILE* stream, const std::string& text) override {
        if (holds_messages()) {
            jobs_.back().steps.push_back({stream == stderr ? 2 : 1, text});
            return;
        }
        if (stream == stderr) flush_standard_output();
        std::fputs(text.c_str(), stream);
    }

    bool holds_messages() const override { return !running_ && !jobs_.empty(); }

    Verdict settle() override {
        if (running_) {
            abandon();
            return {};
        }
        if (jobs_.empty()) return {};
        running_ = true;
        pass_ = {};
        system_.begin(jobs_.size());
        try {
            run();
        } catch (...) {
            // Whatever ends make here (memory exhausted) leaves no line
            // running without it.
            abandon();
            end_of_run();
            throw;
        }
        Verdict outcome;
        if (pass_.output_failed) {
            outcome.next = Next::STOP;
            outcome.status = 2;
        } else if (int sig = dos_ending_signal()) {
            outcome.next = Next::STOP;
            outcome.signal = sig;
        } else if (pass_.failed_job != NO_JOB) {
            outcome = pass_.failure;
        }
        end_of_run();
        return outcome;
    }

    void abandon() override {
        if (!running_) {
            // Nothing runs: what is planned never will.
            end_of_run();
            return;
        }
        if (pass_.abandoning) return;
        pass_.abandoning = true;
        std::size_t job;
        int return_word;
        while (system_.running() > 0 && system_.wait(job, return_word)) line_ended(job, return_word);
        write_started();
    }

    void finish_output() override { system_.finish_output(); }

private:
    std::vector<int> union_of_dependencies(const Item& item) const {
        std::vector<int> all;
        for (const DependencyNode* node = item.deps; node; node = node->next) {
            auto found = finish_sets_.find(node->item);
            if (found != finish_sets_.end()) all.insert(all.end(), found->second.begin(), found->second.end());
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }

    // Everything planned has run: nothing waits for it any more.
    void end_of_run() {
        system_.hide_progress();
        jobs_.clear();
        finish_sets_.clear();
        running_ = false;
    }

    void run() {
        for (;;) {
            // Written first: a standard output that has failed starts nothing.
            write_finished();
            start_what_can_start();
            if (system_.running() == 0) {
                // What waits for blocks to be written may start once they are.
                const std::size_t before = pass_.written;
                write_finished();
                if (pass_.written == before) break;
                continue;
            }
            std::size_t job;
            int return_word;
            if (!system_.wait(job, return_word)) break;
            line_ended(job, return_word);
        }
        write_started();
    }

    std::size_t index_of(const Job& job) const { return static_cast<std::size_t>(&job - jobs_.data()); }

    bool waits_done(Job& job) {
        while (job.waits_finished < job.waits.size() &&
               jobs_[static_cast<std::size_t>(job.waits[job.waits_finished])].finished)
            ++job.waits_finished;
        return job.waits_finished == job.waits.size();
    }

    // Whether a line of job index may still start: none once make is to
    // end, and after a failure only those before it in the serial order,
    // which the run without -j has run.
    bool may_start(std::size_t index) const {
        return dos_ending_signal() == 0 && !pass_.output_failed && !pass_.abandoning && index < pass_.failed_job;
    }

    // The job whose line starts next: the earliest in the serial order of
    // the targets begun whose line before has ended (a target's lines run
    // one after another), else the next target in the serial order, once
    // everything it depends on has finished. nullptr when none may start.
    Job* next_line() {
        for (std::size_t i = pass_.written; i < pass_.cursor; ++i) {
            Job& job = jobs_[i];
            if (!job.finished && !job.running && may_start(i)) return &job;
        }
        if (pass_.cursor >= jobs_.size() || !may_start(pass_.cursor)) return nullptr;
        Job& job = jobs_[pass_.cursor];
        if (!waits_done(job) || !system_.open_block(pass_.cursor, pass_.written == pass_.cursor)) return nullptr;
        ++pass_.cursor;
        return &job;
    }

    void start_what_can_start() {
        while (system_.running() < slots_) {
            Job* job = next_line();
            if (!job) return;
            start_line(*job);
        }
    }

    void start_line(Job& job) {
        const std::size_t index = index_of(job);
        take_messages(job);
        if (job.finished) return;  // its lines were cut short by an error of the walk
        CommandLine line = prepare_line(job.steps[job.next++].text);
        job.ignore_errors = line.ignore_errors;
        system_.put(index, 1, line.echo);
        LineStart start = system_.start(index, line);
        if (start.child > 0)
            job.running = true;
        else
            line_done(index, start.result);
    }

    void line_ended(std::size_t index, int return_word) {
        jobs_[index].running = false;
        line_done(index, {LineKind::RAN, return_word});
    }

    // The failure policy, as for a line without -j, in the line's block.
    void line_done(std::size_t index, const LineResult& result) {
        Job& job = jobs_[index];
        BlockOutput output(system_, index);
        Verdict verdict = conclude(result, job.ignore_errors, job.target, job.before, output);
        if (verdict.next != Next::CONTINUE) {
            finish(job);
            if (index < pass_.failed_job) {
                pass_.failed_job = index;
                pass_.failure = verdict;
            }
        } else if (!pass_.abandoning) {
            take_messages(job);
        }
    }

    // Carries out make's messages up to the next line; at the end of the
    // steps the job has finished.
    void take_messages(Job& job) {
        const std::size_t index = index_of(job);
        while (job.next < job.steps.size() && job.steps[job.next].handle != 0) {
            system_.put(index, job.steps[job.next].handle, job.steps[job.next].text);
            ++job.next;
        }
        if (job.next == job.steps.size()) finish(job);
    }

    void finish(Job& job) {
        if (job.finished) return;
        job.finished = true;
        system_.close_block(index_of(job));
        ++pass_.finished;
        pass_.last_finished = &job;
    }

    // Writes the blocks that may be, then shows how far the run is.
    void write_finished() {
        for (; pass_.written < jobs_.size() && jobs_[pass_.written].finished && !pass_.output_failed; ++pass_.written) {
            system_.hide_progress();
            pass_.output_failed = !system_.write_block(pass_.written);
        }
        if (pass_.finished != pass_.shown && pass_.last_finished && !pass_.output_failed) {
            pass_.shown = pass_.finished;
            system_.show_progress(pass_.finished, jobs_.size(), pass_.last_finished->target);
        }
    }

    // After a failure or a signal: what has started is written, in order.
    void write_started() {
        system_.hide_progress();
        for (; pass_.written < jobs_.size() && !pass_.output_failed; ++pass_.written) {
            Job& job = jobs_[pass_.written];
            if (job.next == 0) break;
            finish(job);
            pass_.output_failed = !system_.write_block(pass_.written);
        }
    }

    JobSystem& system_;
    const int slots_;
    std::vector<Job> jobs_;
    // For each item made: the jobs that must have finished before an item
    // that depends on it may start. Only made items have any.
    std::unordered_map<const Item*, std::vector<int>> finish_sets_;
    bool running_ = false;  // settle() is running the jobs

    // The state of one settle(): a pass over the jobs handed over.
    struct Pass {
        std::size_t cursor = 0;           // the next job to start
        std::size_t written = 0;          // blocks written so far
        std::size_t failed_job = NO_JOB;  // the first job in the serial order whose line failed
        Verdict failure;                  // and how the run ends there
        bool output_failed = false;       // standard output could not be written
        bool abandoning = false;
        std::size_t finished = 0;  // jobs finished
        std::size_t shown = 0;     // finished as the progress last shown
        const Job* last_finished = nullptr;
    };
    Pass pass_;
};

}  // namespace

std::string status_line(std::size_t finished, std::size_t total, std::string_view target, int width) {
    std::string line = "[" + std::to_string(finished) + "/" + std::to_string(total) + "] ";
    for (char c : target) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    const std::size_t room = width > 0 ? static_cast<std::size_t>(width - 1) : line.size();
    if (line.size() > room) line.resize(room);
    return line;
}

std::unique_ptr<Runner> parallel_runner(JobSystem& system, int slots) {
    return std::make_unique<ParallelRunner>(system, slots);
}
