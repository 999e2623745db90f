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

std::string dump_base_name(std::string_view argument) { return std::string(argument.substr(0, argument.find('.'))); }

std::string read_error_message(const ReadError& error, std::string_view name) {
    return std::string(error.opening ? "cannot open " : "cannot read ") + std::string(name) + ": " +
           std::strerror(error.number);
}

namespace {

constexpr int STANDARD_INPUT_HANDLE = 0;  // as on DOS

// Reads from handle until limit bytes or the end of its file.
void read_start(int handle, std::size_t limit, ScreenFile& file) {
    file.bytes.resize(limit);
    long got = dos_read(handle, file.bytes.data(), limit);
    if (got < 0) {
        file.error = ReadError{false, errno};
        got = 0;
    }
    file.bytes.resize(static_cast<std::size_t>(got));
}

}  // namespace

ScreenFile read_screen_file(std::string_view dos_name, std::size_t limit) {
    ScreenFile file;
    int handle = dos_open_redirection(dos_name, DOS_OPEN_READ);
    if (handle < 0) {
        file.error = ReadError{true, errno};
        return file;
    }
    read_start(handle, limit, file);
    dos_close(handle);
    return file;
}

ScreenFile read_standard_input(std::size_t limit) {
    ScreenFile file;
    read_start(STANDARD_INPUT_HANDLE, limit, file);
    return file;
}

bool read_screen_dump(std::string_view dos_name, ScreenDump& dump) {
    ScreenFile file = read_screen_file(dos_name, DUMP_SIZE);
    if (file.error) {
        dump.error = *file.error;
        return false;
    }
    dump.file_bytes = file.bytes.size();
    std::size_t header_bytes = std::min(file.bytes.size(), DUMP_HEADER_SIZE);
    std::copy_n(file.bytes.begin(), header_bytes, dump.header.begin());
    std::copy(file.bytes.begin() + static_cast<std::ptrdiff_t>(header_bytes), file.bytes.end(), dump.image.begin());
    return true;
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
