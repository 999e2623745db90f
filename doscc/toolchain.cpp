#include "doscc/toolchain.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "doscc/names.h"
#include "platform/dos.h"
#include "platform/file_lock.h"
#include "platform/output_file.h"
#include "platform/process_group.h"
#include "platform/temporary.h"

std::vector<std::string> compile_switches(const Toolchain& t) {
    std::vector<std::string> switches;
    if (t.m32) switches.push_back("-m32");
    // C89 with the common extensions; asm, inline and typeof ordinary names;
    // the C library and POSIX of the 1990s; globals defined in headers; what
    // later compilers made errors kept as warnings.
    switches.insert(switches.end(), {"-std=gnu89", "-fno-asm", "-D_XOPEN_SOURCE=500", "-fcommon",
                                     "-Wno-error=implicit-int", "-Wno-error=implicit-function-declaration",
                                     "-Wno-error=int-conversion", "-Wno-error=incompatible-pointer-types"});
    switches.insert(switches.end(),
                    {"-idirafter", t.data_dir + "/include", "-include", t.data_dir + "/include/doscc.h"});
    return switches;
}

std::vector<std::string> step_command(const Step& step, const Toolchain& t, const std::string& compiled,
                                      const std::vector<std::string>& own_names) {
    std::vector<std::string> argv = step.kind == STEP_ARCHIVE ? t.ar.words : t.cc.words;
    if (step.kind == STEP_COMPILE) {
        std::vector<std::string> switches = compile_switches(t);
        argv.insert(argv.end(), switches.begin(), switches.end());
        for (const std::string& name : own_names) argv.push_back("-D__doscc_own_" + name);
        for (const std::string& arg : step.args) argv.push_back(arg == step.source ? compiled : arg);
    } else if (step.kind == STEP_LINK) {
        if (t.m32) argv.push_back("-m32");
        argv.insert(argv.end(), step.args.begin(), step.args.end());
        // The DOS library's names, for objects that use them, and the math
        // functions, which DOS C libraries held.
        argv.push_back(t.data_dir + (t.m32 ? "/libdos-m32.a" : "/libdos.a"));
        argv.push_back("-lm");
    } else {
        argv.insert(argv.end(), step.args.begin(), step.args.end());
    }
    return argv;
}

std::string own_directory() {
    std::string own = dos_own_executable();
    std::size_t slash = own.rfind('/');
    return slash == std::string::npos ? "." : own.substr(0, slash == 0 ? 1 : slash);
}

std::string data_directory() {
    std::string data = own_directory() + "/../doscc";
    return dos_true_name(data).value_or(data);
}

namespace {

bool same_file(const std::string& a, const std::string& b) {
    std::optional<DosStamp> sa = dos_file_stamp(a), sb = dos_file_stamp(b);
    return sa && sb && sa->device == sb->device && sa->inode == sb->inode;
}

std::vector<std::string> path_elements() {
    std::optional<std::string> path = dos_getenv("PATH");
    std::vector<std::string> elements;
    if (!path) return elements;
    std::string_view rest = *path;
    while (true) {
        std::size_t end = rest.find_first_of(":;");
        elements.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return elements;
}

}  // namespace

std::optional<Program> find_program(const char* variable, const char* default_name, std::string& why) {
    Program program;
    std::optional<std::string> value = dos_getenv(variable);
    if (value) program.words = split_at_white_space(*value);
    if (program.words.empty()) program.words = {default_name};
    const std::string& name = program.words[0];
    const std::string own = dos_own_executable();
    const std::string own_dir = own_directory();
    if (name.find('/') != std::string::npos) {
        if (dos_is_program_file(name) && !same_file(name, own)) program.path = name;
    } else {
        for (const std::string& dir : path_elements()) {
            if (dir.empty() || same_file(dir, own_dir)) continue;
            std::string candidate = dir + "/" + name;
            if (dos_file_stamp(candidate) && dos_is_program_file(candidate) && !same_file(candidate, own)) {
                program.path = candidate;
                break;
            }
        }
    }
    if (program.path.empty()) {
        bool set = value && !split_at_white_space(*value).empty();
        why = set ? std::string(variable) + "=" + *value + ": no such program"
                  : "no " + std::string(default_name) + " on PATH";
        if (set && name.find('/') != std::string::npos && same_file(name, own))
            why = std::string(variable) + "=" + *value + " names doscc itself";
        return std::nullopt;
    }
    return program;
}

std::vector<std::string> tool_environment() {
    std::vector<std::string> env = dos_environment();
    const std::string own_dir = own_directory();
    for (std::string& entry : env) {
        if (!entry.starts_with("PATH=")) continue;
        std::string kept;
        for (const std::string& dir : path_elements()) {
            if (!dir.empty() && same_file(dir, own_dir)) continue;
            if (!kept.empty()) kept += ':';
            kept += dir;
        }
        entry = "PATH=" + kept;
    }
    return env;
}

namespace {

// The cache of compilers shown to build 32-bit programs: one line each.
std::string cache_file() {
    std::optional<std::string> base = dos_getenv("XDG_CACHE_HOME");
    if (!base || base->empty() || (*base)[0] != '/') {
        std::optional<std::string> home = dos_getenv("HOME");
        if (!home || home->empty()) return {};
        base = *home + "/.cache";
    }
    return *base + "/dostools/doscc-m32";
}

std::string stamp_text(const std::string& path) {
    std::optional<DosStamp> s = dos_file_stamp(path);
    if (!s) return "-";
    return std::to_string(s->device) + ":" + std::to_string(s->inode) + ":" + std::to_string(s->time);
}

// What a yes holds for: the compiler as called, its file, and doscc's
// 32-bit library.
std::string cache_key(const Toolchain& t, const std::string& library) {
    std::string key;
    for (const std::string& word : t.cc.words) key += word + " ";
    return key + "| " + t.cc.path + " " + stamp_text(t.cc.path) + " | " + library + " " + stamp_text(library);
}

std::vector<std::string> cache_lines(const std::string& file) {
    std::vector<std::string> lines;
    int handle = file.empty() ? -1 : dos_open_read(file);
    if (handle < 0) return lines;
    std::string text;
    char buffer[4096];
    long n;
    while ((n = dos_read(handle, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    dos_close(handle);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// As many compilers as anyone switches between.
constexpr std::size_t CACHE_LINES = 32;

// The directories of a file, as far as they are missing.
void make_directories(const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
        dos_make_directory(file.substr(0, slash));
}

void write_cache(const std::string& file, std::vector<std::string> lines) {
    if (file.empty()) return;
    if (lines.size() > CACHE_LINES) lines.erase(lines.begin(), lines.end() - CACHE_LINES);
    make_directories(file);
    OutputFile out(file);
    if (!out.is_open()) return;
    for (const std::string& line : lines) out.write(line + "\n");
    out.commit();
}

// Where a spool's text goes while run_quietly copies it out.
std::string* collected = nullptr;

bool collect(std::string_view bytes) {
    *collected += bytes;
    return true;
}

// Runs a program with nothing for its input and error; what it writes on
// its output goes to output when that is given. Its return word, or -1.
int run_quietly(const std::string& path, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                std::string* output = nullptr) {
    DosSpool spool;
    if (output && !spool.open()) return -1;
    int nul_in = dos_open_device(DEVICE_NUL, false);
    int nul_out = dos_open_device(DEVICE_NUL, true);
    DosChildHandles handles{nul_in, output ? spool.write_handle() : nul_out, nul_out};
    int id = dos_start(path, argv, env, handles);
    dos_close(nul_in);
    dos_close(nul_out);
    if (id < 0) return -1;
    DosEnded ended;
    while (dos_wait_any(ended)) {
        if (ended.id != id) continue;
        if (output) {
            spool.end_writing();
            collected = output;
            spool.copy_new(collect);
            collected = nullptr;
        }
        return ended.return_word;
    }
    return -1;
}

// What a no holds for, besides the compiler and doscc's library: the
// 32-bit C library and the compiler's own 32-bit library, as the compiler
// finds them (their paths and times, or their bare names while it finds
// none), so that installing them is noticed by the next run.
std::string missing_key(const Toolchain& t, const std::string& library) {
    std::string key = cache_key(t, library);
    for (const char* file : {"libc.so", "libgcc.a"}) {
        std::vector<std::string> argv = t.cc.words;
        argv.push_back("-m32");
        argv.push_back(std::string("-print-file-name=") + file);
        std::string found;
        run_quietly(t.cc.path, argv, t.environment, &found);
        while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
        key += " | " + found + " " + (found.starts_with('/') ? stamp_text(found) : "-");
    }
    return key;
}

const char PROBE_SOURCE[] =
    "#include <math.h>\n"
    "#include <stdio.h>\n"
    "int stricmp(const char *, const char *);\n"
    "int main(void) { return sizeof(long) == 4 && sizeof(char *) == 4 && stricmp(\"a\", \"A\") == 0 &&\n"
    "    sqrt((double)getchar() * 0.0 + 4.0) == 2.0 ? 0 : 1; }\n";

bool probe(const Toolchain& t, const std::string& library) {
    TemporaryDirectory temp;
    if (temp.path().empty()) return false;
    const std::string source = temp.path() + "/probe.c";
    const std::string program = temp.path() + "/probe";
    if (!temp.write(source, PROBE_SOURCE)) return false;
    temp.expect(program);
    std::vector<std::string> argv = t.cc.words;
    argv.insert(argv.end(), {"-m32", "-o", program, source, library, "-lm"});
    return run_quietly(t.cc.path, argv, t.environment) == 0 && run_quietly(program, {program}, t.environment) == 0;
}

const char NO_LIBRARY[] = "no 32-bit C library (install gcc-multilib)";

}  // namespace

bool can_build_32_bit(const Toolchain& t, bool fresh, std::string& why) {
    const std::string library = t.data_dir + "/libdos-m32.a";
    if (!dos_file_stamp(library)) {
        why = "dostools was built without its 32-bit library (install gcc-multilib and build it again)";
        return false;
    }
    const std::string file = cache_file();
    const std::vector<std::string> remembered = cache_lines(file);
    const std::string yes = "yes\t" + cache_key(t, library);
    if (!fresh && holds(remembered, yes)) return true;
    const std::string no = "no\t" + missing_key(t, library);
    if (!fresh && holds(remembered, no)) {
        why = NO_LIBRARY;
        return false;
    }
    // One probe for the compiles that start together (make -j): the others
    // wait, then find its answer.
    make_directories(file);
    std::unique_ptr<FileLock> lock = file.empty() ? nullptr : std::make_unique<FileLock>(file + ".lock");
    std::vector<std::string> lines = cache_lines(file);
    // A no that another run has just found holds even when the yes is
    // doubted.
    bool found;
    if (holds(lines, no))
        found = false;
    else if (!fresh && holds(lines, yes))
        found = true;
    else
        found = probe(t, library);
    if (!holds(lines, found ? yes : no)) {
        std::erase(lines, found ? no : yes);
        lines.push_back(found ? yes : no);
        write_cache(file, lines);
    }
    if (!found) why = NO_LIBRARY;
    return found;
}

bool first_time_in_build(const std::string& what) {
    const std::string file = cache_file();
    std::optional<std::string> group = dos_process_group();
    if (file.empty() || !group) return true;
    const std::string told = "told\t" + *group + "\t" + what;
    make_directories(file);
    FileLock lock(file + ".lock");
    std::vector<std::string> lines = cache_lines(file);
    if (holds(lines, told)) return false;
    // The builds of a few shells at once; older ones are gone.
    constexpr std::size_t BUILDS_KEPT = 4;
    std::size_t kept = 0;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->starts_with("told\t") && line->ends_with("\t" + what) && ++kept >= BUILDS_KEPT) line->clear();
    std::erase(lines, std::string());
    lines.push_back(told);
    write_cache(file, lines);
    return true;
}

void say_native(const std::string& tool, const std::string& why) {
    if (first_time_in_build(why))
        std::fprintf(stderr, "%s: %s; building a native 64-bit program\n", tool.c_str(), why.c_str());
}
