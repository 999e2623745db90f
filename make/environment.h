// make's copy of the environment and the command buffer at its end.
#pragma once

#include <string>
#include <vector>

// The room make gives the command buffer.
constexpr int COMMAND_ROOM = 2048;

// Builds the block (command_room + 2063 bytes) from the start-up environment
// and fixes the command buffer.
void setup_environment(int command_room);

// The same from the given entries ("NAME=value"), in their order.
void setup_environment_from(int command_room, const std::vector<std::string>& entries);

// The start of the command buffer, where each line is expanded.
char* command_buffer_start();
// Its end: a line and its terminator must end before it (end - start is
// the buffer's size S).
char* command_buffer_end();

// The start of the copy (for tests): the first 16-byte boundary of the
// block; the copied entries run from here to the "=" just before the
// command buffer.
char* environment_copy();

// The environment of a directly started program, as the null-terminated
// array handed to it: make's environment followed by the command entry
// ("=" + the command buffer's text). It stays valid, and follows the
// command buffer, for the whole run.
char* const* child_environment_entries();

// The same for a program of make -j: make's environment followed by the
// command entry "=" + line; it stays valid until the next call.
char* const* child_environment_for(const char* line);
