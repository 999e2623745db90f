#include "make/errors.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "make/dos.h"
#include "make/jobs.h"

namespace {

int errors_counted = 0;
void (*fatal_hook)() = nullptr;

// Every block lives until the run ends; keeping them listed says so to leak
// checkers and lets a test process give them all back between makefiles.
// The list is never destroyed, so that it still holds them at the very end.
std::vector<void*>& blocks() {
    static std::vector<void*>* list = new std::vector<void*>;
    return *list;
}

void write_message(const char* prefix, const char* format, std::va_list args) {
    std::string text = prefix;
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::size_t at = text.size();
        text.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data() + at, static_cast<std::size_t>(n) + 1, format, args);
        text.pop_back();
    }
    text += '\n';
    put_message(stderr, text);
}

}  // namespace

void fatal_error(const char* format, ...) {
    // With -j, the serial run would have run what is planned before it got here.
    finish_jobs();
    std::va_list args;
    va_start(args, format);
    write_message("FATAL error in make: ", format, args);
    va_end(args);
    if (fatal_hook != nullptr) {
        fatal_hook();
    }
    std::exit(10);  // the ordinary end: standard output is flushed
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

int error_count() {
    return errors_counted;
}

void* alloc_mem(std::size_t n) {
    void* block = std::malloc(n > 0 ? n : 1);
    if (block == nullptr) {
        fatal_error("Out of RAM memory!");
    }
    try {
        blocks().push_back(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        fatal_error("Out of RAM memory!");
    }
    return block;
}

char* copy_text(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(alloc_mem(size));
    std::memcpy(copy, text, size);
    return copy;
}

void catch_break() {
    dos_catch_break();
}

void set_fatal_hook(void (*hook)()) {
    fatal_hook = hook;
}

void reset_error_count() {
    errors_counted = 0;
}

std::size_t blocks_handed_out() {
    return blocks().size();
}

void release_since(std::size_t mark) {
    std::vector<void*>& list = blocks();
    for (std::size_t i = mark; i < list.size(); ++i) {
        std::free(list[i]);
    }
    if (mark < list.size()) {
        list.resize(mark);
    }
}
