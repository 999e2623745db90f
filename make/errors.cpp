#include "make/errors.h"

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "make/dos.h"
#include "make/runner.h"

#if defined(__SANITIZE_ADDRESS__)
#define MAKE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAKE_ASAN 1
#endif
#endif
#ifdef MAKE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

int errors_counted = 0;

// Every block lives until the run ends; keeping them listed says so to leak
// checkers and lets a test process give them all back between makefiles.
// The list is never destroyed, so that it still holds them at the very end.
std::vector<void*>& blocks() {
    static std::vector<void*>* list = new std::vector<void*>;
    return *list;
}

// Small blocks are cut from chunks: one malloc and one list entry per chunk
// instead of one per block (dependency nodes, macro nodes and texts come by
// the ten thousand), and no malloc header beside each. Nothing is given back
// before the end, so a chunk only needs to know how far it is used.
constexpr std::size_t CHUNK_SIZE = 32 * 1024;
constexpr std::size_t SMALL_BLOCK = 512;
constexpr std::size_t GRAIN = alignof(std::max_align_t);
char* chunk_next = nullptr;
char* chunk_end = nullptr;

#ifdef MAKE_ASAN
// The sanitizer still sees each block alone: a gap behind it, and everything
// but the block itself unaddressable.
constexpr std::size_t GAP = GRAIN;
void hide(void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void show(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr std::size_t GAP = 0;
void hide(void*, std::size_t) {}
void show(void*, std::size_t) {}
#endif

void* own_block(std::size_t n) {
    void* block = std::malloc(n > 0 ? n : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    try {
        blocks().push_back(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        throw;
    }
    return block;
}

void write_message(const char* prefix, const char* format, std::va_list args) {
    if (current_runner().holds_messages()) {
        put_text(stderr, prefix + formatted(format, args) + "\n");
        return;
    }
    // Straight out, without memory of its own: memory may have run out.
    flush_standard_output();
    std::fputs(prefix, stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

}  // namespace

void fatal_error(const char* format, ...) {
    settle_run();
    std::va_list args;
    va_start(args, format);
    write_message("FATAL error in make: ", format, args);
    va_end(args);
    throw MakeEnd{10};
}

void report_out_of_memory() {
    current_runner().abandon();
    flush_standard_output();
    std::fputs("FATAL error in make: Out of RAM memory!\n", stderr);
}

void report_error(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    write_message("Error in make: ", format, args);
    va_end(args);
    if (errors_counted < INT_MAX) {
        ++errors_counted;
    }
}

int error_count() { return errors_counted; }

void* alloc_mem(std::size_t n) {
    if (n > SMALL_BLOCK) {
        return own_block(n);
    }
    if (n == 0) {
        n = 1;
    }
    std::size_t size = (n + GRAIN - 1) / GRAIN * GRAIN + GAP;
    if (static_cast<std::size_t>(chunk_end - chunk_next) < size) {
        chunk_next = static_cast<char*>(own_block(CHUNK_SIZE));
        chunk_end = chunk_next + CHUNK_SIZE;
        hide(chunk_next, CHUNK_SIZE);
    }
    void* block = chunk_next;
    chunk_next += size;
    show(block, n);
    return block;
}

std::string formatted(const char* format, std::va_list args) {
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.pop_back();
    }
    return text;
}

char* copy_text(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(alloc_mem(size));
    std::memcpy(copy, text, size);
    return copy;
}

void catch_break() { dos_catch_break(); }

void reset_error_count() { errors_counted = 0; }

std::size_t blocks_handed_out() { return blocks().size(); }

void release_since(std::size_t mark) {
    // The chunk being cut may be among them; what is left of an older one
    // is simply not used again.
    chunk_next = chunk_end = nullptr;
    std::vector<void*>& list = blocks();
    for (std::size_t i = mark; i < list.size(); ++i) {
        std::free(list[i]);
    }
    if (mark < list.size()) {
        list.resize(mark);
    }
}
