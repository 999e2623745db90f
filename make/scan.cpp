#include "make/scan.h"

#include <cstring>
#include <vector>

#include "make/dos.h"
#include "make/items.h"
#include "platform/ascii.h"

void scan_directory() {
    // The table is made once the directory has been read: its records then
    // take the memory that the reading has just given back, pages that are
    // already there, not new ones.
    // null build 400: 2.58 -> 2.49 ms, against a table made before the search.
    std::vector<DosDirEntry> entries = dos_search_directory();
    init_item_table();
    for (const DosDirEntry& entry : entries) {
        if (std::memcmp(entry.ext, "BAK", 3) == 0) continue;
        char name11[11];
        std::memcpy(name11, entry.name, 8);
        std::memcpy(name11 + 8, entry.ext, 3);
        // The table holds a found name's bytes with bit 7 cleared, lower-cased.
        for (char& c : name11) c = ASCII_LOWER[static_cast<unsigned char>(c) & 0x7F];
        // A directory holds each name once: no lookup first.
        add_scanned_item(name11, entry.time, entry.date);
    }
}
