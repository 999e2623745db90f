// Bytes as a makefile, read as make reads one, on the DOS view in memory
// (an empty directory: no name is looked for on the disk). Fatal errors end
// one input instead of the process; every table is reset between inputs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "make/errors.h"
#include "make/grammar.h"
#include "make/items.h"
#include "make/macros.h"
#include "make/reader.h"
#include "make/rules.h"
#include "platform/fake_dos.h"

namespace {

// Every block alloc_mem hands out while an input is read comes after this
// mark and is given back once nothing refers to it any more.
std::size_t first_input_block = 0;

void forget_input() {
    start_reading(nullptr);
    reset_macros();
    reset_rules();
    reset_grammar();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The item arena, taken here, outlives every input.
    init_item_table();
    first_input_block = blocks_handed_out();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fake_dos_reset();
    init_item_table();
    reset_error_count();
    start_reading(makefile_from_text(std::string_view(reinterpret_cast<const char*>(data), size)));
    try {
        parse_makefile();
    } catch (const MakeEnd&) {}
    forget_input();
    release_since(first_input_block);
    return 0;
}
