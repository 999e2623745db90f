// --help and --version, answered the same way by every program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The version of this build, "1.0.0".
std::string_view dostools_version();

// What --version prints: "PROGRAM (dostools) VERSION" and the licence lines,
// as GNU programs give them.
std::string version_text(std::string_view program);

// When args (word 0 the program's name) is exactly {name, "--help"} or
// {name, "--version"}, writes usage, or the version text, on standard output
// and ends the program with status 0; a failed write is reported on standard
// error and ends it with failure_status. Any other argument list returns at
// once, so the program's own paths stay as they are.
void answer_help_request(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                         int failure_status = 1);
