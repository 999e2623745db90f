// scrlines: the characters of a screen dump's first rows as text lines.
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/output_file.h"
#include "platform/startup.h"
#include "screen/screen_formats.h"
#include "screen/tools.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char PROGRAM[] = "scrlines";
const char USAGE[] =
    "usage: scrlines INFILE OUTFILE [LINES]\n"
    "Writes the characters of the first LINES rows (default 24, at most 25) of\n"
    "the screen dump INFILE as text lines to OUTFILE. See scrlines(1).\n";

// Decimal text as the C library reads it: blanks and tabs skipped, one sign,
// the digits that follow; no digits count as 0. Saturates instead of wrapping.
long line_count_of(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1000) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// The row's columns 0..78 with trailing blanks cut (column 0 always stays),
// up to the first 0x00.
std::string row_text(const ScreenDump& dump, std::size_t row) {
    char line[SCREEN_COLUMNS];
    for (std::size_t x = 0; x < SCREEN_COLUMNS; ++x) line[x] = static_cast<char>(dump.image[row * ROW_SIZE + 2 * x]);
    line[SCREEN_COLUMNS - 1] = '\0';
    for (std::size_t x = SCREEN_COLUMNS - 2; x > 0 && line[x] == ' '; --x) line[x] = '\0';
    return std::string(line, std::strlen(line));
}

int convert(const std::string& input_name, const std::string& output_name, long line_count) {
    auto dump = std::make_unique<ScreenDump>();
    if (!read_screen_dump(input_name, *dump)) {
        report(PROGRAM, read_error_message(dump->error, input_name));
        return 1;
    }
    OutputFile out(output_name);
    for (long row = 0; row < line_count; ++row) {
        out.write(row_text(*dump, static_cast<std::size_t>(row)));
        out.write("\n");
    }
    return commit_output(PROGRAM, out, output_name) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input_name;
    return report_memory_failure(PROGRAM, input_name, [&] {
        std::vector<std::string> args = startup_arguments(argc, argv);
        answer_help_request(args, PROGRAM, USAGE);
        if (args.size() < 3 || args.size() > 4) {
            std::fputs("USAGE is \"SCRLINES [infile] [outfile] [numberoflines-optional]\"\n", stdout);
            return 1;
        }
        long line_count = 24;
        if (args.size() == 4) line_count = line_count_of(args[3]);
        if (line_count > static_cast<long>(SCREEN_ROWS)) line_count = SCREEN_ROWS;
        if (line_count < 0) line_count = 0;
        input_name = args[1];
        return convert(args[1], args[2], line_count);
    });
}
