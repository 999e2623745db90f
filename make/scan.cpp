#include "make/scan.h"

#include <array>
#include <cstring>

#include "make/dos.h"
#include "make/items.h"

namespace {

// A byte of a found name as the table holds it: bit 7 cleared, then A to Z
// lower-cased.
constexpr std::array<char, 256> TABLE_FORM = [] {
    std::array<char, 256> form{};
    for (int c = 0; c < 256; ++c) {
        int low = c & 0x7F;
        form[c] = static_cast<char>(low >= 'A' && low <= 'Z' ? low - 'A' + 'a' : low);
    }
    return form;
}();

}  // namespace

void scan_directory() {
    init_item_table();
    for (const DosDirEntry& entry : dos_search_directory()) {
        if (std::memcmp(entry.ext, "BAK", 3) == 0) continue;
        char name11[11];
        std::memcpy(name11, entry.name, 8);
        std::memcpy(name11 + 8, entry.ext, 3);
        for (char& c : name11) c = TABLE_FORM[static_cast<unsigned char>(c)];
        // A directory holds each name once: no lookup first.
        add_scanned_item(name11, entry.time, entry.date);
    }
}
