// Bytes as a makefile, read as make reads one. Fatal errors end one input
// instead of the process; every table is reset between inputs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "make/errors.h"
#include "make/items.h"
#include "make/macros.h"
#include "make/reader.h"
#include "make/rules.h"

namespace {

struct FatalEnd {};

void end_input() {
    throw FatalEnd{};
}

// Stands in for the grammar: definitions go into the macro list, lines with
// a colon take their command blocks.
void read_whole_makefile() {
    while (read_makefile_line() == 1) {
        char* line = line_cursor;
        if (char* equals = std::strchr(line, '=')) {
            *equals = '\0';
            define_macro(line, equals + 1, 0);
        } else if (std::strchr(line, ':') != nullptr) {
            read_commands();
        }
    }
}

// Blocks that outlive every input (the item arena) come before this mark.
std::size_t first_input_block = 0;

void reset_tables() {
    start_reading(nullptr);
    reset_macros();
    reset_error_count();
    init_item_table();
    reset_rules();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_fatal_hook(end_input);
    reset_tables();
    first_input_block = blocks_handed_out();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_reading(makefile_from_text(std::string_view(reinterpret_cast<const char*>(data), size)));
    try {
        read_whole_makefile();
    } catch (const FatalEnd&) {
    }
    reset_tables();
    release_since(first_input_block);
    return 0;
}
