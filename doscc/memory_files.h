// Files held in memory, for the unit tables and the fuzz target: a map of
// POSIX paths to bytes ("name/" for a directory), seen through a small DOS
// view: '\' as '/', drives through DOSDRIVE_X among the variables, and each
// path component found by its exact name, else by its letters in either
// case.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doscc/names.h"
#include "doscc/plan.h"
#include "platform/dos.h"

class MemoryFiles : public Files {
public:
    std::map<std::string, std::string> files;                  // "MAIN.C" -> bytes; "inc/" a directory
    std::map<std::string, std::vector<std::string>> archives;  // path -> member names
    std::map<std::string, std::string> variables;

    std::optional<std::string> find(std::string_view dos_path) const override {
        std::string path = posix(dos_path);
        if (path.empty()) return std::nullopt;
        std::string found;
        std::size_t at = 0;
        if (path[0] == '/') {
            found = "/";
            at = 1;
        }
        while (at <= path.size()) {
            std::size_t end = path.find('/', at);
            if (end == std::string::npos) end = path.size();
            std::string component = path.substr(at, end - at);
            bool last = end == path.size();
            if (component == "." || component == "..") {
                found += component + (last ? "" : "/");
            } else if (!component.empty()) {
                std::optional<std::string> entry = entry_in(found, component, last);
                if (!entry) return std::nullopt;
                found += *entry + (last ? "" : "/");
            }
            at = end + 1;
        }
        while (found.size() > 1 && found.back() == '/') found.pop_back();
        return found;
    }

    std::string create_path(std::string_view dos_path) const override {
        if (std::optional<std::string> found = find(dos_path)) return *found;
        std::string path = posix(dos_path);
        std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            if (std::optional<std::string> dir = find(path.substr(0, slash))) return *dir + path.substr(slash);
        return path;
    }

    std::vector<std::string> expand(std::string_view dos_pattern) const override {
        std::string dir(directory_part(dos_pattern));
        std::string posix_dir = posix(dir);
        std::vector<std::string> names;
        for (const auto& [path, bytes] : files) {
            if (path.ends_with('/') || !path.starts_with(posix_dir)) continue;
            std::string name = path.substr(posix_dir.size());
            if (name.find('/') == std::string::npos && dos_wildcard_match(last_component(dos_pattern), name))
                names.push_back(dir + name);
        }
        return names;
    }

    std::optional<std::string> read(std::string_view dos_path) const override {
        std::optional<std::string> path = find(dos_path);
        if (!path) return std::nullopt;
        auto it = files.find(*path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }

    std::vector<std::string> members(std::string_view posix_path) const override {
        auto it = archives.find(std::string(posix_path));
        return it == archives.end() ? std::vector<std::string>{} : it->second;
    }

    std::optional<std::string> variable(std::string_view name) const override {
        auto it = variables.find(std::string(name));
        if (it == variables.end()) return std::nullopt;
        return it->second;
    }

    bool exists(std::string_view posix_path) const override {
        return files.count(std::string(posix_path)) > 0 || files.count(std::string(posix_path) + "/") > 0;
    }

    std::string identity(std::string_view posix_path) const override {
        std::string path(posix_path);
        while (path.starts_with("./")) path.erase(0, 2);
        return path;
    }

private:
    std::string posix(std::string_view dos_path) const {
        std::string path(dos_path);
        if (path.size() >= 2 && path[1] == ':') {
            auto drive = variables.find(std::string("DOSDRIVE_") + static_cast<char>(std::toupper(path[0])));
            if (drive != variables.end()) {
                std::string rest = path.substr(2);
                if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
                path = drive->second + "/" + rest;
            }
        }
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    // The entry of dir (a prefix ending in '/', or "") for one component.
    std::optional<std::string> entry_in(const std::string& dir, const std::string& component, bool last) const {
        std::optional<std::string> by_letters;
        for (const auto& [path, bytes] : files) {
            if (!path.starts_with(dir)) continue;
            std::string rest = path.substr(dir.size());
            std::size_t slash = rest.find('/');
            std::string name = rest.substr(0, slash);
            // A directory holds what lies beneath; a file only itself.
            if (slash == std::string::npos && !last) continue;
            if (name == component) return name;
            if (!by_letters && same_letters(name, component)) by_letters = name;
        }
        return by_letters;
    }
};
