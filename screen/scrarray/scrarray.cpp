// scrarray: the run-length code of a screen dump (.BSV) as a C array in an
// include file (.INC).
#include "platform/output_file.h"
#include "platform/startup.h"
#include "screen/dump_file.h"
#include "screen/screen_formats.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

const char TITLE[] = "scrarray - write a colour text screen dump as a C array\n";

constexpr int CANNOT_OPEN = -1;
constexpr int NOT_A_DUMP = -2;
constexpr int REPORTED = -3;  // a message on standard error said why

// Numbers on the current line of the array; the two planes' codes run on as
// one sequence of lines.
int values_on_line = 0;

void show_usage() {
    std::fputs(TITLE, stdout);
    std::fputs("Usage : \"SCRARRAY [filename]\"\n", stdout);
    std::fputs("Converts .BSV BSAVED IMAGES to .INC encoded C arrays.\n", stdout);
    std::fputs("CGA COLOR TEXT mode, screen dumps only.\n", stdout);
}

void report(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "scrarray: %s\n", message.c_str());
}

// A drive or directory part would not make a C identifier.
std::string array_name_of(const std::string& base) {
    std::size_t sep = base.find_last_of("/\\:");
    return sep == std::string::npos ? base : base.substr(sep + 1);
}

void write_number(OutputFile& out, std::uint8_t value) {
    char text[8];
    int n = std::snprintf(text, sizeof text, "%3d,", value);
    out.write(std::string_view(text, static_cast<std::size_t>(n)));
}

int convert_dump(const std::string& input_name, const std::string& output_name, const std::string& array_name) {
    auto dump = std::make_unique<ScreenDump>();
    if (!read_screen_dump(input_name, *dump)) return CANNOT_OPEN;
    // A file too short to hold the two bytes tested is no screen dump.
    if (dump->file_bytes < 2 || !dump_header_ok(dump->header)) return NOT_A_DUMP;

    std::fputs(TITLE, stdout);
    std::fputs("\n", stdout);
    std::printf("Input  File: %s\n", input_name.c_str());
    std::printf("Output File: %s\n", output_name.c_str());

    if (dump->file_bytes < DUMP_SIZE) {
        report(input_name + ": shorter than a screen dump (4007 bytes)");
        return REPORTED;
    }

    OutputFile out(output_name);
    out.write("unsigned char " + array_name + "[]={\n");
    auto emit = [&out](std::uint8_t value, std::uint8_t count) {
        if (values_on_line > 16) {
            out.write("\n");
            values_on_line = 0;
        }
        CodeUnit unit = code_unit(value, count);
        for (int i = 0; i < unit.size; ++i) write_number(out, unit.bytes[i]);
        values_on_line += unit.size;
        return unit.size;
    };
    std::array<std::uint8_t, PLANE_SIZE> plane;
    for (int p = 0; p < 2; ++p) {
        extract_plane(dump->image, p, plane);
        encode_plane(plane, emit);
    }
    out.write("\n0}; /* terminator */\n");
    if (!out.commit()) {
        report("cannot write " + output_name + ": " + out.error());
        return REPORTED;
    }
    std::fputs("Done!\n", stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input_name;
    try {
        std::vector<std::string> args = startup_arguments(argc, argv);
        if (args.size() != 2) {
            show_usage();
            return 1;
        }
        std::string base = dump_base_name(args[1]);
        input_name = base + ".BSV";
        int result = convert_dump(input_name, base + ".INC", array_name_of(base));
        if (result == 0) return 0;
        if (result != REPORTED) show_usage();
        return 1;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        if (input_name.empty())
            std::fputs("scrarray: not enough memory\n", stderr);
        else
            std::fprintf(stderr, "scrarray: %s: not enough memory\n", input_name.c_str());
        return 1;
    }
}
