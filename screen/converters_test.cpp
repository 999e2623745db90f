// What scrpack and scrarray share: their failure paths, and one code for any image.
#include "screen/screen_formats.h"
#include "screen/test_images.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <sstream>

using namespace test_images;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

struct Converter {
    std::string program;
    std::string extension;
    std::string usage;
};

const Converter CONVERTERS[] = {
    {"scrpack", ".PTX",
     "scrpack - pack a colour text screen dump\n"
     "Usage : \"PACKSCR [filename]\"\n"
     "Converts .BSV BSAVED IMAGES to .PTX PACKED TEXT IMAGES.\n"
     "CGA COLOR TEXT mode, screen dumps only.\n"},
    {"scrarray", ".INC",
     "scrarray - write a colour text screen dump as a C array\n"
     "Usage : \"SCRARRAY [filename]\"\n"
     "Converts .BSV BSAVED IMAGES to .INC encoded C arrays.\n"
     "CGA COLOR TEXT mode, screen dumps only.\n"},
};

std::string title_lines(const Converter& c) {
    return c.usage.substr(0, c.usage.find('\n') + 1) + "\nInput  File: TITLE.BSV\nOutput File: TITLE" + c.extension +
           "\n";
}

}  // namespace

TEST(Converters, WrongArgumentCountShowsUsage) {
    for (const Converter& c : CONVERTERS) {
        for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"TITLE", "OTHER"}}) {
            TempDir dir;
            dir.write("TITLE.BSV", dump_of(filled_image()));
            RunResult r = run_tool(c.program, dir, args);
            EXPECT_EQ(r.status, 1) << c.program;
            EXPECT_EQ(r.out, c.usage) << c.program;
            EXPECT_EQ(r.err, "") << c.program;
            EXPECT_EQ(dir.files(), (std::vector<std::string>{"TITLE.BSV"})) << c.program;
        }
    }
}

TEST(Converters, UnreadableOrForeignInputShowsUsageOnly) {
    struct Case {
        const char* what;
        std::optional<std::string> input;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", std::string()},
        {"one byte FD", std::string("\xFD")},
        {"not FD 00", std::string("\xFD\x01\xB8\x00\x00\xA0\x0F") + filled_image()},
        {"a PCX image", std::string("\x0A\x05\x01\x08") + std::string(5000, 'x')},
    };
    for (const Converter& c : CONVERTERS) {
        for (const Case& k : cases) {
            TempDir dir;
            if (k.input) dir.write("TITLE.BSV", *k.input);
            dir.write("TITLE" + c.extension, "keep me");
            RunResult r = run_tool(c.program, dir, {"TITLE"});
            EXPECT_EQ(r.status, 1) << c.program << ": " << k.what;
            EXPECT_EQ(r.out, c.usage) << c.program << ": " << k.what;
            EXPECT_EQ(r.err, "") << c.program << ": " << k.what;
            EXPECT_EQ(dir.read("TITLE" + c.extension), "keep me") << c.program << ": " << k.what;
        }
    }
}

TEST(Converters, ShortDumpIsReportedAndWritesNothing) {
    for (const Converter& c : CONVERTERS) {
        for (std::size_t image_bytes : {0u, 100u, 3999u}) {
            TempDir dir;
            dir.write("TITLE.BSV", dump_of(filled_image().substr(0, image_bytes)));
            dir.write("TITLE" + c.extension, "keep me");
            RunResult r = run_tool(c.program, dir, {"TITLE"});
            EXPECT_EQ(r.status, 1) << c.program << " " << image_bytes;
            EXPECT_EQ(r.out, title_lines(c)) << c.program;
            EXPECT_EQ(r.err, c.program + ": TITLE.BSV: shorter than a screen dump (4007 bytes)\n");
            EXPECT_EQ(dir.read("TITLE" + c.extension), "keep me");
            EXPECT_EQ(dir.files().size(), 2u);
        }
    }
}

TEST(Converters, OutputThatCannotBeWrittenIsReported) {
    for (const Converter& c : CONVERTERS) {
        const std::string out_name = "TITLE" + c.extension;
        {
            TempDir dir;
            dir.write("TITLE.BSV", dump_of(filled_image()));
            dir.mkdir(out_name);
            RunResult r = run_tool(c.program, dir, {"TITLE"});
            EXPECT_EQ(r.status, 1) << c.program;
            EXPECT_EQ(r.out, title_lines(c)) << c.program;
            EXPECT_EQ(r.err, c.program + ": cannot write " + out_name + ": Is a directory\n");
            EXPECT_EQ(dir.files(), (std::vector<std::string>{"TITLE.BSV", out_name}));
        }
        {
            TempDir dir;
            dir.write("TITLE.BSV", dump_of(filled_image()));
            dir.write(out_name, "keep me");
            chmod(dir.file(out_name).c_str(), 0444);
            RunResult r = run_tool(c.program, dir, {"TITLE"});
            EXPECT_EQ(r.status, 1) << c.program;
            EXPECT_EQ(r.out, title_lines(c)) << c.program;
            EXPECT_EQ(r.err, c.program + ": cannot write " + out_name + ": Permission denied\n");
            EXPECT_EQ(dir.read(out_name), "keep me") << c.program;
            EXPECT_EQ(dir.files(), (std::vector<std::string>{"TITLE.BSV", out_name}));
        }
    }
}

TEST(Converters, ArbitraryBytesAfterTheHeaderRoundTrip) {
    std::string image;
    for (int i = 0; i < 4000; ++i) image += static_cast<char>((i * 131 + i / 7) & 0xFF);
    TempDir dir;
    dir.write("TITLE.BSV", dump_of(image) + std::string(3000, '\xFF'));
    for (const Converter& c : CONVERTERS) EXPECT_EQ(run_tool(c.program, dir, {"TITLE"}).status, 0) << c.program;

    std::string ptx = dir.read("TITLE.PTX");
    ASSERT_GT(ptx.size(), PTX_HEADER_SIZE);
    std::string code = ptx.substr(PTX_HEADER_SIZE);
    std::array<std::uint8_t, IMAGE_SIZE> decoded{};
    decode_image(std::span(reinterpret_cast<const std::uint8_t*>(code.data()), code.size()), decoded);
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), image);

    // The array holds the same code as numbers, then its terminator 0.
    std::istringstream inc(dir.read("TITLE.INC"));
    std::string line, numbers;
    std::getline(inc, line);
    while (std::getline(inc, line)) numbers += line;
    std::string expected;
    for (unsigned char byte : code) {
        char text[8];
        std::snprintf(text, sizeof text, "%3d,", byte);
        expected += text;
    }
    EXPECT_EQ(numbers, expected + "0}; /* terminator */");
}

// Every screen tool: a standard output that cannot be written is a failed
// run with the reason on standard error, and memory exhaustion, wherever it
// comes, the program's message; scrview then does not wait for a key.
struct ToolRun {
    std::string program;
    std::vector<std::string> args;
};

const ToolRun TOOL_RUNS[] = {
    {"scrpack", {"TITLE"}},
    {"scrarray", {"TITLE"}},
    {"scrlines", {"TITLE.BSV"}},  // the usage line
    {"scrview", {"TITLE.BSV"}},
};

// Options for a tool in dir, with a dump to read and the key q to press.
testing_support::RunOptions tool_options(const TempDir& dir) {
    dir.write("TITLE.BSV", dump_of(filled_image()));
    testing_support::RunOptions options;
    options.cwd = dir.path();
    options.env = testing_support::base_env();
    options.input = "q";
    return options;
}

TEST(ScreenTools, StandardOutputThatCannotBeWrittenIsAFailure) {
    for (const ToolRun& t : TOOL_RUNS) {
        SCOPED_TRACE(t.program);
        TempDir dir;
        testing_support::RunOptions options = tool_options(dir);
        options.output_path = "/dev/full";
        RunResult r = testing_support::run(testing_support::bin_path(t.program), t.args, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, t.program + ": write error on standard output: No space left on device\n");
    }
}

TEST(ScreenTools, MemoryExhaustionIsReported) {
    if (testing_support::sanitized_build()) GTEST_SKIP() << "sanitizer runtimes need the address space";
    for (const ToolRun& t : TOOL_RUNS) {
        SCOPED_TRACE(t.program);
        TempDir dir;
        testing_support::RunOptions options = tool_options(dir);
        int success = t.program == "scrview" ? 'q' : t.program == "scrlines" ? 1 : 0;
        RunResult r =
            testing_support::run_short_of_memory(testing_support::bin_path(t.program), t.args, options, success);
        if (testing_support::failed_to_load(r)) continue;  // the loader needs the memory first here
        // Before the input is named, or after.
        EXPECT_TRUE(r.err == t.program + ": not enough memory\n" ||
                    r.err == t.program + ": TITLE.BSV: not enough memory\n")
            << r.err;
        EXPECT_EQ(r.status, 1);
        for (const std::string& name : dir.files()) EXPECT_NE(name[0], '.') << "temporary file " << name << " left";
    }
}
