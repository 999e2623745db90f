// Bytes as a DOS tool's command line and its response files, read as doscc
// reads them: the first byte picks the tool, the rest up to a zero byte is
// the command line, and what follows is the text of every file it names
// (response files, TURBOC.CFG, sources). Checks what the plan promises; the
// source filter and the archive reader get the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "doscc/archive.h"
#include "doscc/memory_files.h"
#include "doscc/names.h"
#include "doscc/plan.h"
#include "doscc/sources.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr Tool TOOLS[] = {TOOL_TURBO_C, TOOL_MICROSOFT_C, TOOL_MSC, TOOL_MS_LINK, TOOL_TURBO_LINK,
                          TOOL_MS_LIB,  TOOL_TURBO_LIB,   TOOL_CC,  TOOL_OBJ,     TOOL_LN};

// Every name the command line could reach holds the file text.
MemoryFiles files_for(const std::vector<std::string>& words, std::string_view text) {
    MemoryFiles files;
    files.files["turboc.cfg"] = std::string(text.substr(0, text.size() / 2));
    files.files["tlink.cfg"] = std::string(text.substr(text.size() / 2));
    files.files["inc/"] = "";
    files.archives["util.lib"] = {"a.obj", "b.obj"};
    files.files["util.lib"] = "";
    for (const std::string& word : words) {
        std::string name = word;
        while (!name.empty() && std::string_view("@+-*/").find(name[0]) != std::string_view::npos) name.erase(0, 1);
        while (!name.empty() && std::string_view(",;").find(name.back()) != std::string_view::npos) name.pop_back();
        if (!name.empty() && name.find('\0') == std::string::npos) files.files[name] = std::string(text);
    }
    files.variables["INCLUDE"] = "inc;c:\\x";
    files.variables["LIB"] = "inc";
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t zero = bytes.find('\0');
    std::string_view line = bytes.substr(0, zero);
    std::string_view text = zero == std::string_view::npos ? std::string_view() : bytes.substr(zero + 1);
    const Tool tool = TOOLS[data[0] % (sizeof TOOLS / sizeof TOOLS[0])];

    std::vector<std::string> words = split_at_white_space(line);
    MemoryFiles files = files_for(words, text);
    Plan plan = plan_command(tool, words, files);
    if (plan.refusal) require(plan.steps.empty());
    for (const Step& step : plan.steps) {
        require(!step.args.empty());
        if (step.kind == STEP_COMPILE) {
            require(!step.source.empty());
            bool named = false;
            for (const std::string& arg : step.args) named = named || arg == step.source;
            require(named);
        }
        if (step.kind == STEP_MOVE || step.kind == STEP_COPY) require(step.args.size() == 2);
        if (step.kind == STEP_ARCHIVE) require(step.args.size() >= 3);
    }
    for (std::size_t i = 0; i < plan.notes.size(); ++i)
        for (std::size_t j = i + 1; j < plan.notes.size(); ++j) require(plan.notes[i] != plan.notes[j]);

    // The filter: a copy has as many lines as its original, behind its marker.
    std::string dos = dos_text(text);
    require(dos.find('\x1a') == std::string::npos);
    for (const IncludeLine& include : find_includes(dos)) {
        require(include.begin < include.end && include.end <= dos.size());
        require(dos[include.begin] == (include.angle ? '<' : '"'));
    }
    names_declared(dos);
    MemoryFiles project;
    project.files["src/main.c"] = std::string(text);
    project.files["src/a.h"] = std::string(text);
    PreparedSource prepared = prepare_source("src/main.c", {"inc"}, "/T", project);
    for (const auto& [path, copy] : prepared.copies) {
        std::string original = dos_text(project.files[path == "/T/main.c" ? "src/main.c" : "src/a.h"]);
        auto lines = [](std::string_view t) { return static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')); };
        require(lines(copy) == lines(original) + 1);
    }
    archive_members(text);
    return 0;
}
