/* dir.h of Turbo C, its file functions: chdir, getcwd, mkdir and rmdir.
   DOS's mkdir takes the directory alone; the new directory gets the
   permissions the umask leaves. The drive and search functions (getdisk,
   findfirst, fnsplit, ...) are not there. */
#ifndef DOSCC_DIR_H
#define DOSCC_DIR_H
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#define mkdir(path) mkdir((path), 0777)
#endif
