// scrpack: a screen dump (.BSV) becomes a packed text image (.PTX).
#include "platform/output_file.h"
#include "screen/screen_formats.h"
#include "screen/tools.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char PROGRAM[] = "scrpack";
const char TITLE[] = "scrpack - pack a colour text screen dump";
const char USAGE[] =
    "usage: scrpack NAME\n"
    "Packs the screen dump NAME.BSV into the packed text image NAME.PTX.\n"
    "See scrpack(1).\n";

void show_usage() {
    std::printf("%s\n", TITLE);
    std::fputs("Usage : \"PACKSCR [filename]\"\n", stdout);
    std::fputs("Converts .BSV BSAVED IMAGES to .PTX PACKED TEXT IMAGES.\n", stdout);
    std::fputs("CGA COLOR TEXT mode, screen dumps only.\n", stdout);
}

// Writes the header, then the code of the characters, then that of the attributes, the order
// decode_image expects. Returns 0 on success, the result of a failed read unchanged, or REPORTED
// when the output cannot be committed.
int convert_dump(const std::string& input_name, const std::string& output_name) {
    auto dump = std::make_unique<ScreenDump>();
    // A failed read returns here, before an OutputFile exists.
    if (int result = read_dump_to_convert(PROGRAM, TITLE, input_name, output_name, *dump)) return result;

    std::array<std::uint8_t, PTX_HEADER_SIZE> header;
    build_ptx_header(header);
    OutputFile out(output_name);
    out.write(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
    // A failed put makes this return 0, which tells encode_plane to stop handing over units.
    auto emit = [&out](std::uint8_t value, std::uint8_t count) {
        CodeUnit unit = code_unit(value, count);
        for (int i = 0; i < unit.size; ++i)
            if (!out.put(unit.bytes[i])) return 0;
        return unit.size;
    };
    std::array<std::uint8_t, PLANE_SIZE> plane;
    for (int p = 0; p < 2; ++p) {
        extract_plane(dump->image, p, plane);
        // The plane has 2000 bytes and is never empty, so 0 can mean only a failed write; coding
        // the attributes would be pointless then, and commit_output decides the result.
        if (encode_plane(plane, emit) == 0) break;
    }
    if (!commit_output(PROGRAM, out, output_name)) return REPORTED;
    // Printed only once the output is committed.
    std::fputs("Done!\n", stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return converter_main(argc, argv, PROGRAM, USAGE, show_usage,
                          [](const std::string& base) { return convert_dump(base + ".BSV", base + ".PTX"); });
}
