// The DOS view's rules for the names a user gives, through every program that
// writes files: a long name changes only its own entry, the same file is the
// same inode, NUL and CON are devices only with a DOS shape, a redirection
// that cannot be set up fails alone, and every directory of a path is found
// by its DOS form. Each row runs one built program in a fresh directory and
// compares its output, status and every entry it leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/test_images.h"
#include "tests/support/run.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr std::time_t STAMP = 1600000000;  // 2020-09-13 12:26:40 UTC

// A screen dump whose first row reads HELLO.
std::string hello_dump() {
    std::string image = test_images::filled_image();
    test_images::put_text(image, 0, 0, "HELLO");
    return test_images::dump_of(image);
}

// An entry made before the run.
struct Entry {
    enum Kind { FILE, DIRECTORY, HARD_LINK, SYMBOLIC_LINK };
    std::string name;
    std::string text;  // a file's bytes, or the entry a link leads to
    Kind kind = FILE;
};

Entry file(std::string name, std::string text) { return {std::move(name), std::move(text), Entry::FILE}; }
Entry directory(std::string name) { return {std::move(name), "", Entry::DIRECTORY}; }
Entry hard_link(std::string name, std::string to) { return {std::move(name), std::move(to), Entry::HARD_LINK}; }
Entry symbolic_link(std::string name, std::string to) { return {std::move(name), std::move(to), Entry::SYMBOLIC_LINK}; }

struct Case {
    const char* name;
    const char* program;  // in build/bin
    std::vector<std::string> args;
    std::vector<Entry> before;
    std::string input;
    std::string out;  // @DIR@: the work directory as DOS shows it
    std::string err;
    int status;
    // Every entry left: "name=bytes", "name" (a file, any bytes), "name/" (a
    // directory), "name->target" (a symbolic link).
    std::vector<std::string> after;
    int descriptor_limit = 0;  // 0: none
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry under root, as Case::after writes it, each file with its bytes.
std::map<std::string, std::string> entries(const std::string& root) {
    std::map<std::string, std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = e.path().lexically_relative(root).string();
        if (e.is_symlink())
            found[name + "->" + std::filesystem::read_symlink(e.path()).string()] = "";
        else if (e.is_directory())
            found[name + "/"] = "";
        else
            found[name] = bytes_of(e.path());
    }
    return found;
}

std::string shown_directory(const std::string& path) {
    std::string shown = "C:" + std::filesystem::canonical(path).string();
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

void check(const Case& c) {
    if (c.descriptor_limit != 0 && testing_support::sanitized_build())
        GTEST_SKIP() << "the sanitizer runtimes need descriptors of their own";
    TempDir dir;
    for (const Entry& e : c.before) {
        switch (e.kind) {
        case Entry::FILE:
            dir.write(e.name, e.text, STAMP);
            break;
        case Entry::DIRECTORY:
            dir.mkdir(e.name);
            break;
        case Entry::HARD_LINK:
            ASSERT_EQ(link(dir.file(e.text).c_str(), dir.file(e.name).c_str()), 0) << e.name;
            break;
        case Entry::SYMBOLIC_LINK:
            ASSERT_EQ(symlink(e.text.c_str(), dir.file(e.name).c_str()), 0) << e.name;
            break;
        }
    }
    RunOptions options;
    options.cwd = dir.path();
    options.env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "LANG=C", "TZ=UTC"};
    options.input = c.input;
    options.descriptor_limit = c.descriptor_limit;
    RunResult r = testing_support::run(testing_support::bin_path(c.program), c.args, options, c.program);

    std::string out = std::regex_replace(c.out, std::regex("@DIR@"), shown_directory(dir.path()));
    EXPECT_EQ(std::regex_replace(r.out, std::regex("File\\(s\\) +[0-9]+ bytes free"), "File(s) N bytes free"), out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);

    std::map<std::string, std::string> left = entries(dir.path());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : left) names.push_back(name);
    std::vector<std::string> wanted;
    for (const std::string& a : c.after) {
        std::size_t equals = a.find('=');
        wanted.push_back(a.substr(0, equals));
        if (equals != std::string::npos && left.count(wanted.back())) {
            EXPECT_EQ(left[wanted.back()], a.substr(equals + 1)) << wanted.back();
        }
    }
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(names, wanted);
}

class DosView : public ::testing::TestWithParam<Case> {};
TEST_P(DosView, Run) { check(GetParam()); }
auto case_name = [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); };

const std::string DUMP = hello_dump();
std::vector<std::string> c(const char* line) { return {"-c", line}; }

// Creating, replacing, appending, deleting and renaming by a name without a
// DOS shape touch only the entry of exactly those bytes; reading may still
// find the cut-down entry, as DOS cut such names.
// clang-format off
const Case LONG_NAMES[] = {
    {"del_of_a_missing_backup_keeps_the_file", "doscmd", {}, {file("a.txt", "A")}, "del a.txt.bak\necho done\n",
     "File not found\ndone\n", "", 0, {"a.txt=A"}},
    {"del_of_the_backup_deletes_only_it", "doscmd", {}, {file("x.txt", "X")},
     "copy x.txt x.txt.bak\ndel x.txt.bak\necho done\n", "        1 File(s) copied\ndone\n", "", 0, {"x.txt=X"}},
    {"copy_to_a_long_name_creates_it", "doscmd", c("copy new.txt a.txt.bak"),
     {file("a.txt", "A"), file("new.txt", "N")},
     "", "        1 File(s) copied\n", "", 0, {"a.txt=A", "a.txt.bak=N", "new.txt=N"}},
    {"copy_to_a_long_name_replaces_that_one", "doscmd", c("copy new.txt a.txt.bak"),
     {file("a.txt", "A"), file("a.txt.bak", "old"), file("new.txt", "N")}, "", "        1 File(s) copied\n", "", 0,
     {"a.txt=A", "a.txt.bak=N", "new.txt=N"}},
    {"copy_to_a_dos_name_replaces_by_its_form", "doscmd", c("copy new.txt A.TXT"),
     {file("a.txt", "A"), file("new.txt", "N")},
     "", "        1 File(s) copied\n", "", 0, {"a.txt=N", "new.txt=N"}},
    {"redirection_creates_the_long_name", "doscmd", c("echo hi>a.txt.bak"), {file("a.txt", "A")}, "", "", "", 0,
     {"a.txt=A", "a.txt.bak=hi\n"}},
    {"appending_creates_the_long_name", "doscmd", c("echo hi>>a.txt.bak"), {file("a.txt", "A")}, "", "", "", 0,
     {"a.txt=A", "a.txt.bak=hi\n"}},
    {"appending_to_a_dos_name_finds_its_form", "doscmd", c("echo hi>>A.TXT"), {file("a.txt", "A")}, "", "", "", 0,
     {"a.txt=Ahi\n"}},
    {"ren_to_a_long_name_beside_its_cut_form", "doscmd", c("ren b.txt a.txt.bak"),
     {file("a.txt", "A"), file("b.txt", "B")},
     "", "", "", 0, {"a.txt=A", "a.txt.bak=B"}},
    {"ren_of_a_missing_long_name_renames_nothing", "doscmd", c("ren a.txt.bak c.txt"), {file("a.txt", "A")}, "",
     "Duplicate file name or File not found\n", "", 1, {"a.txt=A"}},
    {"rd_of_a_long_name_removes_nothing", "doscmd", c("rd averylongname"), {directory("averylon")}, "",
     "Invalid path, not directory,\nor directory not empty\n", "", 1, {"averylon/"}},
    {"reading_finds_the_cut_down_name", "doscmd", c("type a.txt.bak"), {file("a.txt", "A")}, "", "A", "", 0,
     {"a.txt=A"}},
    {"copy_reads_the_cut_down_name", "doscmd", c("copy important.txt.new out.txt"), {file("importan.txt", "I")}, "",
     "        1 File(s) copied\n", "", 0, {"importan.txt=I", "out.txt=I"}},
    {"make_redirection_creates_the_long_name", "make", {},
     {file("makefile", "all:\n\techo hi >a.txt.bak\n"), file("a.txt", "A")},
     "", "    echo hi >a.txt.bak\n", "", 0, {"a.txt=A", "a.txt.bak=hi\n", "makefile"}},
    {"make_appending_creates_the_long_name", "make", {},
     {file("makefile", "all:\n\techo hi >>a.txt.bak\n"), file("a.txt", "A")},
     "", "    echo hi >>a.txt.bak\n", "", 0, {"a.txt=A", "a.txt.bak=hi\n", "makefile"}},
    {"make_redirection_replaces_by_dos_form", "make", {},
     {file("makefile", "all:\n\techo hi >A.TXT\n"), file("a.txt", "A")},
     "", "    echo hi >A.TXT\n", "", 0, {"a.txt=hi\n", "makefile"}},
    {"scrlines_writes_the_long_name", "scrlines", {"DEMO.BSV", "important.txt.new", "1"},
     {file("DEMO.BSV", DUMP), file("importan.txt", "keep")}, "", "", "", 0,
     {"DEMO.BSV", "importan.txt=keep", "important.txt.new=HELLO\n"}},
    {"scrlines_replaces_by_dos_form", "scrlines", {"DEMO.BSV", "OUT.TXT", "1"},
     {file("DEMO.BSV", DUMP), file("out.txt", "old")},
     "", "", "", 0, {"DEMO.BSV", "out.txt=HELLO\n"}},
    {"scrpng_writes_the_long_name", "scrpng", {"-9i", "DEMO.BSV", "DEMO-vga-ice.png"},
     {file("DEMO.BSV", DUMP), file("DEMO-vga.png", "keep")}, "", "", "", 0,
     {"DEMO.BSV", "DEMO-vga.png=keep", "DEMO-vga-ice.png"}},
    {"scrpack_reads_the_cut_name_and_writes_the_long_one", "scrpack", {"TITLESCREEN"},
     {file("TITLESCR.BSV", DUMP), file("TITLESCR.PTX", "keep")}, "",
     "scrpack - pack a colour text screen dump\n\nInput  File: TITLESCREEN.BSV\nOutput File: TITLESCREEN.PTX\n"
     "Done!\n",
     "",
     0, {"TITLESCR.BSV", "TITLESCR.PTX=keep", "TITLESCREEN.PTX"}},
    {"scrarray_reads_the_cut_name_and_writes_the_long_one", "scrarray", {"TITLESCREEN"},
     {file("TITLESCR.BSV", DUMP), file("TITLESCR.INC", "keep")}, "",
     "scrarray - write a colour text screen dump as a C array\n\nInput  File: TITLESCREEN.BSV\n"
     "Output File: TITLESCREEN.INC\nDone!\n",
     "", 0, {"TITLESCR.BSV", "TITLESCR.INC=keep", "TITLESCREEN.INC"}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(LongNames, DosView, ::testing::ValuesIn(LONG_NAMES), case_name);

// Two names are the same file when they have the same device and inode: a
// hard link or a symbolic link is the file itself, and nothing is emptied.
// clang-format off
const Case SAME_FILES[] = {
    {"copy_onto_a_hard_link", "doscmd", c("copy a.txt h.txt"), {file("a.txt", "precious"), hard_link("h.txt", "a.txt")},
     "", "File cannot be copied onto itself\n        0 File(s) copied\n", "", 1, {"a.txt=precious", "h.txt=precious"}},
    {"copy_onto_a_symbolic_link", "doscmd", c("copy a.txt l.txt"),
     {file("a.txt", "precious"), symbolic_link("l.txt", "a.txt")},
     "", "File cannot be copied onto itself\n        0 File(s) copied\n", "", 1, {"a.txt=precious", "l.txt->a.txt"}},
    {"copy_into_a_directory_of_hard_links", "doscmd", c("copy *.txt sub"),
     {file("a.txt", "A"), file("b.txt", "B"), directory("sub"), hard_link("sub/a.txt", "a.txt"),
      hard_link("sub/b.txt", "b.txt")},
     "", "a.txt\nFile cannot be copied onto itself\n        0 File(s) copied\n", "", 1,
     {"a.txt=A", "b.txt=B", "sub/", "sub/a.txt=A", "sub/b.txt=B"}},
    {"copy_onto_another_file", "doscmd", c("copy a.txt b.txt"), {file("a.txt", "A"), file("b.txt", "B")}, "",
     "        1 File(s) copied\n", "", 0, {"a.txt=A", "b.txt=A"}},
    {"join_whose_first_source_is_the_destination_by_a_hard_link", "doscmd", c("copy a.txt+b.txt h.txt"),
     {file("a.txt", "A"), file("b.txt", "B"), hard_link("h.txt", "a.txt")}, "",
     "a.txt\nb.txt\n        1 File(s) copied\n",
     "", 0, {"a.txt=AB\x1a", "b.txt=B", "h.txt=AB\x1a"}},
    {"join_ascii_first_source_cut_at_its_ctrl_z", "doscmd", c("copy a.txt+b.txt h.txt"),
     {file("a.txt", "A\x1atail"), file("b.txt", "B"), hard_link("h.txt", "a.txt")}, "",
     "a.txt\nb.txt\n        1 File(s) copied\n", "", 0, {"a.txt=AB\x1a", "b.txt=B", "h.txt=AB\x1a"}},
    {"join_whose_later_source_is_the_destination_by_a_hard_link", "doscmd", c("copy /b b.txt+h.txt a.txt"),
     {file("a.txt", "A"), file("b.txt", "B"), hard_link("h.txt", "a.txt")}, "",
     "b.txt\nh.txt\nContent of destination lost before copy\n        1 File(s) copied\n", "", 0,
     {"a.txt=B", "b.txt=B", "h.txt=B"}},
    {"join_of_one_source_onto_itself_by_a_hard_link", "doscmd", c("copy a.txt+nothere.txt h.txt"),
     {file("a.txt", "A"), hard_link("h.txt", "a.txt")}, "",
     "File cannot be copied onto itself\n        0 File(s) copied\n",
     "", 1, {"a.txt=A", "h.txt=A"}},
    {"scrlines_onto_its_input", "scrlines", {"DEMO.BSV", "demo.bsv"}, {file("DEMO.BSV", DUMP)}, "", "",
     "scrlines: cannot write demo.bsv: it is the input file\n", 1, {"DEMO.BSV=" + DUMP}},
    {"scrlines_onto_a_hard_link_of_its_input", "scrlines", {"DEMO.BSV", "H.BSV"},
     {file("DEMO.BSV", DUMP), hard_link("H.BSV", "DEMO.BSV")}, "", "",
     "scrlines: cannot write H.BSV: it is the input file\n",
     1, {"DEMO.BSV=" + DUMP, "H.BSV=" + DUMP}},
    {"scrlines_onto_a_link_to_its_input", "scrlines", {"DEMO.BSV", "L.BSV"},
     {file("DEMO.BSV", DUMP), symbolic_link("L.BSV", "DEMO.BSV")}, "", "",
     "scrlines: cannot write L.BSV: it is the input file\n", 1, {"DEMO.BSV=" + DUMP, "L.BSV->DEMO.BSV"}},
    {"scrpng_onto_its_input", "scrpng", {"DEMO.BSV", "DEMO.BSV"}, {file("DEMO.BSV", DUMP)}, "", "",
     "scrpng: cannot write DEMO.BSV: it is the input file\n", 1, {"DEMO.BSV=" + DUMP}},
    {"scrpng_onto_a_hard_link_of_its_input", "scrpng", {"DEMO.BSV", "H.BSV"},
     {file("DEMO.BSV", DUMP), hard_link("H.BSV", "DEMO.BSV")}, "", "",
     "scrpng: cannot write H.BSV: it is the input file\n",
     1, {"DEMO.BSV=" + DUMP, "H.BSV=" + DUMP}},
    {"scrpng_default_output_is_a_link_to_its_input", "scrpng", {"DEMO.BSV"},
     {file("DEMO.BSV", DUMP), symbolic_link("DEMO.png", "DEMO.BSV")}, "", "",
     "scrpng: DEMO.BSV: the picture would replace the input; give OUT.PNG\n", 1, {"DEMO.BSV=" + DUMP,
     "DEMO.png->DEMO.BSV"}},
    {"scrpack_output_is_a_link_to_its_input", "scrpack", {"DEMO"},
     {file("DEMO.BSV", DUMP), symbolic_link("DEMO.PTX", "DEMO.BSV")}, "",
     "scrpack - pack a colour text screen dump\n\nInput  File: DEMO.BSV\nOutput File: DEMO.PTX\n",
     "scrpack: cannot write DEMO.PTX: it is the input file\n", 1, {"DEMO.BSV=" + DUMP, "DEMO.PTX->DEMO.BSV"}},
    {"scrlines_onto_another_file", "scrlines", {"DEMO.BSV", "OUT.TXT", "1"}, {file("DEMO.BSV", DUMP)}, "", "", "", 0,
     {"DEMO.BSV", "OUT.TXT=HELLO\n"}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(SameFiles, DosView, ::testing::ValuesIn(SAME_FILES), case_name);

// NUL and CON with a DOS shape, in any case, with any extension and in any
// directory, are the devices for every program; names that could not be DOS
// names are files.
// clang-format off
const Case DEVICES[] = {
    {"copy_from_a_long_name_beginning_nul", "doscmd", c("copy nul.txt.orig out.txt"), {file("nul.txt.orig", "data")},
     "",
     "        1 File(s) copied\n", "", 0, {"nul.txt.orig=data", "out.txt=data"}},
    {"type_of_a_long_name_beginning_nul", "doscmd", c("type nul.txt.orig"), {file("nul.txt.orig", "data")}, "",
     "data", "",
     0, {"nul.txt.orig=data"}},
    {"redirection_to_a_long_name_beginning_nul", "doscmd", c("echo hi>nul.txt.orig"), {}, "", "", "", 0,
     {"nul.txt.orig=hi\n"}},
    {"copy_to_a_long_name_beginning_con", "doscmd", c("copy a.txt con.tar.gz"), {file("a.txt", "A")}, "",
     "        1 File(s) copied\n", "", 0, {"a.txt=A", "con.tar.gz=A"}},
    {"copy_to_nul_with_an_extension", "doscmd", c("copy a.txt NUL.TXT"), {file("a.txt", "A")}, "",
     "        1 File(s) copied\n",
     "", 0, {"a.txt=A"}},
    {"copy_to_con_in_a_directory", "doscmd", c("copy a.txt sub\\Con"), {file("a.txt", "A"), directory("sub")}, "",
     "A        1 File(s) copied\n", "", 0, {"a.txt=A", "sub/"}},
    {"redirections_to_nul_in_any_form", "doscmd", {}, {directory("sub")},
     "echo 1 >nul\necho 2 >NUL.TXT\necho 3 >>sub\\nul.\ntype nul\n", "", "", 0, {"sub/"}},
    {"make_redirections_to_nul", "make", {},
     {file("makefile", "all:\n\techo 1 >nul\n\techo 2 >NUL\n\techo 3 >nul.txt\n\techo 4 >>sub\\Nul\n\ttype con <nul\n"),
      directory("sub")},
     "", "    echo 1 >nul\n    echo 2 >NUL\n    echo 3 >nul.txt\n    echo 4 >>sub\\Nul\n    type con <nul\n", "", 0,
     {"makefile", "sub/"}},
    {"make_redirection_to_con", "make", {}, {file("makefile", "all:\n\techo hi >con\n")}, "",
     "    echo hi >con\nhi\n", "",
     0, {"makefile"}},
    {"make_redirection_to_con_keeps_the_serial_log_with_j", "make", {"-j2"},
     {file("makefile", "all: a b\na:\n\techo 1 >con\n\techo 2 >nul\nb:\n\techo 3 >CON.TXT\n")}, "",
     "    echo 1 >con\n1\n    echo 2 >nul\n    echo 3 >CON.TXT\n3\n", "", 0, {"makefile"}},
    {"make_redirection_to_a_long_name_beginning_nul", "make", {},
     {file("makefile", "all:\n\techo hi >nul.txt.orig\n")}, "",
     "    echo hi >nul.txt.orig\n", "", 0, {"makefile", "nul.txt.orig=hi\n"}},
    {"scrlines_to_nul", "scrlines", {"DEMO.BSV", "nul", "1"}, {file("DEMO.BSV", DUMP)}, "", "", "", 0, {"DEMO.BSV"}},
    {"scrlines_to_con", "scrlines", {"DEMO.BSV", "CON.TXT", "1"}, {file("DEMO.BSV", DUMP)}, "", "HELLO\n", "", 0,
     {"DEMO.BSV"}},
    {"scrlines_from_con", "scrlines", {"con", "out.txt", "1"}, {}, DUMP, "", "", 0, {"out.txt=HELLO\n"}},
    {"scrlines_to_a_long_name_beginning_nul", "scrlines", {"DEMO.BSV", "nul.txt.orig", "1"}, {file("DEMO.BSV", DUMP)},
     "",
     "", "", 0, {"DEMO.BSV", "nul.txt.orig=HELLO\n"}},
    {"scrpng_to_nul", "scrpng", {"DEMO.BSV", "Nul.png"}, {file("DEMO.BSV", DUMP)}, "", "", "", 0, {"DEMO.BSV"}},
    {"scrpack_of_nul_reads_nothing", "scrpack", {"NUL"}, {}, "",
     "scrpack - pack a colour text screen dump\nUsage : \"PACKSCR [filename]\"\n"
     "Converts .BSV BSAVED IMAGES to .PTX PACKED TEXT IMAGES.\nCGA COLOR TEXT mode, screen dumps only.\n",
     "", 1, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Devices, DosView, ::testing::ValuesIn(DEVICES), case_name);

// With four descriptors (0, 1 and 2 open) a redirection has the one it needs
// for the saved handle; one that cannot be set up fails that command with
// DOS's message, and the next command has its handles as before.
// clang-format off
const Case HANDLES[] = {
    {"a_redirection_in_a_batch_file_is_undone", "doscmd", {"t.bat"},
     {file("t.bat", "@echo x > c.txt\n@echo after\n")}, "", "after\n", "", 0, {"c.txt=x \n", "t.bat"}, 4},
    {"a_redirection_without_a_free_handle_fails_alone", "doscmd", {},
     {file("in.txt", "in\n")}, "echo a <in.txt >z.txt\necho after\n", "Too many open files\nafter\n", "", 0,
     {"in.txt"}, 4},
    {"its_status_is_one", "doscmd", c("echo a <in.txt >z.txt"), {file("in.txt", "in\n")}, "", "Too many open files\n",
     "", 1,
     {"in.txt"}, 4},
    {"copy_without_a_free_handle_says_so", "doscmd", c("copy in.txt out.txt"), {file("in.txt", "in\n")}, "",
     "Too many open files\n        0 File(s) copied\n", "", 1, {"in.txt"}, 4},
    {"copy_with_handles_enough", "doscmd", c("copy in.txt out.txt"), {file("in.txt", "in\n")}, "",
     "        1 File(s) copied\n", "", 0, {"in.txt", "out.txt=in\n"}, 5},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Handles, DosView, ::testing::ValuesIn(HANDLES), case_name);

// Every directory of a path is found by its DOS form, as the last
// component is.
// clang-format off
const Case DIRECTORIES[] = {
    {"copy_into_a_directory_by_its_form", "doscmd", c("copy a.txt sub"), {file("a.txt", "A"), directory("Sub")}, "",
     "        1 File(s) copied\n", "", 0, {"a.txt=A", "Sub/", "Sub/a.txt=A"}},
    {"copy_wildcards_into_a_directory_by_its_form", "doscmd", c("copy *.txt SUB"),
     {file("a.txt", "A"), file("b.txt", "B"), directory("Sub")}, "", "a.txt\nb.txt\n        2 File(s) copied\n", "", 0,
     {"a.txt=A", "b.txt=B", "Sub/", "Sub/a.txt=A", "Sub/b.txt=B"}},
    {"copy_into_a_path_of_directories_by_their_forms", "doscmd", c("copy a.txt src\\lib\\b.txt"),
     {file("a.txt", "A"), directory("Src/Lib")}, "", "        1 File(s) copied\n", "", 0,
     {"a.txt=A", "Src/", "Src/Lib/", "Src/Lib/b.txt=A"}},
    {"dir_of_a_directory_by_its_form", "doscmd", c("dir sub\\*.txt"), {file("Sub/a.txt", "A")}, "",
     "\n Volume in drive C has no label\n Directory of  @DIR@\\Sub\n\n"
     "a        txt        1   9-13-20  12:26p\n        1 File(s) N bytes free\n",
     "", 0, {"Sub/", "Sub/a.txt=A"}},
    {"del_of_a_directory_deletes_its_files_after_asking", "doscmd", c("del sub"),
     {file("Sub/a.txt", "A"), file("b.txt", "B")},
     "y\n", "Are you sure (Y/N)?y\n", "", 0, {"Sub/", "b.txt=B"}},
    {"del_in_a_directory_by_its_form", "doscmd", c("del SUB\\a.txt"), {file("Sub/a.txt", "A"), file("Sub/b.txt", "B")},
     "", "", "", 0, {"Sub/", "Sub/b.txt=B"}},
    {"type_and_cd_through_directories_by_their_forms", "doscmd", {}, {file("Src/Lib/x.c", "X")},
     "type SRC\\LIB\\X.C\ncd src\\lib\ncd\n", "X@DIR@\\Src\\Lib\n", "", 0, {"Src/", "Src/Lib/", "Src/Lib/x.c=X"}},
    {"md_in_a_directory_by_its_form", "doscmd", c("md sub\\new"), {directory("Sub")}, "", "", "", 0,
     {"Sub/", "Sub/new/"}},
    {"make_redirection_into_a_directory_by_its_form", "make", {}, {file("makefile", "all:\n\techo hi >OUT\\log.txt\n"),
                                                                   directory("out")},
     "", "    echo hi >OUT\\log.txt\n", "", 0, {"makefile", "out/", "out/log.txt=hi\n"}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Directories, DosView, ::testing::ValuesIn(DIRECTORIES), case_name);

}  // namespace
