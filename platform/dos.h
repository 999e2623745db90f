// MS-DOS service equivalents on POSIX. Code above platform/ reaches the
// file system, processes and the environment only through these headers;
// this one brings them all.
#pragma once

#include "platform/dos_children.h"
#include "platform/dos_clock.h"
#include "platform/dos_dirs.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/dos_process.h"
#include "platform/dos_redirect.h"
