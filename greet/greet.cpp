// greet: asks for the user's name and greets the user.
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/startup.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::size_t NAME_MAX_LENGTH = 99;

const char USAGE[] =
    "usage: greet\n"
    "Asks for your name on standard output, reads it from standard input and\n"
    "greets you by it. See greet(1).\n";

// One line in DOS text mode: carriage returns dropped, Ctrl-Z ends the input.
// A line longer than the name buffer keeps its first 99 characters; the rest
// of it is read and dropped. False when the input ended before any character.
bool read_name(std::string& name) {
    bool any = false;
    for (;;) {
        int c = std::getchar();
        if (c == EOF || c == 0x1A) return any;
        if (c == '\r') continue;
        any = true;
        if (c == '\n') return true;
        if (name.size() < NAME_MAX_LENGTH) name.push_back(static_cast<char>(c));
    }
}

}  // namespace

int main(int argc, char** argv) {
    report_failures_as("greet", 1);
    answer_help_request(startup_arguments(argc, argv), "greet", USAGE);
    std::fputs("Please enter your name: ", stdout);
    flush_standard_output();
    std::string name;
    if (!read_name(name)) {
        std::fputs("\n", stdout);
        return 0;
    }
    std::printf("Hello %s, welcome to the growing family of TARNEL users.\n", name.c_str());
    return 0;
}
