// Running one line: its redirections, its pipeline, its commands.
#pragma once

#include <string_view>

#include "doscmd/session.h"

// Runs one line as typed or given with -c (batch files expand theirs first).
// The status, also left in s.status. A program ended by a signal ends the
// run (s.exit) unless the session is interactive, where it ends the batch
// files only.
int run_line(Session& s, std::string_view line);
