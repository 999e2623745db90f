// The DOS view's lookup on POSIX paths, for the platform layer's own use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The entry a POSIX path names: the exact name first; else, when by_form,
// the first entry in byte order of its directory that has a DOS shape and
// whose DOS form is the DOS form of the last component. A directory on the
// way that does not exist as written is found by its DOS form. nullopt when
// there is none.
std::optional<std::string> dos_posix_lookup(const std::string& path, bool by_form);

// The POSIX path that reading by a DOS path opens: the entry dos_lookup
// finds, else the path as written (so that the system's own error comes
// back). dos_create_path is its counterpart for writing.
std::string dos_read_path(std::string_view dos_path);
