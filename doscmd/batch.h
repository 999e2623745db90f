// Batch files: reading them, % expansion, labels, and the commands that
// steer them (IF, FOR, GOTO, SHIFT, CALL).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/session.h"

// The lines of a batch file's bytes, read as DOS text: carriage returns
// dropped, Ctrl-Z ends the text.
std::vector<std::string> batch_lines(std::string_view bytes);

// A batch line with its % references replaced: %0-%9 by the parameters
// (params[shift + n], empty when missing), %NAME% by the environment's value
// (empty when unset), %% by %. A % that begins none of these is dropped.
std::string expand_batch_line(std::string_view line, const std::vector<std::string>& params, std::size_t shift);

// The index of the line that defines label (":label", leading blanks and a
// ':' before label allowed; the first 8 characters count, case aside).
std::optional<std::size_t> find_label(const std::vector<std::string>& lines, std::string_view label);

// Runs the batch file at path, called as params[0] with the arguments
// params[1...]. With call, or when no batch file runs, it runs to its end
// and returns; otherwise it takes the place of the running one (a chain).
int run_batch(Session& s, const std::string& path, std::vector<std::string> params, bool call);

// IF [NOT] ERRORLEVEL n | EXIST name | a==b command: runs command when it holds.
int command_if(Session& s, std::string_view args);
// FOR %%V IN (set) DO command: command once per word of the set, files for a pattern.
int command_for(Session& s, std::string_view args);
// GOTO label: the running batch file goes on behind the label's line.
int command_goto(Session& s, std::string_view args);
// SHIFT: %0 stands for the next parameter from now on.
int command_shift(Session& s, std::string_view args);
// CALL name: a batch file that returns to this one when it ends.
int command_call(Session& s, std::string_view args);
