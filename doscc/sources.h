// Sources as DOS wrote them: CR LF line ends, a Ctrl-Z end, '\' in include
// names, header names in any case or cut to 8.3. prepare_source gives the
// system's compiler copies it can read, with #line markers that keep every
// diagnostic on the original file and line, and leaves a source that needs
// none of that as it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doscc/plan.h"

// The text of DOS bytes: CR LF as LF, nothing from the first Ctrl-Z on.
std::string dos_text(std::string_view bytes);

// One #include line of a text (comments and strings are no include lines).
struct IncludeLine {
    std::size_t begin;  // offset of the opening '"' or '<'
    std::size_t end;    // offset behind the closing one
    bool angle;         // <name>, not "name"
    std::string name;   // as written
    bool operator==(const IncludeLine&) const = default;
};
std::vector<IncludeLine> find_includes(std::string_view text);

// The name to give the compiler for a header the project does not have:
// '\' as '/', and a name written all in capitals in small letters, as the
// system's headers are named ("SYS\TYPES.H" gives "sys/types.h"; "X11/Xlib.h"
// stays).
std::string system_header_name(std::string_view name);

// The names of the DOS C library that doscc's forced header declares
// (stricmp, itoa, O_BINARY, _osmajor, ...).
const std::vector<std::string>& dos_library_names();

// Those of dos_library_names() that a text declares, defines or #defines
// itself, so that doscc's declaration must give way (a project's own
// stricmp, or its own O_BINARY).
std::vector<std::string> names_declared(std::string_view text);

struct PreparedSource {
    // The file the compiler gets: the source itself, or its copy.
    std::string compiled;
    // The copies to write (path in the temporary directory, text); none
    // when the source and its headers compile as they stand.
    std::vector<std::pair<std::string, std::string>> copies;
    // Of dos_library_names(), those the source or its project headers
    // declare themselves.
    std::vector<std::string> own_names;
    // "NAME: reason" when a file could not be read.
    std::optional<std::string> failure;
};

// A source (POSIX path) and every header it includes that the project has:
// looked for through the DOS view in the directory of the file that
// includes it and of the files that include that one, in the current
// directory ("name" only), then in include_dirs (POSIX paths, in order).
// Copies go in temp_dir.
PreparedSource prepare_source(const std::string& source, const std::vector<std::string>& include_dirs,
                              const std::string& temp_dir, const Files& files);
