/* io.h of the DOS C libraries: the file handle functions, which POSIX has
   in these headers. filelength and setmode (no effect) come with every
   source doscc compiles. */
#ifndef DOSCC_IO_H
#define DOSCC_IO_H
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif
