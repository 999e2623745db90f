// How make carries out the command lines of the targets it makes. The walk
// (make_item) hands each target's lines to the current runner, with make's
// own messages between them, and asks it to settle before make looks at
// the disk again or ends. Three runners: serial (each line runs as it is
// handed over), listing (-n: each line is printed) and parallel (-j,
// jobs.h: lines are planned and run side by side once the walk settles).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "make/errors.h"
#include "make/execute.h"
#include "make/items.h"
#include "make/line.h"

class Runner {
public:
    virtual ~Runner() = default;
    // The lines of item follow: its $@ is target, which stood as before.
    virtual void begin_target(const Item& item, const std::string& target, const TargetState& before) = 0;
    // One expanded line of that target (at the start of the command
    // buffer). What the run does next; the walk ends the run unless it is
    // Next::CONTINUE.
    virtual Verdict run_line(char* line) = 0;
    // The walk has made item, with or without lines.
    virtual void target_made(const Item& item) = 0;
    // make's own message for stream (stdout or stderr), written where the
    // run without -j writes it.
    virtual void message(std::FILE* stream, const std::string& text) = 0;
    // True while messages are kept behind lines that have not run yet.
    virtual bool holds_messages() const = 0;
    // Runs what has been handed over and not run yet, as far as the first
    // failure: what follows. Called while it runs (a fatal error among the
    // lines), it abandons the run instead.
    virtual Verdict settle() = 0;
    // make is to end now (memory has run out): nothing starts any more, the
    // lines running are waited for, and what has started is written.
    virtual void abandon() = 0;
    // Before make ends: what processes left in the background by the lines
    // still write to make's outputs is copied out, until they stop.
    virtual void finish_output() = 0;
};

// The runner the walk uses: the listing runner while no_execute is set,
// else the one given to use_runner, else the serial runner.
Runner& current_runner();
// runner stays in use until use_runner(nullptr); it must outlive that.
void use_runner(Runner* runner);

// Ends the run as verdict says (not Next::CONTINUE): a fatal error, or
// MakeEnd with its status or signal.
[[noreturn]] void end_run(const Verdict& verdict);

// The current runner settles; a failure among its lines ends the run.
void settle_run();

// Runs work, make's whole run, to its end: a MakeEnd thrown, memory
// exhausted (reported: status 10), or {0} when work returns. What processes
// left in the background write is copied out first (finish_output), unless
// make is to end by a signal.
MakeEnd run_to_end(const std::function<void()>& work);

// make's own message, through the current runner.
void put_text(std::FILE* stream, const std::string& text);
// The same, formatted as by printf.
void put_message(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
