// scrpack: a screen dump (.BSV) becomes a packed text image (.PTX).
#include "platform/output_file.h"
#include "platform/startup.h"
#include "screen/dump_file.h"
#include "screen/screen_formats.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

const char TITLE[] = "scrpack - pack a colour text screen dump\n";

// What convert_dump gives back besides 0 (written).
constexpr int CANNOT_OPEN = -1;
constexpr int NOT_A_DUMP = -2;
constexpr int REPORTED = -3;  // a message on standard error said why

void show_usage() {
    std::fputs(TITLE, stdout);
    std::fputs("Usage : \"PACKSCR [filename]\"\n", stdout);
    std::fputs("Converts .BSV BSAVED IMAGES to .PTX PACKED TEXT IMAGES.\n", stdout);
    std::fputs("CGA COLOR TEXT mode, screen dumps only.\n", stdout);
}

void report(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "scrpack: %s\n", message.c_str());
}

int convert_dump(const std::string& input_name, const std::string& output_name) {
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
    std::array<std::uint8_t, PTX_HEADER_SIZE> header;
    build_ptx_header(header);

    OutputFile out(output_name);
    out.write(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
    auto emit = [&out](std::uint8_t value, std::uint8_t count) {
        CodeUnit unit = code_unit(value, count);
        for (int i = 0; i < unit.size; ++i)
            if (!out.put(unit.bytes[i])) return 0;
        return unit.size;
    };
    std::array<std::uint8_t, PLANE_SIZE> plane;
    for (int p = 0; p < 2; ++p) {
        extract_plane(dump->image, p, plane);
        if (encode_plane(plane, emit) == 0) break;
    }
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
        int result = convert_dump(input_name, base + ".PTX");
        if (result == 0) return 0;
        if (result != REPORTED) show_usage();
        return 1;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        if (input_name.empty())
            std::fputs("scrpack: not enough memory\n", stderr);
        else
            std::fprintf(stderr, "scrpack: %s: not enough memory\n", input_name.c_str());
        return 1;
    }
}
