// make -j: the serial walk plans the command lines, which then run side by
// side; each target's output is collected in a block of its own and the
// blocks are written in the serial order.
#pragma once

#include <cstdio>
#include <string>

#include "make/execute.h"
#include "make/items.h"

// Commands that may run at once (-j N). With 1 every line runs as soon as
// it is expanded, as it always has.
extern int job_slots;

// The most -j accepts.
constexpr int MAX_JOB_SLOTS = 64;

// True when command lines are planned rather than run at once: more than
// one slot, and not -n.
bool planning_jobs();

// Begins the job of item, whose $@ is target (as it stood before: before),
// before its lines are expanded: what is reported while they are belongs
// to it.
void begin_job(const Item* item, const std::string& target, const TargetState& before);

// Plans one expanded command line of the job begun last.
void plan_command(const char* line);

// The walk has made item (its lines, if any, planned): what depends on it
// waits until they have run.
void note_made(const Item* item);

// Writes make's own message to stream (stdout or stderr); while planned
// lines are still to run, it is kept behind them, where the serial run
// would have written it.
void put_text(std::FILE* stream, const std::string& text);

// True while put_text keeps make's messages behind planned lines.
bool messages_held();

// The same for a message in a printf format.
void put_message(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Runs every planned line, writing each target's block once it and all
// before it are done. Returns when all have succeeded. On a failure no line
// starts any more; the running ones finish, their blocks are written, and
// make ends as the serial run would have ended at that failure. A SIGTERM,
// SIGHUP or SIGQUIT is passed on to every running command; once they have
// ended make ends by that signal. Nothing to do when nothing is planned.
void finish_jobs();
