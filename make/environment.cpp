// make's copy of the environment, with the command buffer as the text of its
// last entry. The block keeps the DOS layout so that the buffer's size, and
// with it where "Line too long!" falls, stays what it is on DOS.
#include "make/environment.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "make/dos.h"
#include "make/errors.h"

namespace {

constexpr std::size_t ENVIRONMENT_ROOM = 2048;
constexpr std::size_t ALIGNMENT_ROOM = 15;

char* copy_start = nullptr;  // the 16-byte boundary where the copy begins
char* buffer_start = nullptr;
char* buffer_end = nullptr;

// The environment of a directly started program, built once: make's own
// entries, then the command entry, which is the copy's "=" and the command
// buffer behind it, so each command's line is in place when it starts.
std::vector<char*> child_entries;

}  // namespace

void setup_environment_from(int command_room, const std::vector<std::string>& entries) {
    // The room for the environment, the alignment gap, the second null
    // byte behind the cut and the free last byte all come out of this block.
    std::size_t size = static_cast<std::size_t>(command_room) + ENVIRONMENT_ROOM + ALIGNMENT_ROOM;
    char* block = static_cast<char*>(alloc_mem(size));
    auto address = reinterpret_cast<std::uintptr_t>(block);
    copy_start = block + ((16 - address % 16) % 16);

    // The environment as DOS holds it: "NAME=value\0" entries and an empty
    // entry at the end; only its first 2048 bytes are copied.
    std::size_t at = 0;
    for (const std::string& entry : entries) {
        if (at >= ENVIRONMENT_ROOM) break;
        std::size_t n = std::min(entry.size(), ENVIRONMENT_ROOM - at);
        std::memcpy(copy_start + at, entry.data(), n);
        at += n;
        if (at < ENVIRONMENT_ROOM) copy_start[at++] = '\0';
    }
    if (at < ENVIRONMENT_ROOM) copy_start[at++] = '\0';
    copy_start[ENVIRONMENT_ROOM] = '\0';
    copy_start[ENVIRONMENT_ROOM + 1] = '\0';

    // The command entry takes the place of an inherited "=" entry, or of the
    // empty entry that ends the environment.
    char* p = copy_start;
    while (*p != '\0' && *p != '=') p += std::strlen(p) + 1;
    *p = '=';
    buffer_start = p + 1;
    buffer_end = block + size - 1;
    *buffer_start = '\0';
    *buffer_end = '\0';

    child_entries.clear();
    for (const std::string& entry : dos_environment())
        child_entries.push_back(const_cast<char*>(entry.c_str()));  // execve writes nothing
    child_entries.push_back(p);
    child_entries.push_back(nullptr);
}

void setup_environment(int command_room) {
    // The start-up environment is already cut at its first "=" entry, which
    // leaves the walk below where it would stop on the whole environment.
    setup_environment_from(command_room, dos_environment());
}

char* command_buffer_start() { return buffer_start; }

char* command_buffer_end() { return buffer_end; }

char* environment_copy() { return copy_start; }

char* const* child_environment_entries() { return child_entries.data(); }

char* const* child_environment_for(const char* line) {
    static std::string entry;
    static std::vector<char*> entries;
    entry.assign("=").append(line);
    entries.assign(child_entries.begin(), child_entries.end());
    entries[entries.size() - 2] = entry.data();
    return entries.data();
}
