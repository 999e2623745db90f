// make -j: the parallel runner. The walk hands over every line it would run,
// with make's own messages between them, target by target (a job); when it
// settles, the lines run side by side: targets start in the serial order,
// each once everything it depends on has finished, a target's lines one
// after another, and no target holds back the next. What a job writes is
// kept in a block of its own, and blocks are written in the serial order,
// so that the log is the serial run's whenever no line fails.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "make/execute.h"
#include "make/line.h"
#include "make/runner.h"

// What the parallel runner needs of the system: a block for each job's
// output, lines started without waiting, and their ends. Jobs are numbered
// from 0 in the serial order of one run. A test stands in for the system
// with no processes at all.
class JobSystem {
public:
    virtual ~JobSystem() = default;
    // A run of count jobs begins.
    virtual void begin(std::size_t count) = 0;
    // Gives job a block, before its first line; first: every block before
    // it has been written. False when it has to wait: blocks written give
    // back what it lacks.
    virtual bool open_block(std::size_t job, bool first) = 0;
    // Appends make's own text for standard output (handle 1) or error (2).
    virtual void put(std::size_t job, int handle, std::string_view text) = 0;
    // Starts a line of job: it runs (child > 0), or it is over already.
    virtual LineStart start(std::size_t job, const CommandLine& line) = 0;
    // Lines started that have not ended.
    virtual int running() const = 0;
    // Waits until a started line has ended: its job and return word. False
    // when none runs.
    virtual bool wait(std::size_t& job, int& return_word) = 0;
    // Job's lines are over: make writes no more to its block.
    virtual void close_block(std::size_t job) = 0;
    // Writes job's block to make's outputs. False when they cannot be written.
    virtual bool write_block(std::size_t job) = 0;
    // Before make ends: copies out what processes left in the background
    // still write to blocks already written, until none does.
    virtual void finish_output() = 0;
    // Shows how far the run is, where it can (a status line on a terminal):
    // finished of total jobs, target the one finished last.
    virtual void show_progress(std::size_t finished, std::size_t total, std::string_view target) = 0;
    // Takes what show_progress showed away again.
    virtual void hide_progress() = 0;
};

// The status line "[finished/total] target" in at most width - 1 columns
// (width 0: any), control characters shown as '?'.
std::string status_line(std::size_t finished, std::size_t total, std::string_view target, int width);

// The runner of make -j N (slots: N, at least 2) on system.
std::unique_ptr<Runner> parallel_runner(JobSystem& system, int slots);

// The system's own: programs started side by side, each job's output in
// spools (unnamed temporary files) as far as the limit of open handles
// allows; a job that gets none runs as without -j once it is the first not
// written and nothing else runs.
JobSystem& spooled_processes();
