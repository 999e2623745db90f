#include "doscmd/copy.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A disk of a few names: files, and directories (a trailing '/').
const std::vector<std::string> NAMES = {"a.c", "b.c", "x.h", "all.txt", "sub/", "sub/s.c", "sub/t.c"};

CopyDisk fake_disk() {
    CopyDisk disk;
    disk.find = [](std::string_view pattern) {
        std::string text(pattern);
        for (char& c : text)
            if (c == '\\') c = '/';
        std::size_t slash = text.rfind('/');
        std::string directory = slash == std::string::npos ? "" : text.substr(0, slash + 1);
        std::string name = text.substr(directory.size());
        std::vector<DosFound> found;
        for (const std::string& entry : NAMES) {
            if (entry.back() == '/' || entry.compare(0, directory.size(), directory) != 0) continue;
            std::string rest = entry.substr(directory.size());
            if (rest.find('/') == std::string::npos && dos_wildcard_match(name, rest))
                found.push_back({rest, "/disk/" + entry, {}});
        }
        return found;
    };
    disk.is_directory = [](std::string_view name) {
        for (const std::string& entry : NAMES)
            if (entry == std::string(name) + "/") return true;
        return false;
    };
    disk.drive = [](std::string_view name) -> std::optional<std::string> {
        if (name == "q:") return std::nullopt;
        return std::string(name);
    };
    return disk;
}

char mode_letter(CopyMode mode) { return mode == COPY_ASCII ? 'A' : mode == COPY_BINARY ? 'B' : '?'; }

// A plan as one line: "! message" (", counted"), or its steps, each
// "source:M+source:M -> destination:M", apart by "; ", behind "joined " or
// "listed " when the sources are listed.
std::string shown(const CopyPlan& plan) {
    if (plan.refusal) return std::string("! ") + plan.refusal + (plan.counted ? ", counted" : "");
    std::string out = plan.joined ? "joined " : plan.listed ? "listed " : "";
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const CopyStep& step = plan.steps[i];
        if (i > 0) out += "; ";
        for (std::size_t j = 0; j < step.sources.size(); ++j) {
            const CopySource& source = step.sources[j];
            out += (j > 0 ? "+" : "") + source.shown + ":" + mode_letter(source.mode);
            if (source.device == DEVICE_NONE && source.path.empty()) out += "(no path)";
        }
        out += " -> " + step.destination + ":" + mode_letter(step.destination_mode);
    }
    return out;
}

struct Case {
    const char* args;
    const char* plan;
};

const Case CASES[] = {
    // One file to another; a file with no destination goes onto itself.
    {"a.c b.c", "a.c:B -> b.c:B"},
    {"a.c", "a.c:B -> a.c:B"},
    {"A.C sub", "a.c:B -> sub/a.c:B"},  // the name as it stands on the disk
    // Wildcards: into a directory or a drive, through a pattern, or joined into one file.
    {"*.c sub", "listed a.c:B -> sub/a.c:B; b.c:B -> sub/b.c:B"},
    {"*.c sub\\", "listed a.c:B -> sub\\a.c:B; b.c:B -> sub\\b.c:B"},
    {"*.c d:", "listed a.c:B -> d:a.c:B; b.c:B -> d:b.c:B"},
    {"*.c *.bak", "listed a.c:B -> a.bak:B; b.c:B -> b.bak:B"},
    {"sub\\*.c *.old", "listed sub\\s.c:B -> s.old:B; sub\\t.c:B -> t.old:B"},
    {"*.c", "listed a.c:B -> a.c:B; b.c:B -> b.c:B"},
    {"*.c all.txt", "joined a.c:A+b.c:A -> all.txt:A"},
    // A directory as the source stands for its files.
    {"sub", "sub\\s.c:B -> s.c:B; sub\\t.c:B -> t.c:B"},
    // '+' joins, as text unless a switch says otherwise; without a
    // destination the first source is added to.
    {"a.c+b.c all.txt", "joined a.c:A+b.c:A -> all.txt:A"},
    {"a.c + b.c all.txt", "joined a.c:A+b.c:A -> all.txt:A"},
    {"a.c+b.c", "joined a.c:A+b.c:A -> a.c:A"},
    {"a.c+*.h all.txt", "joined a.c:A+x.h:A -> all.txt:A"},
    // A switch holds for the name before it and those after.
    {"/b a.c + b.c all.txt", "joined a.c:B+b.c:B -> all.txt:B"},
    {"a.c /a b.c", "a.c:A -> b.c:A"},
    {"a.c b.c /a", "a.c:B -> b.c:A"},
    {"a.c+b.c /b all.txt", "joined a.c:A+b.c:B -> all.txt:B"},
    {"a.c b.c /v", "a.c:B -> b.c:B"},
    // Devices, as sources and as destinations.
    {"con a.txt", "con:B -> a.txt:B"},
    {"a.c con", "a.c:B -> con:B"},
    {"a.c+b.c nul", "joined a.c:A+b.c:A -> nul:A"},
    // What ends the command before anything is read.
    {"", "! Required parameter missing"},
    {"a.c b.c /x", "! Invalid parameter"},
    {"a.c b.c x.h", "! Invalid number of parameters"},
    {"a.c b.c+x.h", "! Invalid number of parameters"},
    {"none.c x", "! File not found, counted"},
    {"*.obj sub", "! File not found, counted"},
    {"a.c q:", "! Invalid drive specification, counted"},
};

TEST(CopyPlan, FromArgumentsAndTheDisk) {
    CopyDisk disk = fake_disk();
    for (const Case& c : CASES) EXPECT_EQ(shown(plan_copy(parse_copy_arguments(c.args), disk)), c.plan) << c.args;
}

TEST(CopyPlan, SourcesKeepThePathsFound) {
    CopyPlan plan = plan_copy(parse_copy_arguments("sub\\*.c x"), fake_disk());
    ASSERT_EQ(plan.steps.size(), 1u);
    ASSERT_EQ(plan.steps[0].sources.size(), 2u);
    EXPECT_EQ(plan.steps[0].sources[0].path, "/disk/sub/s.c");
    EXPECT_EQ(plan.steps[0].sources[1].path, "/disk/sub/t.c");
}

}  // namespace
