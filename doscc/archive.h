// The member names of an ar archive (System V and GNU forms: "name/" and
// "/N" into the long-name table; BSD "#1/N" too).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names in order; the symbol tables are no members. Whatever cannot be
// read as an archive gives what was read up to there.
std::vector<std::string> archive_members(std::string_view bytes);
