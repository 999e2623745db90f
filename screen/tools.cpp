#include "screen/tools.h"

#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/output_file.h"
#include "platform/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

std::string dump_base_name(std::string_view argument) {
    return std::string(argument.substr(0, argument.find('.')));
}

bool read_screen_dump(std::string_view dos_name, ScreenDump& dump) {
    int handle = dos_open_redirection(dos_name, DOS_OPEN_READ);
    if (handle < 0) {
        dump.error = std::strerror(errno);
        return false;
    }
    std::array<std::uint8_t, DUMP_SIZE> bytes{};
    long got = dos_read(handle, bytes.data(), bytes.size());
    int read_error = errno;
    dos_close(handle);
    if (got < 0) {
        dump.error = std::strerror(read_error);
        return false;
    }
    dump.file_bytes = static_cast<std::size_t>(got);
    std::copy(bytes.begin(), bytes.begin() + DUMP_HEADER_SIZE, dump.header.begin());
    std::copy(bytes.begin() + DUMP_HEADER_SIZE, bytes.end(), dump.image.begin());
    return true;
}

ScreenFile read_screen_file(std::string_view dos_name, std::span<std::uint8_t> buffer,
                            std::span<std::uint8_t, IMAGE_SIZE> image) {
    ScreenFile file;
    int handle = dos_open_redirection(dos_name, DOS_OPEN_READ);
    if (handle < 0) {
        file.error = errno;
        return file;
    }
    file.opened = true;
    auto read = [&](std::size_t size) {
        long got = dos_read(handle, buffer.data(), size);
        if (got < 0) {
            file.error = errno;
            return std::size_t{0};
        }
        return static_cast<std::size_t>(got);
    };
    file.kind = screen_file_kind(buffer.first(read(DUMP_HEADER_SIZE)));
    if (file.kind == ScreenFileKind::SCREEN_DUMP) {
        file.image_bytes = read(IMAGE_SIZE);
        std::copy_n(buffer.begin(), file.image_bytes, image.begin());
    } else if (file.kind == ScreenFileKind::PACKED_IMAGE) {
        read(PTX_HEADER_SIZE - DUMP_HEADER_SIZE);
        file.image_bytes = decode_image(buffer.first(read(buffer.size())), image);
    }
    dos_close(handle);
    return file;
}

void report(std::string_view program, const std::string& message) {
    flush_standard_output();
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), message.c_str());
}

int read_dump_to_convert(std::string_view program, const char* title, const std::string& input_name,
                         const std::string& output_name, ScreenDump& dump) {
    if (!read_screen_dump(input_name, dump)) return CANNOT_OPEN;
    // A file too short to hold the two bytes tested is no screen dump.
    if (dump.file_bytes < 2 || !dump_header_ok(dump.header)) return NOT_A_DUMP;

    std::printf("%s\n\n", title);
    std::printf("Input  File: %s\n", input_name.c_str());
    std::printf("Output File: %s\n", output_name.c_str());
    if (dump.file_bytes < DUMP_SIZE) {
        report(program, input_name + ": shorter than a screen dump (4007 bytes)");
        return REPORTED;
    }
    if (!output_is_not_input(program, input_name, output_name)) return REPORTED;
    return 0;
}

int converter_main(int argc, char** argv, std::string_view program, std::string_view usage, void (*show_usage)(),
                   const std::function<int(const std::string& base)>& convert) {
    std::string input_name;
    return report_memory_failure(program, input_name, [&] {
        std::vector<std::string> args = startup_arguments(argc, argv);
        answer_help_request(args, program, usage);
        if (args.size() != 2) {
            show_usage();
            return 1;
        }
        std::string base = dump_base_name(args[1]);
        input_name = base + ".BSV";
        int result = convert(base);
        if (result == 0) return 0;
        if (result != REPORTED) show_usage();
        return 1;
    });
}

bool output_is_not_input(std::string_view program, const std::string& input_name, const std::string& output_name) {
    if (!dos_same_file_named(input_name, output_name)) return true;
    report(program, "cannot write " + output_name + ": it is the input file");
    return false;
}

bool commit_output(std::string_view program, OutputFile& out, const std::string& output_name) {
    if (out.commit()) return true;
    report(program, "cannot write " + output_name + ": " + out.error());
    return false;
}
