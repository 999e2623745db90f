// The TYPE command of the DOS command interpreter, for every program that
// carries it out itself (scrview, doscmd).
#pragma once

#include <string_view>

// The file's bytes up to the first Ctrl-Z on standard output, or
// "File not found - NAME" with the name as typed.
void dos_type(std::string_view dos_path);
