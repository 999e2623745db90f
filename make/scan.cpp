#include "make/scan.h"

#include <cstring>

#include "make/dos.h"
#include "make/items.h"

void scan_directory() {
    init_item_table();
    for (const DosDirEntry& entry : dos_search_directory()) {
        if (std::memcmp(entry.ext, "BAK", 3) == 0) continue;
        char name11[11];
        std::memcpy(name11, entry.name, 8);
        std::memcpy(name11 + 8, entry.ext, 3);
        for (char& c : name11) {
            c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        // A directory holds each name once: no lookup first.
        add_scanned_item(name11, entry.time, entry.date);
    }
}
