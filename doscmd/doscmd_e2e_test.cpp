// doscmd end to end: the built program in a fresh directory, with small fake
// programs on PATH, its output, status and the files it leaves compared byte
// for byte.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr std::time_t STAMP = 1600000000;  // 2020-09-13 12:26:40 UTC

// A work directory and, apart from it, fake programs: args prints its
// arguments in brackets, fail exits with its first argument, upper copies its
// input in capitals, killme ends by SIGTERM or the signal named.
class Dos {
public:
    Dos() {
        tools_.write_executable("bin/args", "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done; echo\n");
        tools_.write_executable("bin/fail", "#!/bin/sh\nexit \"$1\"\n");
        tools_.write_executable("bin/upper", "#!/bin/sh\nexec tr a-z A-Z\n");
        tools_.write_executable("bin/killme", "#!/bin/sh\nkill -${1:-TERM} $$\n");
    }

    const TempDir& work() const { return work_; }

    void add(const std::vector<std::pair<std::string, std::string>>& files) const {
        for (const auto& [name, text] : files) {
            if (name.back() == '/')
                work_.mkdir(name);
            else
                work_.write(name, text, STAMP);
        }
    }

    RunResult run(const std::vector<std::string>& args, const std::string& input = "",
                  const std::vector<std::string>& extra_env = {}) const {
        RunOptions options;
        options.cwd = work_.path();
        options.env = {"PATH=" + path(), "HOME=/tmp", "LANG=C", "TZ=UTC"};
        options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
        options.input = input;
        return testing_support::run(testing_support::bin_path("doscmd"), args, options, "doscmd");
    }

    // make in the work directory, without COMSPEC: its DOS commands and
    // batch files go to the doscmd beside it.
    RunResult make(const std::vector<std::string>& args) const {
        RunOptions options;
        options.cwd = work_.path();
        options.env = {"PATH=" + path(), "HOME=/tmp", "LANG=C", "TZ=UTC"};
        return testing_support::run(testing_support::bin_path("make"), args, options, "make");
    }

    std::string path() const { return tools_.file("bin") + ":/usr/bin:/bin"; }

    // The work directory as DOS shows it.
    std::string shown() const {
        std::string s = "C:" + std::filesystem::canonical(work_.path()).string();
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }

    // text with @DIR@ standing for the work directory as DOS shows it and
    // @PATH@ for the value of PATH.
    std::string expand(std::string text) const {
        for (std::size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, shown());
        for (std::size_t at; (at = text.find("@PATH@")) != std::string::npos;) text.replace(at, 6, path());
        return text;
    }

    // Every file and directory under the work directory: "name=bytes" or
    // "name/", one a line, in name order.
    std::string snapshot() const {
        std::vector<std::string> entries;
        for (const auto& e : std::filesystem::recursive_directory_iterator(work_.path())) {
            std::string name = std::filesystem::relative(e.path(), work_.path()).string();
            entries.push_back(e.is_directory() ? name + "/" : name + "=" + work_.read(name));
        }
        std::sort(entries.begin(), entries.end());
        std::string all;
        for (const std::string& e : entries) all += e + "\n";
        return all;
    }

private:
    TempDir work_;
    TempDir tools_;
};

struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // a name ending in '/' is a directory
    std::vector<std::string> args;
    std::string input;
    std::string out;  // @DIR@ and @PATH@ as Dos::expand says
    int status;
    const char* after;  // every file left; nullptr: as before
};

std::vector<std::string> c(const char* line) { return {"-c", line}; }

// A batch file that shows its name and first five parameters.
constexpr const char* SHOW_PARAMETERS = "@echo [%0][%1][%2][%3][%4][%5]\n";

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void check(const Case& c) {
    Dos dos;
    dos.add(c.files);
    std::string before = dos.snapshot();
    RunResult r = dos.run(c.args, c.input);
    EXPECT_EQ(r.out, dos.expand(c.out));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(dos.snapshot(), c.after ? std::string(c.after) : before);
}

class Commands : public ::testing::TestWithParam<Case> {};
TEST_P(Commands, Run) { check(GetParam()); }
auto case_name = [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); };

// clang-format off
const Case SIMPLE[] = {
    {"echo_text", {}, c("echo hello  world"), "", "hello  world\n", 0, nullptr},
    {"echo_alone", {}, c("echo"), "", "ECHO is on\n", 0, nullptr},
    {"echo_dot", {}, c("echo."), "", "\n", 0, nullptr},
    {"echo_dot_text", {}, c("ECHO.on"), "", "on\n", 0, nullptr},
    {"echo_off_then_state", {}, {}, "echo off\necho\n", "ECHO is off\n", 0, nullptr},
    // The text is everything behind the one character that ends ECHO's name.
    {"echo_keeps_blanks_behind_the_first", {}, c("echo    x  "), "", "   x  \n", 0, nullptr},
    {"echo_tab_is_a_blank", {}, c("echo\t\tx"), "", "\tx\n", 0, nullptr},
    {"echo_blanks_alone_ask_the_state", {}, c("echo   \t"), "", "ECHO is on\n", 0, nullptr},
    {"echo_on_off_among_blanks", {}, {}, "echo   off  \necho\nECHO On\necho\n", "ECHO is off\nECHO is on\n", 0,
     nullptr},
    {"echo_on_with_more_is_text", {}, c("echo on now"), "", "on now\n", 0, nullptr},
    {"echo_other_delimiters", {}, {}, "echo,\necho,x\necho;  y\necho=z\necho/w\necho\\v\necho+u\n",
     "\nx\n  y\nz\nw\nv\nu\n", 0, nullptr},
    {"echo_dot_off_is_text", {}, {}, "echo.off\necho\n", "off\nECHO is on\n", 0, nullptr},
    {"echo_blank_then_dot", {}, c("echo .x"), "", ".x\n", 0, nullptr},
    {"echo_nothing_special", {}, c("echo a;b & \"q r\" $x * %PATH%"), "", "a;b & \"q r\" $x * %PATH%\n", 0, nullptr},
    {"switch_forms", {}, {"/C", "echo", "a", " b"}, "", "a  b\n", 0, nullptr},
    {"switch_upper_dash", {}, {"-C", "echo x"}, "", "x\n", 0, nullptr},
    {"empty_line", {}, c(""), "", "", 0, nullptr},
    {"ver", {}, c("ver"), "", "\ndoscmd version " DOSTOOLS_VERSION " (DOS 3.30 commands)\n", 0, nullptr},
    {"vol", {}, c("vol"), "", "\n Volume in drive C has no label\n", 0, nullptr},
    {"vol_bad_drive", {}, c("vol q:"), "", "Invalid drive specification\n", 1, nullptr},
    {"rem", {}, c("rem > made.txt | nothing"), "", "", 0, nullptr},
    {"cls_writes_the_console_sequence", {}, c("cls"), "", "\033[H\033[2J", 0, nullptr},
    {"pause_reads_a_key", {}, {}, "pause\nxecho after\n", "Strike a key when ready . . . \nafter\n", 0, nullptr},
    {"bad_command", {}, c("nosuch x"), "", "Bad command or file name\n", 1, nullptr},
    {"upper_case_internal", {}, c("ECHO Hi"), "", "Hi\n", 0, nullptr},
    {"drive_unknown", {}, c("q:"), "", "Invalid drive specification\n", 1, nullptr},
    {"drive_current", {}, c("c:"), "", "", 0, nullptr},
    {"goto_outside_batch", {}, c("goto x"), "", "", 0, nullptr},
    {"set_and_use", {}, {}, "set Greeting=hi there \nset greeting\nargs %GREETING%\nset\n",
     "Syntax error\n[%GREETING%]\nPATH=@PATH@\nHOME=/tmp\nLANG=C\nTZ=UTC\nGREETING=hi there \n", 0, nullptr},
    {"set_one_equals_sign_only", {}, {}, "set a=1\nset a=b=c\nset b==\nset =x\nset\n",
     "Syntax error\nSyntax error\nSyntax error\nPATH=@PATH@\nHOME=/tmp\nLANG=C\nTZ=UTC\nA=1\n", 0, nullptr},
    {"set_syntax_error_status", {}, c("set a=b=c"), "", "Syntax error\n", 1, nullptr},
    {"set_remove", {}, {}, "set a=1\nset A=\nset\n", "PATH=@PATH@\nHOME=/tmp\nLANG=C\nTZ=UTC\n", 0, nullptr},
    {"path_show_set_clear", {}, {}, "path\npath=a;b\npath\npath ;\npath\n", "PATH=@PATH@\nPATH=a;b\nNo Path\n", 0, nullptr},
    {"exit_ends_with_last_status", {}, {}, "fail 5\nexit\necho never\n", "", 5, nullptr},
    {"end_of_input_ends", {}, {}, "echo one\r\necho two\x1a" "echo three\n", "one\ntwo\n", 0, nullptr},
    {"labels_at_the_prompt_do_nothing", {}, {}, ":x\n", "", 0, nullptr},
    {"syntax_error_line", {}, c("echo >"), "", "Syntax error\n", 1, nullptr},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Simple, Commands, ::testing::ValuesIn(SIMPLE), case_name);

// clang-format off
const Case FILES[] = {
    // DEL and ERASE.
    {"del_wildcard_among_dos_names", {{"a.obj", "1"}, {"B.OBJ", "2"}, {"c.c", "3"}, {"keep.obj.bak", "4"}},
     c("del *.obj"), "", "", 0, "c.c=3\nkeep.obj.bak=4\n"},
    {"del_question_mark", {{"a.c", "1"}, {"ab.c", "2"}, {"abc.c", "3"}}, c("erase a?.c"), "", "", 0, "abc.c=3\n"},
    {"del_no_extension", {{"makefile", "1"}, {"x.c", "2"}}, c("del *."), "", "", 0, "x.c=2\n"},
    // Nothing to delete is no failure, as DOS makefiles expect; the rest is deleted.
    {"del_nothing_found", {{"x.c", "2"}}, c("del *.obj"), "", "File not found\n", 0, nullptr},
    {"erase_nothing_found", {}, c("erase nothere.obj"), "", "File not found\n", 0, nullptr},
    {"del_nothing_then_a_file", {{"x.c", "2"}}, {}, "del none.c\nfail 0\ndel x.c\nfail 4\ndel none.c\n",
     "File not found\nFile not found\n", 0, ""},
    {"del_no_argument", {}, c("del"), "", "Required parameter missing\n", 1, nullptr},
    {"del_all_answered_yes", {{"a.c", "1"}, {".hidden", "h"}, {"sub/", ""}}, c("del *.*"), "y\n",
     "Are you sure (Y/N)?y\n", 0, ".hidden=h\nsub/\n"},
    {"del_all_answered_no", {{"a.c", "1"}}, c("del *.*"), "N\n", "Are you sure (Y/N)?N\n", 0, nullptr},
    {"del_all_asked_again", {{"a.c", "1"}}, c("del ????????.???"), "maybe\nno\n",
     "Are you sure (Y/N)?maybe\nAre you sure (Y/N)?no\n", 0, nullptr},
    {"del_all_no_answer", {{"a.c", "1"}}, c("del *.*"), "", "Are you sure (Y/N)?\n", 0, nullptr},
    // A Ctrl-Z ends standard input for the question and for the lines behind it.
    {"del_all_answer_after_ctrl_z", {{"a.c", "1"}}, {}, "del *.*\n\x1a" "y\necho never\n", "Are you sure (Y/N)?\n", 0,
     nullptr},
    {"del_directory_means_its_files", {{"sub/a.c", "1"}, {"b.c", "2"}}, c("del sub"), "y\n",
     "Are you sure (Y/N)?y\n", 0, "b.c=2\nsub/\n"},
    {"del_answer_through_a_pipe", {{"a.c", "1"}}, c("echo y| del *.*"), "", "Are you sure (Y/N)?y\n", 0, ""},
    {"del_several_and_exact_long_name", {{"a.c", "1"}, {"CMakeLists.txt", "2"}, {"b.c", "3"}},
     c("del A.C cmakelists.TXT CMakeLists.txt"), "", "File not found\n", 0, "b.c=3\n"},
    // COPY.
    {"copy_one_file", {{"a.c", "abc"}}, c("copy a.c B.C"), "", "        1 File(s) copied\n", 0, "B.C=abc\na.c=abc\n"},
    {"copy_replaces_by_dos_name", {{"a.c", "new"}, {"B.C", "old"}}, c("copy a.c b.c"), "",
     "        1 File(s) copied\n", 0, "B.C=new\na.c=new\n"},
    {"copy_into_directory", {{"a.c", "abc"}, {"sub/", ""}}, c("copy A.C sub"), "", "        1 File(s) copied\n", 0,
     "a.c=abc\nsub/\nsub/a.c=abc\n"},
    {"copy_wildcards_into_directory", {{"a.c", "1"}, {"b.c", "2"}, {"x.h", "3"}, {"sub/", ""}}, c("copy *.c sub\\"),
     "", "a.c\nb.c\n        2 File(s) copied\n", 0, "a.c=1\nb.c=2\nsub/\nsub/a.c=1\nsub/b.c=2\nx.h=3\n"},
    {"copy_from_directory_to_here", {{"sub/a.c", "1"}}, c("copy sub\\*.c"), "", "sub\\a.c\n        1 File(s) copied\n",
     0, "a.c=1\nsub/\nsub/a.c=1\n"},
    {"copy_wildcard_names", {{"a.c", "1"}, {"b.c", "2"}}, c("copy *.c *.bak"), "",
     "a.c\nb.c\n        2 File(s) copied\n", 0, "a.bak=1\na.c=1\nb.bak=2\nb.c=2\n"},
    {"copy_join_ascii", {{"a.c", "A\x1a" "junk"}, {"b.c", "B"}}, c("copy a.c+b.c all.txt"), "",
     "a.c\nb.c\n        1 File(s) copied\n", 0, "a.c=A\x1a" "junk\nall.txt=AB\x1a\nb.c=B\n"},
    {"copy_join_binary", {{"a.c", "A\x1a" "z"}, {"b.c", "B"}}, c("copy /b a.c + b.c all.txt"), "",
     "a.c\nb.c\n        1 File(s) copied\n", 0, "a.c=A\x1a" "z\nall.txt=A\x1a" "zB\nb.c=B\n"},
    {"copy_join_appends_to_first", {{"a.c", "A"}, {"b.c", "B"}}, c("copy a.c+b.c"), "",
     "a.c\nb.c\n        1 File(s) copied\n", 0, "a.c=AB\x1a\nb.c=B\n"},
    {"copy_join_skips_a_later_source_that_is_the_destination", {{"a.c", "A"}, {"b.c", "B"}}, c("copy /b a.c+b.c b.c"),
     "", "a.c\nb.c\nContent of destination lost before copy\n        1 File(s) copied\n", 0, "a.c=A\nb.c=A\n"},
    {"copy_join_again_gives_the_same", {{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "old"}}, c("copy /b *.txt c.txt"), "",
     "a.txt\nb.txt\nc.txt\nContent of destination lost before copy\n        1 File(s) copied\n", 0,
     "a.txt=1\nb.txt=2\nc.txt=12\n"},
    {"copy_join_into_a_directory", {{"a.c", "A"}, {"b.c", "B"}, {"sub/", ""}}, c("copy /b a.c+b.c sub"), "",
     "a.c\nb.c\n        1 File(s) copied\n", 0, "a.c=A\nb.c=B\nsub/\nsub/a.c=AB\n"},
    {"copy_wildcard_into_one_file_joins", {{"a.txt", "1"}, {"b.txt", "2"}}, c("copy *.txt all.dat"), "",
     "a.txt\nb.txt\n        1 File(s) copied\n", 0, "a.txt=1\nall.dat=12\x1a\nb.txt=2\n"},
    {"copy_binary_keeps_ctrl_z", {{"z.bin", "a\x1a" "b"}}, c("copy z.bin out.bin"), "", "        1 File(s) copied\n", 0,
     "out.bin=a\x1a" "b\nz.bin=a\x1a" "b\n"},
    {"copy_ascii_switches", {{"z.txt", "a\x1a" "b"}}, c("copy z.txt /a out.txt /b"), "", "        1 File(s) copied\n", 0,
     "out.txt=a\nz.txt=a\x1a" "b\n"},
    {"copy_onto_itself", {{"a.c", "1"}}, c("copy a.c A.C"), "",
     "File cannot be copied onto itself\n        0 File(s) copied\n", 1, nullptr},
    {"copy_here_onto_itself", {{"a.c", "1"}}, c("copy a.c"), "",
     "File cannot be copied onto itself\n        0 File(s) copied\n", 1, nullptr},
    {"copy_missing", {}, c("copy nosuch.c x.c"), "", "File not found\n        0 File(s) copied\n", 1, nullptr},
    {"copy_no_argument", {}, c("copy"), "", "Required parameter missing\n", 1, nullptr},
    {"copy_too_many", {{"a.c", "1"}}, c("copy a.c b.c c.c"), "", "Invalid number of parameters\n", 1, nullptr},
    {"copy_bad_switch", {{"a.c", "1"}}, c("copy /x a.c b.c"), "", "Invalid parameter\n", 1, nullptr},
    {"copy_path_not_found", {{"a.c", "1"}}, c("copy a.c nodir\\x.c"), "",
     "Path not found\n        0 File(s) copied\n", 1, nullptr},
    {"copy_to_nul_and_con", {{"a.c", "text\n"}}, c("copy a.c nul"), "", "        1 File(s) copied\n", 0, nullptr},
    {"copy_to_console", {{"a.c", "text\n"}}, c("copy a.c con"), "", "text\n        1 File(s) copied\n", 0, nullptr},
    {"copy_from_console", {}, c("copy con typed.txt"), "line one\nline two\x1a" "after",
     "        1 File(s) copied\n", 0, "typed.txt=line one\nline two\n"},
    // REN and RENAME.
    {"ren_one", {{"a.c", "1"}}, c("ren a.c b.c"), "", "", 0, "b.c=1\n"},
    {"ren_wildcards", {{"a.c", "1"}, {"B.C", "2"}, {"x.h", "3"}}, c("rename *.c *.bak"), "", "", 0,
     "B.bak=2\na.bak=1\nx.h=3\n"},
    {"ren_letter_case", {{"a.c", "1"}}, c("ren a.c A.C"), "", "", 0, "A.C=1\n"},
    {"ren_in_a_directory", {{"sub/a.c", "1"}}, c("ren sub\\a.c b.c"), "", "", 0, "sub/\nsub/b.c=1\n"},
    {"ren_onto_existing", {{"a.c", "1"}, {"B.C", "2"}}, c("ren a.c b.c"), "", "Duplicate file name or File not found\n", 1,
     nullptr},
    {"ren_missing", {}, c("ren a.c b.c"), "", "Duplicate file name or File not found\n", 1, nullptr},
    {"ren_one_name", {{"a.c", "1"}}, c("ren a.c"), "", "Invalid number of parameters\n", 1, nullptr},
    {"ren_to_a_directory", {{"a.c", "1"}}, c("ren a.c sub\\b.c"), "", "Invalid parameter\n", 1, nullptr},
    // TYPE.
    {"type_up_to_ctrl_z", {{"a.txt", "abc\ndef\x1a" "ghi"}}, c("type A.TXT"), "", "abc\ndef", 0, nullptr},
    {"type_missing", {}, c("type nosuch.txt"), "", "File not found - nosuch.txt\n", 1, nullptr},
    {"type_con_is_standard_input", {}, c("type con"), "typed\n\x1aleft", "typed\n", 0, nullptr},
    {"type_no_argument", {}, c("type"), "", "Required parameter missing\n", 1, nullptr},
    {"type_two", {{"a.txt", "1"}}, c("type a.txt a.txt"), "", "Invalid number of parameters\n", 1, nullptr},
    // MD, RD, CD.
    {"md_rd", {}, {}, "md new\nmkdir new\\deep\nrd new\nrmdir new\\deep\nrd new\nmd\n",
     "Invalid path, not directory,\nor directory not empty\nRequired parameter missing\n", 1, ""},
    {"md_existing_dos_name", {{"Sub/", ""}}, c("md SUB"), "", "Unable to create directory\n", 1, nullptr},
    {"md_missing_parent", {}, c("md a\\b"), "", "Unable to create directory\n", 1, nullptr},
    {"rd_missing", {}, c("rd nosuch"), "", "Invalid path, not directory,\nor directory not empty\n", 1, nullptr},
    {"cd_holds_for_later_lines", {{"Sub/inner/", ""}}, {}, "cd\ncd sub\ncd\ncd inner\ncd ..\\..\ncd\n",
     "@DIR@\n@DIR@\\Sub\n@DIR@\n", 0, nullptr},
    {"cd_forms_without_blank", {{"sub/", ""}}, {}, "cd sub\ncd..\ncd\n", "@DIR@\n", 0, nullptr},
    {"cd_invalid", {}, c("cd nosuch"), "", "Invalid directory\n", 1, nullptr},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Files, Commands, ::testing::ValuesIn(FILES), case_name);

// clang-format off
const Case PROGRAMS[] = {
    {"words_reach_the_program_as_written", {{"a.c", ""}}, c("args a;b & \"q r\" $x * a?.c"), "",
     "[a;b][&][\"q][r\"][$x][*][a?.c]\n", 0, nullptr},
    {"program_status", {}, c("fail 3"), "", "", 3, nullptr},
    {"program_in_a_directory", {}, {}, "md sub\ncopy nul sub\\x.bat\nsub\\x\nx\n",
     "        1 File(s) copied\nBad command or file name\n", 1, "sub/\nsub/x.bat=\n"},
    {"killed_program_ends_the_interpreter_alike", {}, {}, "killme\necho never\n", "", 128 + 15, nullptr},
    {"interrupted_program_ends_a_batch_file_alike", {{"t.bat", "@killme INT\n@echo never\n"}}, {"t.bat"}, "", "",
     128 + 2, nullptr},
    {"redirected_output_full", {}, c("echo x >/dev/full"), "", "Insufficient disk space\n", 1, nullptr},
    {"redirect_program_input_and_output", {{"in.txt", "abc\n"}}, c("upper <in.txt >out.txt"), "", "", 0,
     "in.txt=abc\n\nout.txt=ABC\n\n"},
    {"append", {}, {}, "echo one >>log\necho two>>LOG\n", "", 0, "log=one \ntwo\n\n"},
    {"redirect_to_nul", {}, c("echo hidden >nul"), "", "", 0, nullptr},
    {"redirect_input_missing", {}, c("upper <nosuch.txt"), "", "File not found\n", 1, nullptr},
    {"redirect_output_refused", {}, c("echo x >nodir\\f"), "", "File creation error\n", 1, nullptr},
    {"internal_into_program", {{"a.txt", "text\x1a" "hidden"}}, c("type a.txt | upper"), "", "TEXT", 0, nullptr},
    {"pipeline_of_three", {}, c("echo abc | upper | args"), "", "\n", 0, nullptr},
    {"pipeline_output_redirected", {}, c("echo abc|upper >out.txt"), "", "", 0, "out.txt=ABC\n\n"},
    {"pipe_status_is_the_last", {}, c("echo x | fail 4"), "", "", 4, nullptr},
    {"pipeline_syntax_error", {}, c("echo x | "), "", "Syntax error\n", 1, nullptr},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Programs, Commands, ::testing::ValuesIn(PROGRAMS), case_name);

// clang-format off
const Case BATCH[] = {
    {"echo_on_shows_each_line_with_the_prompt", {{"t.bat", "echo hi\r\n@echo quiet\r\nrem x\r\n\r\n:label\r\n"}},
     {"t.bat"}, "", "\n@DIR@>echo hi\nhi\nquiet\n\n@DIR@>rem x\n", 0, nullptr},
    {"parameters_and_shift", {{"t.bat", "@echo off\necho %0 %1 %2 %3\nshift\necho %0 %1 %2 %3\nshift\nshift\necho [%0]\n"}},
     {"t.bat", "one", "two"}, "", "t.bat one two \none two  \n[]\n", 0, nullptr},
    {"percent_and_environment", {{"t.bat", "@echo off\nset v=1\necho %v% %%v%% 100%% %NOSUCH%.\n"}}, {"t.bat"}, "",
     "1 %v% 100% .\n", 0, nullptr},
    // Parameters split at blanks, tabs, ',', ';' and '=', however the batch file starts.
    {"parameters_split_by_call", {{"t.bat", "@echo off\ncall sub a,b;c=d\n"}, {"sub.bat", SHOW_PARAMETERS}}, {"t.bat"},
     "", "[sub][a][b][c][d][]\n", 0, nullptr},
    {"parameters_split_at_the_prompt", {{"sub.bat", SHOW_PARAMETERS}}, {}, "sub a,b;c=d\n", "[sub][a][b][c][d][]\n", 0,
     nullptr},
    {"parameters_split_with_c", {{"sub.bat", SHOW_PARAMETERS}}, c("SUB ,a,,b ;=c\t d="), "", "[SUB][a][b][c][d][]\n", 0,
     nullptr},
    {"parameters_split_as_arguments", {{"sub.bat", SHOW_PARAMETERS}}, {"sub.bat", "a,b;c=d"}, "",
     "[sub.bat][a][b][c][d][]\n", 0, nullptr},
    {"parameters_split_in_arguments_with_blanks", {{"sub.bat", SHOW_PARAMETERS}}, {"sub", "a", " b\tc "}, "",
     "[sub][a][b][c][][]\n", 0, nullptr},
    {"parameters_keep_quotes_and_other_signs", {{"sub.bat", SHOW_PARAMETERS}}, c("sub \"x y\" a+b/c"), "",
     "[sub][\"x][y\"][a+b/c][][]\n", 0, nullptr},
    {"parameters_shift_after_the_split", {{"sub.bat", "@shift\n@echo [%0][%1][%2]\n"}}, c("sub a;b,c"), "", "[a][b][c]\n",
     0, nullptr},
    {"parameters_passed_on_to_a_program", {{"sub.bat", "@args %1 %2\n"}}, c("sub a,b c;d"), "", "[a][b]\n", 0, nullptr},
    {"found_by_search_without_extension", {{"t.bat", "@echo in t %1\n"}}, c("T x"), "", "in t x\n", 0, nullptr},
    {"named_without_extension", {{"t.bat", "@echo in t %1\n"}}, {"t", "y"}, "", "in t y\n", 0, nullptr},
    {"missing_batch_file", {}, {"nosuch.bat"}, "", "Bad command or file name\n", 1, nullptr},
    {"goto_and_if_strings",
     {{"t.bat", "@echo off\nif \"%1\"==\"\" goto none\nif %1 == x echo blanks around\necho arg %1\ngoto end\n"
                ":none\necho none\n:END\necho end\n"}},
     {"t.bat", "x"}, "", "blanks around\narg x\nend\n", 0, nullptr},
    {"goto_without_argument", {{"t.bat", "@echo off\nif \"%1\"==\"\" goto none\necho arg\n:none\necho none\n"}},
     {"t.bat"}, "", "none\n", 0, nullptr},
    {"label_not_found_ends_the_batch", {{"t.bat", "@echo off\ngoto nowhere\necho after\n"}}, {"t.bat"}, "",
     "Label not found\n", 1, nullptr},
    {"if_errorlevel", {{"t.bat", "@echo off\nfail 2\necho internal\nif errorlevel 3 echo three\nif errorlevel 2 echo two\n"
                                 "if not errorlevel 3 echo not three\nfail 0\nif errorlevel 1 echo one\n"}},
     {"t.bat"}, "", "internal\ntwo\nnot three\n", 0, nullptr},
    {"if_exist", {{"t.bat", "@echo off\nif exist *.c echo c\nif not exist *.obj echo no obj\nif exist SUB\\nul echo dir\n"
                            "if exist nodir\\nul echo never\nif exist a.c echo a\n"},
                  {"a.c", ""}, {"sub/", ""}},
     {"t.bat"}, "", "c\nno obj\ndir\na\n", 0, nullptr},
    {"if_syntax_errors", {{"t.bat", "@echo off\nif ==x echo a\nif a==a\nif errorlevel x echo b\necho after\n"}},
     {"t.bat"}, "", "Syntax error\nSyntax error\nSyntax error\nafter\n", 0, nullptr},
    {"for_over_files_and_words", {{"t.bat", "@echo off\nfor %%f in (*.c sub\\*.h word) do echo [%%f]\n"},
                                  {"b.c", ""}, {"a.c", ""}, {"sub/x.h", ""}},
     {"t.bat"}, "", "[a.c]\n[b.c]\n[sub\\x.h]\n[word]\n", 0, nullptr},
    {"for_at_the_prompt", {}, c("for %x in (1,2;3) do echo %x"), "",
     "\n@DIR@>echo 1\n1\n\n@DIR@>echo 2\n2\n\n@DIR@>echo 3\n3\n", 0, nullptr},
    // With ECHO on, FOR shows each command it runs behind the prompt.
    {"for_shows_what_it_runs", {{"t.bat", "for %%f in (a b) do echo %%f\n"}}, {"t.bat"}, "",
     "\n@DIR@>for %f in (a b) do echo %f\n\n@DIR@>echo a\na\n\n@DIR@>echo b\nb\n", 0, nullptr},
    {"for_at_sign_keeps_a_command_unshown", {}, c("for %x in (a b) do @ echo %x"), "", "a\nb\n", 0, nullptr},
    {"for_shows_by_the_echo_state_of_each_command", {}, {}, "for %x in (off x) do echo %x\n",
     "\n@DIR@>echo off\nx\n", 0, nullptr},
    {"for_shows_the_prompt_set", {{"t.bat", "@prompt $g\n@for %%f in (*.c) do rem %%f\n"}, {"a.c", ""}}, {"t.bat"},
     "", "\n>rem a.c\n", 0, nullptr},
    {"for_cannot_be_nested", {}, c("for %x in (1) do for %y in (2) do echo %y"), "",
     "\n@DIR@>for %y in (2) do echo %y\nFOR cannot be nested\n", 1, nullptr},
    {"for_syntax", {}, c("for %x in 1 do echo"), "", "Syntax error\n", 1, nullptr},
    {"call_returns_chain_does_not", {{"a.bat", "@echo off\ncall b.bat x\necho back\nb y\necho never\n"},
                                     {"b.bat", "echo in b %1\n"}},
     {"a.bat"}, "", "in b x\nback\nin b y\n", 0, nullptr},
    {"call_gives_the_echo_state_back", {{"a.bat", "echo on\ncall sub\necho after\n"}, {"sub.bat", "@echo off\necho in\n"}},
     {"a.bat"}, "", "\n@DIR@>echo on\n\n@DIR@>call sub\nin\n\n@DIR@>echo after\nafter\n", 0, nullptr},
    {"call_gives_echo_off_back", {{"a.bat", "@echo off\ncall sub\necho after\n"}, {"sub.bat", "echo on\necho in\n"}},
     {"a.bat"}, "", "\n@DIR@>echo in\nin\nafter\n", 0, nullptr},
    {"chain_keeps_the_echo_state", {{"a.bat", "@echo off\ncall b\necho after\n"}, {"b.bat", "@echo on\nc\n"},
                                    {"c.bat", "echo in c\n"}},
     {"a.bat"}, "", "\n@DIR@>c\n\n@DIR@>echo in c\nin c\nafter\n", 0, nullptr},
    // PROMPT sets the prompt shown before each line.
    {"prompt_shown_with_batch_lines", {{"t.bat", "prompt $n$g\necho hi\n"}}, {"t.bat"}, "",
     "\n@DIR@>prompt $n$g\n\nC>echo hi\nhi\n", 0, nullptr},
    {"prompt_alone_gives_the_default_back", {{"t.bat", "prompt [$P]\nprompt\necho x\n"}}, {"t.bat"}, "",
     "\n@DIR@>prompt [$P]\n\n[@DIR@]prompt\n\n@DIR@>echo x\nx\n", 0, nullptr},
    {"prompt_codes", {{"t.bat", "@prompt $l$b$q$$$g$x$\nrem\n@prompt a$_b$hc$e[m \nrem\n"}}, {"t.bat"}, "",
     "\n<|=$>rem\n\na\nb\b \bc\x1b[m rem\n", 0, nullptr},
    {"prompt_kept_in_the_environment", {}, {}, "prompt=$n$q\nset\n",
     "PATH=@PATH@\nHOME=/tmp\nLANG=C\nTZ=UTC\nPROMPT=$n$q\n", 0, nullptr},
    {"prompt_set_by_set", {{"t.bat", "@set prompt=$n:\necho x\n"}}, {"t.bat"}, "", "\nC:echo x\nx\n", 0, nullptr},
    {"prompt_equals_sign_is_a_syntax_error", {}, {}, "prompt a=b\nprompt $q\nset\n",
     "Syntax error\nPATH=@PATH@\nHOME=/tmp\nLANG=C\nTZ=UTC\nPROMPT=$q\n", 0, nullptr},
    {"echo_state_returns_after_the_batch", {{"t.bat", "@echo off\n"}}, {}, "t\necho\n", "ECHO is on\n", 0, nullptr},
    {"batch_status_is_the_last_command", {{"t.bat", "@fail 7\n"}}, {"t.bat"}, "", "", 7, nullptr},
    {"exit_in_a_batch_ends_everything", {{"t.bat", "@echo off\nfail 6\nexit\necho never\n"}}, {}, "t\necho never\n",
     "", 6, nullptr},
    {"path_set_in_a_batch", {{"t.bat", "@echo off\nmd bin\ncopy nul bin\\tool.bat >nul\npath bin;%PATH%\ntool\n"}},
     {"t.bat"}, "", "", 0, "bin/\nbin/tool.bat=\nt.bat=@echo off\nmd bin\ncopy nul bin\\tool.bat >nul\n"
                          "path bin;%PATH%\ntool\n\n"},
    {"recursion_is_bounded", {{"t.bat", "@call t.bat\n"}}, {"t.bat"}, "", "Insufficient memory\n", 1, nullptr},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Batch, Commands, ::testing::ValuesIn(BATCH), case_name);

// A build goes on past a DEL of nothing, as DOS makefiles expect (a
// response file deleted before it is written again, "clean" twice), and
// stops at the commands that fail.
TEST(ThroughMake, WhatStopsABuild) {
    // clang-format off
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* makefile;
        const char* out;
        int status;
    } cases[] = {
        {"del_of_nothing", {}, "all:\n\tdel nothere.obj\n\techo after\n",
         "    del nothere.obj\nFile not found\n    echo after\nafter\n", 0},
        {"response_file_again", {}, "all:\n\tdel link.rsp\n\techo a.obj>>link.rsp\n\ttype link.rsp\n",
         "    del link.rsp\nFile not found\n    echo a.obj>>link.rsp\n    type link.rsp\na.obj\n", 0},
        {"clean_twice", {}, "clean:\n\tdel *.obj\n\terase *.exe\n",
         "    del *.obj\nFile not found\n    erase *.exe\nFile not found\n", 0},
        {"ren_onto_an_existing_name", {{"a.c", "1"}, {"b.c", "2"}}, "all:\n\tren a.c b.c\n\techo after\n",
         "    ren a.c b.c\nDuplicate file name or File not found\nexit code 1\n", 1},
        {"copy_of_nothing", {}, "all:\n\tcopy none.c x.c\n\techo after\n",
         "    copy none.c x.c\nFile not found\n        0 File(s) copied\nexit code 1\n", 1},
        {"batch_parameters", {{"sub.bat", SHOW_PARAMETERS}}, "all:\n\tsub a,b;c=d\n",
         "    sub a,b;c=d\n[sub][a][b][c][d][]\n", 0},
        {"dir_of_nothing", {}, "all:\n\t@dir *.obj\n\techo after\n",
         "\n Volume in drive C has no label\n Directory of  @DIR@\n\nFile not found\nexit code 1\n", 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        Dos dos;
        dos.add(c.files);
        dos.add({{"makefile", c.makefile}});
        RunResult r = dos.make({});
        EXPECT_EQ(r.out, dos.expand(c.out)) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

// PROMPT comes from the environment doscmd starts with, as the programs it
// starts get it; $d and $t show the date and time as DATE and TIME do.
TEST(Prompt, InheritedAndTheClock) {
    Dos dos;
    dos.add({{"t.bat", "echo x\n@prompt $d$_$t$g\nrem\n"}});
    RunResult r = dos.run({"t.bat"}, "", {"PROMPT=[$n]"});
    EXPECT_TRUE(
        std::regex_match(r.out, std::regex("\n\\[C\\]echo x\nx\n\n(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [ 1][0-9]-[0-3][0-9]-"
                                           "20[0-9][0-9]\n[ 12][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9][0-9]>rem\n")))
        << r.out;
    EXPECT_EQ(r.status, 0);
}

// The free space changes from run to run: DIR's last line is compared
// without it.
std::string without_free_space(const std::string& out) {
    return std::regex_replace(out, std::regex("File\\(s\\) +[0-9]+ bytes free"), "File(s) N bytes free");
}

TEST(Dir, LayoutPatternsAndSwitches) {
    Dos dos;
    dos.add({{"sub/a.c", "abc"},
             {"sub/LONGNAME.TXT", "twelve bytes"},
             {"sub/CMakeLists.txt", "x"},
             {"sub/.hidden", "h"},
             {"sub/b.h", ""},
             {"sub/inner/", ""},
             {"sub/readme", "r"}});
    for (const char* d : {"sub/inner", "sub", "."}) dos.work().set_mtime(d, STAMP);
    const std::string head = "\n Volume in drive C has no label\n Directory of  @DIR@\\sub\n\n";
    const std::string dot = ".            <DIR>      9-13-20  12:26p\n..           <DIR>      9-13-20  12:26p\n";
    const std::string a = "a        c          3   9-13-20  12:26p\n";
    const std::string b = "b        h          0   9-13-20  12:26p\n";
    const std::string inner = "inner        <DIR>      9-13-20  12:26p\n";
    const std::string longname = "LONGNAME TXT       12   9-13-20  12:26p\n";
    const std::string readme = "readme              1   9-13-20  12:26p\n";
    struct Case {
        const char* input;
        std::string out;
        int status;
    } cases[] = {
        {"cd sub\ndir\n", head + dot + longname + a + b + inner + readme + "        7 File(s) N bytes free\n", 0},
        {"dir sub\n", head + dot + longname + a + b + inner + readme + "        7 File(s) N bytes free\n", 0},
        {"dir sub\\*.c\n", head + a + "        1 File(s) N bytes free\n", 0},
        {"cd sub\ndir .h\n", head + b + "        1 File(s) N bytes free\n", 0},
        {"cd sub\ndir readme\n", head + readme + "        1 File(s) N bytes free\n", 0},
        {"cd sub\ndir *.\n", head + dot + inner + readme + "        4 File(s) N bytes free\n", 0},
        {"cd sub\ndir /W\n",
         head + ".               ..              LONGNAME TXT    a        c      b        h\n" +
             "inner           readme\n        7 File(s) N bytes free\n",
         0},
        {"cd sub\ndir *.obj\n", head + "File not found\n", 1},
        {"dir nodir\\*.*\n", "Path not found\n", 1},
        {"dir /x\n", "Invalid parameter\n", 1},
    };
    for (const auto& c : cases) {
        RunResult r = dos.run({}, c.input);
        EXPECT_EQ(without_free_space(r.out), dos.expand(c.out)) << c.input;
        EXPECT_EQ(r.status, c.status) << c.input;
    }
}

TEST(Dir, PagedWaitsForAKeyEveryScreen) {
    Dos dos;
    for (int i = 0; i < 50; ++i) dos.add({{"f" + std::to_string(10 + i), ""}});
    RunResult r = dos.run(c("dir /p"), "xy");
    const std::string pause = "Strike a key when ready . . . \n";
    std::size_t first = r.out.find(pause);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.begin() + static_cast<std::ptrdiff_t>(first), '\n'), 23);
    EXPECT_NE(r.out.find(pause, first + 1), std::string::npos) << "a second screen";
    EXPECT_EQ(r.status, 0);
}

TEST(Options, AFailedWriteToStandardOutputIsReported) {
    // A short line waits in the buffer; a long file is written past it, and
    // its failure must still give the reason.
    TempDir dir;
    dir.write("BIG.TXT", std::string(64 * 1024, 'x'));
    RunOptions options;
    options.cwd = dir.path();
    options.env = testing_support::base_env();
    // Every command's output goes the one way: CD, PATH, VOL, DIR and COPY's
    // count among them.
    for (const char* line : {"echo x", "type big.txt", "cd", "path", "vol", "dir", "copy big.txt nul", "set"}) {
        RunResult r = testing_support::run(
            "/bin/sh",
            {"-c", std::string("exec \"$0\" -c '") + line + "' >/dev/full", testing_support::bin_path("doscmd")},
            options);
        EXPECT_EQ(r.err, "doscmd: write error on standard output: No space left on device\n") << line;
        EXPECT_EQ(r.status, 1) << line;
    }
}

// A SIGTERM sent to doscmd while a program runs goes on to the program, and
// doscmd then ends by it too, as make expects of the commands it runs.
TEST(Signals, TerminationIsPassedOnAndEndsTheRun) {
    Dos dos;
    dos.work().write_executable("slow",
                                "#!/bin/sh\ntrap 'echo got TERM >>log; exit 7' TERM\n: >started\n"
                                "while :; do sleep 0.05; done\n");
    dos.add({{"t.bat", "@slow\n@echo never >>log\n"}});
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dos.work().path().c_str()) != 0) _exit(126);
        std::string program = testing_support::bin_path("doscmd");
        std::string path = "PATH=" + dos.path();
        char* argv[] = {const_cast<char*>("doscmd"), const_cast<char*>("t.bat"), nullptr};
        char* envp[] = {path.data(), nullptr};
        execve(program.c_str(), argv, envp);
        _exit(127);
    }
    for (int i = 0; i < 3000 && !dos.work().exists("started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(dos.work().exists("started"));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(dos.work().read("log"), "got TERM\n");
}

// SIGINT to a doscmd that runs a batch file ends it by SIGINT, whether it
// comes while the batch file loops or while a program of it runs (which
// goes on to its end here, as the break was doscmd's alone).
TEST(Signals, ABreakEndsABatchLoop) {
    for (const char* loop : {":top\ngoto top\n", ":top\nslow\ngoto top\n"}) {
        Dos dos;
        dos.work().write_executable("slow", "#!/bin/sh\nsleep 0.1\n");
        dos.add({{"t.bat", std::string("@echo off\necho x >started\n") + loop + "echo never\n"}});
        RunOptions options;
        options.cwd = dos.work().path();
        options.env = {"PATH=" + dos.path(), "HOME=/tmp", "LANG=C"};
        options.timeout_seconds = 20;
        testing_support::GroupRun run(testing_support::bin_path("doscmd"), {"t.bat"}, options, "doscmd");
        for (int i = 0; i < 3000 && !dos.work().exists("started"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        kill(run.pid(), SIGINT);
        EXPECT_EQ(run.finish(), 128 + SIGINT) << loop;
        EXPECT_EQ(run.out(), "") << loop;
    }
}

// A file without write permission is read-only to DOS: DEL leaves it.
TEST(Del, ReadOnlyFilesAreRefused) {
    Dos dos;
    dos.add({{"ro.c", "r"}, {"rw.c", "w"}});
    ASSERT_EQ(chmod(dos.work().file("ro.c").c_str(), 0444), 0);
    RunResult r = dos.run(c("del *.c"));
    EXPECT_EQ(r.out, "Access denied\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dos.snapshot(), "ro.c=r\n");
}

// --help and --version themselves are tested with every program's.
TEST(Options, UnknownOptionsAndHelpAmongOtherArguments) {
    Dos dos;
    RunResult unknown = dos.run({"-x"});
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.substr(0, 39), "doscmd: unknown option -x\nusage: doscmd");
    EXPECT_EQ(unknown.status, 2);
    // Only as the only argument.
    EXPECT_EQ(dos.run({"--help", "x"}).status, 2);
}

// A drive maps to the directory in DOSDRIVE_X for names, and shows in paths.
TEST(Drives, MappedDriveNamesAndShowsTheDirectory) {
    Dos dos;
    dos.add({{"a.c", "1"}, {"d/", ""}});
    const std::string d = std::filesystem::canonical(dos.work().file("d")).string();
    RunResult r = dos.run({},
                          "copy a.c d:\ncd d:\\\ncd\necho x >d:\\x.txt\ntype D:x.txt\nvol d:\nc:\ncd\n"
                          "cd d:\nd:\ncd\nq:\ndir d:\n",
                          {"DOSDRIVE_D=" + d});
    EXPECT_EQ(without_free_space(r.out).substr(0, r.out.find(" Directory of")),
              dos.expand("        1 File(s) copied\nD:\\\nx \n\n Volume in drive D has no label\n@DIR@\nD:\\\nD:\\\n"
                         "Invalid drive specification\n\n Volume in drive D has no label\n"));
    EXPECT_NE(r.out.find(" Directory of  D:\\\n\na        c          1 "), std::string::npos) << r.out;
    EXPECT_EQ(dos.snapshot(), "a.c=1\nd/\nd/a.c=1\nd/x.txt=x \n\n");
    EXPECT_EQ(r.status, 0);
}

// A bare drive argument names where that drive was left, the unmapped C: too.
TEST(Drives, ABareDriveIsWhereThatDriveWasLeft) {
    Dos dos;
    dos.add({{"a.c", "1"}, {"d/", ""}, {"d/sub/", ""}});
    const std::string d = std::filesystem::canonical(dos.work().file("d")).string();
    RunResult r = dos.run({}, "d:\ncd c:\ncd sub\nc:\ncd d:\nd:\nvol c:\ndir c:\n", {"DOSDRIVE_D=" + d});
    EXPECT_EQ(r.out.substr(0, r.out.find(" Directory of")),
              dos.expand("@DIR@\nD:\\sub\n\n Volume in drive C has no label\n\n Volume in drive C has no label\n"));
    EXPECT_NE(r.out.find(dos.expand(" Directory of  @DIR@\n")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("a        c          1 "), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

}  // namespace
