// The programs of this build, as the build lists them.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> programs() {
    std::istringstream words(DOSTOOLS_PROGRAMS);
    std::vector<std::string> names;
    for (std::string name; words >> name;) names.push_back(name);
    return names;
}

inline bool is_built(const std::string& program) {
    std::vector<std::string> names = programs();
    return std::find(names.begin(), names.end(), program) != names.end();
}

// The name a program is installed under: make is dosmake, beside the
// system's make.
inline std::string installed_name(const std::string& program) { return program == "make" ? "dosmake" : program; }
