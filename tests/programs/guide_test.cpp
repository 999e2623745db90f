// Every transcript of docs/dos-projects.md, run with the built programs, so
// that what the guide shows is what they do.
//
// A transcript is an indented code block whose first line begins with "$ ".
// Each "$ " line is a command; the lines up to the next one are what it
// writes on standard output and standard error together, as a terminal shows
// it. The commands of a transcript run one after another in one /bin/sh, in
// a fresh directory with a fresh HOME, in the DOS world of the build, as a
// DOS project's shell has it: PATH is build/dosbin (make, command, and
// doscc's cc, obj, ln, tcc, cl, link, tlib, ...), the system's directories,
// then build/bin. `ls` runs as `ls -C -T 0`: the columns a terminal shows,
// with blanks between them.
//
// The transcript's opening `ls`, `cat NAME` and `cat -A NAME` commands show
// its files: a file that `cat` shows is written as shown (for `cat -A`, each
// line ends at its `$`, and `^M`, `^I`, `^Z` and the like are the control
// characters); one that only `ls` names comes from SOURCES below, else it is
// empty. After a line "<!-- transcript files: DIR -->" the transcript starts
// in a fresh directory with the files of that directory of the repository
// instead: those that its opening `ls` names, else all of them. Any other
// transcript goes on in the directory where the one before it ended.
//
// Two rules match what differs from run to run: the name of one of doscc's
// temporary directories (/tmp/doscc.XXXXXX) matches any other, and `...` in
// an output line stands for any text, a line of `...` alone for any number
// of lines.
//
// With DOSTOOLS_GUIDE_UPDATE=1 in the environment the test writes what the
// programs printed into the guide instead, for review with git diff; output
// that was cut with `...` must be cut again by hand.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string GUIDE = SOURCE_DIR "/docs/dos-projects.md";

// The sources that the transcripts list without showing them.
const std::map<std::string, std::string> SOURCES = {
    {"main.c", "#include \"util.h\"\n\nint main(void)\n{\n    return twice(21) == 42 ? 0 : 1;\n}\n"},
    {"util.c", "#include \"util.h\"\n\nint twice(int n)\n{\n    return 2 * n;\n}\n"},
    {"util.h", "int twice(int n);\n"},
};

struct Command {
    std::string line;                // without the "$ "
    std::vector<std::string> shown;  // its output lines
    std::size_t output_line = 0;     // index in the guide of the first output line
};

struct Transcript {
    std::size_t line = 0;  // index in the guide of the first command
    std::string files_from;
    std::vector<Command> commands;
};

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool is_code(const std::string& line) { return line.rfind("    ", 0) == 0; }

std::vector<Transcript> transcripts(const std::vector<std::string>& guide) {
    static const std::regex files_directive(R"(^<!-- transcript files: (\S+) -->$)");
    std::vector<Transcript> found;
    std::string files_from;
    for (std::size_t i = 0; i < guide.size(); ++i) {
        std::smatch m;
        if (std::regex_match(guide[i], m, files_directive)) files_from = m[1];
        if (!is_code(guide[i]) || (i > 0 && is_code(guide[i - 1]))) continue;
        // A code block: indented lines, with empty lines inside it.
        std::size_t end = i;
        for (std::size_t j = i; j < guide.size() && (is_code(guide[j]) || guide[j].empty()); ++j)
            if (is_code(guide[j])) end = j + 1;
        if (guide[i].rfind("    $ ", 0) == 0) {
            Transcript t;
            t.line = i;
            t.files_from = files_from;
            for (std::size_t j = i; j < end; ++j) {
                const std::string text = guide[j].empty() ? "" : guide[j].substr(4);
                if (text.rfind("$ ", 0) == 0) {
                    t.commands.push_back({text.substr(2), {}, j + 1});
                } else {
                    t.commands.back().shown.push_back(text);
                }
            }
            found.push_back(t);
            files_from.clear();
        }
        i = end - 1;
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// As a terminal shows the text: a CR before a line end and a Ctrl-Z show
// nothing.
std::string on_terminal(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\x1a' && !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) shown += text[i];
    return shown;
}

// With the names of doscc's temporary directories, new in every run, all
// alike.
std::string without_temporary_names(const std::string& text) {
    static const std::regex temporary_directory("/tmp/doscc\\.[A-Za-z0-9]{6}/");
    return std::regex_replace(text, temporary_directory, "/tmp/doscc.XXXXXX/");
}

// True when text is what pattern shows, each "..." in it standing for any
// text.
bool line_matches(std::string_view pattern, std::string_view text) {
    const std::size_t cut = pattern.find("...");
    if (cut == std::string_view::npos) return pattern == text;
    if (text.substr(0, cut) != pattern.substr(0, cut)) return false;
    for (std::size_t skipped = cut; skipped <= text.size(); ++skipped)
        if (line_matches(pattern.substr(cut + 3), text.substr(skipped))) return true;
    return false;
}

// True when the output lines are what the shown lines show, a line "..."
// standing for any number of lines.
bool lines_match(std::span<const std::string> shown, std::span<const std::string> output) {
    if (shown.empty()) return output.empty();
    if (shown.front() == "...") {
        for (std::size_t skipped = 0; skipped <= output.size(); ++skipped)
            if (lines_match(shown.subspan(1), output.subspan(skipped))) return true;
        return false;
    }
    return !output.empty() && line_matches(shown.front(), output.front()) &&
           lines_match(shown.subspan(1), output.subspan(1));
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// True when a command's output is what the guide shows for it.
bool shows(const std::vector<std::string>& shown, const std::string& output) {
    const std::string text = without_temporary_names(output);
    if (!text.empty() && text.back() != '\n') return false;
    return lines_match(split_lines(without_temporary_names(joined(shown))), split_lines(text));
}

// The bytes of a file as `cat -A` shows them: each line ends at its "$";
// "^" and a character from "@" to "_" is a control character, "^?" DEL.
std::string from_cat_a(const std::vector<std::string>& shown) {
    std::string bytes;
    for (std::size_t n = 0; n < shown.size(); ++n) {
        std::string_view line = shown[n];
        const bool ends = line.ends_with('$');
        if (ends) line.remove_suffix(1);
        EXPECT_TRUE(ends || n + 1 == shown.size()) << "cat -A shows a line without its $: " << line;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (line[i] == '^' && ((next >= '@' && next <= '_') || next == '?')) {
                bytes += next == '?' ? '\x7f' : static_cast<char>(next - '@');
                ++i;
            } else {
                bytes += line[i];
            }
        }
        if (ends) bytes += '\n';
    }
    return bytes;
}

// The file that an opening `cat NAME` or `cat -A NAME` shows: its name and
// bytes.
std::optional<std::pair<std::string, std::string>> shown_file(const Command& c) {
    if (c.line.rfind("cat -A ", 0) == 0) return std::make_pair(c.line.substr(7), from_cat_a(c.shown));
    if (c.line.rfind("cat ", 0) == 0 && c.line.find(' ', 4) == std::string::npos && c.line[4] != '-')
        return std::make_pair(c.line.substr(4), joined(c.shown));
    return std::nullopt;
}

bool opens_with_files(const Command& c) { return c.line == "ls" || shown_file(c); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_files(const Transcript& t, const TempDir& dir) {
    std::map<std::string, std::string> shown;
    std::vector<std::string> listed;
    for (const Command& c : t.commands) {
        if (!opens_with_files(c)) break;
        if (c.line == "ls") {
            for (const std::string& line : c.shown) {
                std::istringstream words(line);
                for (std::string name; words >> name;) listed.push_back(name);
            }
        } else {
            shown.insert(*shown_file(c));
        }
    }
    if (!t.files_from.empty()) {
        const std::string from = SOURCE_DIR "/" + t.files_from;
        if (listed.empty())
            for (const auto& entry : std::filesystem::directory_iterator(from))
                if (entry.is_regular_file()) listed.push_back(entry.path().filename().string());
        for (const std::string& name : listed) dir.write(name, read_file(from + "/" + name));
        return;
    }
    for (const std::string& name : listed) {
        if (shown.count(name) == 0) {
            std::string lower;
            for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            auto source = SOURCES.find(lower);
            dir.write(name, source == SOURCES.end() ? "" : source->second);
        }
    }
    for (const auto& [name, text] : shown) dir.write(name, text);
}

// The output of each command of t, run in dir with home as HOME.
std::vector<std::string> run_transcript(const Transcript& t, const TempDir& dir, const TempDir& home) {
    std::string script = "exec 2>&1\n";
    for (const Command& c : t.commands) {
        std::string line = c.line;
        if (line == "ls" || line.rfind("ls ", 0) == 0) line.insert(2, " -C -T 0");
        script += "printf '\\036\\n'\n" + line + "\n";
    }
    RunOptions options;
    options.cwd = dir.path();
    options.env = {"PATH=" DOSBIN_BUILD_DIR ":/usr/bin:/bin:" BUILD_DIR "/bin", "HOME=" + home.path(), "LANG=C",
                   "COLUMNS=80"};
    options.timeout_seconds = 120;
    RunResult r = testing_support::run("/bin/sh", {"-c", script}, options);
    std::vector<std::string> outputs;
    for (std::size_t at = r.out.find("\036\n"); at != std::string::npos;) {
        std::size_t next = r.out.find("\036\n", at + 2);
        outputs.push_back(r.out.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
        at = next;
    }
    EXPECT_EQ(outputs.size(), t.commands.size()) << r.out;
    outputs.resize(t.commands.size());
    return outputs;
}

}  // namespace

TEST(Guide, EveryTranscriptIsWhatTheProgramsDo) {
    // The examples build 32-bit programs, as DOS code expects of long.
    if (!DOSCC_HAS_M32) GTEST_SKIP() << "this build has no 32-bit C library (gcc-multilib)";
    std::vector<std::string> guide = read_lines(GUIDE);
    const std::vector<Transcript> all = transcripts(guide);
    ASSERT_GT(all.size(), 10u);
    const bool update = std::getenv("DOSTOOLS_GUIDE_UPDATE") != nullptr;
    // Replacements of output lines, [first, last) of the guide, from the end.
    std::vector<std::tuple<std::size_t, std::size_t, std::vector<std::string>>> updates;

    std::unique_ptr<TempDir> dir, home;
    for (const Transcript& t : all) {
        SCOPED_TRACE("docs/dos-projects.md:" + std::to_string(t.line + 1) + ": $ " + t.commands.front().line);
        if (!dir || !t.files_from.empty() || opens_with_files(t.commands.front())) {
            dir = std::make_unique<TempDir>();
            home = std::make_unique<TempDir>();
            write_files(t, *dir);
        }
        std::vector<std::string> outputs = run_transcript(t, *dir, *home);
        for (std::size_t i = 0; i < t.commands.size(); ++i) {
            const Command& c = t.commands[i];
            const std::string output = on_terminal(outputs[i]);
            if (shows(c.shown, output)) continue;
            if (update) {
                std::vector<std::string> lines;
                for (const std::string& line : split_lines(output)) lines.push_back(line.empty() ? "" : "    " + line);
                updates.emplace_back(c.output_line, c.output_line + c.shown.size(), lines);
            } else {
                EXPECT_EQ(output, joined(c.shown)) << "$ " << c.line;
            }
        }
    }
    if (update) {
        for (auto u = updates.rbegin(); u != updates.rend(); ++u) {
            auto& [first, last, lines] = *u;
            guide.erase(guide.begin() + first, guide.begin() + last);
            guide.insert(guide.begin() + first, lines.begin(), lines.end());
        }
        std::ofstream out(GUIDE, std::ios::binary);
        for (const std::string& line : guide) out << line << "\n";
        ASSERT_TRUE(out.flush()) << GUIDE;
    }
}
