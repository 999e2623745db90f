// scrpng's command line, read into a request.
#include "screen/scrpng/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// What a request holds, as one comparable line: "9 i d t s2 fFONT | NAME OUT".
std::string summary(const Request& r) {
    std::string s;
    if (r.picture.nine_wide) s += "9 ";
    if (r.picture.ice_colours) s += "i ";
    if (r.four_by_three) s += "d ";
    if (r.transparent) s += "t ";
    if (r.scale != 1) s += "s" + std::to_string(r.scale) + " ";
    if (r.font) s += "f" + *r.font + " ";
    s += "|";
    for (const std::string& name : r.names) s += " " + name;
    return s;
}

}  // namespace

TEST(ScrpngCommandLine, OptionsAndNames) {
    struct Case {
        std::vector<std::string> args;
        std::string request;
    } cases[] = {
        {{"IN.BSV"}, "| IN.BSV"},
        {{"IN.BSV", "OUT.PNG"}, "| IN.BSV OUT.PNG"},
        {{"-9", "-i", "-d", "-t", "IN"}, "9 i d t | IN"},
        {{"-9idt", "IN"}, "9 i d t | IN"},
        {{"--vga", "--ice", "--aspect", "--transparent", "IN"}, "9 i d t | IN"},
        {{"IN", "-d", "OUT", "-t"}, "d t | IN OUT"},  // options after the names too
        {{"-s", "3", "IN"}, "s3 | IN"},
        {{"-s3", "IN"}, "s3 | IN"},
        {{"-9s3", "IN"}, "9 s3 | IN"},
        {{"--scale=3", "IN"}, "s3 | IN"},
        {{"--scale", "03", "IN"}, "s3 | IN"},
        {{"-f", "font.psf", "IN"}, "ffont.psf | IN"},
        {{"-ffont.psf", "IN"}, "ffont.psf | IN"},
        {{"-dffont.psf", "IN"}, "d ffont.psf | IN"},  // the letters up to f, then its value
        {{"-tf", "-9", "IN"}, "t f-9 | IN"},          // a value may begin with -
        {{"--font=a=b.psf", "IN"}, "fa=b.psf | IN"},
        {{"--font", "x.psf.gz", "IN"}, "fx.psf.gz | IN"},
        {{"-f", "a", "-f", "b", "IN"}, "fb | IN"},  // the last one counts
        {{"-s2", "-s", "5", "IN"}, "s5 | IN"},
        {{"-", "OUT.PNG"}, "| - OUT.PNG"},
        {{"-"}, "| -"},
        {{"IN", "-"}, "| IN -"},
        {{"--", "-d", "--help"}, "| -d --help"},
        {{"-d", "--", "-"}, "d | -"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"scrpng"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine line = parse_command_line(args);
        EXPECT_EQ(line.action, Action::CONVERT) << c.request << ": " << line.problem;
        EXPECT_EQ(summary(line.request), c.request);
    }
}

TEST(ScrpngCommandLine, HelpVersionAndMistakes) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string problem;
    } cases[] = {
        {{"--help"}, Action::HELP, ""},
        {{"-9", "IN", "--version"}, Action::VERSION, ""},
        {{"--help", "-x"}, Action::HELP, ""},  // the first that decides
        {{"-x", "--help"}, Action::USAGE_ERROR, "bad option -x"},
        {{}, Action::USAGE_ERROR, ""},
        {{"-d", "-t"}, Action::USAGE_ERROR, ""},
        {{"A", "B", "C"}, Action::USAGE_ERROR, ""},
        {{"-9dx", "IN"}, Action::USAGE_ERROR, "bad option -x"},
        {{"--fonts", "IN"}, Action::USAGE_ERROR, "bad option --fonts"},
        {{"--transparent=yes", "IN"}, Action::USAGE_ERROR, "bad option --transparent=yes"},
        {{"--help=1"}, Action::USAGE_ERROR, "bad option --help=1"},
        {{"-h", "IN"}, Action::USAGE_ERROR, "bad option -h"},
        {{"IN", "-f"}, Action::USAGE_ERROR, "-f needs a font file"},
        {{"IN", "--font"}, Action::USAGE_ERROR, "--font needs a font file"},
        {{"IN", "-9s"}, Action::USAGE_ERROR, "-s needs a number from 1 to 8"},
        {{"-s", "9", "IN"}, Action::USAGE_ERROR, "bad scale 9 (a whole number from 1 to 8)"},
        {{"-s", "", "IN"}, Action::USAGE_ERROR, "bad scale  (a whole number from 1 to 8)"},
        {{"--scale=", "IN"}, Action::USAGE_ERROR, "bad scale  (a whole number from 1 to 8)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"scrpng"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine line = parse_command_line(args);
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
    }
}
