// scrarray: the run-length code of a screen dump (.BSV) as a C array in an
// include file (.INC).
#include "platform/dos_path.h"
#include "platform/output_file.h"
#include "screen/screen_formats.h"
#include "screen/tools.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char PROGRAM[] = "scrarray";
const char TITLE[] = "scrarray - write a colour text screen dump as a C array";
const char USAGE[] =
    "usage: scrarray NAME\n"
    "Writes the run-length code of the screen dump NAME.BSV as the C array NAME\n"
    "in the include file NAME.INC. See scrarray(1).\n";

void show_usage() {
    std::printf("%s\n", TITLE);
    std::fputs("Usage : \"SCRARRAY [filename]\"\n", stdout);
    std::fputs("Converts .BSV BSAVED IMAGES to .INC encoded C arrays.\n", stdout);
    std::fputs("CGA COLOR TEXT mode, screen dumps only.\n", stdout);
}

// A drive or directory part would not make a C identifier.
std::string array_name_of(const std::string& base) { return std::string(dos_name_part(base)); }

void write_number(OutputFile& out, std::uint8_t value) {
    char text[8];
    int n = std::snprintf(text, sizeof text, "%3d,", value);
    out.write(std::string_view(text, static_cast<std::size_t>(n)));
}

int convert_dump(const std::string& input_name, const std::string& output_name, const std::string& array_name) {
    auto dump = std::make_unique<ScreenDump>();
    if (int result = read_dump_to_convert(PROGRAM, TITLE, input_name, output_name, *dump)) return result;

    OutputFile out(output_name);
    out.write("unsigned char " + array_name + "[]={\n");
    // Numbers on the current line of the array; the two planes' codes run on
    // as one sequence of lines.
    int values_on_line = 0;
    auto emit = [&out, &values_on_line](std::uint8_t value, std::uint8_t count) {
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
    if (!commit_output(PROGRAM, out, output_name)) return REPORTED;
    std::fputs("Done!\n", stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return converter_main(argc, argv, PROGRAM, USAGE, show_usage, [](const std::string& base) {
        return convert_dump(base + ".BSV", base + ".INC", array_name_of(base));
    });
}
