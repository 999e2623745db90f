// What a command line asks for, in the terms of cc and ar: the readers of
// the tools' command lines (readers.cpp) give one, plan_command turns it
// into steps. Names are DOS names as the command line wrote them, with the
// tool's default extension added.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "doscc/plan.h"

enum InputKind { INPUT_SOURCE, INPUT_OBJECT, INPUT_LIBRARY };

struct Input {
    InputKind kind;
    std::string name;
};

enum CompileOutput {
    OUTPUT_OBJECT,             // an object file
    OUTPUT_PREPROCESSED,       // the preprocessed text on standard output
    OUTPUT_PREPROCESSED_FILE,  // the preprocessed text in STEM.i
    OUTPUT_CHECK,              // the syntax checked, nothing written
};

struct BuildRequest {
    std::vector<Input> inputs;               // in command-line order
    std::vector<std::string> include_dirs;   // as given, then INCLUDE's
    std::vector<std::string> library_dirs;   // as given, then LIB's
    std::vector<std::string> compile_flags;  // cc's: defines, optimisation, debug, warnings, char sign
    std::vector<std::string> link_flags;     // cc's for the link: -lNAME and the like
    bool link = true;                        // the objects are linked into a program
    CompileOutput output = OUTPUT_OBJECT;
    std::string object_switch;            // the switch that named the object ("-o"), for messages
    std::string object_name;              // the one object, as named
    std::string object_dir;               // where objects go, ending in a separator
    bool objects_beside_sources = false;  // cc: src\x.c gives src\x.o
    std::string object_extension = ".obj";
    std::string program_name;     // as named, default extension added
    std::string program_dir;      // where the program goes unless its name says
    std::string default_program;  // without a name: this, else the first input's stem + ".exe"
    std::string map_name;         // a link map asked for by name
    bool map_wanted = false;      // a link map asked for, named after the program
};

enum LibraryOp { OP_ADD, OP_REMOVE, OP_REPLACE, OP_EXTRACT, OP_MOVE_OUT };

struct LibraryRequest {
    std::string library;                                 // .lib added
    std::vector<std::pair<LibraryOp, std::string>> ops;  // module files, .obj added
    std::string new_library;                             // the result under another name, or ""
};

struct MoveRequest {
    std::string from;
    std::string to;
};

using Request = std::variant<BuildRequest, LibraryRequest, MoveRequest>;

// Notes and the refusal collected while a command line is read.
struct Reading {
    std::vector<std::string> notes;
    std::optional<std::string> refusal;

    // "unknown switch -Q (ignored)", once per switch.
    void unknown(const std::string& word);
    // A note, once.
    void note(const std::string& text);
    // "WHAT: WHY" as the refusal, unless there is one already.
    void refuse(const std::string& what, const std::string& why);
};

// The request of one command line of tool (args behind the program name).
Request read_command(Tool tool, const std::vector<std::string>& args, const Files& files, Reading& reading);
