// The system's cc and ar as doscc runs them: found beyond doscc's own
// directory, with the switches every run has, and 32-bit programs whenever
// the system can build them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "doscc/plan.h"

struct Program {
    std::vector<std::string> words;  // as $CC or $AR gives them, or the default name
    std::string path;                // the program file of the first word
};

struct Toolchain {
    Program cc;
    Program ar;
    bool m32 = false;                      // -m32: long and pointers of 32 bits
    std::string data_dir;                  // doscc's headers and libraries
    std::vector<std::string> environment;  // for cc and ar: PATH without doscc's directory
};

// The switches of every compile: the C of DOS-era sources, with doscc's
// headers behind the system's.
std::vector<std::string> compile_switches(const Toolchain& t);

// The whole argument list (word 0 the program's name as written) for a
// compile, link or archive step. compiled stands for the step's source
// (its copy, when it has one); own_names are the names of the DOS library
// the source declares itself.
std::vector<std::string> step_command(const Step& step, const Toolchain& t, const std::string& compiled,
                                      const std::vector<std::string>& own_names);

// The directory of doscc's own program file, and its data beside it.
std::string own_directory();
std::string data_directory();

// The program $variable names (its first word), else default_name along
// PATH, never one in doscc's own directory nor doscc itself. nullopt, with
// why, when there is none.
std::optional<Program> find_program(const char* variable, const char* default_name, std::string& why);

// The environment for cc and ar: doscc's directory left out of PATH, so that
// a compiler driver (distcc cc) finds the system's cc, not doscc.
std::vector<std::string> tool_environment();

// Whether cc builds and runs 32-bit programs with doscc's 32-bit library,
// found out by building and running a small one, once: the answer is
// remembered in the cache (XDG_CACHE_HOME or ~/.cache, dostools/). A yes
// holds for that compiler file and library; a no also for the 32-bit
// libraries as the compiler finds them, so that installing gcc-multilib is
// noticed by the next run. fresh: doubt a remembered yes. why tells what is
// missing when the answer is no.
bool can_build_32_bit(const Toolchain& t, bool fresh, std::string& why);

// True the first time in this build (dos_process_group) that what is to be
// said, false after that; true every time where builds cannot be told
// apart, or there is no cache to remember it in.
bool first_time_in_build(const std::string& what);

// Says on standard error, once in a build, that tool builds a native
// program, and why.
void say_native(const std::string& tool, const std::string& why);
