// For death tests of make's parts: work runs as main runs make, and the
// process ends as main ends it (MakeEnd's status or signal, memory
// exhausted reported with status 10, 0 when work returns).
#pragma once

#include <cstdlib>

#include "make/dos.h"
#include "make/runner.h"

template <typename Work>
[[noreturn]] void ends_as_main(Work work) {
    const MakeEnd end = run_to_end(work);
    if (end.signal != 0) dos_end_by_signal(end.signal);
    std::exit(end.status);
}
