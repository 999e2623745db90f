// make -j. The serial walk runs first and plans every line it would run,
// with make's own messages between them, target by target (a job). The lines
// then start in that same order, each once a slot is free, the job's
// previous line has ended and every job it depends on has finished. What a
// job prints (echo lines, its programs' output, make's messages) is kept in
// its block, and blocks are written in the order of the jobs, so that the
// log is the serial run's whenever no line fails.
#include "make/jobs.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "make/dos.h"
#include "make/environment.h"
#include "make/errors.h"
#include "make/execute.h"
#include "make/update.h"

int job_slots = 1;

namespace {

// One step of a job: a command line (handle 0), or make's own message for
// standard output (1) or standard error (2).
struct Step {
    int handle;
    std::string text;
};

struct Job {
    const Item* item;
    std::string target;                   // $@: the file a broken-off line may leave
    std::vector<Step> steps;
    std::vector<int> waits;               // jobs that must finish before the first line, ascending
    std::size_t waits_finished = 0;       // waits[0, waits_finished) are known to have finished
    std::size_t next = 0;                 // the next step
    bool has_commands = false;
    TargetState before;                   // the target before its first line
    int child = -1;                       // the running line's program, or -1
    bool ignore_errors = false;           // of the running line
    bool finished = false;
    // Its block: what its lines and make write for standard output, and for
    // standard error when that is another file. A job without spools writes
    // straight to make's own outputs, as without -j.
    DosSpool output;
    DosSpool error;
    bool direct = false;
};

// Failure::job when no line has failed.
constexpr std::size_t NO_FAILURE = static_cast<std::size_t>(-1);

// How the run ends when a line fails, as the serial run ends at it.
struct Failure {
    std::size_t job = NO_FAILURE;  // the first job in the serial order that failed
    int status = 0;                // the exit status
    const char* fatal = nullptr;   // or the fatal message that ends it
};

std::vector<Job> jobs;
// For each item made: the jobs that must have finished before an item that
// depends on it may start. Only made items have any.
std::unordered_map<const Item*, std::vector<int>> finish_sets;
bool running = false;

// A spool of a block already written that a program left running in the
// background still writes to: what it writes is copied out later, before
// make ends.
struct Lingering {
    DosSpool spool;
    bool to_error;
};
std::vector<Lingering> lingering;

std::vector<int> union_of_dependencies(const Item* item) {
    std::vector<int> all;
    for (const DependencyNode* node = item->deps; node; node = node->next) {
        auto found = finish_sets.find(node->item);
        if (found != finish_sets.end()) all.insert(all.end(), found->second.begin(), found->second.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

bool put_output(std::string_view bytes) { return try_write_standard_output(bytes); }

bool put_error(std::string_view bytes) {
    if (!try_flush_standard_output()) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    return true;
}

// Copies out what background programs have written to the blocks written
// before; false when standard output could not be written.
bool copy_lingering() {
    for (Lingering& l : lingering)
        if (!l.spool.copy_new(l.to_error ? put_error : put_output)) return false;
    return true;
}

// Once nothing runs any more: waits until no program left in the
// background writes to a block any more, copying out what they write.
void wait_for_lingering() {
    std::chrono::milliseconds pause(1);
    bool written = true;
    while (!lingering.empty()) {
        for (auto l = lingering.begin(); l != lingering.end();) {
            const bool done = !l->spool.written_by_others();
            // Copied after the look, so that nothing written before it is missed.
            written = written && l->spool.copy_new(l->to_error ? put_error : put_output);
            l = done || !written ? lingering.erase(l) : l + 1;
        }
        if (lingering.empty()) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    std::fflush(stderr);
}

// Keeps a spool whose block has been written while others still write to it.
void keep_if_written(DosSpool& spool, bool to_error) {
    if (!spool.is_open()) return;
    if (spool.written_by_others()) {
        static bool waited_at_exit = false;
        if (!waited_at_exit) {
            waited_at_exit = true;
            // At the end nothing of make's runs any more; what they write
            // until then belongs to make's output.
            std::atexit([] {
                wait_for_lingering();
                std::fflush(stdout);
            });
        }
        lingering.push_back({std::move(spool), to_error});
    }
    spool.close();
}

// Writes a job's block out; false when standard output could not be written.
bool write_block(Job& job) {
    if (job.direct) return true;
    bool written = copy_lingering() && job.output.copy_new(put_output);
    if (written && job.error.is_open()) written = job.error.copy_new(put_error);
    std::fflush(stderr);
    written = try_flush_standard_output() && written;
    keep_if_written(job.output, false);
    keep_if_written(job.error, true);
    return written;
}

// Handles make needs for itself besides the spools of the blocks: the
// standard ones, the makefile, a directory being read, the files of a
// line's redirections.
constexpr int HANDLES_OF_MAKE = 12;

class JobRun;
JobRun* active_run = nullptr;

class JobRun {
public:
    JobRun()
        : error_with_output_(dos_same_file(1, 2)),
          spools_per_job_(error_with_output_ ? 1 : 2),
          handles_(dos_handle_limit() - HANDLES_OF_MAKE) {
        active_run = this;
    }
    ~JobRun() { active_run = nullptr; }

    void run() {
        for (;;) {
            // Written first: a standard output that has failed starts nothing.
            write_finished();
            start_what_can_start();
            if (dos_running() == 0) {
                // What waits for blocks to be written may start once they are.
                const std::size_t before = written_;
                write_finished();
                if (written_ == before) break;
                continue;
            }
            DosEnded ended;
            if (!dos_wait_any(ended)) break;
            line_ended(ended);
        }
        write_started();
    }

    // Make has to end while lines run (memory has run out): nothing starts
    // any more, the running lines are waited for, and what has started is
    // written, in order.
    void abandon() {
        if (abandoning_) return;
        abandoning_ = true;
        DosEnded ended;
        while (dos_running() > 0 && dos_wait_any(ended)) line_ended(ended);
        write_started();
    }

    const Failure& failure() const { return failure_; }

private:
    bool waits_done(Job& job) {
        while (job.waits_finished < job.waits.size() &&
               jobs[static_cast<std::size_t>(job.waits[job.waits_finished])].finished)
            ++job.waits_finished;
        return job.waits_finished == job.waits.size();
    }

    DosSpool& error_spool(Job& job) const { return error_with_output_ ? job.output : job.error; }

    // Carries out make's messages up to the next line; at the end of the
    // steps the job has finished.
    void take_messages(Job& job) {
        while (job.next < job.steps.size() && job.steps[job.next].handle != 0) {
            const Step& step = job.steps[job.next];
            if (job.direct)
                put_text(step.handle == 2 ? stderr : stdout, step.text);
            else
                (step.handle == 2 ? error_spool(job) : job.output).write(step.text);
            ++job.next;
        }
        if (job.next == job.steps.size()) finish(job);
    }

    static void finish(Job& job) {
        job.finished = true;
        job.output.end_writing();
        job.error.end_writing();
    }

    void fail(std::size_t index, int status, const char* fatal = nullptr) {
        finish(jobs[index]);
        if (index < failure_.job) failure_ = Failure{index, status, fatal};
    }

    // The handles the blocks not yet written hold, and those of the
    // spools that programs in the background still write to.
    int handles_held() const {
        int held = static_cast<int>(lingering.size());
        for (std::size_t i = written_; i < cursor_ && i < jobs.size(); ++i)
            held += jobs[i].output.handles_held() + jobs[i].error.handles_held();
        return held;
    }

    // Gives a job about to start its block: spools when handles allow and
    // they can be made, else its output goes straight to make's own, which
    // it may only when nothing else runs and everything before is written.
    // False when it has to wait.
    bool prepare_block(Job& job) {
        if (job.output.is_open() || job.direct) return true;
        if (handles_held() + 2 * spools_per_job_ <= handles_) {
            if (job.output.open() && (error_with_output_ || job.error.open())) return true;
            job.output.close();
        }
        // Handles come free as blocks are written; a job that cannot have
        // spools runs once it would be alone.
        if (dos_running() > 0 || written_ < index_of(job)) return false;
        job.direct = true;
        return true;
    }

    // Whether a line of job index may still start: none once make is to
    // end, and after a failure only those before it in the serial order,
    // which the run without -j has run.
    bool may_start(std::size_t index) const {
        return dos_ending_signal() == 0 && !output_failed_ && !abandoning_ && index < failure_.job;
    }

    // The job whose line starts next: the earliest in the serial order of
    // the targets begun whose line before has ended (a target's lines run
    // one after another), else the next target in the serial order, once
    // everything it depends on has finished. nullptr when none may start.
    Job* next_line() {
        for (std::size_t i = written_; i < cursor_; ++i) {
            Job& job = jobs[i];
            if (!job.finished && job.child == -1 && may_start(i)) return &job;
        }
        if (cursor_ >= jobs.size() || !may_start(cursor_)) return nullptr;
        Job& job = jobs[cursor_];
        if (!waits_done(job) || !prepare_block(job)) return nullptr;
        ++cursor_;
        return &job;
    }

    void start_what_can_start() {
        while (dos_running() < job_slots) {
            Job* job = next_line();
            if (!job) return;
            start_line(*job);
        }
    }

    void start_line(Job& job) {
        take_messages(job);
        if (job.finished) return;  // its lines were cut short by an error of the walk
        if (job.direct) {
            run_alone(job);
            return;
        }
        const std::size_t index = index_of(job);
        CommandStart start = start_command(job.steps[job.next++].text, job.output, error_spool(job));
        job.ignore_errors = start.ignore_errors;
        switch (start.outcome) {
        case COMMAND_STARTED: job.child = start.child; break;
        case COMMAND_ENDED: status_known(index, start.status, 0); break;
        case COMMAND_NOT_FOUND: fail(index, 2); break;
        case COMMAND_EXEC_FAILURE: fail(index, 10, "EXEC failure"); break;
        }
    }

    // With nothing else running, and everything before it written, a job
    // can run as without -j, straight to make's own outputs, which needs
    // no handle of make's.
    void run_alone(Job& job) {
        set_command_target(job.target, job.before);
        while (!job.finished) {
            std::strcpy(command_buffer_start(), job.steps[job.next++].text.c_str());
            run_command(command_buffer_start());
            take_messages(job);
        }
        set_command_target({}, {});
    }

    std::size_t index_of(const Job& job) const { return static_cast<std::size_t>(&job - jobs.data()); }

    void line_ended(const DosEnded& ended) {
        for (std::size_t i = written_; i < jobs.size(); ++i) {
            Job& job = jobs[i];
            if (job.child != ended.id) continue;
            job.child = -1;
            status_known(i, ended.return_word, ended.return_word);
            return;
        }
    }

    // The failure policy of run_command, for the line job index has run.
    void status_known(std::size_t index, int status, int return_word) {
        Job& job = jobs[index];
        if (status != 0) {
            char text[32];
            std::snprintf(text, sizeof text, "exit code %d\n", status);
            job.output.write(text);
        }
        // A target that an interrupted line created or changed is no
        // finished target.
        if (dos_interrupted(return_word) || dos_ending_signal() != 0)
            if (std::optional<std::string> deleted = delete_interrupted_target(job.target, job.before))
                error_spool(job).write("make: " + *deleted + " deleted\n");
        if (status != 0 && !job.ignore_errors)
            fail(index, 1);
        else if (!abandoning_)
            take_messages(job);
    }

    void write_finished() {
        for (; written_ < jobs.size() && jobs[written_].finished && !output_failed_; ++written_)
            output_failed_ = !write_block(jobs[written_]);
    }

    // After a failure or a signal: what has started is written, in order.
    void write_started() {
        for (; written_ < jobs.size() && !output_failed_; ++written_) {
            Job& job = jobs[written_];
            if (job.next == 0) break;
            finish(job);
            output_failed_ = !write_block(job);
        }
    }

    const bool error_with_output_;
    const int spools_per_job_;
    // Handles the blocks may hold, as the limit of open handles allows.
    const int handles_;
    std::size_t cursor_ = 0;   // the job of the next line to start
    std::size_t written_ = 0;  // blocks written so far
    Failure failure_;
    bool output_failed_ = false;  // standard output could not be written
    bool abandoning_ = false;
};

}  // namespace

bool planning_jobs() {
    return job_slots > 1 && !no_execute;
}

void begin_job(const Item* item, const std::string& target, const TargetState& before) {
    Job job;
    job.item = item;
    job.target = target;
    job.before = before;
    job.waits = union_of_dependencies(item);
    jobs.push_back(std::move(job));
}

void plan_command(const char* line) {
    Job& job = jobs.back();
    job.steps.push_back({0, line});
    job.has_commands = true;
}

void note_made(const Item* item) {
    std::vector<int> set;
    if (!jobs.empty() && jobs.back().item == item && jobs.back().has_commands) {
        set.push_back(static_cast<int>(jobs.size() - 1));
    } else {
        if (!jobs.empty() && jobs.back().item == item) {
            // Lines that expanded to none: its messages go where they stand.
            Job empty = std::move(jobs.back());
            jobs.pop_back();
            for (const Step& step : empty.steps) put_text(step.handle == 2 ? stderr : stdout, step.text);
        }
        set = union_of_dependencies(item);
    }
    if (!set.empty()) finish_sets[item] = std::move(set);
}

bool messages_held() { return !running && !jobs.empty(); }

void put_text(std::FILE* stream, const std::string& text) {
    if (messages_held()) {
        jobs.back().steps.push_back({stream == stderr ? 2 : 1, text});
        return;
    }
    if (stream == stderr) flush_standard_output();
    std::fputs(text.c_str(), stream);
}

void put_message(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    put_text(stream, text);
}

void finish_jobs() {
    if (running) {
        // An end of make that comes while lines run (memory exhausted)
        // must not leave them without make.
        if (active_run) active_run->abandon();
        return;
    }
    if (jobs.empty()) return;
    running = true;
    JobRun run;
    run.run();
    const Failure failure = run.failure();
    // Everything planned has finished: nothing waits for it any more.
    jobs.clear();
    finish_sets.clear();
    running = false;

    // A failed standard output is reported once nothing runs any more.
    flush_standard_output();
    if (int sig = dos_ending_signal()) dos_end_by_signal(sig);
    if (failure.job == NO_FAILURE) return;
    if (failure.fatal) fatal_error("%s", failure.fatal);
    std::exit(failure.status);
}
