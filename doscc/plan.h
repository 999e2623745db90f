// A DOS compiler's, linker's or librarian's command line, planned as runs of
// the system's cc and ar and a few file operations. Planning is a pure
// function of the command line and of what the files and the environment
// hold, which it sees only through Files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tools doscc stands for; the name it was started under says which.
enum Tool {
    TOOL_TURBO_C,      // tcc, bcc
    TOOL_MICROSOFT_C,  // cl, qcl
    TOOL_MSC,          // msc: source, object and listings in comma fields
    TOOL_MS_LINK,      // link
    TOOL_TURBO_LINK,   // tlink
    TOOL_MS_LIB,       // lib
    TOOL_TURBO_LIB,    // tlib
    TOOL_CC,           // cc of make's built-in rules: compiles, never links sources
    TOOL_OBJ,          // obj of make's built-in rules: an object under a new name
    TOOL_LN,           // ln, the linker of that dialect
};

// The tool a program name stands for: its last path component, extension
// and letter case aside ("TCC.EXE", "c:\tc\tcc" and "tcc" are tcc).
std::optional<Tool> tool_named(std::string_view program);

// The names the tools go by, in the order doscc's links are made.
const std::vector<std::string>& tool_names();

// What planning needs to know of the files and the environment.
class Files {
public:
    virtual ~Files() = default;
    // The POSIX path of the entry a DOS path names (case, 8.3, '\', drives),
    // or nullopt when there is none.
    virtual std::optional<std::string> find(std::string_view dos_path) const = 0;
    // The POSIX path to write a DOS path at: the entry find gives (for a
    // last component that could not be a DOS name, only the entry of exactly
    // that name), else the name as written in the directory find gives,
    // drive mapped and '\' turned into '/'.
    virtual std::string create_path(std::string_view dos_path) const = 0;
    // The DOS paths of the files a pattern with wildcards matches, in byte
    // order of their names, the pattern's directory as written in front.
    virtual std::vector<std::string> expand(std::string_view dos_pattern) const = 0;
    // The bytes of a file named by a DOS path, or nullopt.
    virtual std::optional<std::string> read(std::string_view dos_path) const = 0;
    // The member names of the ar archive at a POSIX path (empty when none).
    virtual std::vector<std::string> members(std::string_view posix_path) const = 0;
    // An environment variable, or nullopt.
    virtual std::optional<std::string> variable(std::string_view name) const = 0;
    // True when a POSIX path names a file by exactly those bytes, as the
    // system's compiler looks a header up.
    virtual bool exists(std::string_view posix_path) const = 0;
    // What tells one file from another (its real path): a header reached
    // under two names is one header.
    virtual std::string identity(std::string_view posix_path) const = 0;
};

enum StepKind {
    STEP_COMPILE,  // cc on one source
    STEP_LINK,     // cc on objects and libraries, giving a program
    STEP_ARCHIVE,  // ar
    STEP_MOVE,     // a file under a new name, replacing what had it
    STEP_COPY,     // a file copied, replacing what had the name
};

struct Step {
    StepKind kind;
    // Compile and link: cc's arguments behind the ones every run has;
    // archive: ar's; move and copy: the two POSIX paths.
    std::vector<std::string> args;
    // Compile: the source's POSIX path (also in args) and the directories,
    // POSIX paths in order, where its project headers are looked for.
    std::string source;
    std::vector<std::string> include_dirs;
    bool operator==(const Step&) const = default;
};

struct Plan {
    std::vector<Step> steps;
    // Messages for standard error (unknown switches, modules not found),
    // each once, without the tool's name.
    std::vector<std::string> notes;
    // Why the command line cannot be carried out ("-S: assembly output is
    // not supported"): nothing is run, and the status is 1.
    std::optional<std::string> refusal;
};

// The plan for one command line of tool; args are the arguments behind the
// program name.
Plan plan_command(Tool tool, const std::vector<std::string>& args, const Files& files);
