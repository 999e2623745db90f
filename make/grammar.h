// The makefile grammar: macro definitions, rule lines, suffix-rule lines.
#pragma once

#include "make/items.h"

// Reads the whole makefile (start_reading must have been called).
void parse_makefile();

// '=' for a definition, ':' for a rule or suffix-rule line, 0 otherwise;
// cuts the line in place and sets line_cursor behind the cut.
int classify_line(char* line);
// A rule line cut by classify_line: its targets, dependencies and commands.
void parse_rule(char* line);
// A suffix-rule line (".c.obj") cut by classify_line, with its commands.
void define_suffix_rule(char* line);

// First target of the first rule line that names one, or null.
Item* first_target();

// Forgets first_target (for tests; a run starts that way).
void reset_grammar();
