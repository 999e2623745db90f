// Directories opened for reading within the platform layer.
#pragma once

#include <dirent.h>

#include <cerrno>

#include "platform/failures.h"

// opendir, with memory running out reported as memory exhaustion: a
// directory that could not be read for want of memory must not pass for an
// empty one. Null, errno set, on any other failure.
inline DIR* open_directory(const char* path) {
    DIR* dir = opendir(path);
    if (!dir && errno == ENOMEM) report_memory_exhaustion();
    return dir;
}
