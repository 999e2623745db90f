// Unit-test support for make_item's walk.
#pragma once

#include "make/environment.h"
#include "make/errors.h"
#include "make/macros.h"
#include "make/update.h"

// A walk starts as make's run does: the command buffer set up (once: it
// lives for the whole process), the default macros, no error counted, -a
// off, and -n as listing says.
inline void start_walk(int listing) {
    static bool environment_ready = false;
    if (!environment_ready) setup_environment(COMMAND_ROOM);
    environment_ready = true;
    reset_macros();
    reset_error_count();
    force_all = 0;
    no_execute = listing;
}
