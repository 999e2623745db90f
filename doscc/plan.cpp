// Requests (read from the tools' command lines) turned into the steps that
// carry them out with cc and ar.
#include "doscc/plan.h"

#include <algorithm>

#include "doscc/names.h"
#include "doscc/request.h"
#include "platform/dos.h"

namespace {

struct ToolName {
    const char* name;
    Tool tool;
};

const ToolName TOOLS[] = {
    {"tcc", TOOL_TURBO_C},    {"bcc", TOOL_TURBO_C},  {"cl", TOOL_MICROSOFT_C},   {"qcl", TOOL_MICROSOFT_C},
    {"msc", TOOL_MSC},        {"link", TOOL_MS_LINK}, {"tlink", TOOL_TURBO_LINK}, {"lib", TOOL_MS_LIB},
    {"tlib", TOOL_TURBO_LIB}, {"cc", TOOL_CC},        {"obj", TOOL_OBJ},          {"ln", TOOL_LN},
};

}  // namespace

std::optional<Tool> tool_named(std::string_view program) {
    std::string_view stem = stem_of(program);
    for (const ToolName& t : TOOLS)
        if (same_letters(stem, t.name)) return t.tool;
    return std::nullopt;
}

const std::vector<std::string>& tool_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const ToolName& t : TOOLS) list.emplace_back(t.name);
        return list;
    }();
    return names;
}

namespace {

// The start-up objects and libraries of the DOS compilers: what a DOS link
// names for the C library, which the system's cc links by itself.
bool dos_runtime(const Input& input) {
    std::string name = lower_case(last_component(input.name));
    std::string stem(stem_of(name));
    if (input.kind == INPUT_OBJECT) {
        if (extension_of(name) != ".obj") return false;
        if (stem.size() >= 3 && stem.size() <= 5 && stem.starts_with("c0")) return true;
        for (const char* object : {"setargv", "_setargv", "wildargs", "binmode", "crtcom"})
            if (stem == object) return true;
        return false;
    }
    if (input.kind != INPUT_LIBRARY || extension_of(name) != ".lib") return false;
    for (const char* library : {"emu", "fp87", "graphics", "overlay", "import", "libh", "em", "87", "pgchart",
                                "oldnames", "doscalls", "os2", "api"})
        if (stem == library) return true;
    auto model = [](char c) { return std::string_view("tsmclh").find(c) != std::string_view::npos; };
    // Turbo C and Borland C: cs.lib, mathl.lib, cwl.lib, mathws.lib.
    if (stem.size() == 2 && stem[0] == 'c' && model(stem[1])) return true;
    if (stem.size() == 5 && stem.starts_with("math") && model(stem[4])) return true;
    if (stem.size() == 3 && stem.starts_with("cw") && model(stem[2])) return true;
    if (stem.size() == 6 && stem.starts_with("mathw") && model(stem[5])) return true;
    // Microsoft C: slibce.lib, llibc7.lib, mlibcer.lib, slibfp.lib.
    if (stem.size() >= 5 && model(stem[0]) && stem.substr(1, 4) == "libc") {
        std::string_view tail = std::string_view(stem).substr(5);
        if (tail.size() <= 2 && std::all_of(tail.begin(), tail.end(), [](char c) {
                return std::string_view("e7arp").find(c) != std::string_view::npos;
            }))
            return true;
    }
    if (stem.size() == 6 && model(stem[0]) && (stem.substr(1) == "libfp" || stem.substr(1) == "libfa")) return true;
    return false;
}

// A directory of the command line as a POSIX path.
std::string directory_path(const std::string& dir, const Files& files) {
    if (std::optional<std::string> found = files.find(dir)) return *found;
    std::string path = files.create_path(dir);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The names a name with wildcards stands for; a pattern without a match
// stays as written, for the message that it is missing.
std::vector<std::string> expanded(const std::string& name, const Files& files) {
    if (!dos_has_wildcards(last_component(name))) return {name};
    std::vector<std::string> names = files.expand(name);
    if (names.empty()) names.push_back(name);
    return names;
}

// A library named on a link: as written, then in the library directories
// (a name with a directory of its own is looked for there alone).
std::string library_path(const std::string& name, const std::vector<std::string>& dirs, const Files& files) {
    if (std::optional<std::string> found = files.find(name)) return *found;
    if (directory_part(name).empty())
        for (const std::string& dir : dirs)
            if (std::optional<std::string> found = files.find(dir + "/" + name)) return *found;
    return files.create_path(name);
}

void plan_build(const BuildRequest& q, const Files& files, Plan& plan) {
    std::vector<Input> inputs;
    for (const Input& input : q.inputs)
        for (const std::string& name : expanded(input.name, files)) inputs.push_back({input.kind, name});
    if (inputs.empty()) {
        plan.refusal = "no file names given";
        return;
    }
    std::vector<std::string> include_dirs, library_dirs;
    for (const std::string& dir : q.include_dirs) include_dirs.push_back(directory_path(dir, files));
    for (const std::string& dir : q.library_dirs) library_dirs.push_back(directory_path(dir, files));

    std::size_t sources =
        std::count_if(inputs.begin(), inputs.end(), [](const Input& i) { return i.kind == INPUT_SOURCE; });
    if (!q.object_name.empty() && sources > 1) {
        plan.refusal = q.object_switch + ": one object name for " + std::to_string(sources) + " sources";
        return;
    }
    std::vector<std::string> link_inputs;
    for (const Input& input : inputs) {
        if (input.kind == INPUT_LIBRARY) continue;
        if (input.kind == INPUT_OBJECT) {
            if (!dos_runtime(input))
                link_inputs.push_back(files.find(input.name).value_or(files.create_path(input.name)));
            continue;
        }
        std::optional<std::string> source = files.find(input.name);
        if (!source) {
            plan.refusal = input.name + ": No such file or directory";
            return;
        }
        Step compile{STEP_COMPILE, {}, *source, include_dirs};
        for (const std::string& dir : include_dirs) compile.args.push_back("-I" + dir);
        // A switch given twice (-O -G -Z all give -O2) once; defines and
        // undefines in their order.
        for (const std::string& flag : q.compile_flags) {
            bool define = flag.starts_with("-D") || flag.starts_with("-U");
            if (define || std::find(compile.args.begin(), compile.args.end(), flag) == compile.args.end())
                compile.args.push_back(flag);
        }
        std::string object;
        if (!q.object_name.empty()) {
            object = q.object_name;
        } else {
            std::string stem(stem_of(input.name));
            std::string dir = q.objects_beside_sources ? std::string(directory_part(input.name)) : q.object_dir;
            object = dir + stem + extension_for(stem, q.object_extension);
        }
        switch (q.output) {
        case OUTPUT_OBJECT:
            compile.args.insert(compile.args.end(), {"-c", "-x", "c", *source, "-o", files.create_path(object)});
            link_inputs.push_back(files.create_path(object));
            break;
        case OUTPUT_PREPROCESSED:
            compile.args.insert(compile.args.end(), {"-E", "-x", "c", *source});
            break;
        case OUTPUT_PREPROCESSED_FILE: {
            std::string stem(stem_of(input.name));
            compile.args.insert(compile.args.end(),
                                {"-E", "-x", "c", *source, "-o", files.create_path(stem + extension_for(stem, ".i"))});
            break;
        }
        case OUTPUT_CHECK:
            compile.args.insert(compile.args.end(), {"-fsyntax-only", "-x", "c", *source});
            break;
        }
        plan.steps.push_back(std::move(compile));
    }
    if (!q.link || q.output != OUTPUT_OBJECT) return;

    Step link{STEP_LINK, link_inputs, "", {}};
    for (const Input& input : inputs)
        if (input.kind == INPUT_LIBRARY && !dos_runtime(input))
            link.args.push_back(library_path(input.name, library_dirs, files));
    for (const std::string& dir : library_dirs) link.args.push_back("-L" + dir);
    link.args.insert(link.args.end(), q.link_flags.begin(), q.link_flags.end());
    std::string program = q.program_name;
    if (program.empty()) program = q.default_program;
    if (program.empty()) {
        auto first = std::find_if(inputs.begin(), inputs.end(),
                                  [](const Input& i) { return i.kind != INPUT_LIBRARY && !dos_runtime(i); });
        std::string stem(stem_of(first == inputs.end() ? inputs.front().name : first->name));
        program = stem + extension_for(stem, ".exe");
    }
    if (directory_part(program).empty()) program = q.program_dir + program;
    std::string map = q.map_name;
    if (map.empty() && q.map_wanted) map = with_extension(program, extension_for(program, ".map"));
    if (!map.empty()) link.args.push_back("-Wl,-Map=" + files.create_path(map));
    link.args.insert(link.args.end(), {"-o", files.create_path(program)});
    plan.steps.push_back(std::move(link));
}

// The archive's members as they change step by step, and the ar runs:
// like operations in a row share one run.
class ArchiveSteps {
public:
    ArchiveSteps(std::string archive, std::vector<std::string> members, Plan& plan)
        : archive_(std::move(archive)), members_(std::move(members)), plan_(plan) {}

    // The member holding the module of that name (its stem, case aside).
    std::optional<std::string> member(std::string_view module) const {
        for (const std::string& m : members_)
            if (same_letters(stem_of(m), stem_of(module))) return m;
        return std::nullopt;
    }

    void remove(const std::string& member) {
        run("ds", member);
        members_.erase(std::find(members_.begin(), members_.end(), member));
    }

    void add(const std::string& file) {
        std::string member(file.substr(file.rfind('/') + 1));
        if (std::optional<std::string> old = this->member(member); old && *old != member) remove(*old);
        run("rcs", file);
        if (std::find(members_.begin(), members_.end(), member) == members_.end()) members_.push_back(member);
    }

    void extract(const std::string& member) { run("x", member); }

private:
    void run(const char* key, const std::string& name) {
        Step* last = plan_.steps.empty() ? nullptr : &plan_.steps.back();
        if (!last || last->kind != STEP_ARCHIVE || last->args[0] != key || last->args[1] != archive_)
            plan_.steps.push_back({STEP_ARCHIVE, {key, archive_}, "", {}});
        plan_.steps.back().args.push_back(name);
    }

    std::string archive_;
    std::vector<std::string> members_;
    Plan& plan_;
};

void plan_library(const LibraryRequest& q, const Files& files, Plan& plan, Reading& r) {
    std::optional<std::string> library = files.find(q.library);
    std::string archive = library.value_or(files.create_path(q.library));
    if (!q.new_library.empty()) {
        std::string result = files.create_path(q.new_library);
        if (library && result != *library) plan.steps.push_back({STEP_COPY, {*library, result}, "", {}});
        archive = result;
    }
    ArchiveSteps steps(archive, library ? files.members(*library) : std::vector<std::string>{}, plan);
    std::string shown(last_component(q.library));
    for (const auto& [op, name] : q.ops) {
        if (op == OP_ADD || op == OP_REPLACE) {
            for (const std::string& file : expanded(name, files)) {
                std::optional<std::string> found = files.find(file);
                if (!found) {
                    plan.refusal = file + ": No such file or directory";
                    return;
                }
                steps.add(*found);
            }
            continue;
        }
        std::optional<std::string> member = steps.member(name);
        if (!member) {
            r.note(std::string(stem_of(name)) + ": no such module in " + shown + " (ignored)");
            continue;
        }
        if (op == OP_EXTRACT || op == OP_MOVE_OUT) {
            steps.extract(*member);
            std::string wanted = files.create_path(name);
            if (wanted != *member) plan.steps.push_back({STEP_MOVE, {*member, wanted}, "", {}});
        }
        if (op == OP_REMOVE || op == OP_MOVE_OUT) steps.remove(*member);
    }
}

void plan_move(const MoveRequest& q, const Files& files, Plan& plan) {
    std::optional<std::string> from = files.find(q.from);
    if (!from) {
        plan.refusal = q.from + ": No such file or directory";
        return;
    }
    std::string to = files.create_path(q.to);
    if (to != *from) plan.steps.push_back({STEP_MOVE, {*from, to}, "", {}});
}

}  // namespace

Plan plan_command(Tool tool, const std::vector<std::string>& args, const Files& files) {
    Plan plan;
    Reading reading;
    Request request = read_command(tool, args, files, reading);
    if (!reading.refusal) {
        if (const BuildRequest* build = std::get_if<BuildRequest>(&request))
            plan_build(*build, files, plan);
        else if (const LibraryRequest* library = std::get_if<LibraryRequest>(&request))
            plan_library(*library, files, plan, reading);
        else
            plan_move(std::get<MoveRequest>(request), files, plan);
    }
    plan.notes = std::move(reading.notes);
    if (reading.refusal) plan.refusal = reading.refusal;
    if (plan.refusal) plan.steps.clear();
    return plan;
}
