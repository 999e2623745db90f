// The TYPE command of the DOS command interpreter, for every program that
// carries it out itself (scrview, doscmd).
#pragma once

#include <string_view>

// The file's bytes up to the first Ctrl-Z on standard output (NUL gives
// nothing, CON standard input), or "File not found - NAME" with the name as
// typed. On a terminal every byte
// is drawn as its CP437 glyph, except BEL, BS, TAB, LF and CR, which act as
// controls; anything else gets the bytes as they stand. False when the file
// was not found.
bool dos_type(std::string_view dos_path);

// The same for the bytes of an open handle (TYPE CON: standard input).
void dos_type_handle(int handle);
