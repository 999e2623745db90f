#include "make/options.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// The number a -j takes: all digits, at least one; a large one is kept as
// just too large.
std::optional<int> job_count(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = std::min(n * 10 + (c - '0'), MAX_JOB_SLOTS + 1);
    }
    return n;
}

// The letters of one "-" argument, args[i]; i moves on past the arguments
// that -f and -j take. False at a mistake, which options then holds.
bool read_letters(const std::vector<std::string>& args, std::size_t& i, Options& options) {
    const std::string_view word = args[i];
    for (std::size_t at = 1; at < word.size(); ++at) {
        const char letter = word[at];
        switch (letter) {
        case 'a':
        case 'A':
            options.force_all = true;
            break;
        case 'n':
        case 'N':
            options.no_execute = true;
            break;
        case 'f':
        case 'F':
            if (++i >= args.size()) {
                options.fatal = "No makefile name after -f";
                return false;
            }
            options.makefile_name = args[i];
            break;
        case 'j':
        case 'J': {
            // N from the rest of this word, else from the next argument,
            // else the processors.
            std::optional<int> n = job_count(word.substr(at + 1));
            if (n)
                at = word.size();
            else if (i + 1 < args.size() && (n = job_count(args[i + 1])))
                ++i;
            if (n && (*n < 1 || *n > MAX_JOB_SLOTS)) {
                options.bad_option = letter;
                return false;
            }
            options.slots = n ? *n : SLOTS_PER_PROCESSOR;
            break;
        }
        default:
            options.bad_option = letter;
            return false;
        }
    }
    return true;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.starts_with('+')) continue;
        if (arg.starts_with('-')) {
            if (!read_letters(args, i, options)) break;
        } else if (std::size_t equals = arg.find('='); equals != std::string::npos) {
            options.macros.push_back({arg.substr(0, equals), arg.substr(equals + 1)});
        } else if (options.targets.size() == MAX_COMMAND_LINE_TARGETS) {
            options.fatal = "Too many command line names";
            break;
        } else {
            options.targets.push_back(arg);
        }
    }
    return options;
}
