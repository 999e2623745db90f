#include "platform/process_group.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

namespace {

std::optional<std::string> file_text(const std::string& path) {
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return std::nullopt;
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(handle, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(handle);
    if (n < 0) return std::nullopt;
    return text;
}

// The 22nd field of /proc/PID/stat: the start time, in clock ticks after
// the boot. The second field, the program's name in parentheses, may hold
// blanks and parentheses itself, so the count starts at its last ')': the
// blank before field n is the (n - 2)th behind it.
std::optional<std::string> start_time(const std::string& stat) {
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos) return std::nullopt;
    constexpr int START_TIME_FIELD = 22;
    for (int blank = 0; blank < START_TIME_FIELD - 2; ++blank) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) return std::nullopt;
    }
    std::size_t end = stat.find(' ', at + 1);
    std::string value = stat.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> dos_process_group() {
    const std::string group = std::to_string(getpgrp());
    std::optional<std::string> stat = file_text("/proc/" + group + "/stat");
    std::optional<std::string> started = stat ? start_time(*stat) : std::nullopt;
    std::optional<std::string> boot = file_text("/proc/sys/kernel/random/boot_id");
    if (!started || !boot || boot->empty()) return std::nullopt;
    if (boot->back() == '\n') boot->pop_back();
    return group + ":" + *started + ":" + *boot;
}
