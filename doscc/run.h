// Carrying out a plan: each step in turn, until one fails.
#pragma once

#include <string>

#include "doscc/plan.h"
#include "doscc/toolchain.h"

// Runs the steps with the toolchain; messages name the tool. The return
// word of the step that failed (its status, or the signal that ended it),
// 1 when doscc itself could not carry a step out, else 0. A compile or
// link that fails in a 32-bit build taken from the cache asks the system
// again: without the 32-bit library any more, the message comes and the
// build goes on natively.
int run_plan(const Plan& plan, Toolchain& toolchain, const std::string& tool);
