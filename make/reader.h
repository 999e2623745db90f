// The makefile reader: logical lines with continuations, comments and macro
// references resolved, and the command blocks that follow rule lines.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

constexpr std::size_t LINE_BUFFER_SIZE = 4096;

// Where the makefile's bytes come from. The reader applies DOS text mode on
// top (carriage returns dropped, Ctrl-Z ends the text, end stays the end).
// The bytes come a block at a time, so that the reader does not pay a call
// per byte.
class MakefileSource {
public:
    virtual ~MakefileSource() = default;
    // False at the end; else [begin, end) holds the next bytes (at least one).
    virtual bool next_block(const unsigned char*& begin, const unsigned char*& end) = 0;
};

// The production form: a file opened for reading. Null when it cannot be opened.
std::unique_ptr<MakefileSource> open_makefile_file(const char* path);
// Bytes in memory (tests, fuzzing).
std::unique_ptr<MakefileSource> makefile_from_text(std::string_view bytes);

// Starts reading a new makefile from source: the end flag is cleared, the
// push-back is empty. The reader keeps the source until the next call.
void start_reading(std::unique_ptr<MakefileSource> source);

// 1: a logical line stands in the line buffer and line_cursor points at its
// first character; 0: the makefile is exhausted.
int read_makefile_line();

// The command block after a rule line, newly allocated, or null when empty.
char* read_commands();

// The grammar's position in the current line.
extern char* line_cursor;
