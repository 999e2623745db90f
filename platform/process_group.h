// What tells one build from another: the process group of this program.
// A shell gives each command line it runs a group of its own (with job
// control; without it, a script and all it runs share one), and make, the
// programs it starts and their batch files stay in it.
#pragma once

#include <optional>
#include <string>

// The group, told apart from an earlier group of the same number (numbers
// come back in use once a group has gone) by its leader's start time and
// the boot. nullopt where that cannot be had: the leader has ended, or the
// system shows no start times (no /proc).
std::optional<std::string> dos_process_group();
