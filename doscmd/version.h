// What VER and --version say.
#pragma once

constexpr const char* DOSCMD_VERSION_TEXT = "doscmd version 1.0 (DOS 3.30 commands)";
